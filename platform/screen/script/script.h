// Input scripts of the headless front end: one event a line.
//   key NAME             a key (keys::by_name)
//   text UTF-8...        characters, each typed as its key (CP866)
//   move X Y             the pointer to (X, Y) in the driver's virtual pixels
//   click X Y BUTTON     move, press and (at the next empty poll) release: left, right or both
//   shot FILE.png        a screenshot of what a user sees, pointer included
//   dump FILE.txt        the text screen as UTF-8
//   wait                 one poll that finds no input gets none
//   # comment            (and empty lines)
// An event is consumed only when a module polls for input and finds none waiting; in graphics
// modes, which empty the keyboard buffer before each wait, at the second such poll in a row.
// Shots and dumps are taken at the first. Relative file names are taken from the script's
// directory; trailing blanks of a line are dropped.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace screen {

struct ScriptEvent {
  enum class Kind : std::uint8_t { Key, Text, Move, Click, Shot, Dump, Wait };
  Kind kind;
  int line;               // line number in the script, from 1
  std::uint16_t key = 0;  // Key
  std::string text;       // Text: CP866 bytes; Shot, Dump: the file
  int x = 0, y = 0;       // Move, Click
  unsigned buttons = 0;   // Click: bit 0 left, bit 1 right
};

class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The events of a script. Throws ScriptError naming the file, the line number and the line of
// the first line it does not understand.
std::vector<ScriptEvent> parse_script(std::string_view content, const std::string& file_name);
// The script file read and parsed; relative shot and dump names resolved against its directory.
std::vector<ScriptEvent> load_script(const std::string& path);

}  // namespace screen
