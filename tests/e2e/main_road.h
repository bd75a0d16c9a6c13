// The main road as one input script of the launcher: the start-up, the scheme editor (a power
// system, a line, a reactor, the fault marker and the wires between them), the parameter entry
// (their forms), the builder and the fault calculation, the results viewer (the line's results
// into the protocol), and back to the editor, which ends the run. It is gone by the mouse
// (MouseRoad) or by the keys alone without a mouse driver (KeyRoad).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/module_tree.h"

namespace ns_test::road {

inline std::string shot(const std::string& name) { return "shot " + name + "\n"; }

// The launcher run in a whole installation tree with the script (the messages logged in
// messages.txt, no printer); the exit status.
inline int run_session(const ns_test::ModuleTree& tree, const std::string& script,
                       const std::vector<std::string>& env = {}) {
  tree.write_text("script.txt", script);
  ns_test::Command c;
  c.program = "netshort";
  c.input = tree.file("script.txt").string();
  c.message_log = "messages.txt";
  c.own_machine = true;
  c.environment = {{"NETSHORT_PRINTER", ""}};
  for (const std::string& e : env) c.environment.emplace_back(e.substr(0, e.find('=')), e.substr(e.find('=') + 1));
  return ns_test::ModuleTree::exit_code(tree.spawn(c));
}

// The mouse's road: clicks at the places, a parameter form's values from its first row down,
// then a right press takes them (the form's start takes the throwaway move); a move out of the
// way before a shot or a key.
struct MouseRoad {
  static constexpr const char* kName = "mouse";
  static std::vector<std::string> environment() { return {}; }
  static std::string click(const std::string& where, const char* button = "left") {
    return ns_test::click(where, button);
  }
  static std::string wire(double x, double y0, double y1) { return click(at(x, y0)) + click(at(x, y1)); }
  static std::string aside() { return "move 300 300\n"; }
  static std::string start() { return "move 5 5\nmove 6 6\n"; }
  static std::string name_box() { return ""; }  // the next move ends the task name's box
  static std::string form(const std::vector<std::string>& values, const std::string& filled_shot = "") {
    std::string s = "move 1 1\n";
    for (std::size_t i = 0; i < values.size(); ++i)
      s += "text " + values[i] + "\n" + (i + 1 < values.size() ? "key Down\n" : "");
    return s + (filled_shot.empty() ? "" : shot(filled_shot)) + "click 300 300 right\n";
  }
  static std::string setup_and_back() { return ""; }
};

// The keys' road without a mouse driver: Home and PgUp put the pointer near the upper-left
// corner (21, 20), PgDn the bottom strip, Alt+Right and Alt+Down go 20 pixels, Right and Down 2;
// Enter is the left click, Esc the right one. A form's last value is taken
// with Enter twice (the first one checks it). The set-up menu is left by its last item.
struct KeyRoad {
  static constexpr const char* kName = "keys";
  static std::vector<std::string> environment() { return {"NETSHORT_MOUSE=none"}; }
  static std::string steps(int from, int to, const char* big, const char* small) {
    std::string s;
    for (int d = to - from; d >= 20; d -= 20) s += std::string("key ") + big + "\n";
    for (int d = (to - from) % 20; d >= 2; d -= 2) s += std::string("key ") + small + "\n";
    return s;
  }
  static std::string click(const std::string& where, const char* button = "left") {
    int x = 0, y = 0;
    std::sscanf(where.c_str(), "%d %d", &x, &y);
    std::string s = y >= 460 ? "key Home\nkey PgDn\n" + steps(21, x, "Alt+Right", "Right")
                             : "key Home\nkey PgUp\n" + steps(21, x, "Alt+Right", "Right") +
                                   steps(20, y, "Alt+Down", "Down");
    return s + (std::string(button) == "left" ? "key Enter\n" : "key Esc\n");
  }
  // A wire down from its first end: the band follows the arrows from there.
  static std::string wire(double x, double y0, double y1) {
    return click(at(x, y0)) + steps(ns_test::py(y0), ns_test::py(y1), "Alt+Down", "Down") + "key Enter\n";
  }
  // Empty polls for the modules that run straight through, so that the next key waits for the
  // screen it is meant for.
  static std::string aside() {
    std::string s;
    for (int i = 0; i < 40; ++i) s += "wait\n";
    return s;
  }
  // The editor's start shows the task name until a key.
  static std::string name_box() { return aside() + "key Space\n"; }
  static std::string start() { return name_box(); }
  static std::string form(const std::vector<std::string>& values, const std::string& filled_shot = "") {
    std::string s;
    for (std::size_t i = 0; i < values.size(); ++i)
      s += "text " + values[i] + "\n" + (i + 1 < values.size() ? "key Down\n" : "");
    return s + (filled_shot.empty() ? "" : shot(filled_shot)) + "key Enter\nkey Enter\n";
  }
  // The bar's last item "Возврат", its first entry "к схеме".
  static std::string setup_and_back() {
    const std::string settle = "wait\nwait\nwait\n";
    return click(ns_test::panel(0)) + settle + "key Esc\n" + settle +
           "key Right\nkey Right\nkey Right\nkey Right\nkey Right\nkey Enter\n" + settle + shot("setup_menu.png") +
           "key Enter\n" + name_box();
  }
};

// What the user enters, by form row (row n stands for field PRMn).
inline const std::vector<std::string> kSource = {"С1", "115", "0", "12.5", "9", "1.85"};  // rows 0, 2, 3, 4, 6, 13
inline const std::vector<std::string> kLine = {"W1",   "АС-120", "120",  "70",   "25",  "0.5",
                                               "24.5", "0.198",  "0.42", "0.35", "1.3", "1"};  // rows 0-6, 9-13
inline const std::vector<std::string> kReactor = {"LR1", "РБ-10", "1000", "2.5", "20"};        // rows 0-4
inline const std::vector<std::string> kMarker = {"К1", "0.2"};                                 // rows 0, 2

// The scheme drawn. Boxes: the source at (100, 40) with its terminal at (110, 60); the line at
// (100, 80), the reactor at (100, 120), each 20 high; wires join the terminals; the marker sits
// on the middle of the last wire (110, 140)-(110, 180).
template <class Road>
inline std::string drawing() {
  std::string s = Road::start() + shot("start.png");
  s += Road::click(palette(0)) + Road::click(at(110, 50));   // power system
  s += Road::click(palette(1)) + Road::click(at(110, 90));   // overhead line
  s += Road::click(palette(7)) + Road::click(at(110, 130));  // reactor
  s += Road::click(palette(14), "right");                    // the wire tool
  s += Road::wire(110, 60, 80) + Road::wire(110, 100, 120) + Road::wire(110, 140, 180);
  s += Road::click(palette(14), "right") + Road::click(palette(14), "right");  // node, then fault marker
  return s + Road::click(at(110, 160)) + shot("drawn.png");
}
// The forms by hand, filled from the bottom up so that none of them moves the view before the
// next click (the line's long form comes last).
template <class Road>
inline std::string entry(bool with_marker, const std::vector<std::string>& line = kLine) {
  std::string s = Road::click(panel(5));
  if (with_marker) s += Road::click(at(110, 160)) + Road::form(kMarker);
  s += Road::click(at(110, 130)) + Road::form(kReactor);
  s += Road::click(at(110, 50)) + Road::form(kSource);
  return s + Road::click(at(110, 90)) + Road::form(line, "line_form.png") + shot("entered.png");
}
// The viewer centres the window on the marker (110, 160): origin (-30, 50). The fault point's
// results come first; then the line's centre (110, 90) under the three-phase fault and under
// the single-phase one; "Exit" goes back to the editor, which ends the run (by keys after a
// visit to the set-up menu).
template <class Road>
inline std::string viewing() {
  std::string s = Road::aside() + shot("fault_point.png") + "key Enter\n";
  s += Road::click(at(140, 40)) + Road::aside() + shot("line_results.png") + "key Enter\n";
  s += Road::click("400 460") + Road::click(at(140, 40)) + Road::aside() + shot("line_single_phase.png") +
       "key Enter\n";
  s += Road::click(panel(10));
  return s + Road::aside() + shot("editor_again.png") + Road::name_box() + Road::setup_and_back() +
         Road::click(panel(10));
}

template <class Road>
inline std::string session_script(const std::vector<std::string>& line = kLine) {
  return drawing<Road>() + entry<Road>(true, line) + Road::click(panel(6)) + viewing<Road>();
}

}  // namespace ns_test::road
