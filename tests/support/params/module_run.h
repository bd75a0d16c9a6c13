// A temporary copy of the installation tree in which netshort.003 runs alone on a block file,
// headless, with an input script; the element table, the block and the screenshots are read
// afterwards. Set NETSHORT_KEEP to keep the copy.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/chain.h"
#include "platform/dbase/dbase.h"
#include "tests/support/module_tree.h"

namespace params_test {

using ns_test::at;
using ns_test::palette;
using ns_test::panel;
using ns_test::px;
using ns_test::py;
using ns_test::trimmed;

struct Element {
  double x = 0, y = 0;
  int kc = 0, dc = 1;
  long ind = 0;
  std::array<std::string, 15> prm{};  // as stored, blanks at the end removed
  bool deleted = false;
};

// The editor hands over with the power system's palette entry drawn selected and the entry of
// side-panel row 5.
inline ChainBlock params_block() {
  ChainBlock b = ns_test::scheme_block("netshort.003", chain_flag::kHandOver);
  std::copy_n("alpha", 6, b.taskName);
  std::copy_n("BASE", 5, b.databaseDir);
  for (std::int16_t& v : b.toolCodes) v = static_cast<std::int16_t>(-v);
  b.toolCodes[0] = -(1 + 64);
  b.panelRow = 5;
  return b;
}

class ParamsRun : public ns_test::ScriptedModule {
 public:
  ParamsRun()
      : ScriptedModule("params", "netshort.003",
                       {"netshort.003", "netshort.tbl", "netshort.db0", "netshort.db1", "netshort.db2", "netshort.db3",
                        "netshort.in2", "netshort.FNT"},
                       params_block()) {}

  // Parameters not given are stored as "0".
  void write_elements(const std::vector<Element>& elements) {
    std::vector<ns_test::ElementRow> rows;
    for (const Element& e : elements) {
      ns_test::ElementRow r{e.x, e.y, e.kc, e.dc, e.prm, static_cast<std::int32_t>(e.ind), e.deleted};
      for (std::string& p : r.prm)
        if (p.empty()) p = "0";
      rows.push_back(r);
    }
    ns_test::write_elements(file("netshort.db0"), rows);
  }
  void write_wire(double xb, double yb, double xe, double ye) {
    ns_test::write_wires(file("netshort.db1"), {{xb, yb, xe, ye}});
  }

  std::vector<Element> elements() const {
    std::vector<Element> out;
    for (const ns_test::ElementRow& e : ns_test::read_elements(file("netshort.db0")))
      out.push_back({e.x, e.y, e.kc, e.dc, e.ind.value_or(0), e.prm, e.deleted});
    return out;
  }
  std::int32_t wire_count() const {
    dbase::Library db;
    return db.open(file("netshort.db1").string(), dbase::Access::shared)->count();
  }

  // Writes a text file (UTF-8 source, stored as CP866 by the caller) into the tree.
  void write_file(const std::string& name, const std::string& bytes) const { tree_.write_text(name, bytes); }

  // Runs the module on the block file with the script (one event a line), in a machine of its
  // own; the block is read back. Returns the exit status.
  int run(const std::string& script) { return run_alone(logged(script)); }

  // Runs the module on the launcher's block in this process's machine (the two numbers of the
  // block's segment and offset), as the launcher does; the block is read back afterwards.
  int run_in_machine(const std::string& script) { return run_on_machine(logged(script)); }

  // The messages the last run showed, one UTF-8 line each.
  std::string messages() const { return tree_.read_text("messages.txt"); }

  // Keeps a screenshot the script took beside the test's other artefacts.
  std::filesystem::path keep_shot(const std::string& name) const { return tree_.keep(name, NETSHORT_ARTEFACTS); }

 private:
  ns_test::Command logged(const std::string& script) const {
    std::filesystem::remove(file("messages.txt"));
    ns_test::Command c = command(script);
    c.message_log = "messages.txt";
    return c;
  }
};

}  // namespace params_test
