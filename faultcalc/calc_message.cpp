/*
 * Shows a message in the graphics box after appending it to a log file, if the environment names
 * one.
 */
#include "faultcalc/calc_message.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/common/cp866.h"
#include "scheme/message_box.h"

namespace {

// Test runs name a file in NETSHORT_MESSAGE_LOG that collects every message as a UTF-8 line.
void log_message(int flags, int row, int col, std::string_view text) {
  const char* log = std::getenv("NETSHORT_MESSAGE_LOG");
  // An unset variable and an empty one both turn logging off.
  if (log == nullptr || *log == '\0') return;
  if (std::FILE* f = std::fopen(log, "a")) {
    const std::string utf8 = cp866::to_utf8(text);
    // Flags 0x1A with a centred box give a line that starts "message 0x1a (-1,-1): ".
    std::fprintf(f, "message %#x (%d,%d): %s\n", static_cast<unsigned>(flags), row, col, utf8.c_str());
    std::fclose(f);
  }
}

}  // namespace

void calc_message_box(int flags, int row, int col, std::string_view text) {
  log_message(flags, row, col, text);
  sch_message_box(static_cast<std::uint16_t>(flags), static_cast<std::int16_t>(row), static_cast<std::int16_t>(col),
                  text);
}
