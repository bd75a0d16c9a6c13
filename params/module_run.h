// A temporary copy of the installation tree in which netshort.003 runs alone on a block file,
// headless, with an input script; the element table, the block and the screenshots are read
// afterwards. Set NETSHORT_KEEP to keep the copy.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "launcher/chain.h"
#include "platform/dbase/dbase.h"

namespace params_test {

// One row of the element table, used for writing and reading alike; prm[i] belongs to the i-th
// field counted from PRM0. The tests read ind as a bit per entered row: 3 means rows 0 and 1, 15
// rows 0 to 3.
struct Element {
  double x = 0, y = 0;
  int kc = 0, dc = 1;
  long ind = 0;
  std::array<std::string, 15> prm{};  // as stored, blanks at the end removed
  bool deleted = false;
};

// For an empty or all-blank string the search gives npos, and npos + 1 wraps to 0, so the whole
// string is erased.
inline std::string trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// Screen pixels of window-relative world points at zoom 1 on the VGA screen (597 x 440 scheme
// area for 280 x 220 units), of side-panel rows and of palette buttons.
inline int px(double wx) { return static_cast<int>(std::lround(wx * 597.0 / 280.0)); }
inline int py(double wy) { return static_cast<int>(std::lround(wy * 440.0 / 220.0)); }
// Forms the script's "x y" pair: at(110, 110) gives "235 220", since 110 * 597 / 280 is 234.5 and
// rounds up.
inline std::string at(double wx, double wy) { return std::to_string(px(wx)) + " " + std::to_string(py(wy)); }
inline std::string panel(int row) { return "618 " + std::to_string(row * 40 + 20); }
// Multiplying before the integer division keeps the pitch of 42.67 pixels from being cut to 42:
// button 14 gives 597 + 21 = 618.
inline std::string palette(int button) { return std::to_string(button * 640 / 15 + 21) + " 460"; }

// Order of use: write the tables and adjust the block, call run(), then read the tables, block and
// errors. Each table helper has its own local dbase::Library, so none of them lives on while the
// module runs.
class ParamsRun {
 public:
  ParamsRun() {
    const char* home = std::getenv("NETSHORT_HOME");
    source_ = home ? home : "build/netshort";
    // mkdtemp writes the generated name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/netshort-params-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    for (const char* name : {"netshort.003", "netshort.tbl", "netshort.db0", "netshort.db1", "netshort.db2",
                             "netshort.db3", "netshort.in2", "netshort.FNT"})
      std::filesystem::copy_file(source_ / name, dir_ / name);
    block_ = ChainBlock{};
    block_.flag = chain_flag::kHandOver;
    // The count of 6 takes in the terminating NUL; the same holds for the 5 of "BASE" below.
    std::copy_n("alpha", 6, block_.taskName);
    chain::set_module_path(block_, "netshort.003");
    std::copy_n("BASE", 5, block_.databaseDir);
    block_.videoMode = 18;
    std::copy(kDefaultColours.begin(), kDefaultColours.end(), block_.colours);
    std::copy(kDefaultToolCodes.begin(), kDefaultToolCodes.end(), block_.toolCodes);
    for (std::int16_t& v : block_.toolCodes) v = static_cast<std::int16_t>(-v);
    // Has to follow the negating loop, which would otherwise turn this -65 into +65. The tests
    // treat the added 64 as the mark of the selected button.
    block_.toolCodes[0] = -(1 + 64);
    block_.orientation = 1;
    // View and window sizes must agree with px() and py(), or the script's clicks miss their
    // elements.
    block_.viewWidth = 597;
    block_.viewHeight = 440;
    block_.zoom = 1;
    block_.windowWidth = 280;
    block_.windowHeight = 220;
    block_.panelRow = 5;
  }
  ~ParamsRun() {
    // Only the presence of the variable counts; even an empty value keeps the tree.
    if (std::getenv("NETSHORT_KEEP") == nullptr) std::filesystem::remove_all(dir_);
  }
  // Two copies would share one directory, and the first to be destroyed would delete it under the
  // other.
  ParamsRun(const ParamsRun&) = delete;
  ParamsRun& operator=(const ParamsRun&) = delete;

  // run() reads the result back into this same object, so a reference taken before the run shows
  // the new values afterwards.
  ChainBlock& block() { return block_; }
  std::filesystem::path file(const std::string& name) const { return dir_ / name; }
  const std::string& errors() const { return errors_; }

  void write_elements(const std::vector<Element>& elements) {
    dbase::Library db;
    dbase::Table* el = db.open(file("netshort.db0").string(), dbase::Access::exclusive);
    for (const Element& e : elements) {
      el->blank();
      el->field("XUL").assign_double(e.x);
      el->field("YUL").assign_double(e.y);
      el->field("KC").assign_int(static_cast<std::int16_t>(e.kc));
      el->field("DC").assign_int(static_cast<std::int16_t>(e.dc));
      const int first = el->field("PRM0").number();
      // Relies on the 15 parameter fields being consecutive. An empty text is stored as "0", so an
      // element built without a name reads back with "0" in prm[0].
      for (int i = 0; i < 15; ++i) el->field(first + i).assign(e.prm[static_cast<std::size_t>(i)].empty() ? "0" : e.prm[static_cast<std::size_t>(i)]);
      el->field("IND").assign_long(static_cast<std::int32_t>(e.ind));
      el->append();
      // Acts on the row just appended, so it has to come after append().
      if (e.deleted) el->remove();
    }
  }
  void write_wire(double xb, double yb, double xe, double ye) {
    dbase::Library db;
    dbase::Table* t = db.open(file("netshort.db1").string(), dbase::Access::exclusive);
    t->blank();
    t->field("XB").assign_double(xb);
    t->field("YB").assign_double(yb);
    t->field("XE").assign_double(xe);
    t->field("YE").assign_double(ye);
    t->append();
  }

  std::vector<Element> elements() const { return read_elements("netshort.db0"); }
  std::int32_t wire_count() const {
    dbase::Library db;
    return db.open(file("netshort.db1").string(), dbase::Access::shared)->count();
  }

  // Writes a text file (UTF-8 source, stored as CP866 by the caller) into the tree.
  void write_file(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories(file(name).parent_path());
    std::ofstream(file(name), std::ios::binary) << bytes;
  }

  // Runs the module on the block file with the script (one event a line); the block is read
  // back. Returns the exit status.
  int run(const std::string& script) {
    // The temporary stream closes at the end of the statement, so the script is complete on disk
    // before the fork.
    std::ofstream(dir_ / "script.txt") << script;
    {
      // The inner scope closes the block file before the child starts.
      std::ofstream out(dir_ / "netshort.blk", std::ios::binary);
      out.write(reinterpret_cast<const char*>(&block_), sizeof block_);
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
      // The child leaves through _exit, which skips the exit handlers and stream buffers inherited
      // from the test process.
      if (::chdir(dir_.c_str()) != 0) ::_exit(127);
      const int fd = ::open("errors.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      // Descriptor 2 survives the exec, so the module's error output lands in the file read back
      // below.
      if (fd >= 0) ::dup2(fd, 2);
      ::setenv("NETSHORT_INPUT", (dir_ / "script.txt").c_str(), 1);
      ::setenv("NETSHORT_SCREEN", "headless", 1);
      ::unsetenv("NETSHORT_MACHINE");
      ::execl("./netshort.003", "netshort.003", "netshort.blk", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = -1;
    ::waitpid(pid, &status, 0);
    std::ifstream in(dir_ / "netshort.blk", std::ios::binary);
    in.read(reinterpret_cast<char*>(&block_), sizeof block_);
    std::ifstream e(dir_ / "errors.txt");
    std::stringstream text;
    text << e.rdbuf();
    errors_ = text.str();
    // A module killed by a signal gives -1 and a failed chdir or exec gives 127, so neither passes
    // for a clean exit of 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Keeps a screenshot the script took beside the test's other artefacts.
  std::filesystem::path keep_shot(const std::string& name) const {
    const std::filesystem::path to = std::filesystem::path(NETSHORT_ARTEFACTS) / name;
    std::filesystem::create_directories(to.parent_path());
    // A shot that the script did not take is skipped silently, so the returned path need not
    // exist.
    if (std::filesystem::exists(file(name)))
      std::filesystem::copy_file(file(name), to, std::filesystem::copy_options::overwrite_existing);
    return to;
  }

 private:
  std::vector<Element> read_elements(const std::string& name) const {
    std::vector<Element> out;
    dbase::Library db;
    dbase::Table* t = db.open(file(name).string(), dbase::Access::shared);
    const int first = t->field("PRM0").number();
    for (t->top(); !t->eof(); t->skip()) {
      // The initialisers follow the member order of Element; reordering the struct would misplace
      // values here. The empty braces stand for prm, filled by the loop below.
      Element e{t->field("XUL").as_double(), t->field("YUL").as_double(), t->field("KC").as_int(),
                t->field("DC").as_int(), t->field("IND").as_long(), {}, t->deleted()};
      for (int i = 0; i < 15; ++i) e.prm[static_cast<std::size_t>(i)] = trimmed(t->field(first + i).text());
      out.push_back(e);
    }
    return out;
  }

  std::filesystem::path source_;
  std::filesystem::path dir_;
  ChainBlock block_{};
  std::string errors_;
};

}  // namespace params_test
