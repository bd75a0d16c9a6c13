/*
 * Reports a data library error and ends the process: first as text on stderr, then, where a
 * machine exists, as a framed box in the middle of an 80 by 25 screen. install_error_screen hands
 * error_screen to the library as its hook. error_screen passes the lines built by
 * error_screen_lines to draw_box, which relies on add_field having cut them to kErrorLineWidth.
 */
#include "launcher/error_screen.h"

#include <cstdio>
#include <cstdlib>

#include "platform/graphics/graphics.h"
#include "platform/machine/machine.h"
#include "platform/screen/bios/devices.h"

namespace dbase {
namespace {

constexpr std::size_t kLabelWidth = 11;  // "Operation: "
constexpr std::size_t kValueLines = 3;   // a longer value is cut
constexpr const char* kTitle = " dBASE error ";
constexpr const char* kKeyLine = "Press a key to end the program.";

// CP866 double frame.
constexpr char kTopLeft = '\xC9', kTopRight = '\xBB', kBottomLeft = '\xC8', kBottomRight = '\xBC';
constexpr char kHorizontal = '\xCD', kVertical = '\xBA';

void add_field(std::vector<std::string>& lines, const std::string& label, const std::string& value) {
  const std::size_t width = kErrorLineWidth - kLabelWidth;
  std::string rest = value.empty() ? "-" : value;
  for (std::size_t i = 0; i < kValueLines && !rest.empty(); ++i) {
    std::string part = rest.substr(0, width);
    rest.erase(0, part.size());
    // Text is left over here, so part is a full 49 characters and the replace stays inside it. A
    // value of 150 characters shows 49, 49 and 46 characters, then the dots.
    if (i + 1 == kValueLines && !rest.empty()) part.replace(width - 3, 3, "...");
    lines.push_back((i == 0 ? label : std::string()) + std::string(kLabelWidth - (i == 0 ? label.size() : 0), ' ') +
                    part);
  }
}

void draw_box(const std::vector<std::string>& lines) {
  const GrVideoConfig video = gr_video_config();
  const bool two_colours = !gr_is_text_mode() && video.colours <= 2;
  gr_set_text_colour(two_colours ? 1 : 15);
  gr_set_background(two_colours ? 0 : 4);
  const int inner = static_cast<int>(kErrorLineWidth) + 2;
  // inner is 62, so the frame is 64 columns wide and runs from column 9 to column 72.
  const int left = (80 - inner - 2) / 2 + 1;
  const int rows = static_cast<int>(lines.size()) + 4;
  int row = (25 - rows) / 2 + 1;

  std::string top(static_cast<std::size_t>(inner), kHorizontal);
  const std::string title = kTitle;
  top.replace((top.size() - title.size()) / 2, title.size(), title);
  auto write_row = [&](char first, const std::string& middle, char last) {
    gr_cell_goto(left, row++);
    gr_cell_write(std::string(1, first) + middle + std::string(1, last));
  };
  const std::string blank(static_cast<std::size_t>(inner), ' ');
  write_row(kTopLeft, top, kTopRight);
  write_row(kVertical, blank, kVertical);
  // A line longer than kErrorLineWidth would make the unsigned padding count wrap round.
  for (const std::string& line : lines)
    write_row(kVertical, " " + line + std::string(kErrorLineWidth - line.size(), ' ') + " ", kVertical);
  write_row(kVertical, blank, kVertical);
  write_row(kBottomLeft, std::string(static_cast<std::size_t>(inner), kHorizontal), kBottomRight);
}

}  // namespace

std::vector<std::string> error_screen_lines(const ErrorInfo& error) {
  std::vector<std::string> lines;
  add_field(lines, "Operation:", error.operation);
  add_field(lines, "File:", error.file);
  add_field(lines, "Reason:", error.reason);
  return lines;
}

void error_screen(const ErrorInfo& error) {
  std::fprintf(stderr, "%s\n", error_text(error).c_str());
  std::fflush(stderr);
  if (machine::has_current()) {
    machine::Machine& m = machine::the();
    // Asked before the box is drawn, because the key line belongs in it only when a key can come.
    const bool wait = screen::can_answer_a_key(m);
    std::vector<std::string> lines = error_screen_lines(error);
    if (wait) {
      lines.emplace_back();
      lines.emplace_back(kKeyLine);
    }
    draw_box(lines);
    if (wait) screen::wait_for_a_key(m);
  }
  // exit runs atexit handlers and static destructors but does not unwind the stack, so local
  // objects of the callers are not destroyed.
  std::exit(kErrorScreenStatus);
}

void install_error_screen() {
  set_default_error_hook([](const ErrorInfo& e) { error_screen(e); });
}

}  // namespace dbase
