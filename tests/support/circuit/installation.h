// A temporary copy of the installation tree with a scheme written into its tables, and runs of
// the builder and the fault calculation in it with a block file (module tests, benchmarks).
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/circuit/memory_tables.h"
#include "launcher/chain.h"
#include "platform/dbase/dbase.h"
#include "platform/machine/machine.h"
#include "tests/support/module_tree.h"

class Installation {
 public:
  Installation()
      : tree_("calc",
              {"netshort.004", "netshort.005", "netshort.tbl", "netshort.db0", "netshort.db1", "netshort.db2",
               "netshort.db3", "netshort.in2", "netshort.FNT"},
              true) {
    // A key for every message that waits. The message box discards the keys waiting before it
    // waits, and the headless machine hands out script keys whenever that flush asks for one:
    // a pointer move between the keys ends each flush without taking the next key.
    std::string keys;
    for (int i = 0; i < 12; ++i) keys += "move 10 10\nkey Enter\n";
    tree_.write_text("keys.txt", keys);
    block_ = ChainBlock{};
    block_.flag = chain_flag::kHandOver;
    chain::set_module_path(block_, "netshort.004");
    block_.videoMode = 18;
    block_.viewWidth = 597;
    block_.viewHeight = 440;
    block_.zoom = 1;
    std::copy(kDefaultColours.begin(), kDefaultColours.end(), block_.colours);
  }

  const std::filesystem::path& dir() const { return tree_.dir(); }
  ChainBlock& block() { return block_; }
  std::filesystem::path file(const char* name) const { return tree_.file(name); }
  void copy_in(const char* name) const { tree_.copy_in(name); }  // another file of the installation

  // Writes the elements and wires into netshort.db0 and netshort.db1 (replacing what they held).
  void write_scheme(const MemoryBuilderTables& t) {
    std::vector<ns_test::ElementRow> elements;
    for (const circuit::ElementRecordData& e : t.elements)
      elements.push_back({e.xul, e.yul, e.kc, e.dc, e.prm, e.ind, false});
    ns_test::write_elements(file("netshort.db0"), elements, true);
    std::vector<ns_test::WireRow> wires;
    for (const circuit::WireRecord& w : t.wires)
      wires.push_back({double(w.xb), double(w.yb), double(w.xe), double(w.ye), w.deleted});
    ns_test::write_wires(file("netshort.db1"), wires, true);
  }

  // Runs the module with the block file "netshort.blk"; the block is read back afterwards
  // (unchanged when the module does not write it back). Returns the exit status.
  int run(const char* module) {
    std::filesystem::remove(file("messages.txt"));
    return finish(tree_.run_on_block_file(block_, command(module, "errors.txt")));
  }
  // Runs the module on the launcher's block in this process's machine (the two numbers of the
  // block's segment and offset), as the launcher does; the block is read back afterwards.
  int run_in_machine(const char* module) {
    std::filesystem::remove(file("messages.txt"));
    return finish(tree_.run_on_machine_block(block_, command(module, "errors.txt")));
  }

  // Runs the module with the block file as it stands, its error output into the named file of
  // the installation; returns the wait status.
  int spawn(const char* module, const char* error_file) const { return spawn(module, error_file, {"netshort.blk"}); }
  int spawn(const char* module, const char* error_file, const std::vector<std::string>& args) const {
    ns_test::Command c = command(module, error_file);
    c.args = args;
    return tree_.spawn(c);
  }
  // What the module's messages said (UTF-8) and what it wrote to its error output.
  const std::string& messages() const { return messages_; }
  const std::string& errors() const { return errors_; }

  std::string read_text(const char* name) const { return tree_.read_text(name); }
  void write_text(const char* name, const std::string& bytes) const { tree_.write_text(name, bytes); }

  // Bytes a file may grow to in the later runs (a full disk); 0: no limit.
  long file_size_limit = 0;
  // strace's options for the later runs (faults injected); empty: none.
  std::vector<std::string> strace;

 private:
  // Keys for the messages that wait; every message also goes to the log.
  ns_test::Command command(const char* module, const char* error_file) const {
    ns_test::Command c;
    c.file_size_limit = file_size_limit;
    c.strace = strace;
    c.program = module;
    c.input = "keys.txt";
    c.error_file = error_file;
    c.message_log = "messages.txt";
    c.headless = false;
    return c;
  }
  int finish(int status) {
    messages_ = tree_.read_text("messages.txt");
    errors_ = tree_.read_text("errors.txt");
    return status;
  }

  ns_test::ModuleTree tree_;
  ChainBlock block_{};
  std::string messages_;
  std::string errors_;
};
