#include "faultcalc/calc_message.h"

#include <cstdio>
#include <string>

#include "platform/common/cp866.h"

// Until the graphics message box is linked in, the text goes to the error output in UTF-8.
void calc_message_box(int flags, int row, int col, std::string_view text) {
  const std::string utf8 = cp866::to_utf8(text);
  std::fprintf(stderr, "message %#x (%d,%d): %s\n", static_cast<unsigned>(flags), row, col, utf8.c_str());
}
