// The main road as one input script of the launcher: the start-up, the scheme editor (a power
// system, a line, a reactor, the fault marker and the wires between them), the parameter entry
// (their forms), the builder and the fault calculation, the results viewer (the line's results
// into the protocol), and back to the editor, which ends the run.
#pragma once

#include <string>
#include <vector>

#include "tests/support/module_tree.h"

namespace ns_test::road {

// A parameter form: the values of its rows from the first one down, then a right press takes
// them (the form's start takes the throwaway move).
inline std::string shot(const std::string& name) { return "shot " + name + "\n"; }
inline std::string form(const std::vector<std::string>& values, const std::string& filled_shot = "") {
  std::string s = "move 1 1\n";
  for (std::size_t i = 0; i < values.size(); ++i) s += "text " + values[i] + "\n" + (i + 1 < values.size() ? "key Down\n" : "");
  return s + (filled_shot.empty() ? "" : shot(filled_shot)) + "click 300 300 right\n";
}

// What the user enters, by form row (row n stands for field PRMn).
inline const std::vector<std::string> kSource = {"С1", "115", "0", "12.5", "9", "1.85"};  // rows 0, 2, 3, 4, 6, 13
inline const std::vector<std::string> kLine = {"W1",  "АС-120", "120", "70",  "25",  "0.5",
                                               "24.5", "0.198", "0.42", "0.35", "1.3", "1"};  // rows 0-6, 9-13
inline const std::vector<std::string> kReactor = {"LR1", "РБ-10", "1000", "2.5", "20"};         // rows 0-4
inline const std::vector<std::string> kMarker = {"К1", "0.2"};                                  // rows 0, 2

// The scheme drawn. Boxes: the source at (100, 40) with its terminal at (110, 60); the line at
// (100, 80), the reactor at (100, 120), each 20 high; wires join the terminals; the marker sits
// on the middle of the last wire (110, 140)-(110, 180).
inline std::string drawing() {
  std::string s = "move 5 5\nmove 6 6\n" + shot("start.png");
  s += click(palette(0)) + click(at(110, 50));   // power system
  s += click(palette(1)) + click(at(110, 90));   // overhead line
  s += click(palette(7)) + click(at(110, 130));  // reactor
  s += click(palette(14), "right");              // the wire tool
  s += click(at(110, 60)) + click(at(110, 80));
  s += click(at(110, 100)) + click(at(110, 120));
  s += click(at(110, 140)) + click(at(110, 180));
  s += click(palette(14), "right") + click(palette(14), "right");  // node, then fault marker
  return s + click(at(110, 160)) + shot("drawn.png");
}
// The forms by hand, filled from the bottom up so that none of them moves the view before the
// next click (the line's long form comes last).
inline std::string entry(bool with_marker, const std::vector<std::string>& line = kLine) {
  std::string s = click(panel(5));
  if (with_marker) s += click(at(110, 160)) + form(kMarker);
  s += click(at(110, 130)) + form(kReactor);
  s += click(at(110, 50)) + form(kSource);
  return s + click(at(110, 90)) + form(line, "line_form.png") + shot("entered.png");
}
// The viewer centres the window on the marker (110, 160): origin (-30, 50). The fault point's
// results come first; then the line's centre (110, 90) under the three-phase fault and under
// the single-phase one; "Exit" goes back to the editor, which ends the run.
inline std::string viewing() {
  std::string s = "move 300 300\n" + shot("fault_point.png") + "key Enter\n";
  s += click(at(140, 40)) + "move 300 300\n" + shot("line_results.png") + "key Enter\n";
  s += click("400 460") + click(at(140, 40)) + "move 300 300\n" + shot("line_single_phase.png") + "key Enter\n";
  s += click(panel(10));
  return s + "move 300 300\n" + shot("editor_again.png") + click(panel(10));
}

// The whole road, with the line's form filled with `line`.
inline std::string session_script(const std::vector<std::string>& line = kLine) {
  return drawing() + entry(true, line) + click(panel(6)) + viewing();
}

}  // namespace ns_test::road
