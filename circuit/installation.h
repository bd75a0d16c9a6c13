// A temporary copy of the installation tree with a scheme written into its tables, and runs of
// the builder and the fault calculation in it with a block file (module tests, benchmarks).
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "circuit/memory_tables.h"
#include "launcher/chain.h"
#include "platform/dbase/dbase.h"
#include "platform/machine/machine.h"

class Installation {
 public:
  Installation() {
    const char* home = std::getenv("NETSHORT_HOME");
    source_ = home ? home : "build/netshort";
    char pattern[] = "/tmp/netshort-calc-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    for (const char* name : {"netshort.004", "netshort.005", "netshort.tbl", "netshort.db0", "netshort.db1",
                             "netshort.db2", "netshort.db3", "netshort.in2", "netshort.FNT"})
      if (std::filesystem::exists(source_ / name)) std::filesystem::copy_file(source_ / name, dir_ / name);
    // A key for every message that waits. The message box discards the keys waiting before it
    // waits, and the headless machine hands out script keys whenever that flush asks for one:
    // a pointer move between the keys ends each flush without taking the next key.
    std::ofstream keys(dir_ / "keys.txt");
    for (int i = 0; i < 12; ++i) keys << "move 10 10\nkey Enter\n";
    keys.close();
    block_ = ChainBlock{};
    block_.flag = chain_flag::kHandOver;
    chain::set_module_path(block_, "netshort.004");
    block_.videoMode = 18;
    block_.viewWidth = 597;
    block_.viewHeight = 440;
    block_.zoom = 1;
    std::copy(kDefaultColours.begin(), kDefaultColours.end(), block_.colours);
  }
  ~Installation() { std::filesystem::remove_all(dir_); }
  Installation(const Installation&) = delete;
  Installation& operator=(const Installation&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  ChainBlock& block() { return block_; }
  std::filesystem::path file(const char* name) const { return dir_ / name; }

  // Writes the elements and wires into netshort.db0 and netshort.db1 (replacing what they held).
  void write_scheme(const MemoryBuilderTables& t) {
    dbase::Library db;
    dbase::Table* el = db.open((dir_ / "netshort.db0").string(), dbase::Access::exclusive);
    el->zap();
    for (const ElementRecordData& e : t.elements) {
      el->blank();
      el->field("XUL").assign_double(e.xul);
      el->field("YUL").assign_double(e.yul);
      el->field("KC").assign_int(e.kc);
      el->field("DC").assign_int(e.dc);
      const int first = el->field("PRM0").number();
      for (int n = 0; n < kParameterRows; ++n) el->field(first + n).assign(e.prm[static_cast<std::size_t>(n)]);
      el->field("IND").assign_long(e.ind);
      el->append();
    }
    dbase::Table* wi = db.open((dir_ / "netshort.db1").string(), dbase::Access::exclusive);
    wi->zap();
    for (const WireRecord& w : t.wires) {
      wi->blank();
      wi->field("XB").assign_int(w.xb);
      wi->field("YB").assign_int(w.yb);
      wi->field("XE").assign_int(w.xe);
      wi->field("YE").assign_int(w.ye);
      wi->append();
      if (w.deleted) wi->remove();
    }
    db.close_all();
  }

  // Runs the module with the block file "netshort.blk"; the block is read back afterwards
  // (unchanged when the module does not write it back). Returns the exit status.
  int run(const char* module) {
    const auto block_file = dir_ / "netshort.blk";
    {
      std::ofstream out(block_file, std::ios::binary);
      out.write(reinterpret_cast<const char*>(&block_), sizeof block_);
    }
    std::filesystem::remove(dir_ / "messages.txt");
    const int status = spawn(module, "errors.txt");
    std::ifstream in(block_file, std::ios::binary);
    in.read(reinterpret_cast<char*>(&block_), sizeof block_);
    std::ifstream m(dir_ / "messages.txt");
    std::stringstream text;
    text << m.rdbuf();
    messages_ = text.str();
    std::ifstream e(dir_ / "errors.txt");
    std::stringstream err;
    err << e.rdbuf();
    errors_ = err.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Runs the module on the launcher's block in this process's machine (the two numbers of the
  // block's segment and offset), as the launcher does; the block is read back afterwards.
  int run_in_machine(const char* module) {
    machine::Machine& m = machine::the();
    auto* block = reinterpret_cast<ChainBlock*>(m.at(chain::kBlockSegment, chain::kBlockOffset));
    *block = block_;
    std::filesystem::remove(dir_ / "messages.txt");
    const int status = spawn(module, "errors.txt",
                             {chain::word_text(chain::kBlockSegment), chain::word_text(chain::kBlockOffset)});
    block_ = *block;
    messages_ = read_text("messages.txt");
    errors_ = read_text("errors.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Runs the module with the block file as it stands, its error output into the named file of
  // the installation; returns the wait status.
  int spawn(const char* module, const char* error_file) const { return spawn(module, error_file, {"netshort.blk"}); }
  int spawn(const char* module, const char* error_file, const std::vector<std::string>& args) const {
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(dir_.c_str()) != 0) ::_exit(127);
      const int fd = ::open(error_file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) ::dup2(fd, 2);
      // Keys for the messages that wait; every message also goes to the log.
      ::setenv("NETSHORT_INPUT", "keys.txt", 1);
      ::setenv("NETSHORT_MESSAGE_LOG", "messages.txt", 1);
      const std::string program = std::string("./") + module;
      std::vector<char*> argv{const_cast<char*>(module)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    int status = -1;
    if (pid > 0) ::waitpid(pid, &status, 0);
    return status;
  }
  // What the module's messages said (UTF-8) and what it wrote to its error output.
  const std::string& messages() const { return messages_; }
  const std::string& errors() const { return errors_; }

  std::string read_text(const char* name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path source_;
  std::filesystem::path dir_;
  ChainBlock block_{};
  std::string messages_;
  std::string errors_;
};
