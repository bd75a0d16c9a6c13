// The launcher and the hand-over rules end to end, with the scripted test module standing in
// for the modules.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "launcher/chain.h"
#include "tests/chain/run_dir.h"

namespace chain_test {
namespace {

using Lines = std::vector<std::string>;

TEST(ChainRun, MainRoadThroughTheModules) {
  RunDir run(NS_RUN_ROOT, "road", {1, 2, 3, 4, 5, 6, 10});
  run.write_script({"1 flag=0x32 startup", "2 flag=0x80 next=3", "3 flag=0x80 next=4", "4 flag=0x02 next=5", "5 next=6",
                    "6 flag=0x03 bare=10", "10 next=2", "2 flag=0"});
  const RunResult r = run.run("./netshort");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(run.log_lines(),
            (Lines{"1 launcher 80 netshort.001", "2 launcher 32 netshort.002", "3 launcher 80 netshort.003",
                   "4 launcher 80 netshort.004", "5 launcher 02 netshort.005", "6 launcher 02 netshort.006",
                   "10 launcher 03 netshort.010", "2 launcher 03 netshort.002"}));
}

TEST(ChainRun, SameModuleAgainWhenThePathIsUnchanged) {
  RunDir run(NS_RUN_ROOT, "again", {1, 3});
  // The steps without next leave the path in the block alone, so the launcher starts module 3
  // again until a step sets flag 0.
  run.write_script({"1 flag=0x80 next=3", "3 flag=0x80", "3 flag=0x80", "3 flag=0"});
  EXPECT_EQ(run.run("./netshort").out, "");
  EXPECT_EQ(run.log_lines(), (Lines{"1 launcher 80 netshort.001", "3 launcher 80 netshort.003",
                                    "3 launcher 80 netshort.003", "3 launcher 80 netshort.003"}));
}

// A bad end stops the run with a word on the error output and on the screen (taken by the
// input script while the launcher waits for its key), and the launcher's status tells it too.
TEST(ChainRun, ABadEndOfAModuleIsReportedAndStopsTheRun) {
  struct Case {
    const char* step;
    int exit_code;
    const char* said;
    bool waits;  // for a key: only a module killed by a signal has said nothing itself
  };
  // A status of the module's own is passed on as it is, a signal as 128 plus its number: signal 11
  // gives 139, signal 15 gives 143 and signal 2 gives 130.
  for (const Case& c : {Case{"exit=3", 3, "netshort.002 ended with status 3; the run stops.", false},
                        Case{"raise=11", 128 + 11, "netshort.002 ended by signal 11 (Segmentation fault)", true},
                        Case{"raise=15", 128 + 15, "netshort.002 ended by signal 15 (Terminated)", true},
                        Case{"raise=2", 128 + 2, "netshort.002 ended by a break (Ctrl-Break)", false}}) {
    SCOPED_TRACE(c.step);
    RunDir run(NS_RUN_ROOT, "status", {1, 2});
    // The third step would run if the launcher went on after the bad end; the log length of 2
    // below shows that it did not.
    run.write_script({"1 flag=0x32 startup", std::string("2 flag=0x80 ") + c.step, "2 flag=0"});
    std::ofstream(run.dir / "keys.txt") << "dump end.txt\nkey Enter\n";
    const RunResult r = run.run("NETSHORT_INPUT=keys.txt ./netshort");
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_NE(r.out.find(std::string("netshort: ") + c.said), std::string::npos) << r.out;
    EXPECT_EQ(run.log_lines().size(), 2u);
    std::stringstream dump;
    // The script is carried out when a key is awaited. If the launcher does not wait, end.txt is
    // never made and the text stays empty, which is what the cases without a wait expect.
    if (std::ifstream in(run.dir / "end.txt"); in) dump << in.rdbuf();
    const std::string screen = dump.str();
    if (c.waits) {
      EXPECT_NE(screen.find(c.said), std::string::npos) << screen;
      EXPECT_NE(screen.find("Press a key to end netshort."), std::string::npos) << screen;
    } else {
      EXPECT_EQ(screen, "");
    }
  }
}

// The launcher's key wait takes the input script's lines as a module's poll does: a "wait" line
// costs a poll, not a second.
TEST(ChainRun, TheLaunchersKeyWaitTakesWaitLinesAtAPollsPace) {
  RunDir run(NS_RUN_ROOT, "keywait", {1, 2});
  run.write_script({"1 flag=0x32 startup", "2 flag=0x80 raise=11", "2 flag=0"});
  std::ofstream(run.dir / "keys.txt") << "wait\nwait\nwait\nwait\nwait\nkey Enter\n";
  const auto start = std::chrono::steady_clock::now();
  const RunResult r = run.run("NETSHORT_INPUT=keys.txt ./netshort");
  EXPECT_EQ(r.exit_code, 128 + 11) << r.out;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
}

// A module that cannot take the launcher's command line (here: it finds no machine) is started
// once, not again and again.
TEST(ChainRun, AModuleRefusingTheLaunchersCommandLineIsNotRunAgain) {
  RunDir run(NS_RUN_ROOT, "refuse", {1});
  fs::copy_file(NS_TEST_MODULE, run.dir / "refusing.002");
  // A shell script takes the place of module 2. It overrides the machine's name for the test
  // module, which then finds nothing to attach to and refuses, while module 1 has run normally.
  std::ofstream(run.dir / "netshort.002") << "#!/bin/sh\nNETSHORT_MACHINE=0:0 exec ./refusing.002 \"$@\"\n";
  // A file written through a stream has no execute permission, and the launcher could not start it
  // without one.
  fs::permissions(run.dir / "netshort.002", fs::perms::owner_all);
  run.write_script({"1 flag=0x32 startup", "2 flag=0"});
  // The time limit ends an endless restart; timeout then returns a status of its own and the next
  // check fails.
  const RunResult r = run.run("timeout 5 ./netshort");
  EXPECT_EQ(r.exit_code, chain::ModuleFrame::kRefusedStatus) << r.out;
  const std::string refusal = "no machine to attach to; nothing done";
  const auto first = r.out.find(refusal);
  ASSERT_NE(first, std::string::npos) << r.out;
  // Searches again behind the first refusal: a second one would mean that the module was started
  // twice.
  EXPECT_EQ(r.out.find(refusal, first + refusal.size()), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("netshort.002 ended with status 2"), std::string::npos) << r.out;
}

// Reads the state letter from /proc, two characters after the closing bracket of the command name.
// The last bracket is taken because the name may contain brackets itself: in "7 (a) b) S 1" the
// state is S. A zombie (Z) or dead process (X) counts as gone, since it may still be listed until
// its parent collects it.
bool alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const auto paren = line.rfind(')');
  return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] != 'Z' && line[paren + 2] != 'X';
}

