// A temporary copy of the installation tree in which netshort.002 runs alone on a block file,
// headless, with an input script; the tables, the block and the screenshots are read afterwards.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "launcher/chain.h"
#include "platform/dbase/dbase.h"
#include "platform/machine/machine.h"
#include "platform/screen/devices.h"

namespace editor_test {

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

// Screen pixels of window-relative world points at zoom 1 on the VGA screen (597 x 440 scheme area
// for 280 x 220 units), of side-panel rows and of palette buttons.
inline int px(double wx) { return static_cast<int>(std::lround(wx * 597.0 / 280.0)); }
inline int py(double wy) { return static_cast<int>(std::lround(wy * 440.0 / 220.0)); }
inline std::string at(double wx, double wy) { return std::to_string(px(wx)) + " " + std::to_string(py(wy)); }
inline std::string panel(int row) { return "618 " + std::to_string(row * 40 + 20); }
inline std::string palette(int button) { return std::to_string(button * 640 / 15 + 21) + " 460"; }

class EditorRun {
 public:
  EditorRun() {
    const char* home = std::getenv("NETSHORT_HOME");
    source_ = home ? home : "build/netshort";
    char pattern[] = "/tmp/netshort-editor-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    for (const char* name : {"netshort.002", "netshort.db0", "netshort.db1", "netshort.db2", "netshort.db3",
                             "netshort.in2", "netshort.FNT"})
      std::filesystem::copy_file(source_ / name, dir_ / name);
    block_ = ChainBlock{};
    block_.flag = chain_flag::kStartupDone;
    std::copy_n("alpha", 6, block_.taskName);
    chain::set_module_path(block_, "netshort.002");
    block_.videoMode = 18;
    std::copy(kDefaultColours.begin(), kDefaultColours.end(), block_.colours);
    std::copy(kDefaultToolCodes.begin(), kDefaultToolCodes.end(), block_.toolCodes);
    block_.orientation = 1;
    block_.viewWidth = 597;
    block_.viewHeight = 440;
    block_.zoom = 1;
    block_.windowWidth = 280;
    block_.windowHeight = 220;
  }
  ~EditorRun() {
    if (std::getenv("NETSHORT_KEEP") == nullptr) std::filesystem::remove_all(dir_);
  }
  EditorRun(const EditorRun&) = delete;
  EditorRun& operator=(const EditorRun&) = delete;

  ChainBlock& block() { return block_; }
  std::filesystem::path file(const std::string& name) const { return dir_ / name; }
  const std::string& errors() const { return errors_; }

  void write_scheme(const std::vector<Element>& elements, const std::vector<Wire>& wires) {
    dbase::Library db;
    dbase::Table* el = db.open(file("netshort.db0").string(), dbase::Access::exclusive);
    for (const Element& e : elements) {
      el->blank();
      el->field("XUL").assign_double(e.x);
      el->field("YUL").assign_double(e.y);
      el->field("KC").assign_int(static_cast<std::int16_t>(e.kc));
      el->field("DC").assign_int(static_cast<std::int16_t>(e.dc));
      el->field("PRM0").assign("0");
      el->append();
      if (e.deleted) el->remove();
    }
    dbase::Table* wi = db.open(file("netshort.db1").string(), dbase::Access::exclusive);
    for (const Wire& w : wires) {
      wi->blank();
      wi->field("XB").assign_double(w.xb);
      wi->field("YB").assign_double(w.yb);
      wi->field("XE").assign_double(w.xe);
      wi->field("YE").assign_double(w.ye);
      wi->append();
      if (w.deleted) wi->remove();
    }
  }

  std::vector<Element> elements() const {
    std::vector<Element> out;
    dbase::Library db;
    dbase::Table* t = db.open(file("netshort.db0").string(), dbase::Access::shared);
    for (t->top(); !t->eof(); t->skip())
      out.push_back({t->field("XUL").as_double(), t->field("YUL").as_double(), t->field("KC").as_int(),
                     t->field("DC").as_int(), t->deleted()});
    return out;
  }
  std::vector<Wire> wires() const {
    std::vector<Wire> out;
    dbase::Library db;
    dbase::Table* t = db.open(file("netshort.db1").string(), dbase::Access::shared);
    for (t->top(); !t->eof(); t->skip())
      out.push_back({t->field("XB").as_double(), t->field("YB").as_double(), t->field("XE").as_double(),
                     t->field("YE").as_double(), t->deleted()});
    return out;
  }
  // The text of every field of element record r, by field name.
  std::string element_field(int record, const char* name) const {
    dbase::Library db;
    dbase::Table* t = db.open(file("netshort.db0").string(), dbase::Access::shared);
    t->go(record);
    return t->field(name).text();
  }

  // Runs the module on the block file with the script (one event a line); the block is read
  // back. Returns the exit status.
  int run(const std::string& script, const std::vector<std::string>& environment = {}) {
    {
      std::ofstream out(dir_ / "netshort.blk", std::ios::binary);
      out.write(reinterpret_cast<const char*>(&block_), sizeof block_);
    }
    const int status = spawn(script, environment, {"netshort.blk"});
    std::ifstream in(dir_ / "netshort.blk", std::ios::binary);
    in.read(reinterpret_cast<char*>(&block_), sizeof block_);
    return status;
  }
  // The launcher started in the installation with the script: the start-up module, then the
  // editor. Returns the launcher's exit status.
  int run_launcher(const std::string& script) {
    for (const char* name : {"netshort", "netshort.001", "netshort.rem"})
      std::filesystem::copy_file(source_ / name, dir_ / name, std::filesystem::copy_options::overwrite_existing);
    return spawn(script, {}, {}, "./netshort");
  }

  // The same on the block in the machine of the test's process, as the launcher hands it over.
  int run_in_machine(const std::string& script) {
    machine::Machine& m = machine::the();
    auto* block = reinterpret_cast<ChainBlock*>(m.at(chain::kBlockSegment, chain::kBlockOffset));
    *block = block_;
    screen::devices(m).script = {};  // the script starts afresh, as the run's first module
    const int status =
        spawn(script, {}, {chain::word_text(chain::kBlockSegment), chain::word_text(chain::kBlockOffset)});
    block_ = *block;
    return status;
  }

 private:
  int spawn(const std::string& script, const std::vector<std::string>& environment,
            const std::vector<std::string>& args, const char* program = "./netshort.002") {
    std::ofstream(dir_ / "script.txt") << script;
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(dir_.c_str()) != 0) ::_exit(127);
      const int fd = ::open("errors.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) ::dup2(fd, 2);
      ::setenv("NETSHORT_INPUT", (dir_ / "script.txt").c_str(), 1);
      ::setenv("NETSHORT_SCREEN", "headless", 1);
      if (args.size() != 2) ::unsetenv("NETSHORT_MACHINE");
      for (const std::string& e : environment) ::putenv(const_cast<char*>(e.c_str()));
      std::vector<char*> argv{const_cast<char*>(program)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(program, argv.data());
      ::_exit(127);
    }
    int status = -1;
    ::waitpid(pid, &status, 0);
    std::ifstream e(dir_ / "errors.txt");
    std::stringstream text;
    text << e.rdbuf();
    errors_ = text.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }


 public:
  // Keeps a screenshot the script took beside the test's other artefacts.
  std::filesystem::path keep_shot(const std::string& name) const {
    const std::filesystem::path to = std::filesystem::path(NETSHORT_ARTEFACTS) / name;
    std::filesystem::create_directories(to.parent_path());
    std::filesystem::copy_file(file(name), to, std::filesystem::copy_options::overwrite_existing);
    return to;
  }

 private:
  std::filesystem::path source_;
  std::filesystem::path dir_;
  ChainBlock block_{};
  std::string errors_;
};

}  // namespace editor_test
