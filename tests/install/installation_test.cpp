// The system as a user gets it: installed into a prefix (cmake --install, or the Debian package
// unpacked), the prefix made read-only, the launcher run headless by a user who is not root,
// with the main road as its script, in task directories of that user's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "launcher/task_directory.h"
#include "platform/common/cp866.h"
#include "tests/e2e/main_road.h"
#include "tests/support/module_tree.h"

namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a shell command; its output and status.
struct Shell {
  int status = -1;
  std::string out;
};
Shell shell(const std::string& command) {
  Shell r;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return r;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int status = ::pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}
std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// Every entry below root with what a write would change: kind, permissions, size, time of change.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    out[e.path().string()] = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                             std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
  }
  return out;
}
void set_writable(const fs::path& root, bool writable) {
  const auto write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  const auto how = writable ? fs::perm_options::add : fs::perm_options::remove;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
    if (!e.is_symlink()) fs::permissions(e.path(), writable ? fs::perms::owner_write : write, how);
  fs::permissions(root, writable ? fs::perms::owner_write : write, how);
}

// A scratch directory: the prefix, and a home of the user who runs the system.
class Installation : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = "/tmp/netshort-installation-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    home_ = root_ / "home";
    fs::create_directory(home_);
    if (::geteuid() == 0) {
      const passwd* nobody = ::getpwnam("nobody");
      ASSERT_NE(nobody, nullptr) << "a user to run as";
      user_ = {nobody->pw_uid, nobody->pw_gid};
      ASSERT_EQ(::chown(home_.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    } else {
      user_ = {::getuid(), ::getgid()};
    }
  }
  void TearDown() override {
    if (!prefix_.empty() && fs::exists(prefix_)) set_writable(prefix_, true);
    if (std::getenv("NETSHORT_KEEP") == nullptr) fs::remove_all(root_);
  }

  // The prefix made read-only, and what it holds.
  void seal(const fs::path& prefix) {
    prefix_ = prefix;
    set_writable(prefix_, false);
    sealed_ = snapshot(prefix_);
  }

  // The launcher of the prefix, run from the home with the main road (the line named `line`)
  // and the arguments; its exit status, error output and messages in diagnostics_.
  int run(const std::string& name, const std::vector<std::string>& args, const std::string& line,
          const std::vector<std::pair<std::string, std::string>>& env = {}, const fs::path& cwd = {}) {
    std::vector<std::string> values = ns_test::road::kLine;
    values[0] = line;
    const fs::path script = home_ / (name + ".script");  // the screenshots go beside it
    std::ofstream(script) << ns_test::road::session_script<ns_test::road::MouseRoad>(values);
    ns_test::Command c;
    c.program = (prefix_ / "bin" / "netshort").string();
    c.args = args;
    c.input = script.string();
    c.error_file = (home_ / (name + ".errors")).string();
    c.message_log = (home_ / (name + ".messages")).string();
    c.own_machine = true;
    if (user_.first != ::geteuid()) c.user = user_;
    c.cleared = {"NETSHORT_HOME", "NETSHORT_DRIVES", "NETSHORT_ADAPTER", "XDG_DATA_HOME"};
    c.environment = {{"HOME", home_.string()}, {"NETSHORT_PRINTER", ""}};
    c.environment.insert(c.environment.end(), env.begin(), env.end());
    const int status = ns_test::ModuleTree::exit_code(ns_test::spawn_in(cwd.empty() ? home_ : cwd, c));
    diagnostics_ = read(c.error_file) + cp866::to_utf8(read(c.message_log));
    return status;
  }

  // A task directory after its run: every shipped file, the directories of the default task,
  // all of them the user's; the scheme with the line named `line`, the protocol with its results.
  void expect_task(const fs::path& dir, const std::string& line, const std::string& other_line) {
    SCOPED_TRACE(dir.string());
    for (const chain::ShippedFile& f : chain::shipped_files()) EXPECT_TRUE(fs::exists(dir / f.name)) << f.name;
    for (const char* sub : {"TASKS", "BASE", "TMP"}) EXPECT_TRUE(fs::is_directory(dir / sub)) << sub;
    struct stat st {};
    ASSERT_EQ(::stat((dir / "netshort.db0").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, user_.first);
    std::set<std::string> names;
    for (const ns_test::ElementRow& e : ns_test::read_elements(dir / "netshort.db0"))
      names.insert(cp866::to_utf8(e.prm[0]));
    EXPECT_EQ(names, (std::set<std::string>{"С1", line, "LR1", "К1"}));
    const std::string protocol = cp866::to_utf8(read(dir / "netshort.prt"));
    EXPECT_NE(protocol.find("К1   3М        " + line + "     Ia1="), std::string::npos) << protocol;
    EXPECT_EQ(protocol.find(other_line), std::string::npos) << protocol;
  }

  void expect_prefix_unchanged() const { EXPECT_EQ(snapshot(prefix_), sealed_); }

  fs::path root_, home_, prefix_;
  std::pair<unsigned, unsigned> user_;
  std::map<std::string, std::string> sealed_;
  std::string diagnostics_;
};

// Two new directories, one named on the command line, one the user's data directory by
// default: each becomes a task directory of its own; the prefix stays as installed.
TEST_F(Installation, ReadOnlyPrefixServesTwoTaskDirectoriesOfTheirOwn) {
  const fs::path prefix = root_ / "prefix";
  const Shell install = shell(quoted(NETSHORT_CMAKE) + " --install " + quoted(NETSHORT_BUILD) + " --prefix " +
                              quoted(prefix));
  ASSERT_EQ(install.status, 0) << install.out;
  EXPECT_TRUE(fs::is_symlink(prefix / "bin/netshort"));
  EXPECT_TRUE(fs::exists(prefix / "lib/netshort/netshort.001"));
  EXPECT_TRUE(fs::exists(prefix / "share/netshort/netshort.tbl"));
  seal(prefix);

  const fs::path first = home_ / "first";
  ASSERT_EQ(run("first", {first.string()}, "W1"), 0) << diagnostics_;
  const std::string first_tables = read(first / "netshort.db0"), first_protocol = read(first / "netshort.prt");
  const fs::path second = home_ / "data" / "netshort";
  ASSERT_EQ(run("second", {}, "W2", {{"XDG_DATA_HOME", (home_ / "data").string()}}), 0) << diagnostics_;

  expect_task(first, "W1", "W2");
  expect_task(second, "W2", "W1");
  for (const fs::path& made : {second.parent_path(), second})
    EXPECT_EQ(fs::status(made).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none)
        << made << ": the user's data directory is private";
  EXPECT_EQ(read(first / "netshort.db0"), first_tables);
  EXPECT_EQ(read(first / "netshort.prt"), first_protocol);
  EXPECT_FALSE(fs::exists(home_ / ".local")) << "the data directory of the user was not asked for";
  expect_prefix_unchanged();
}

// Started in the installation's own data directory, which holds a task file: the run says so
// and works in the user's data directory; nothing under the prefix is written.
TEST_F(Installation, TheInstallationsDataDirectoryIsNoTaskDirectory) {
  const fs::path prefix = root_ / "prefix";
  const Shell install = shell(quoted(NETSHORT_CMAKE) + " --install " + quoted(NETSHORT_BUILD) + " --prefix " +
                              quoted(prefix));
  ASSERT_EQ(install.status, 0) << install.out;
  ASSERT_TRUE(fs::exists(prefix / "share/netshort/netshort.rem"));
  seal(prefix);
  ASSERT_EQ(run("own", {}, "W1", {{"XDG_DATA_HOME", (home_ / "data").string()}}, prefix / "share/netshort"), 0)
      << diagnostics_;
  EXPECT_NE(diagnostics_.find((prefix / "share/netshort").string() + " belongs to the installation"), std::string::npos)
      << diagnostics_;
  expect_task(home_ / "data" / "netshort", "W1", "W2");
  expect_prefix_unchanged();
}

// The Debian package: its files are the installation and nothing else, its dependencies are
// the run-time libraries and the editor, and, unpacked, it runs the main road.
TEST_F(Installation, DebianPackageHoldsTheInstallationAndRuns) {
  const fs::path out = root_ / "package";
  const Shell pack = shell(quoted(NETSHORT_CPACK) + " -G DEB -B " + quoted(out) + " --config " +
                           quoted(fs::path(NETSHORT_BUILD) / "CPackConfig.cmake"));
  ASSERT_EQ(pack.status, 0) << pack.out;
  fs::path deb;
  for (const fs::directory_entry& e : fs::directory_iterator(out))
    if (e.path().extension() == ".deb") deb = e.path();
  ASSERT_FALSE(deb.empty()) << pack.out;
  EXPECT_TRUE(deb.filename().string().starts_with("netshort_1.11_")) << deb;

  const Shell listing = shell("dpkg-deb --fsys-tarfile " + quoted(deb) + " | tar -t");
  ASSERT_EQ(listing.status, 0) << listing.out;
  std::set<std::string> files;
  std::istringstream lines(listing.out);
  for (std::string l; std::getline(lines, l);)
    if (!l.ends_with("/")) files.insert(l);
  std::set<std::string> expected = {"./usr/bin/netshort", "./usr/lib/netshort/netshort",
                                    "./usr/lib/netshort/netshort-screen", "./usr/lib/netshort/netshort-edit"};
  for (int m = 1; m <= 10; ++m) {
    char name[64];
    std::snprintf(name, sizeof name, "./usr/lib/netshort/netshort.%03d", m);
    expected.insert(name);
  }
  for (const chain::ShippedFile& f : chain::shipped_files())
    expected.insert(std::string("./usr/share/netshort/") + f.name);
  // The package's documentation: copyright, changelog, the guide with its pictures.
  for (const char* doc : {"copyright", "changelog.gz", "README.md"})
    expected.insert(std::string("./usr/share/doc/netshort/") + doc);
  for (const fs::directory_entry& e : fs::directory_iterator(fs::path(NETSHORT_SOURCE) / "doc/images"))
    expected.insert("./usr/share/doc/netshort/doc/images/" + e.path().filename().string());
  EXPECT_EQ(files, expected);
  const Shell changelog = shell("dpkg-deb --fsys-tarfile " + quoted(deb) +
                                " | tar -xO ./usr/share/doc/netshort/changelog.gz | gzip -dc");
  EXPECT_EQ(changelog.status, 0) << changelog.out;
  EXPECT_TRUE(changelog.out.starts_with("netshort (1.11)")) << changelog.out;

  const Shell depends = shell("dpkg-deb -f " + quoted(deb) + " Depends");
  ASSERT_EQ(depends.status, 0) << depends.out;
  // An editor for the wrapper: a fresh system may have none; nano unless another provides one.
  for (const char* needed :
       {"libsdl2-2.0-0", "libx11-6", "zlib1g", "libstdc++6", "libc6", "sensible-utils", "nano | editor"})
    EXPECT_NE(depends.out.find(needed), std::string::npos) << needed << " in " << depends.out;
  EXPECT_EQ(depends.out.find("-dev"), std::string::npos) << depends.out;
  // The dependencies resolve on this machine (a simulation: nothing is installed).
  if (shell("command -v apt-get").status == 0) {
    const Shell simulated = shell("apt-get install -s " + quoted(deb));
    EXPECT_EQ(simulated.status, 0) << simulated.out;
  }

  const fs::path unpacked = root_ / "unpacked";
  const Shell unpack = shell("dpkg-deb -x " + quoted(deb) + " " + quoted(unpacked));
  ASSERT_EQ(unpack.status, 0) << unpack.out;
  seal(unpacked / "usr");
  const fs::path tasks = home_ / "tasks";
  ASSERT_EQ(run("packaged", {tasks.string()}, "W1"), 0) << diagnostics_;
  expect_task(tasks, "W1", "W2");
  expect_prefix_unchanged();
}

}  // namespace