// The launcher started in the background (the program relative to cwd), its error output into
// errors when given; its process id.
pid_t start_launcher(const RunDir& run, const fs::path& cwd, const char* program = "./netshort",
                     const fs::path& errors = {}) {
  const pid_t launcher = fork();
  if (launcher == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(127);
    if (!errors.empty()) {
      const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) ::dup2(fd, 2);
    }
    setenv("NETSHORT_CHAIN_SCRIPT", run.script.c_str(), 1);
    setenv("NETSHORT_CHAIN_LOG", run.log.c_str(), 1);
    execl(program, "netshort", nullptr);
    _exit(127);
  }
  return launcher;
}

// The process id a module of the script's "hold" step wrote; 0 when none came within 5 s.
pid_t held_module(const RunDir& run) {
  const fs::path pid_file = run.script.string() + ".pid";
  pid_t module = 0;
  for (int i = 0; i < 500 && module == 0; ++i) {
    std::ifstream(pid_file) >> module;
    if (module == 0) usleep(10000);
  }
  return module;
}

std::string text_of(const fs::path& file) {
  std::stringstream s;
  if (std::ifstream in(file); in) s << in.rdbuf();
  return s.str();
}

// The launcher ended from outside takes its running module with it.
TEST(ChainRun, EndingTheLauncherEndsItsModule) {
  for (const int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    RunDir run(NS_RUN_ROOT, "orphan", {1, 2});
    run.write_script({"1 flag=0x32 startup", "2 hold"});
    const pid_t launcher = start_launcher(run, run.dir);
    const pid_t module = held_module(run);
    ASSERT_GT(module, 0);
    kill(launcher, sig);
    int status = 0;
    waitpid(launcher, &status, 0);
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) {
      gone = !alive(module);
      if (!gone) usleep(10000);
    }
    EXPECT_TRUE(gone);
    if (!gone) kill(module, SIGKILL);
  }
}

