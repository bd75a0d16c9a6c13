/*
 * Tests the devices a program sees (keyboard, mouse, printer, speaker) and the picture a user
 * sees. One fixture starts a separate probe program with an input script and a list of commands,
 * then compares its output, error text and exit status. Two others create a machine in the test
 * process and drive it through interrupts 10h and 33h, ports and direct memory writes. One of them
 * checks rendered pixels, the other opens a real window on a virtual X server and compares its
 * screenshot with the headless one. Configuration travels in environment variables, so a fixture
 * must set or clear them before it creates a machine or starts a child.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/common/cp866.h"
#include "platform/machine/machine.h"
#include "platform/screen/devices.h"
#include "platform/screen/keys.h"
#include "platform/screen/png.h"
#include "platform/screen/render.h"
#include "platform/screen/shot.h"
#include "platform/screen/text_font.h"
#include "platform/screen/xvfb.h"

namespace screen {
namespace {

namespace fs = std::filesystem;

// What one probe run left behind. The status is the exit code, or 128 plus the signal number if a
// signal ended the run, so SIGINT (2) reads as 130.
struct ProbeRun {
  std::string out;
  std::string err;
  int status = -1;
};

// Reads in binary mode, so CP866 bytes and carriage returns come back unchanged. A file that
// cannot be opened gives an empty string, not an error.
std::string read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// A temporary directory, an input script in it, and the probe run with the given commands.
class ProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // string literal.
    char templ[] = "/tmp/screen_test_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir = templ;
  }
  void TearDown() override { fs::remove_all(dir); }

  // env: "NAME=value" entries added to the probe's environment.
  ProbeRun probe(const std::string& script, const std::vector<std::string>& commands,
            const std::vector<std::string>& env = {}) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // script before the child can open it. A second call in the same test replaces the script.
    std::ofstream(dir / "script.txt", std::ios::binary) << script;
    std::vector<std::string> args{NETSHORT_PROBE};
    args.insert(args.end(), commands.begin(), commands.end());
    const fs::path out = dir / "out", err = dir / "err";
    const pid_t pid = fork();
    // From here to execv only the child's environment and streams change; the test process keeps
    // its own.
    if (pid == 0) {
      setenv("NETSHORT_SCREEN", "headless", 1);
      setenv("NETSHORT_INPUT", (dir / "script.txt").c_str(), 1);
      unsetenv("NETSHORT_MOUSE");
      setenv("NETSHORT_PRINTER", "", 1);
      // Applied after the defaults above, so a test can override them, as with NETSHORT_PRINTER.
      // putenv keeps the pointer instead of a copy, which works because the strings live until
      // execv replaces the process.
      for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
      // _exit, unlike exit, does not flush stdio buffers or run exit handlers inherited from the
      // test process. 127 tells a failed start apart from the probe's own results.
      if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(127);
      // execv needs an array of mutable pointers closed by a null one. The strings stay owned by
      // args, which must not change after this.
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    ProbeRun r;
    int status = 0;
    // The output files are read only after the child has ended, so they are complete. This wait
    // has no time limit.
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = read_file(out);
    r.err = read_file(err);
    return r;
  }

  fs::path dir;
};

// Splits at newlines and keeps empty lines, but a final newline adds no extra element: "a\n\nb\n"
// gives three lines. A carriage return would stay in its line.
std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> v;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// Each answer is four hex digits, the scan code and then the character byte: Enter is 1C and 0D.
// Letters come back in CP866, and ║, which has no key of its own, arrives with scan code 00.
TEST_F(ProbeTest, KeysArriveAsTheBiosStoresThem) {
  struct Case {
    const char* line;
    std::vector<std::string> keystrokes;
  };
  const Case cases[] = {
      {"key Enter", {"1C0D"}},      {"key Esc", {"011B"}},         {"key Tab", {"0F09"}},
      {"key Backspace", {"0E08"}},  {"key Shift+Tab", {"0F00"}},   {"key Up", {"4800"}},
      {"key Down", {"5000"}},       {"key Left", {"4B00"}},        {"key Right", {"4D00"}},
      {"key Home", {"4700"}},       {"key End", {"4F00"}},         {"key PgUp", {"4900"}},
      {"key PgDn", {"5100"}},       {"key Ins", {"5200"}},         {"key Del", {"5300"}},
      {"key F1", {"3B00"}},         {"key F10", {"4400"}},         {"key Alt+Up", {"9800"}},
      {"key Alt+Down", {"A000"}},   {"key Alt+Left", {"9B00"}},    {"key Alt+Right", {"9D00"}},
      {"key Alt+X", {"2D00"}},      {"key alt+x", {"2D00"}},       {"key Ctrl+C", {"2E03"}},
      {"key Ctrl+Break", {"0000"}}, {"key a", {"1E61"}},           {"key A", {"1E41"}},
      {"key 7", {"0837"}},          {"key Space", {"3920"}},       {"key й", {"10A9"}},
      {"key Я", {"2C9F"}},          {"text Да!", {"2684", "21A0", "0221"}},
      {"text ё ", {"29F1"}},        {"text ║", {"00BA"}},
  };
  // Starts with a comment and an empty line, and the lines below end in CR LF, so the test also
  // covers how the script is split and what it skips.
  std::string script = "# every key once\n\n";
  std::vector<std::string> expected, commands;
  for (const Case& c : cases) {
    script += std::string(c.line) + "\r\n";
    // One "key" command is issued for each expected keystroke, not for each script line: "text
    // Да!" needs three.
    for (const auto& k : c.keystrokes) {
      expected.push_back(k);
      commands.push_back("key");
    }
  }
  const ProbeRun r = probe(script, commands);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto got = lines(r.out);
  ASSERT_EQ(got.size(), expected.size()) << r.out;
  // Runs through the flat list of answers while the loops walk the cases, so that a mismatch can
  // name the script line it came from.
  std::size_t k = 0;
  for (const Case& c : cases)
    for (const auto& want : c.keystrokes) {
      EXPECT_EQ(got[k], want) << c.line;
      ++k;
    }
}

// The first poll finds an empty buffer and takes "a" from the script. The second sees "a" still
// waiting and leaves "b" alone, and "key" then removes "a". That makes three times 1E61 before
// 3062 appears.
TEST_F(ProbeTest, AnEventArrivesOnlyWhenAPollFindsNothingWaiting) {
  const ProbeRun r = probe("key a\nkey b\n", {"poll", "poll", "key", "poll", "key"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1E61\n1E61\n1E61\n3062\n3062\n");
}

// The counter stops at 0 however often the pointer is shown, but each hide lowers it, so two hides
// need two shows. The right button is number 1 in the press and release queries but bit value 2 in
// the status. A query clears its count and keeps the position, which is why the second one answers
// "0 100 50".
TEST_F(ProbeTest, ShowCounterAndPressCountsFollowTheDriver) {
  const ProbeRun r = probe("click 100 50 right\n",
                      {"vector", "reset", "show", "show", "hide", "hide", "show", "show", "poll", "status", "press",
                       "1", "press", "1", "press", "0", "poll", "release", "1", "release", "1", "status"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "53\n-1 2\n0\n0\n-1\n-2\n-1\n0\n"  // vector, reset, counter -1 -> 0 -> stays 0
            "none\n100 50 2\n1 100 50\n0 100 50\n0 0 0\n"  // the press, counted once
            "none\n1 100 50\n0 100 50\n100 50 0\n");       // the release at the next poll
}

// The range 150 to 20 is given in reverse and still works as 20 to 150, so the move to (700, 300)
// ends at (600, 150). Motion is taken from the clamped position: 600 - 320 = 280 across, and (150
// - 100) * 2 = 100 down. The program's own move to (5, 5) is clamped to (10, 20).
TEST_F(ProbeTest, PointerStaysInsideItsRangesAndCountsMotion) {
  const ProbeRun r = probe("move 700 300\nclick 30 40 both\n",
                      {"reset", "status", "range", "x", "10", "600", "range", "y", "150", "20", "poll", "status",
                       "motion", "motion", "moveto", "5", "5", "status", "motion", "click"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "-1 2\n320 100 0\n"       // the centre of the 640 x 200 text-mode screen
            "none\n600 150 0\n"       // the move, clamped
            "280 100\n0 0\n"          // motion in mickeys, cleared on read
            "10 20 0\n0 0\n"          // a move by the program is no motion
            "1 1 30 40\n");           // both buttons
}

// Without a foreground module the break arrives as keystroke 0000 and sets the flag. With one, the
// process ends with SIGINT while it waits for its first key, so nothing is printed.
TEST_F(ProbeTest, CtrlBreakStoresZeroAndBreaksTheForegroundModule) {
  const ProbeRun r = probe("key x\nkey Ctrl+Break\n", {"breakflag", "key", "key", "breakflag"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "0\n2D78\n0000\n1\n");
  const ProbeRun broken = probe("key Ctrl+Break\n", {"foreground", "key", "key"});
  EXPECT_EQ(broken.status, 128 + SIGINT);
  EXPECT_EQ(broken.out, "");
}

// Programs may look for the driver through the vector or through a reset, so both must report its
// absence; the status query then answers zeros.
TEST_F(ProbeTest, WithoutAMouseTheVectorIsZeroAndResetFindsNoDriver) {
  const ProbeRun r = probe("", {"vector", "reset", "status"}, {"NETSHORT_MOUSE=none"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "00\n0 0\n0 0 0\n");
}

// The probe gets its text as UTF-8 and the file must hold CP866, so "Привет" shrinks from 12 bytes
// to 6. The escape byte passes through unchanged, and each print command ends with a newline.
TEST_F(ProbeTest, PrinterWritesExactlyTheBytesSent) {
  const fs::path printer = dir / "printer.out";
  const std::string env = "NETSHORT_PRINTER=" + printer.string();
  const ProbeRun r = probe("", {"pstatus", "print", "Hello\x1B@", "print", "Привет"}, {env});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "90\n90\n90\n");
  EXPECT_EQ(read_file(printer), "Hello\x1B@\n" + cp866::from_utf8("Привет") + "\n");
  // A second process appends.
  EXPECT_EQ(probe("", {"print", "x"}, {env}).out, "90\n");
  EXPECT_EQ(read_file(printer).substr(read_file(printer).size() - 2), "x\n");
}

// An unset device and a path that cannot be opened give the same answer, 09 in place of 90. The
// run still exits with 0, so the program learns of the failure from the status alone.
TEST_F(ProbeTest, PrinterWithoutADeviceIsNotReady) {
  for (const std::string env : {"NETSHORT_PRINTER=", "NETSHORT_PRINTER=/nonexistent/dir/lp"}) {
    const ProbeRun r = probe("", {"pstatus", "print", "a"}, {env});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "09\n09\n") << env;
  }
}

// The second wait can never be satisfied, so the run must fail instead of hanging. The first
// answer is still in the output, and the message names the script.
TEST_F(ProbeTest, AUsedUpScriptEndsTheRun) {
  const ProbeRun r = probe("key a\n", {"key", "key"});
  EXPECT_EQ(r.out, "1E61\n");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("used up"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("script.txt"), std::string::npos) << r.err;
}

// The bad line is the second one and the probe asks only for the key on the first, yet nothing is
// printed: the script is rejected before any key is delivered. Line numbers in the message count
// from 1.
TEST_F(ProbeTest, AnUnknownLineEndsTheRunAtOnce) {
  for (const std::string line : {"frobnicate 3", "key Hyper", "click 1 2 middle", "move 1", "key", "text"}) {
    const ProbeRun r = probe("key a\n" + line + "\n", {"key"});
    EXPECT_NE(r.status, 0) << line;
    EXPECT_EQ(r.out, "") << line;
    EXPECT_NE(r.err.find("script.txt:2: unknown input line: " + line), std::string::npos) << r.err;
  }
}

// A dump is taken when the program next waits for a key, not when the script is loaded. The first
// therefore shows the greeting but not the "x", which is written only after the first key has
// arrived.
TEST_F(ProbeTest, ShotsAndDumpsAreTakenWhenTheModuleWaits) {
  const ProbeRun r = probe("dump before.txt\nkey a\ndump after.txt\nshot after.png\nkey b\n",
                      {"text", "0", "0", "Привет ║", "key", "text", "1", "2", "x", "key"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The script gives bare file names, and the files appear beside the script, not in the working
  // directory of the test.
  const auto before = lines(read_file(dir / "before.txt"));
  const auto after = lines(read_file(dir / "after.txt"));
  ASSERT_EQ(before.size(), 25u);
  EXPECT_EQ(before[0], "Привет ║");
  EXPECT_EQ(before[1], "");
  EXPECT_EQ(after[1], "  x");
  EXPECT_TRUE(fs::exists(dir / "after.png"));
}

// The machine created here outlives both probes and keeps the place in the script. Each probe is
// given the same two lines, yet the second one receives "b" because "a" was already used.
TEST_F(ProbeTest, TheScriptGoesOnInTheNextProcess) {
  std::ofstream(dir / "script.txt") << "key a\nkey b\n";
  setenv("NETSHORT_INPUT", (dir / "script.txt").c_str(), 1);
  unsetenv(machine::kEnvironmentName);
  auto m = machine::Machine::create();
  // Cleared again once the machine exists, so that later tests in this process do not pick up the
  // script.
  unsetenv("NETSHORT_INPUT");
  const ProbeRun first = probe("key a\nkey b\n", {"key"});
  const ProbeRun second = probe("key a\nkey b\n", {"key"});
  EXPECT_EQ(first.out, "1E61\n");
  EXPECT_EQ(second.out, "3062\n");
  m.reset();
}

// The pixels of a PNG file as 0x00RRGGBB, read with libpng.
bool read_png(const std::string& path, Picture& out) {
  // libpng's simplified interface checks the version field, so it must be set before the first
  // call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Chosen between the two read calls: libpng converts the file to three bytes a pixel, and
  // PNG_IMAGE_SIZE below depends on this format. The zero row stride passed later means rows
  // without gaps.
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
  // The result is touched only after the whole file has been read, so a failed read leaves it as
  // it was.
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.pixels.resize(rgb.size() / 3);
  for (std::size_t i = 0; i < out.pixels.size(); ++i)
    out.pixels[i] = (std::uint32_t{rgb[3 * i]} << 16) | (std::uint32_t{rgb[3 * i + 1]} << 8) | rgb[3 * i + 2];
  return true;
}

// Rendering, in this process.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without these variables the machine starts on its own, with no script, whatever an earlier
    // test left in the environment.
    unsetenv(machine::kEnvironmentName);
    unsetenv("NETSHORT_INPUT");
    m = machine::Machine::create();
  }
  // A cell is two bytes, the character and then its attribute. Row 2, column 3 is cell 163, at
  // bytes 326 and 327. This holds for 80-column modes only.
  void cell(int row, int col, std::uint8_t ch, std::uint8_t attr) {
    m->text_memory()[(row * 80 + col) * 2] = ch;
    m->text_memory()[(row * 80 + col) * 2 + 1] = attr;
  }
  // Returns the registers as the handler left them. A call that needs a segment register has to
  // fill its own Registers.
  machine::Registers call(std::uint8_t number, std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
                          std::uint16_t dx = 0) {
    machine::Registers r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    m->interrupt(number, r);
    return r;
  }
  // Makes no range check, so a test should first be sure of the picture's size.
  static std::uint32_t at(const Picture& p, int x, int y) { return p.pixels[static_cast<std::size_t>(y * p.width + x)]; }
  std::unique_ptr<machine::Machine> m;
};

// The standard 16-colour palette: AAh for a normal component, with 55h added to all three in the
// bright colours.
constexpr std::uint32_t kBlack = 0x000000, kBlue = 0x0000AA, kRed = 0xAA0000, kGrey = 0xAAAAAA,
                        kYellow = 0xFFFF55, kWhite = 0xFFFFFF, kBrightBlue = 0x5555FF;

TEST_F(RenderTest, FontCarriesCp866ThroughItsUnicodeTable) {
  // Copies the 16 bytes of a glyph, one a pixel row, so that whole shapes can be compared.
  auto glyph = [](std::uint8_t b) {
    return std::vector<std::uint8_t>(&kTextFont[b * 16u], &kTextFont[b * 16u + 16]);
  };
  EXPECT_EQ(glyph(0x80), glyph('A'));               // А and A look alike
  EXPECT_EQ(glyph(0xE0), glyph('p'));               // р and p
  EXPECT_NE(glyph(0x84), glyph('D'));               // Д is not D
  EXPECT_EQ(glyph(0x00), glyph(' '));
  EXPECT_EQ(glyph(0xDB), std::vector<std::uint8_t>(16, 0xFF));  // full block
  EXPECT_NE(glyph(0xBA), glyph(0xCD));              // double lines: vertical and horizontal
}

TEST_F(RenderTest, TextCellsShowGlyphColoursBlinkAndCursor) {
  // In an attribute the low four bits are the foreground and bits 4-6 the background, so 1Eh is
  // colour 14 on colour 1. Bit 7 means blinking or a bright background, depending on the mode set
  // below.
  cell(0, 0, 0xDB, 0x1E);  // full block, yellow on blue
  cell(0, 1, ' ', 0x9E);   // blinking
  cell(2, 3, ' ', 0x47);   // under the cursor
  // DH is the row and DL the column, so 0203h puts the cursor on the cell at (2, 3).
  call(0x10, 0x0200, 0, 0, 0x0203);
  Picture on, off;
  render(*m, on, {true, true});
  render(*m, off, {false, false});
  ASSERT_EQ(on.width, 640);
  ASSERT_EQ(on.height, 400);
  EXPECT_EQ(at(on, 0, 0), kYellow);
  EXPECT_EQ(at(on, 7, 15), kYellow);
  EXPECT_EQ(at(on, 8, 0), kBlue);
  // The default cursor underlines rows 13-14 of its cell in the cell's foreground.
  EXPECT_EQ(at(on, 3 * 8, 2 * 16 + 12), kRed);
  EXPECT_EQ(at(on, 3 * 8, 2 * 16 + 13), kGrey);
  EXPECT_EQ(at(on, 3 * 8 + 7, 2 * 16 + 14), kGrey);
  EXPECT_EQ(at(on, 3 * 8, 2 * 16 + 15), kRed);
  EXPECT_EQ(at(off, 3 * 8, 2 * 16 + 13), kRed);
  EXPECT_TRUE(blinks(*m));
  // Hidden cursor, bright backgrounds instead of blinking.
  call(0x10, 0x0100, 0, 0x2000);
  // BL = 0 gives bit 7 back to the background. Attribute 9Eh then has background 9, bright blue,
  // and no longer blinks.
  call(0x10, 0x1003, 0x0000);
  render(*m, off, {true, false});
  EXPECT_EQ(at(off, 3 * 8, 2 * 16 + 13), kRed);
  EXPECT_EQ(at(off, 8, 0), kBrightBlue);
  m->video().blink = 1;
  cell(0, 1, 0xDB, 0x9E);
  render(*m, off, {true, false});
  EXPECT_EQ(at(off, 8, 0), kBlue);  // a blinking character in its off phase
}

TEST_F(RenderTest, TextPointerInvertsItsCellAndNeverTouchesMemory) {
  cell(6, 12, 'A', 0x1F);
  call(0x33, 0);
  // Driver coordinates count 8 to a cell in both directions, although a cell is drawn 16 pixels
  // high: 100 / 8 = 12 and 50 / 8 = 6.
  call(0x33, 4, 0, 100, 50);  // row 6, column 12
  Picture hidden, shown;
  render(*m, hidden);
  call(0x33, 1);
  render(*m, shown);
  EXPECT_EQ(at(hidden, 12 * 8, 6 * 16), kBlue);
  // The inversion is 1Fh xor 77h = 68h, which leaves the intensity bits alone. The pixel read is a
  // blank corner of the "A", so it shows background 6, brown.
  EXPECT_EQ(at(shown, 12 * 8, 6 * 16), 0xAA5500u);  // attribute 1Fh shown as 68h
  EXPECT_EQ(m->text_memory()[(6 * 80 + 12) * 2 + 1], 0x1F);
}

TEST_F(RenderTest, GraphicsModesShowTheFramebufferThroughThePalette) {
  struct Case {
    std::uint8_t mode;
    int width, height, lines_per_row;
  };
  for (const Case c : {Case{0x12, 640, 480, 1}, Case{0x10, 640, 350, 1}, Case{0x06, 640, 400, 2}}) {
    call(0x10, c.mode);
    m->framebuffer()[10 * machine::kFrameStride + 20] = c.mode == 6 ? 1 : 4;
    Picture p;
    render(*m, p);
    ASSERT_EQ(p.width, c.width);
    ASSERT_EQ(p.height, c.height);
    const std::uint32_t colour = c.mode == 6 ? kWhite : kRed;
    EXPECT_EQ(at(p, 20, 10 * c.lines_per_row), colour);
    EXPECT_EQ(at(p, 20, 10 * c.lines_per_row + c.lines_per_row - 1), colour);
    EXPECT_EQ(at(p, 21, 10 * c.lines_per_row), kBlack);
  }
  call(0x10, 0x12);
  // BX is the register, DH red, CH green and CL blue, each from 0 to 63. Scaled by 255 / 63 and
  // cut to whole numbers, 63, 32 and 16 become FFh, 81h and 40h.
  call(0x10, 0x1010, 0x0004, 0x2010, 0x3F00);  // DAC register 4: red 63, green 32, blue 16
  m->framebuffer()[0] = 4;
  Picture p;
  render(*m, p);
  EXPECT_EQ(at(p, 0, 0), 0xFF8140u);
}

TEST_F(RenderTest, GraphicsPointerIsDrawnOverThePictureOnly) {
  call(0x10, 0x12);
  std::memset(m->framebuffer(), 1, machine::kFrameSize);  // all blue
  call(0x33, 0);
  call(0x33, 4, 0, 100, 200);
  call(0x33, 1);
  Picture p;
  render(*m, p);
  // The arrow with its tip at the hot spot (0, 0): black border, white inside.
  EXPECT_EQ(at(p, 100, 200), kBlack);
  EXPECT_EQ(at(p, 101, 201), kWhite);
  EXPECT_EQ(at(p, 99, 200), kBlue);
  EXPECT_EQ(at(p, 102, 201), kBlack);
  EXPECT_EQ(at(p, 103, 201), kBlue);
  EXPECT_EQ(m->framebuffer()[200 * machine::kFrameStride + 100], 1);
  // A shape of its own: a screen mask of 0 and a cursor mask of FFFFh make a white square.
  std::uint8_t masks[64];
  // Two masks of 16 rows of 16 bits. The screen mask is ANDed with the picture and the cursor mask
  // XORed over it, so 0 and then all ones gives white whatever lies below.
  std::memset(masks, 0, 32);
  std::memset(masks + 32, 0xFF, 32);
  std::memcpy(m->at(0x5000, 0), masks, sizeof masks);
  machine::Registers r;
  r.ax = 9;
  // The hot spot, in BX and CX, is subtracted from the pointer's position: (100 - 8, 200 - 8) puts
  // the square's first pixel at (92, 192) and its last at (107, 207).
  r.bx = 8;
  r.cx = 8;
  r.es = 0x5000;
  r.dx = 0;
  m->interrupt(0x33, r);
  render(*m, p);
  EXPECT_EQ(at(p, 92, 192), kWhite);
  EXPECT_EQ(at(p, 107, 207), kWhite);
  EXPECT_EQ(at(p, 108, 208), kBlue);
  EXPECT_EQ(at(p, 91, 192), kBlue);
}

TEST_F(RenderTest, InTwoColoursThePointerInvertsPixels) {
  call(0x10, 0x06);
  for (int y = 0; y < 200; ++y)  // black left of x 108, white (any colour but 0) from there
    std::memset(m->framebuffer() + y * machine::kFrameStride + 108, 9, 640 - 108);
  std::uint8_t masks[64];
  std::memset(masks, 0xFF, sizeof masks);  // screen and cursor masks all ones: inverting
  std::memcpy(m->at(0x5000, 0), masks, sizeof masks);
  // The reset comes before the shape is defined, because a driver reset brings back the default
  // pointer.
  call(0x33, 0);
  machine::Registers r;
  r.ax = 9;
  r.es = 0x5000;
  m->interrupt(0x33, r);
  call(0x33, 4, 0, 100, 100);
  call(0x33, 1);
  Picture p;
  render(*m, p);
  EXPECT_EQ(at(p, 100, 200), kWhite);
  EXPECT_EQ(at(p, 107, 231), kWhite);
  EXPECT_EQ(at(p, 108, 200), kBlack);
  EXPECT_EQ(at(p, 115, 231), kBlack);
  EXPECT_EQ(at(p, 116, 200), kWhite);  // right of the pointer
  EXPECT_EQ(at(p, 100, 232), kBlack);  // below it
}

TEST_F(RenderTest, PngHoldsThePictureExactly) {
  cell(0, 0, 'W', 0x4E);
  cell(24, 79, 0xB0, 0x2A);
  Picture p;
  render(*m, p);
  char name[] = "/tmp/screen_png_XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  // mkstemp is used only to reserve a unique name; write_png is given the name, not the
  // descriptor.
  close(fd);
  ASSERT_TRUE(write_png(name, p));
  Picture back;
  ASSERT_TRUE(read_png(name, back));
  std::remove(name);
  EXPECT_TRUE(back == p);
}

// The SDL window on a virtual X server, beside the headless picture of the same machine.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip or failed assertion leaves SetUp at once, but TearDown still runs. It must therefore
    // cope with null pointers and an empty directory name.
    if (!VirtualX::installed()) GTEST_SKIP() << "Xvfb is not installed";
    x_ = std::make_unique<VirtualX>();
    ASSERT_FALSE(x_->display().empty()) << "Xvfb did not start";
    setenv("DISPLAY", x_->display().c_str(), 1);
    setenv("NETSHORT_SCALE", "1", 1);
    // The last argument 0 keeps a value that is already set, so the caller can choose another
    // installation.
    setenv("NETSHORT_HOME", NETSHORT_INSTALL, 0);
    char templ[] = "/tmp/screen_window_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir = templ;
    // The speaker's sound goes to a file of 16-bit samples.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (dir / "speaker.raw").c_str(), 1);
    // Must be unset when the machine is created, or no window would open. Headless is set again
    // right after, for whatever is started later.
    unsetenv("NETSHORT_SCREEN");
    unsetenv("NETSHORT_INPUT");
    unsetenv(machine::kEnvironmentName);
    m = machine::Machine::create();
    setenv("NETSHORT_SCREEN", "headless", 1);
  }
  void TearDown() override {
    // The machine goes first, while the X server its window uses is still running, and the
    // directory last, because the sound file lies in it.
    m.reset();
    x_.reset();
    if (!dir.empty()) fs::remove_all(dir);
  }
  // The window's screenshot and the headless one of the machine as it stands.
  void expect_window_matches_headless(const std::string& name) {
    const std::string window = dir / (name + "-window.png"), headless = dir / (name + "-headless.png");
    ASSERT_TRUE(request_window_shot(*m, window)) << name;
    ASSERT_TRUE(write_screenshot(*m, headless)) << name;
    Picture a, b;
    ASSERT_TRUE(read_png(window, a));
    ASSERT_TRUE(read_png(headless, b));
    // Sizes must agree before the loop, which indexes both pictures by the length of the first.
    ASSERT_EQ(a.width, b.width) << name;
    ASSERT_EQ(a.height, b.height) << name;
    std::size_t differ = 0;
    // Counts the differing pixels, so a bad picture gives one message instead of thousands.
    for (std::size_t i = 0; i < a.pixels.size(); ++i) differ += a.pixels[i] != b.pixels[i];
    EXPECT_EQ(differ, 0u) << name;
  }
  machine::Registers call(std::uint8_t number, std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
                          std::uint16_t dx = 0) {
    machine::Registers r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    m->interrupt(number, r);
    return r;
  }
  // The next key in the machine's buffer, waiting up to 5 s for it.
  std::optional<std::uint16_t> next_key() {
    for (int i = 0; i < 500; ++i) {
      std::uint16_t k = 0;
      if (m->pop_key(k)) return k;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }
  // Waits up to 5 s for the driver to see the pointer at (x, y).
  bool pointer_at(int x, int y) {
    for (int i = 0; i < 500; ++i) {
      const machine::Registers r = call(0x33, 3);
      if (r.cx == x && r.dx == y) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  std::unique_ptr<VirtualX> x_;
  fs::path dir;
  std::unique_ptr<machine::Machine> m;
};

TEST_F(WindowTest, WindowShowsPixelForPixelWhatHeadlessScreenshotsShow) {
  ASSERT_TRUE(display_running(*m));
  // Every character in every colour pair of its row, the cursor, the pointer.
  for (int i = 0; i < 80 * 25; ++i) {
    // The cast wraps the index at 256. The highest attribute is 24 * 5 = 120, below 80h, so no
    // character blinks between the two screenshots.
    m->text_memory()[2 * i] = static_cast<std::uint8_t>(i);
    m->text_memory()[2 * i + 1] = static_cast<std::uint8_t>((i / 80) * 5 % 128);
  }
  call(0x10, 0x0200, 0, 0, 0x0C28);
  call(0x33, 0);
  call(0x33, 4, 0, 300, 120);
  call(0x33, 1);
  // The cells were written straight into memory and not through an interrupt, so the change is
  // announced before the screenshots.
  m->video_changed();
  expect_window_matches_headless("text");

  call(0x10, 0x12);  // 640 x 480 x 16: the window follows the picture
  // Blocks of 40 x 30 mixed with a per-pixel pattern, so that a picture shifted or scaled by even
  // one pixel would differ.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      m->framebuffer()[y * machine::kFrameStride + static_cast<std::size_t>(x)] =
          static_cast<std::uint8_t>((x / 40 + y / 30 + (x ^ y)) & 15);
  call(0x33, 4, 0, 200, 150);
  m->video_changed();
  expect_window_matches_headless("mode18");

  call(0x10, 0x06);  // 640 x 200 x 2, shown on 400 lines
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 640; ++x)
      m->framebuffer()[y * machine::kFrameStride + static_cast<std::size_t>(x)] = static_cast<std::uint8_t>((x ^ y) & 1);
  m->video_changed();
  expect_window_matches_headless("mode6");
}

TEST_F(WindowTest, KeysAndTheMouseOfTheWindowReachTheMachine) {
  // A finished window shot shows that the window is up before the test looks for it and sends
  // events.
  ASSERT_TRUE(request_window_shot(*m, dir / "standing.png"));
  ASSERT_TRUE(x_->find_window());
  call(0x33, 0);
  x_->move(160, 100);  // the keyboard follows the pointer
  EXPECT_TRUE(pointer_at(160, 50));  // 640 x 400 pixels show the driver's 640 x 200
  struct Case {
    std::vector<std::string> keys;
    std::uint16_t keystroke;
  };
  const Case cases[] = {
      {{"Up"}, 0x4800},          {{"Alt_L", "Up"}, 0x9800},     {{"Alt_L", "Down"}, 0xA000},
      {{"Alt_L", "Left"}, 0x9B00}, {{"Alt_L", "Right"}, 0x9D00}, {{"Shift_L", "Tab"}, 0x0F00},
      {{"a"}, 0x1E61},           {{"Shift_L", "a"}, 0x1E41},    {{"Control_L", "a"}, 0x1E01},
      {{"Alt_L", "x"}, 0x2D00},  {{"F10"}, 0x4400},             {{"Return"}, 0x1C0D},
      {{"Escape"}, 0x011B},      {{"BackSpace"}, 0x0E08},       {{"Delete"}, 0x5300},
      {{"7"}, 0x0837},           {{"space"}, 0x3920},           {{"Control_L", "Pause"}, 0x0000},
  };
  for (const Case& c : cases) {
    // Each keystroke is awaited before the next is sent, so a lost or extra one is blamed on the
    // right case.
    x_->keys(c.keys);
    const auto got = next_key();
    ASSERT_TRUE(got.has_value()) << c.keys.back();
    EXPECT_EQ(*got, c.keystroke) << c.keys.back();
  }
  // The last case was Ctrl+Pause, which besides storing 0000 sets the top bit of the break flag.
  EXPECT_NE(m->bda8(machine::bda::kBreakFlag) & 0x80, 0);

  call(0x33, 0x0B);  // motion so far cleared
  // X calls the right button 3, while driver functions 5 and 6 below ask for it as 1. The press is
  // at (160, 50) and the release at (200, 60), so a mix-up of the two positions would show.
  x_->button(3, true);
  x_->move(200, 120);
  x_->button(3, false);
  EXPECT_TRUE(pointer_at(200, 60));
  const machine::Registers press = call(0x33, 5, 1);
  const machine::Registers release = call(0x33, 6, 1);
  EXPECT_EQ(press.bx, 1);
  EXPECT_EQ(press.cx, 160);
  EXPECT_EQ(press.dx, 50);
  EXPECT_EQ(release.bx, 1);
  EXPECT_EQ(release.cx, 200);
  EXPECT_EQ(release.dx, 60);
  // The drag covers 40 driver units across and 10 down; at two mickeys a unit vertically that is
  // 40 and 20.
  const machine::Registers motion = call(0x33, 0x0B);
  EXPECT_EQ(motion.cx, 40);  // mickeys: one a pixel across, two a pixel down
  EXPECT_EQ(motion.dx, 20);
}

TEST_F(WindowTest, SpeakerSoundsTheTimersSquareWaveWhileTheGateIsOn) {
  ASSERT_TRUE(request_window_shot(*m, dir / "standing.png"));
  // The timer divides 1193180 Hz by a whole number: 1193 gives about 1000.2 Hz.
  const std::uint16_t divisor = 1193180 / 1000;
  // Selects channel 2, low byte then high byte, mode 3 (square wave). The two writes below must
  // keep that order.
  m->port_out(machine::port::kTimerControl, 0xB6);
  m->port_out(machine::port::kTimerChannel2, static_cast<std::uint8_t>(divisor));
  m->port_out(machine::port::kTimerChannel2, static_cast<std::uint8_t>(divisor >> 8));
  // Bits 0 and 1 open the timer's gate and connect it to the speaker. The port is read first so
  // that its other bits stay as they are.
  m->port_out(machine::port::kSpeakerGate, static_cast<std::uint8_t>(m->port_in(machine::port::kSpeakerGate) | 3));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  m->port_out(machine::port::kSpeakerGate, static_cast<std::uint8_t>(m->port_in(machine::port::kSpeakerGate) & ~3));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::string raw = read_file(dir / "speaker.raw");
  std::vector<std::int16_t> samples(raw.size() / 2);
  std::memcpy(samples.data(), raw.data(), samples.size() * 2);
  // Edges of the wave while it sounds, and silence after it.
  std::size_t first = samples.size(), last = 0, edges = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Zero samples are silence. An edge is counted only between two neighbouring non-zero samples
    // of opposite sign, so the start and end of the tone add none.
    if (samples[i] == 0) continue;
    first = std::min(first, i);
    last = i;
    if (i > 0 && samples[i - 1] != 0 && (samples[i - 1] > 0) != (samples[i] > 0)) ++edges;
  }
  ASSERT_LT(first, last) << "no sound";
  const double seconds = static_cast<double>(last - first) / 44100.0;
  // A period has two edges: about 1000 edges in 0.5 s make 500 periods, or 1000 Hz. The length
  // below has a wide margin because sleeping is not exact.
  EXPECT_NEAR(static_cast<double>(edges) / 2 / seconds, 1000.0, 20.0);
  EXPECT_NEAR(seconds, 0.5, 0.2);
}

TEST_F(WindowTest, ClosingTheWindowEndsTheRun) {
  m.reset();  // this run's creator is the probe
  const pid_t probe = fork();
  if (probe == 0) {
    unsetenv("NETSHORT_SCREEN");
    if (!freopen("/dev/null", "w", stdout)) _exit(127);
    // With no script the "key" command waits for the window's keyboard, which keeps the probe
    // running until the window is closed.
    execl(NETSHORT_PROBE, NETSHORT_PROBE, "key", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_TRUE(x_->find_window());
  x_->close_window();
  int status = 0;
  pid_t done = 0;
  // With WNOHANG waitpid returns 0 while the child runs, so this waits about 5 s at most instead
  // of hanging the test.
  for (int i = 0; i < 500 && done == 0; ++i) {
    done = waitpid(probe, &status, WNOHANG);
    if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (done == 0) {
    // Ends and collects the child before failing, so that no process is left behind.
    kill(probe, SIGKILL);
    waitpid(probe, &status, 0);
    FAIL() << "the run went on after its window closed";
  }
  // Either a signal or a non-zero code will do; an exit with 0 would pass for a run that finished
  // normally.
  EXPECT_TRUE(WIFSIGNALED(status) || WEXITSTATUS(status) != 0);
}

}  // namespace
}  // namespace screen
