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
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "circuit/memory_tables.h"
#include "launcher/chain.h"
#include "platform/dbase/dbase.h"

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
    const int status = spawn(module, "messages.txt");
    std::ifstream in(block_file, std::ios::binary);
    in.read(reinterpret_cast<char*>(&block_), sizeof block_);
    std::ifstream m(dir_ / "messages.txt");
    std::stringstream text;
    text << m.rdbuf();
    messages_ = text.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Runs the module with the block file as it stands, its error output into the named file of
  // the installation; returns the wait status.
  int spawn(const char* module, const char* error_file) const {
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(dir_.c_str()) != 0) ::_exit(127);
      const int fd = ::open(error_file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) ::dup2(fd, 2);
      const std::string program = std::string("./") + module;
      ::execl(program.c_str(), module, "netshort.blk", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = -1;
    if (pid > 0) ::waitpid(pid, &status, 0);
    return status;
  }
  // What the module's messages said (UTF-8).
  const std::string& messages() const { return messages_; }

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
};
