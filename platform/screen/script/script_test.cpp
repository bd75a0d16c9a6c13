// The devices through the probe program: keys and mouse from input scripts, the mouse driver,
// the printer port, screenshots and dumps, the script's end.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/common/cp866.h"
#include "platform/machine/machine.h"
#include "platform/screen/testing/test_support.h"

namespace screen {
namespace {

using namespace test;

// What one probe run left behind; status is the exit code, or 128 plus the signal number when a
// signal ended it.
struct ProbeRun {
  std::string out;
  std::string err;
  int status = -1;
};

// A temporary directory, an input script in it, and the probe run with the given commands.
class ProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp puts the real name over the X characters in place.
    char templ[] = "/tmp/screen_test_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir = templ;
  }
  void TearDown() override { fs::remove_all(dir); }

  // env: "NAME=value" entries added to the probe's environment.
  ProbeRun probe(const std::string& script, const std::vector<std::string>& commands,
                 const std::vector<std::string>& env = {}) {
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the probe can read it.
    std::ofstream(dir / "script.txt", std::ios::binary) << script;
    std::vector<std::string> args{NETSHORT_PROBE};
    args.insert(args.end(), commands.begin(), commands.end());
    const fs::path out = dir / "out", err = dir / "err";
    const pid_t pid = fork();
    // The child sets its own environment, so variables of the shell that runs the tests do not
    // decide the mouse, printer or script. The entries of env come last and therefore win over
    // these defaults.
    if (pid == 0) {
      setenv("NETSHORT_SCREEN", "headless", 1);
      setenv("NETSHORT_INPUT", (dir / "script.txt").c_str(), 1);
      unsetenv("NETSHORT_MOUSE");
      setenv("NETSHORT_PRINTER", "", 1);
      // putenv keeps the pointer instead of copying; the strings belong to the caller's vector and
      // live until execv replaces the process.
      for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
      if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(127);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      // Reached only when execv fails. _exit leaves without running the exit handlers and stream
      // flushes inherited from the test program.
      _exit(127);
    }
    ProbeRun r;
    int status = 0;
    // The output files are read only after the probe has ended, when it can write nothing more.
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = read_file(out);
    r.err = read_file(err);
    return r;
  }

  fs::path dir;
};

// A final line feed adds no empty entry: "a\nb\n" gives two lines.
std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> v;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

TEST_F(ProbeTest, KeysArriveAsTheBiosStoresThem) {
  struct Case {
    const char* line;
    std::vector<std::string> keystrokes;
  };
  // Each keystroke is a word in hex, the scan code in the high byte and the CP866 character in the
  // low one. "key a" is 1E61, scan code 1Eh and 61h for 'a'; "key A" keeps the scan code and gives
  // 1E41. The character ║ has no key, so its scan code is 00. "text ё " yields a single keystroke
  // because the trailing blank is dropped.
  const Case cases[] = {
      {"key Enter", {"1C0D"}},      {"key Esc", {"011B"}},
      {"key Tab", {"0F09"}},        {"key Backspace", {"0E08"}},
      {"key Shift+Tab", {"0F00"}},  {"key Up", {"4800"}},
      {"key Down", {"5000"}},       {"key Left", {"4B00"}},
      {"key Right", {"4D00"}},      {"key Home", {"4700"}},
      {"key End", {"4F00"}},        {"key PgUp", {"4900"}},
      {"key PgDn", {"5100"}},       {"key Ins", {"5200"}},
      {"key Del", {"5300"}},        {"key F1", {"3B00"}},
      {"key F10", {"4400"}},        {"key Alt+Up", {"9800"}},
      {"key Alt+Down", {"A000"}},   {"key Alt+Left", {"9B00"}},
      {"key Alt+Right", {"9D00"}},  {"key Alt+X", {"2D00"}},
      {"key alt+x", {"2D00"}},      {"key Ctrl+C", {"2E03"}},
      {"key Ctrl+Break", {"0000"}}, {"key a", {"1E61"}},
      {"key A", {"1E41"}},          {"key 7", {"0837"}},
      {"key Space", {"3920"}},      {"key й", {"10A9"}},
      {"key Я", {"2C9F"}},          {"text Да!", {"2684", "21A0", "0221"}},
      {"text ё ", {"29F1"}},        {"text ║", {"00BA"}},
  };
  std::string script = "# every key once\n\n";
  std::vector<std::string> expected, commands;
  for (const Case& c : cases) {
    // The lines end in CR LF, and the script starts with a comment and an empty line, so this run
    // covers those forms as well.
    script += std::string(c.line) + "\r\n";
    for (const auto& k : c.keystrokes) {
      expected.push_back(k);
      commands.push_back("key");
    }
  }
  const ProbeRun r = probe(script, commands);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto got = lines(r.out);
  // A fatal check, since the loop below indexes got by the number of expected keystrokes.
  ASSERT_EQ(got.size(), expected.size()) << r.out;
  // k runs on across the cases, because a text line gives several keystrokes; "text Да!" takes
  // three places.
  std::size_t k = 0;
  for (const Case& c : cases)
    for (const auto& want : c.keystrokes) {
      EXPECT_EQ(got[k], want) << c.line;
      ++k;
    }
}

