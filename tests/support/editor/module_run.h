// A temporary copy of the installation tree in which netshort.002 runs alone on a block file,
// headless, with an input script; the tables, the block and the screenshots are read afterwards.
#pragma once

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/chain.h"
#include "platform/dbase/dbase.h"
#include "platform/machine/machine.h"
#include "platform/screen/bios/devices.h"
#include "tests/support/module_tree.h"

namespace editor_test {

using ns_test::at;
using ns_test::palette;
using ns_test::panel;
using ns_test::px;
using ns_test::py;

struct Element {
  double x, y;
  int kc, dc;
  bool deleted = false;
  bool operator==(const Element&) const = default;
};
struct Wire {
  double xb, yb, xe, ye;
  bool deleted = false;
  bool operator==(const Wire&) const = default;
};

inline void PrintTo(const Element& e, std::ostream* os) {
  *os << "(" << e.x << ", " << e.y << " KC " << e.kc << " DC " << e.dc << (e.deleted ? " deleted)" : ")");
}
inline void PrintTo(const Wire& w, std::ostream* os) {
  *os << "(" << w.xb << ", " << w.yb << ")-(" << w.xe << ", " << w.ye << (w.deleted ? ") deleted" : ")");
}

inline ChainBlock editor_block() {
  ChainBlock b = ns_test::scheme_block("netshort.002", chain_flag::kStartupDone);
  std::copy_n("alpha", 6, b.taskName);
  return b;
}

class EditorRun : public ns_test::ScriptedModule {
 public:
  EditorRun()
      : ScriptedModule("editor", "netshort.002",
                       {"netshort.002", "netshort.db0", "netshort.db1", "netshort.db2", "netshort.db3", "netshort.in2",
                        "netshort.FNT"},
                       editor_block()) {}

  void write_scheme(const std::vector<Element>& elements, const std::vector<Wire>& wires) {
    std::vector<ns_test::ElementRow> rows;
    for (const Element& e : elements) {
      ns_test::ElementRow r{e.x, e.y, e.kc, e.dc, {}, {}, e.deleted};
      r.prm[0] = "0";
      rows.push_back(r);
    }
    ns_test::write_elements(file("netshort.db0"), rows);
    std::vector<ns_test::WireRow> wire_rows;
    for (const Wire& w : wires) wire_rows.push_back({w.xb, w.yb, w.xe, w.ye, w.deleted});
    ns_test::write_wires(file("netshort.db1"), wire_rows);
  }

  std::vector<Element> elements() const {
    std::vector<Element> out;
    for (const ns_test::ElementRow& e : ns_test::read_elements(file("netshort.db0")))
      out.push_back({e.x, e.y, e.kc, e.dc, e.deleted});
    return out;
  }
  std::vector<Wire> wires() const {
    std::vector<Wire> out;
    for (const ns_test::WireRow& w : ns_test::read_wires(file("netshort.db1")))
      out.push_back({w.xb, w.yb, w.xe, w.ye, w.deleted});
    return out;
  }
  // The text of one field of element record r, by field name.
  std::string element_field(int record, const char* name) const {
    dbase::Library db;
    dbase::Table* t = db.open(file("netshort.db0").string(), dbase::Access::shared);
    t->go(record);
    return t->field(name).text();
  }

  // Runs the module on the block file with the script (one event a line); the block is read
  // back. `environment` holds NAME=VALUE entries. Returns the exit status.
  int run(const std::string& script, const std::vector<std::string>& environment = {}) {
    ns_test::Command c = command(script);
    for (const std::string& e : environment) {
      const std::size_t eq = e.find('=');
      c.environment.emplace_back(e.substr(0, eq), eq == std::string::npos ? "" : e.substr(eq + 1));
    }
    return run_alone(c);
  }
  // The launcher started in the installation with the script: the start-up module, then the
  // editor. Returns the launcher's exit status.
  int run_launcher(const std::string& script) {
    for (const char* name : {"netshort", "netshort.001", "netshort.rem"}) tree_.copy_in(name);
    return run_program("netshort", script);
  }

  // The same on the block in the machine of the test's process, as the launcher hands it over.
  int run_in_machine(const std::string& script) {
    screen::devices(machine::the()).script = {};  // the script starts afresh, as the run's first module
    return run_on_machine(command(script));
  }

  // Keeps a screenshot the script took beside the test's other artefacts.
  std::filesystem::path keep_shot(const std::string& name) const { return tree_.keep(name, NETSHORT_ARTEFACTS); }
};

}  // namespace editor_test
