// A temporary copy of the installation tree in which netshort.003 runs alone on a block file,
// headless, with an input script; the element table, the block and the screenshots are read
// afterwards. Set NETSHORT_KEEP to keep the copy.
#pragma once

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <array>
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

class ParamsRun {
 public:
  ParamsRun()
      : tree_("params", {"netshort.003", "netshort.tbl", "netshort.db0", "netshort.db1", "netshort.db2",
                         "netshort.db3", "netshort.in2", "netshort.FNT"}) {
    block_ = ChainBlock{};
    block_.flag = chain_flag::kHandOver;
    std::copy_n("alpha", 6, block_.taskName);
    chain::set_module_path(block_, "netshort.003");
    std::copy_n("BASE", 5, block_.databaseDir);
    block_.videoMode = 18;
    std::copy(kDefaultColours.begin(), kDefaultColours.end(), block_.colours);
    std::copy(kDefaultToolCodes.begin(), kDefaultToolCodes.end(), block_.toolCodes);
    for (std::int16_t& v : block_.toolCodes) v = static_cast<std::int16_t>(-v);
    block_.toolCodes[0] = -(1 + 64);
    block_.orientation = 1;
    block_.viewWidth = 597;
    block_.viewHeight = 440;
    block_.zoom = 1;
    block_.windowWidth = 280;
    block_.windowHeight = 220;
    block_.panelRow = 5;
  }

  ChainBlock& block() { return block_; }
  std::filesystem::path file(const std::string& name) const { return tree_.file(name); }
  const std::string& errors() const { return errors_; }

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
  int run(const std::string& script) {
    ns_test::Command c = command(script);
    c.own_machine = true;
    return finish(tree_.run_on_block_file(block_, c));
  }

  // Runs the module on the launcher's block in this process's machine (the two numbers of the
  // block's segment and offset), as the launcher does; the block is read back afterwards.
  int run_in_machine(const std::string& script) { return finish(tree_.run_on_machine_block(block_, command(script))); }

  // Keeps a screenshot the script took beside the test's other artefacts.
  std::filesystem::path keep_shot(const std::string& name) const { return tree_.keep(name, NETSHORT_ARTEFACTS); }

 private:
  ns_test::Command command(const std::string& script) const {
    tree_.write_text("script.txt", script);
    ns_test::Command c;
    c.program = "netshort.003";
    c.input = file("script.txt").string();
    return c;
  }
  int finish(int status) {
    errors_ = tree_.read_text("errors.txt");
    return status;
  }

  ns_test::ModuleTree tree_;
  ChainBlock block_{};
  std::string errors_;
};

}  // namespace params_test
