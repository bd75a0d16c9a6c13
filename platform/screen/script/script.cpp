/*
 * Turns the text of an input script into a list of events, or stops at the first bad line with an
 * error. load_script reads the file and hands its content to parse_script, which cuts it into
 * lines and passes those that are neither blank nor comments to parse_line. There the first word
 * picks the kind of event, and the rest is consumed from one shrinking view. The views point into
 * the caller's buffer, so an event keeps its text in a string of its own.
 */
#include "platform/screen/script/script.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/common/cp866.h"
#include "platform/screen/bios/keys.h"

namespace screen {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Splits off the first word of s.
std::string_view first_word(std::string_view& s) {
  // Trimming before and after the cut lets a caller take an empty rest to mean that nothing but
  // blanks was left: "10 20 " gives "10" and leaves "20".
  s = trim(s);
  std::size_t n = 0;
  while (n < s.size() && s[n] != ' ' && s[n] != '\t') ++n;
  const std::string_view w = s.substr(0, n);
  s.remove_prefix(n);
  s = trim(s);
  return w;
}

// The whole word has to be a number: "12x" fails because parsing stops before its end, and an
// empty word fails too. out may be changed even on failure, as with 70000, which fits an int but
// not the range.
bool number(std::string_view w, int& out) {
  const auto r = std::from_chars(w.data(), w.data() + w.size(), out);
  return r.ec == std::errc{} && r.ptr == w.data() + w.size() && out >= -32768 && out <= 32767;
}

bool valid_utf8_in_cp866(std::string_view s) {
  std::size_t i = 0;
  // The loop has no step of its own; decode_utf8 moves i past the character it has read.
  while (i < s.size())
    if (cp866::from_unicode(cp866::decode_utf8(s, i)) < 0) return false;
  return true;
}

// A coordinate beyond what a number of the mouse driver holds: what is wrong with it, else "".
std::string off_the_screen(std::string_view w) {
  // Wider than the int of number(), so that 70000 is seen as a value out of range. A word that is
  // no number, such as "abc", gives "" and is reported as an unknown line.
  long long v = 0;
  const auto r = std::from_chars(w.data(), w.data() + w.size(), v);
  const bool whole = r.ec == std::errc{} && r.ptr == w.data() + w.size();
  if (r.ec == std::errc::result_out_of_range || (whole && (v < -32768 || v > 32767)))
    return "the coordinate " + std::string(w) +
           " lies off the screen (coordinates run from -32768 to 32767; the mouse keeps to the screen)";
  return {};
}

// One line into an event; false when the line is not understood (why: what is wrong, when more
// can be said than that).
bool parse_line(std::string_view rest, ScriptEvent& e, std::string& why) {
  const std::string_view verb = first_word(rest);
  if (verb == "key") {
    // The rest of the line: "key Shift+Tab", "key #".
    if (rest.empty()) return false;
    const auto k = keys::by_name(rest);
    if (!k) return false;
    e.kind = ScriptEvent::Kind::Key;
    e.key = *k;
    return true;
  }
  if (verb == "text") {
    if (rest.empty() || !valid_utf8_in_cp866(rest)) return false;
    e.kind = ScriptEvent::Kind::Text;
    e.text = cp866::from_utf8(rest);
    return true;
  }
  if (verb == "move" || verb == "click") {
    const std::string_view xs = first_word(rest);
    const std::string_view ys = first_word(rest);
    // Filled in before number() runs, which refuses the same range, so a reason set here is
    // followed by a return of false.
    why = off_the_screen(xs);
    if (why.empty()) why = off_the_screen(ys);
    if (!number(xs, e.x) || !number(ys, e.y)) return false;
    if (verb == "move") {
      e.kind = ScriptEvent::Kind::Move;
      return rest.empty();
    }
    const std::string_view b = first_word(rest);
    e.kind = ScriptEvent::Kind::Click;
    // The value is a bit mask, so both is 1 | 2 = 3; 0 marks an unknown word and is refused below.
    e.buttons = b == "left" ? 1u : b == "right" ? 2u : b == "both" ? 3u : 0u;
    return e.buttons != 0 && rest.empty();
  }
  if (verb == "wait") {
    e.kind = ScriptEvent::Kind::Wait;
    return rest.empty();
  }
  if (verb == "shot" || verb == "dump") {
    if (rest.empty()) return false;
    e.kind = verb == "shot" ? ScriptEvent::Kind::Shot : ScriptEvent::Kind::Dump;
    e.text = std::string(rest);
    return true;
  }
  return false;
}

}  // namespace

std::vector<ScriptEvent> parse_script(std::string_view content, const std::string& file_name) {
  std::vector<ScriptEvent> events;
  int line_number = 0;
  while (!content.empty()) {
    const std::size_t nl = content.find('\n');
    // Without a final line feed nl is npos, and substr then takes all that is left as the last
    // line.
    std::string_view line = content.substr(0, nl);
    content.remove_prefix(nl == std::string_view::npos ? content.size() : nl + 1);
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view body = line;
    while (!body.empty() && (body.front() == ' ' || body.front() == '\t')) body.remove_prefix(1);
    // The line was counted above, so skipped lines still count in the numbers that errors report.
    if (body.empty() || body.front() == '#') continue;
    ScriptEvent e{};
    e.line = line_number;
    if (std::string why; !parse_line(body, e, why))
      throw ScriptError(file_name + ":" + std::to_string(line_number) + ": " +
                        (why.empty() ? "unknown input line" : why) + ": " + std::string(line));
    events.push_back(std::move(e));
  }
  return events;
}

std::vector<ScriptEvent> load_script(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ScriptError(path + ": cannot read the input script");
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<ScriptEvent> events = parse_script(text.str(), path);
  const std::size_t slash = path.rfind('/');
  // The slash stays in: "a/b.txt" gives "a/". A path without a slash gives "", and the names stay
  // as written.
  const std::string dir = slash == std::string::npos ? std::string{} : path.substr(0, slash + 1);
  // front() needs a non-empty string; parse_line has already refused a shot or dump without a
  // name.
  for (ScriptEvent& e : events)
    if ((e.kind == ScriptEvent::Kind::Shot || e.kind == ScriptEvent::Kind::Dump) && e.text.front() != '/')
      e.text = dir + e.text;
  return events;
}

}  // namespace screen