// One task directory, one run: a second launcher there says which process holds it and ends;
// once the first is gone, killed as it may be, a new start runs.
TEST(ChainRun, ASecondLauncherOnTheSameTaskDirectoryIsRefused) {
  RunDir run(NS_RUN_ROOT, "twice", {1});
  run.write_script({"1 hold", "1 flag=0"});
  const pid_t first = start_launcher(run, run.dir);
  const pid_t module = held_module(run);
  ASSERT_GT(module, 0);
  const RunResult second = run.run("./netshort");
  EXPECT_EQ(second.exit_code, 1) << second.out;
  EXPECT_NE(second.out.find("in use by another netshort (process " + std::to_string(first) + ")"), std::string::npos)
      << second.out;
  EXPECT_EQ(run.log_lines().size(), 1u) << "the second started no module";
  kill(first, SIGKILL);
  int status = 0;
  waitpid(first, &status, 0);
  for (int i = 0; i < 200 && alive(module); ++i) usleep(10000);
  const RunResult third = run.run("./netshort");
  EXPECT_EQ(third.exit_code, 0) << third.out;
  EXPECT_EQ(third.out, "");
  EXPECT_EQ(run.log_lines().size(), 2u);
}

// The task directory removed under a running netshort: the launcher says so and starts nothing
// more.
TEST(ChainRun, ARemovedTaskDirectoryStopsTheRun) {
  RunDir run("/tmp", "ns-removed", {1, 2});
  run.write_script({"1 flag=0x32 startup", "2 hold", "2 flag=0x80 next=2", "2 flag=0x80 next=2", "2 flag=0"});
  const fs::path task = run.task_dir("task");
  const fs::path errors = run.dir / "errors.txt";
  const pid_t launcher = start_launcher(run, task, "../netshort", errors);
  const pid_t module = held_module(run);
  ASSERT_GT(module, 0) << text_of(errors);
  fs::remove_all(task);
  kill(module, SIGUSR1);
  int status = 0;
  waitpid(launcher, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(text_of(errors).find("the task directory " + task.string() + " was removed while netshort ran"),
            std::string::npos)
      << text_of(errors);
  EXPECT_EQ(run.log_lines().size(), 2u);
}

// A module that takes no input and leaves the block as it found it would run for ever: after a
// few such runs in a row the launcher stops and says why.
TEST(ChainRun, AModuleThatChangesNothingIsNotRunForEver) {
  RunDir run(NS_RUN_ROOT, "idle", {1, 2});
  std::vector<std::string> steps{"1 flag=0x32 startup"};
  for (int i = 0; i < 20; ++i) steps.push_back("2 flag=0x32");
  run.write_script(steps);
  const RunResult r = run.run("./netshort");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find("netshort.002 ran 5 times in a row without input, leaving the block as it found it"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(run.log_lines().size(), 6u);
}

// The drives come from NETSHORT_DRIVES alone, and a bad entry there is refused at the start.
TEST(ChainRun, ABadDriveSettingIsRefusedAtTheStart) {
  for (const char* drives : {"E:/tmp", "E=tmp", "E=/tmp;F", "E=/no/such/directory"}) {
    SCOPED_TRACE(drives);
    RunDir run(NS_RUN_ROOT, "drives", {1});
    run.write_script({"1 flag=0"});
    const RunResult r = run.run(std::string("NETSHORT_DRIVES='") + drives + "' ./netshort");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("netshort: NETSHORT_DRIVES: "), std::string::npos) << r.out;
    EXPECT_TRUE(run.log_lines().empty());
  }
}

// A file size limit below the machine's memory: said, not a kill by SIGXFSZ.
TEST(ChainRun, ASmallFileSizeLimitIsSaid) {
  RunDir run(NS_RUN_ROOT, "ulimit", {1});
  run.write_script({"1 flag=0"});
  const RunResult r = run.run("ulimit -f 1000 && ./netshort");
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_NE(r.out.find("the file size limit (ulimit -f) of "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" KB of the machine's memory"), std::string::npos) << r.out;
  EXPECT_TRUE(run.log_lines().empty());
}

// Without a desktop and without an input script nothing could answer the program: it says so
// at once and fails, instead of waiting for ever.
TEST(ChainRun, NoDisplayAndNoInputScriptIsSaidAtOnce) {
  // A Wayland display named without XDG_RUNTIME_DIR cannot be reached: the program's message
  // is the first word, no library's complaint before it.
  for (const char* display : {"-u DISPLAY -u WAYLAND_DISPLAY", "-u WAYLAND_DISPLAY DISPLAY=:59",
                              "-u DISPLAY -u XDG_RUNTIME_DIR WAYLAND_DISPLAY=wayland-59"}) {
    SCOPED_TRACE(display);
    RunDir run(NS_RUN_ROOT, "nodisplay", {1});
    run.write_script({"1 flag=0"});
    const auto start = std::chrono::steady_clock::now();
    const RunResult r = run.run(std::string("env -u NETSHORT_SCREEN -u NETSHORT_INPUT ") + display + " ./netshort");
    EXPECT_TRUE(r.out.starts_with("netshort: ")) << r.out;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.out.find("window cannot be shown"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("NETSHORT_SCREEN=headless NETSHORT_INPUT="), std::string::npos) << r.out;
    EXPECT_TRUE(run.log_lines().empty());
  }
}

TEST(ChainRun, NoDisplaySetsUpNoTaskDirectory) {
  // With neither a display nor an input script the run stops before it touches the task.
  RunDir run(NS_RUN_ROOT, "nodisplaytask", {1});
  run.write_script({"1 flag=0"});
  const fs::path fresh = run.dir / "fresh-task";
  const RunResult r = run.run("env -u NETSHORT_SCREEN -u NETSHORT_INPUT -u DISPLAY -u WAYLAND_DISPLAY ./netshort " +
                              fresh.string());
  EXPECT_NE(r.exit_code, 0);
  EXPECT_NE(r.out.find("window cannot be shown"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(fresh));
}

TEST(ChainRun, ALauncherOnNoDriveSaysSoAndFails) {
  // C: moved elsewhere, started from a task directory of its own: the programs lie on no drive.
  RunDir run(NS_RUN_ROOT, "nodrive", {1});
  run.write_script({"1 flag=0"});
  const fs::path elsewhere = run.task_dir("elsewhere");
  // Drive C: is mapped to one subdirectory and the start is made from another, while the launcher
  // lies in their common parent, which neither of them contains.
  const RunResult r = run.run("NETSHORT_DRIVES='C=" + elsewhere.string() + "' ../netshort", run.task_dir("start"));
  EXPECT_NE(r.exit_code, 0);
  EXPECT_NE(r.out.find("on no drive"), std::string::npos) << r.out;
  EXPECT_TRUE(run.log_lines().empty());
}

// A module that cannot be started: its name, why, and a status of its own (127 not found, 126
// found but not a program that runs), on lines of their own.
TEST(ChainRun, AModuleThatCannotBeStartedEndsTheRunWithItsNameAndWhy) {
  struct Case {
    const char* name;
    const char* module_002;  // nullptr: missing
    int status;
    const char* why;
  };
  const Case cases[] = {
      {"missing", nullptr, 127,
       "netshort: netshort.002 cannot be started: file not found (DOS error 2); the run stops.\n"},
      {"not a program", "just text\n", 126,
       "netshort: netshort.002 cannot be started: access denied (DOS error 5); the run stops.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunDir run(NS_RUN_ROOT, "missing", {1});
    run.write_script({"1 flag=0x32 startup"});
    if (c.module_002 != nullptr) {
      std::ofstream(run.dir / "netshort.002") << c.module_002;
      fs::permissions(run.dir / "netshort.002", fs::perms::owner_read | fs::perms::owner_write);
    }
    const RunResult r = run.run("./netshort");
    EXPECT_EQ(r.exit_code, c.status);
    EXPECT_EQ(r.out, c.why);
    EXPECT_EQ(run.log_lines(), (Lines{"1 launcher 80 netshort.001"}));
  }
}

TEST(ChainRun, ADotInTheDirectoryStaysInTheSuccessorsName) {
  // With the host's root as C: the names carry the directory: C:\TMP\NS.xxxxxx\netshort.004.
  RunDir run("/tmp", "ns.", {1, 2, 4});
  run.task_dir("elsewhere");
  run.write_script({"1 flag=0x32 startup", "2 flag=0x80 next=4", "4 flag=0"});
  // Starting from another directory is what brings the full path, and with it the dot, into the
  // modules' names.
  const RunResult r = run.run("../netshort", run.dir / "elsewhere");
  EXPECT_EQ(r.out, "");
  ASSERT_EQ(run.log_lines().size(), 3u);
  EXPECT_NE(run.log_lines()[2].find("ns."), std::string::npos) << run.log_lines()[2];
}

TEST(ChainRun, TheInstallationIsDriveCHoweverDeepItLies) {
  // 150 and more characters with dots in folder names; the modules' names stay short.
  // The process number keeps two builds' runs of this test apart.
  const fs::path deep = fs::path("/tmp") / ("ns-1.11." + std::to_string(::getpid()) + "." + std::string(70, 'd')) /
                        ("x.y" + std::string(70, 'e'));
  fs::create_directories(deep);
  {
    RunDir run(deep, "inst.", {1, 2, 3, 6, 10});
    run.task_dir("work");
    run.write_script({"1 flag=0x32 startup", "2 flag=0x80 next=3", "3 flag=0x80 next_blank=6", "6 flag=0x03 bare=10",
                      "10 next=2", "2 flag=0", "1 flag=0x32 startup", "2 flag=0x80 next=6", "6 flag=0x03 bare=10",
                      "10 flag=0"});
    ASSERT_GE(run.dir.string().size(), 150u);
    const RunResult other = run.run("env -u NETSHORT_DRIVES " + (run.dir / "netshort").string(), run.dir / "work");
    EXPECT_EQ(other.out, "");
    const RunResult own = run.run("env -u NETSHORT_DRIVES ./netshort");
    EXPECT_EQ(own.out, "");
    EXPECT_EQ(run.log_lines(),
              (Lines{"1 launcher 80 C:\\netshort.001", "2 launcher 32 C:\\netshort.002",
                     "3 launcher 80 C:\\netshort.003", "6 launcher 80 C:\\netshort.006",
                     "10 launcher 03 C:\\netshort.010", "2 launcher 03 C:\\netshort.002", "1 launcher 80 netshort.001",
                     "2 launcher 32 netshort.002", "6 launcher 80 netshort.006", "10 launcher 03 netshort.010"}));
  }
  fs::remove_all(deep.parent_path());
}

TEST(ChainRun, LauncherOutsideTheCurrentDirectoryUsesItsFullPath) {
  RunDir run("/tmp", "ns", {1, 2, 4});
  run.task_dir("work");
  run.write_script({"1 flag=0x32 startup", "2 flag=0x80 next=4", "4 flag=0"});
  const RunResult r = run.run("../netshort", run.dir / "work");
  EXPECT_EQ(r.out, "");
  std::string dos = run.dir.string();
  std::replace(dos.begin(), dos.end(), '/', '\\');
  EXPECT_EQ(run.log_lines(),
            (Lines{"1 launcher 80 C:" + dos + "\\netshort.001", "2 launcher 32 C:" + dos + "\\netshort.002",
                   "4 launcher 80 C:" + dos + "\\netshort.004"}));
}

TEST(ChainRun, TooLongAProgramPathIsRefusedClearly) {
  // The folder of 60 letters makes the full path too long for the launcher, which needs it because
  // it is started from w.
  fs::path deep = fs::path(NS_RUN_ROOT) / std::string(60, 'd');
  fs::create_directories(deep);
  {
    RunDir run(deep, "long", {1});
    run.task_dir("w");
    run.write_script({"1 flag=0"});
    const RunResult r = run.run("../netshort", run.dir / "w");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("too long"), std::string::npos) << r.out;
    EXPECT_TRUE(run.log_lines().empty());
  }
  fs::remove_all(deep);
}

TEST(ChainRun, NoMachineMeansAMessageAndAFailure) {
  RunDir run(NS_RUN_ROOT, "nomem", {1});
  run.write_script({"1 flag=0"});
  // A file-size limit of 1 KiB keeps the machine's shared memory from being sized.
  const RunResult r = run.run("sh -c \"trap '' XFSZ; ulimit -f 1; exec ./netshort\"");
  EXPECT_NE(r.exit_code, 0);
  EXPECT_NE(r.out.find("machine"), std::string::npos) << r.out;
  EXPECT_TRUE(run.log_lines().empty());
}

TEST(ChainRun, BlockFileRunsOfTheBuilderAndTheFaultCalculation) {
  RunDir run(NS_RUN_ROOT, "file", {1, 4, 5});
  // Each step belongs to a separate run started by hand, as a module run on a block file does not
  // start its successor.
  run.write_script({"1 flag=0x32", "4 flag=0x02 next=5", "5 next=6 flag=0"});
  // The start-up module makes the block file; the builder writes it back; the fault
  // calculation does not, so the file still holds the builder's hand-over.
  EXPECT_EQ(run.run("./netshort.001 netshort.blk").exit_code, 0);
  ChainBlock b{};
  ASSERT_TRUE(chain::read_block_file((run.dir / "netshort.blk").string(), b));
  EXPECT_EQ(b.flag, 0x32);
  EXPECT_EQ(chain::module_path(b), "netshort.002");
  // The name in capitals must lead to the same file; the checks further down read it under its
  // small letters.
  EXPECT_EQ(run.run("./netshort.004 NETSHORT.BLK").exit_code, 0);
  EXPECT_EQ(run.run("./netshort.005 netshort.blk").exit_code, 0);
  ASSERT_TRUE(chain::read_block_file((run.dir / "netshort.blk").string(), b));
  // The flag 0 and successor 6 set by module 5 are absent: the file still holds what module 4
  // wrote.
  EXPECT_EQ(b.flag, 0x02);
  EXPECT_EQ(chain::module_path(b), "netshort.005");
  // Module 1 logs flag 00 and an already named successor, as it begins with a new block and not
  // with the contents of a file.
  EXPECT_EQ(run.log_lines(), (Lines{"1 file 00 netshort.002", "4 file 32 netshort.002", "5 file 02 netshort.005"}));
}

TEST(ChainRun, OtherCommandLinesEndAtOnceTouchingNothing) {
  RunDir run(NS_RUN_ROOT, "args", {2});
  run.write_script({"2 flag=0"});
  std::ofstream(run.dir / "short.blk") << "too short";
  // Two arguments are the launcher's form: a status of their own stops the launcher.
  for (const auto& [args, status] :
       std::vector<std::pair<const char*, int>>{{"", 0},
                                                {"1 2 3", 0},
                                                {"-28672 0", chain::ModuleFrame::kRefusedStatus},
                                                {"abc 0", chain::ModuleFrame::kRefusedStatus},
                                                {"short.blk", 0},
                                                {"missing.blk", 0}}) {
    const RunResult r = run.run(std::string("./netshort.002 ") + args);
    EXPECT_EQ(r.exit_code, status) << args;
    EXPECT_NE(r.out.find("nothing done"), std::string::npos) << args;
  }
  EXPECT_TRUE(run.log_lines().empty());
  EXPECT_EQ(fs::file_size(run.dir / "short.blk"), 9u);
}

}  // namespace
}  // namespace chain_test