TEST_F(ProbeTest, AnEventArrivesOnlyWhenAPollFindsNothingWaiting) {
  // A poll shows the key and leaves it waiting, so 1E61 appears for both polls and for the read
  // that removes it. Only then does the next poll find nothing and bring in key b.
  const ProbeRun r = probe("key a\nkey b\n", {"poll", "poll", "key", "poll", "key"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1E61\n1E61\n1E61\n3062\n3062\n");
}

TEST_F(ProbeTest, AGraphicsScreenEmptiesTheBufferBeforeItWaits) {
  // The first empty poll (the emptying) gets nothing; the second (the wait) the event.
  const ProbeRun r = probe(
      "key a\nshot g.png\nclick 10 20 left\n",
      {"mode", "18", "reset", "flush", "poll", "poll", "key", "flush", "press", "0", "poll", "press", "0"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The click follows the same rule as the key: the second flush is the first empty poll and
  // leaves the press count at 0, and the poll after it delivers the press at 10, 20.
  EXPECT_EQ(r.out, "-1 2\ndropped 0\n1E61\n1E61\n1E61\ndropped 0\n0 0 0\nnone\n1 10 20\n");
  EXPECT_TRUE(fs::exists(dir / "g.png"));  // taken at the emptying poll
  // A text screen gets an event at the first empty poll, so emptying the buffer takes it;
  // "wait" before it stands in for the emptying.
  EXPECT_EQ(probe("key b\n", {"flush", "poll"}).out, "dropped 1\nnone\n");
  EXPECT_EQ(probe("wait\nkey b\n", {"flush", "poll"}).out, "dropped 0\n3062\n");
}

// The number after press or release names the button, 0 left and 1 right. Reading a count clears
// it but keeps the place of the last event, so 1 100 50 is followed by 0 100 50. The left button,
// never pressed, reports 0 0 0.
TEST_F(ProbeTest, ShowCounterAndPressCountsFollowTheDriver) {
  const ProbeRun r = probe(
      "click 100 50 right\n",
      {"vector", "reset", "show", "show",  "hide", "hide", "show",    "show", "poll",    "status", "press",
       "1",      "press", "1",    "press", "0",    "poll", "release", "1",    "release", "1",      "status"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "53\n-1 2\n0\n0\n-1\n-2\n-1\n0\n"              // vector, reset, counter -1 -> 0 -> stays 0
            "none\n100 50 2\n1 100 50\n0 100 50\n0 0 0\n"  // the press, counted once
            "none\n1 100 50\n0 100 50\n100 50 0\n");       // the release at the next poll
}

TEST_F(ProbeTest, PointerStaysInsideItsRangesAndCountsMotion) {
  // The y range is given as 150 20, larger bound first, and still works as 20 to 150. The move to
  // 700, 300 therefore ends at 600, 150. From the centre at 320, 100 that is 280 across and 50
  // down, reported as 280 and 100 mickeys: one a pixel across, two a pixel down. Moving to 5, 5
  // ends at the lower bounds 10, 20.
  const ProbeRun r = probe(
      "move 700 300\nclick 30 40 both\n",
      {"reset", "status", "range",  "x",      "10",     "600", "range", "y",      "150",    "20",
       "poll",  "status", "motion", "motion", "moveto", "5",   "5",     "status", "motion", "click"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "-1 2\n320 100 0\n"  // the centre of the 640 x 200 text-mode screen
            "none\n600 150 0\n"  // the move, clamped
            "280 100\n0 0\n"     // motion in mickeys, cleared on read
            "10 20 0\n0 0\n"     // a move by the program is no motion
            "1 1 30 40\n");      // both buttons
}

TEST_F(ProbeTest, CtrlBreakStoresZeroAndBreaksTheForegroundModule) {
  const ProbeRun r = probe("key x\nkey Ctrl+Break\n", {"breakflag", "key", "key", "breakflag"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "0\n2D78\n0000\n1\n");
  // With the foreground command the same key ends the probe by SIGINT, before either read prints a
  // keystroke.
  const ProbeRun broken = probe("key Ctrl+Break\n", {"foreground", "key", "key"});
  EXPECT_EQ(broken.status, 128 + SIGINT);
  EXPECT_EQ(broken.out, "");
}

TEST_F(ProbeTest, WithoutAMouseTheVectorIsZeroAndResetFindsNoDriver) {
  const ProbeRun r = probe("", {"vector", "reset", "status"}, {"NETSHORT_MOUSE=none"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "00\n0 0\n0 0 0\n");
}

TEST_F(ProbeTest, PrinterWritesExactlyTheBytesSent) {
  const fs::path printer = dir / "printer.out";
  const std::string env = "NETSHORT_PRINTER=" + printer.string();
  const ProbeRun r = probe("", {"pstatus", "print", "Hello\x1B@", "print", "Привет"}, {env});
  ASSERT_EQ(r.status, 0) << r.err;
  // 90h is not busy (80h) plus selected (10h), once for the status query and once for each print.
  EXPECT_EQ(r.out, "90\n90\n90\n");
  // The probe's print command adds a line feed to its text; ESC @ passes through unchanged, as the
  // target is a file and not a command.
  EXPECT_EQ(read_file(printer), "Hello\x1B@\n" + cp866::from_utf8("Привет") + "\n");
  // A second process appends.
  EXPECT_EQ(probe("", {"print", "x"}, {env}).out, "90\n");
  EXPECT_EQ(read_file(printer).substr(read_file(printer).size() - 2), "x\n");
}

TEST_F(ProbeTest, PrinterWithoutADeviceIsNotReady) {
  // An empty setting and a file that cannot be opened end the same way: 09h is time-out (01h) plus
  // I/O error (08h).
  for (const std::string env : {"NETSHORT_PRINTER=", "NETSHORT_PRINTER=/nonexistent/dir/lp"}) {
    const ProbeRun r = probe("", {"pstatus", "print", "a"}, {env});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "09\n09\n") << env;
  }
}

// "|command": the command reads the printout as UTF-8 text; the reset ends its job.
TEST_F(ProbeTest, PrinterCommandGetsUtf8TextWithoutControlCodes) {
  const fs::path bin = dir / "bin", got = dir / "got.txt";
  fs::create_directory(bin);
  std::ofstream(bin / "lp") << "#!/bin/sh\ncat >> '" << got.string() << "'\n";
  fs::permissions(bin / "lp", fs::perms::owner_all);
  // The test's directory goes first in PATH, so this lp is found before one installed on the
  // system.
  const std::string path = "PATH=" + bin.string() + ":" + std::getenv("PATH");
  const ProbeRun r = probe("", {"pstatus", "print", "Привет\r", "print", "\x07Мир\tx\x1B@"},
                           {"NETSHORT_PRINTER=|lp", path});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "90\n90\n90\n");
  // The line feed after the reset starts a second job.
  EXPECT_EQ(read_file(got), "Привет\nМир\tx\n");
}

TEST_F(ProbeTest, PrinterCommandThatIsMissingOrFailsIsNotReady) {
  // Four ways to fail: a command that does not exist, one that exits with an error, an empty
  // command, and one that succeeds but ends before the job does. The status query alone has to
  // notice, before a byte is printed.
  for (const std::string env : {"NETSHORT_PRINTER=|no-such-printer-command", "NETSHORT_PRINTER=|exit 1",
                                "NETSHORT_PRINTER=|", "NETSHORT_PRINTER=|true"}) {
    const ProbeRun r = probe("", {"pstatus"}, {env});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "09\n") << env;
  }
}

TEST_F(ProbeTest, AUsedUpScriptEndsTheRun) {
  // The single event serves the first read; the second finds the script at its end, which stops
  // the probe with an error naming the script.
  const ProbeRun r = probe("key a\n", {"key", "key"});
  EXPECT_EQ(r.out, "1E61\n");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("used up"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("script.txt"), std::string::npos) << r.err;
}

TEST_F(ProbeTest, AnUnknownLineEndsTheRunAtOnce) {
  for (const std::string line : {"frobnicate 3", "key Hyper", "click 1 2 middle", "move 1", "key", "text", "wait 2"}) {
    // The bad line is the second, hence the 2 in the message. Nothing is printed although "key a"
    // before it is valid, because the script is parsed as a whole before its first event is
    // delivered.
    const ProbeRun r = probe("key a\n" + line + "\n", {"key"});
    EXPECT_NE(r.status, 0) << line;
    EXPECT_EQ(r.out, "") << line;
    EXPECT_NE(r.err.find("script.txt:2: unknown input line: " + line), std::string::npos) << r.err;
  }
}

TEST_F(ProbeTest, ACoordinateOffTheScreenIsToldAsSuch) {
  // One line has its bad value in x and the other in y, so both checks in the parser are reached.
  for (const std::string line : {"move 70000 10", "click 5 -40000 left"}) {
    const ProbeRun r = probe("key a\n" + line + "\n", {"key"});
    EXPECT_NE(r.status, 0) << line;
    const std::string number = line[0] == 'm' ? "70000" : "-40000";
    EXPECT_NE(r.err.find("script.txt:2: the coordinate " + number +
                         " lies off the screen (coordinates run from -32768 to "
                         "32767; the mouse keeps to the screen): " +
                         line),
              std::string::npos)
        << r.err;
  }
}

TEST_F(ProbeTest, ShotsAndDumpsAreTakenWhenTheModuleWaits) {
  // Each dump is taken when the next read finds no key. The first read thus records the screen
  // before x is drawn, and the second records it afterwards. Row 1, column 2 puts two blanks
  // before the x in after.txt.
  const ProbeRun r = probe("dump before.txt\nkey a\ndump after.txt\nshot after.png\nkey b\n",
                           {"text", "0", "0", "Привет ║", "key", "text", "1", "2", "x", "key"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto before = lines(read_file(dir / "before.txt"));
  const auto after = lines(read_file(dir / "after.txt"));
  ASSERT_EQ(before.size(), 25u);
  EXPECT_EQ(before[0], "Привет ║");
  EXPECT_EQ(before[1], "");
  EXPECT_EQ(after[1], "  x");
  EXPECT_TRUE(fs::exists(dir / "after.png"));
}

TEST_F(ProbeTest, TheScriptGoesOnInTheNextProcess) {
  // The script has to exist before the machine is created, as it is this machine that takes it
  // from the environment.
  std::ofstream(dir / "script.txt") << "key a\nkey b\n";
  setenv("NETSHORT_INPUT", (dir / "script.txt").c_str(), 1);
  unsetenv(machine::kEnvironmentName);
  auto m = machine::Machine::create();
  unsetenv("NETSHORT_INPUT");
  const ProbeRun first = probe("key a\nkey b\n", {"key"});
  // Both probes are given the same script, yet the second gets key b: the position in the script
  // belongs to the machine they share, not to the process.
  const ProbeRun second = probe("key a\nkey b\n", {"key"});
  EXPECT_EQ(first.out, "1E61\n");
  EXPECT_EQ(second.out, "3062\n");
  m.reset();
}

}  // namespace
}  // namespace screen
