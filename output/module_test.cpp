// netshort.007, .008 and .010 run as the launcher runs them: on the block in this process's
// machine, in a temporary copy of the installation, with an input script for their waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include <csignal>
#include <thread>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "launcher/chain.h"
#include "output/bmp.h"
#include "platform/common/cp866.h"
#include "platform/dbase/dbase.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/machine.h"
#include "tests/support/module_tree.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, not as an error. Several tests lean on
// this, such as the refused printout that expects no printer output at all.
std::string read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The answer to a question. In graphics modes a script event goes to the second poll in a row
// that finds no input, in text modes to the first; the "wait" takes the poll of the flush that
// empties the keyboard buffer before the question waits, so the key goes to the wait itself.
std::vector<std::string> answer(const char* key) { return {"wait", std::string("key ") + key}; }
// Polls that get nothing: the printing polls the keyboard once before each line.
std::vector<std::string> waits(int n) { return std::vector<std::string>(static_cast<std::size_t>(n), "wait"); }
// Joins script pieces in order, so a test can write answer("y") + waits(60) + answer("n"). The
// left operand is taken by value and extended, which leaves the caller's vector as it was.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One scheme element in short form; write_scheme turns it into a table row, with the kind moved to
// the high byte of the stored code and the name as the first parameter.
struct Element {
  int x, y, kind, dc;
  const char* name;
};
// A wire from (xb, yb) to (xe, ye), in the same coordinates as the elements.
struct Wire {
  int xb, yb, xe, ye;
};

class ModuleRun {
 public:
  explicit ModuleRun(int video_mode = kGrModeVga)
      : tree_("output",
              {"netshort.007", "netshort.008", "netshort.010", "netshort.FNT", "netshort.db0", "netshort.db1"}) {
    machine::set_current(machine::Machine::create());
    gr_bind_machine(machine::the());
    gr_set_mode(video_mode);
    block_ = ns_test::scheme_block("", chain_flag::kHandOver);
    for (std::int16_t& v : block_.toolCodes) v = static_cast<std::int16_t>(-v);
    std::snprintf(block_.taskName, sizeof block_.taskName, "T1");
    block_.videoMode = static_cast<std::int16_t>(video_mode);
    block_.viewHeight = video_mode == kGrModeVga ? 440 : video_mode == kGrModeEga ? 320 : 183;
  }
  ~ModuleRun() { machine::release_current(); }
  ModuleRun(const ModuleRun&) = delete;
  ModuleRun& operator=(const ModuleRun&) = delete;

  ChainBlock& block() { return block_; }
  fs::path file(const std::string& name) const { return tree_.file(name); }
  void write(const std::string& name, const std::string& bytes) const { tree_.write_text(name, bytes); }
  void copy_in(const std::string& name) const { tree_.copy_in(name); }

  // Replaces both tables of the tree. A test that does not call it runs on the tables the tree was
  // set up with, as the empty scheme case does.
  void write_scheme(const std::vector<Element>& elements, const std::vector<Wire>& wires) const {
    std::vector<ns_test::ElementRow> rows;
    for (const Element& e : elements) {
      // The kind takes the high byte: kind 63 is stored as 63 * 256 = 16128, with zero in the low
      // byte.
      ns_test::ElementRow r{double(e.x), double(e.y), e.kind * 256, e.dc, {}, {}, false};
      r.prm[0] = e.name;
      rows.push_back(r);
    }
    ns_test::write_elements(file("netshort.db0"), rows);
    std::vector<ns_test::WireRow> wire_rows;
    for (const Wire& w : wires) wire_rows.push_back({double(w.xb), double(w.yb), double(w.xe), double(w.ye)});
    ns_test::write_wires(file("netshort.db1"), wire_rows);
  }

  // Runs the module on the block in the machine with the script's events; extra names
  // environment variables of the module. Returns the exit status; the block is read back.
  int run(const char* module, const std::vector<std::string>& script,
          const std::map<std::string, std::string>& extra = {}) {
    chain::set_module_path(block_, module);
    std::string keys;
    for (const std::string& line : script) keys += line + "\n";
    tree_.write_text("keys.txt", keys);
    fs::remove(file("messages.txt"));
    ns_test::Command c;
    c.program = module;
    c.input = "keys.txt";
    c.message_log = "messages.txt";
    c.headless = false;
    c.environment = {{"NETSHORT_PRINTER", "printer.out"}};
    for (const auto& [name, value] : extra) c.environment.emplace_back(name, value);
    return tree_.run_on_machine_block(block_, c);
  }
  std::string messages() const { return read_bytes(file("messages.txt")); }  // UTF-8
  std::string errors() const { return read_bytes(file("errors.txt")); }

 private:
  ns_test::ModuleTree tree_;
  ChainBlock block_{};
};

// True when all tool codes equal the defaults. The constructor hands them over with flipped signs,
// so this checks the state in which the module leaves the palette for its successor.
bool palette_whole(const ChainBlock& b) {
  for (int i = 0; i < kToolCount; ++i)
    if (b.toolCodes[i] != kDefaultToolCodes[static_cast<std::size_t>(i)]) return false;
  return true;
}

// ---- Picture export ----------------------------------------------------------------------------

// A source above a line, the fault marker below it, joined by wires.
const std::vector<Element> kScheme = {{100, 60, 1, 1, "S1"}, {100, 100, 2, 1, "W1"}, {100, 140, 63, 1, "K"}};
// Both wires run at x = 110, ten to the right of the elements' x. The first goes from y = 80,
// twenty below S1, to 100, where W1 begins; the second from 120 to 140, where K begins.
const std::vector<Wire> kWires = {{110, 80, 110, 100}, {110, 120, 110, 140}};

// The scheme area of the screen as the picture must hold it: rows from the bottom up, padded.
std::string expected_pixels(int w, int h) {
  // The framebuffer is read as one byte a pixel and 640 bytes a row in all modes, so the pixel (x,
  // y) is at y * 640 + x. The colours come from bmp_pixel itself; the colour counts in the export
  // test check the byte values on their own.
  std::string out;
  const std::uint8_t* fb = machine::the().framebuffer();
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const auto bgr = output::bmp_pixel(fb[y * 640 + x]);
      out.append(reinterpret_cast<const char*>(bgr.data()), 3);
    }
    // For the width 597 this is 597 mod 4 = 1 byte, which makes a row 3 * 597 + 1 = 1792 bytes.
    out.append(static_cast<std::size_t>(w % 4), '\0');
  }
  return out;
}

TEST(PictureExport, WritesTheSchemeAreaOfEachScreen) {
  struct Case {
    const char* name;
    int mode;
    bool empty;
    int height;
  };
  const Case cases[] = {{"640 x 480", kGrModeVga, false, 440},
                        {"640 x 350", kGrModeEga, false, 320},
                        {"640 x 200", kGrModeCga, false, 183},
                        {"empty scheme", kGrModeVga, true, 440}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleRun r(c.mode);
    if (!c.empty) r.write_scheme(kScheme, kWires);
    fs::create_directory(r.file("TASKS"));
    r.write(std::string("TASKS/T1.bmp"), "an older picture");
    const std::vector<std::int16_t> colours(r.block().colours, r.block().colours + kColourCount);
    ASSERT_EQ(r.run("netshort.007", answer("Enter")), 0) << r.errors();
    EXPECT_EQ(r.block().flag, chain_flag::kHandOver);
    EXPECT_EQ(chain::module_path(r.block()), "netshort.002");
    EXPECT_EQ(std::vector<std::int16_t>(r.block().colours, r.block().colours + kColourCount), colours);
    EXPECT_TRUE(palette_whole(r.block()));
    // The user is told that the picture was saved, and where: its host path.
    const std::string told = r.messages();
    EXPECT_NE(told.find("Схема записана: "), std::string::npos) << told;
    EXPECT_NE(told.find("TASKS/T1.bmp"), std::string::npos) << told;

    const std::string bmp = read_bytes(r.file("TASKS/T1.bmp"));
    ASSERT_EQ(bmp.size(), 54u + 1792u * static_cast<std::size_t>(c.height));
    output::BmpHeader header{};
    std::memcpy(&header, bmp.data(), sizeof header);
    EXPECT_EQ(header.file_size.get(), bmp.size());
    EXPECT_EQ(header.width.get(), 597u);
    EXPECT_EQ(header.height.get(), static_cast<std::uint32_t>(c.height));
    EXPECT_EQ(header.data_size.get(), 1792u * static_cast<std::uint32_t>(c.height));
    const std::string pixels = bmp.substr(54);
    EXPECT_TRUE(pixels == expected_pixels(597, c.height)) << "the picture differs from the screen";
    std::size_t black = 0, red = 0, white = 0;
    for (std::size_t row = 0; row < static_cast<std::size_t>(c.height); ++row)
      for (std::size_t x = 0; x < 597; ++x) {
        const std::string px = pixels.substr(row * 1792 + 3 * x, 3);
        black += px == std::string(3, '\0');
        red += px == std::string("\0\0\xFF", 3);
        white += px == std::string(3, '\xFE');
      }
    EXPECT_EQ(red, 0u) << "everything is drawn in print colours";
    if (c.empty) {
      EXPECT_EQ(white, 597u * static_cast<std::size_t>(c.height));
    } else if (c.mode != kGrModeCga) {
      EXPECT_GT(black, 100u);
    }
  }
}

TEST(PictureExport, ReadByAnotherBmpReader) {
  if (std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") != 0) GTEST_SKIP() << "python3-pil is not installed";
  ModuleRun r;
  r.write_scheme(kScheme, kWires);
  fs::create_directory(r.file("TASKS"));
  ASSERT_EQ(r.run("netshort.007", answer("Enter")), 0) << r.errors();
  const std::string command =
      "/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
      "sys.stdout.write('%s %dx%d\\n' % (im.mode, im.width, im.height)); sys.stdout.flush(); "
      "sys.stdout.buffer.write(im.tobytes())\" " +
      r.file("TASKS/T1.bmp").string();
  FILE* p = ::popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  ASSERT_EQ(::pclose(p), 0);
  const std::string head = "RGB 597x440\n";
  ASSERT_EQ(out.substr(0, head.size()), head);
  // The reader's rows run from the top, red first.
  std::string want;
  const std::uint8_t* fb = machine::the().framebuffer();
  for (int y = 0; y < 440; ++y)
    for (int x = 0; x < 597; ++x) {
      const auto bgr = output::bmp_pixel(fb[y * 640 + x]);
      want += {static_cast<char>(bgr[2]), static_cast<char>(bgr[1]), static_cast<char>(bgr[0])};
    }
  EXPECT_TRUE(out.substr(head.size()) == want);
}

TEST(PictureExport, FailuresAreToldAndTheColoursComeBack) {
  struct Case {
    const char* name;
    bool tasks_dir;
    bool font;
    std::uint8_t flag;
    const char* message;
  };
  const Case cases[] = {
      {"no TASKS directory", false, true, chain_flag::kHandOver, "Нет директории архива TASKS!"},
      {"no font file", true, false, chain_flag::kStop, "Не найден файл NETSHORT.FNT!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleRun r;
    r.write_scheme(kScheme, kWires);
    if (c.tasks_dir) fs::create_directory(r.file("TASKS"));
    if (!c.font) fs::remove(r.file("netshort.FNT"));
    ASSERT_EQ(r.run("netshort.007", answer("Enter")), 0) << r.errors();
    EXPECT_EQ(r.block().flag, c.flag);
    EXPECT_EQ(chain::module_path(r.block()), "netshort.002");
    EXPECT_NE(r.messages().find(c.message), std::string::npos) << r.messages();
    EXPECT_TRUE(std::equal(kDefaultColours.begin(), kDefaultColours.end(), r.block().colours));
    EXPECT_TRUE(palette_whole(r.block()));
    EXPECT_FALSE(fs::exists(r.file("TASKS/T1.bmp")));
  }
}

// A picture that fails on a nearly full disk leaves the previous picture of the task as it was.
TEST(PictureExport, AFailedPictureKeepsThePreviousOne) {
  ModuleRun r;
  r.write_scheme(kScheme, kWires);
  fs::create_directory(r.file("TASKS"));
  const ns_test::SmallDisk disk(r.file("TASKS"), 64 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs to be had here";
  const std::string previous(5000, 'b');
  r.write("TASKS/T1.bmp", previous);
  disk.fill_to(16 * 1024);
  ASSERT_EQ(r.run("netshort.007", answer("Enter")), 0) << r.errors();
  EXPECT_NE(r.messages().find("Не удалось записать файл TASKS\\T1.bmp!"), std::string::npos) << r.messages();
  EXPECT_TRUE(read_bytes(r.file("TASKS/T1.bmp")) == previous);
  EXPECT_FALSE(fs::exists(r.file("TASKS/T1.~bm")));
}

// A table the picture export cannot open ends it through the data library's error screen: what
// failed and on which file, a key, status 1, no picture, the table as it was.
TEST(PictureExport, ATableThatCannotBeOpenedEndsThroughTheErrorScreen) {
  for (const auto& [name, damaged] : {std::pair{"netshort.db0", true}, std::pair{"netshort.db1", false}}) {
    SCOPED_TRACE(name);
    ModuleRun r;
    r.write_scheme(kScheme, kWires);
    fs::create_directory(r.file("TASKS"));
    if (damaged) fs::resize_file(r.file(name), 100);
    else fs::remove(r.file(name));
    const std::string before = read_bytes(r.file(name));
    EXPECT_EQ(r.run("netshort.007", answer("Enter")), 1) << r.errors();
    std::vector<std::string> cells = ns_test::graphics_screen_cells(machine::the());
    for (std::string& row : cells)
      std::transform(row.begin(), row.end(), row.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_TRUE(ns_test::shows(cells, "dbase error")) << ::testing::PrintToString(cells);
    EXPECT_TRUE(ns_test::shows(cells, "operation: open")) << ::testing::PrintToString(cells);
    EXPECT_TRUE(ns_test::shows(cells, name)) << ::testing::PrintToString(cells);
    EXPECT_TRUE(ns_test::shows(cells, "press a key to end the program.")) << ::testing::PrintToString(cells);
    EXPECT_NE(r.errors().find("dBASE error: open"), std::string::npos) << r.errors();
    EXPECT_FALSE(fs::exists(r.file("TASKS/T1.bmp")));
    EXPECT_EQ(read_bytes(r.file(name)), before);
  }
}

// The name "..\x" would turn TASKS\..\x.bmp into x.bmp beside the module. The export must treat it
// like a file that cannot be written: a message, no such file, and the usual successor.
TEST(PictureExport, ATaskNameThatLeadsOutOfTasksNamesNoFile) {
  ModuleRun r;
  r.write_scheme(kScheme, kWires);
  // TASKS has to exist, or the write would fail for the missing directory and prove nothing about
  // the name.
  fs::create_directories(r.file("TASKS/SUB"));
  std::snprintf(r.block().taskName, sizeof r.block().taskName, "..\\x");
  ASSERT_EQ(r.run("netshort.007", answer("Enter")), 0) << r.errors();
  EXPECT_NE(r.messages().find("Не удалось записать файл"), std::string::npos) << r.messages();
  EXPECT_FALSE(fs::exists(r.file("x.bmp")));
  EXPECT_EQ(chain::module_path(r.block()), "netshort.002");
}

// ---- Protocol printing -------------------------------------------------------------------------

std::string numbered_lines(int from, int to) {
  // Both ends are included. The text is in code page 866 with CR LF, and a line such as number 130
  // has 10 characters, so it counts as one printed line.
  std::string out;
  for (int i = from; i <= to; ++i) out += cp866::from_utf8("Строка " + std::to_string(i)) + "\r\n";
  return out;
}

TEST(ProtocolPrinting, ThePrinterGetsTheProtocolWithItsPauses) {
  const std::string long_line = std::string(100, 'x') + "\r\n";
  struct Case {
    const char* name;
    std::string protocol;
    std::vector<std::string> script;
    std::string printed;
    std::vector<const char*> questions;  // UTF-8, in order
  };
  const std::string bel = "\x07", reset = "\x1B@";
  const Case cases[] = {
      {"130 lines, two pauses",
       numbered_lines(1, 130),
       answer("y") + waits(60) + answer("y") + waits(60) + answer("Y"),
       numbered_lines(1, 60) + bel + numbered_lines(61, 120) + bel + numbered_lines(121, 130) + reset,
       {"Распечатать", "Продолжать", "Продолжать"}},
      {"a long line counts twice",
       numbered_lines(1, 59) + long_line + "end\r\n",
       answer("y") + waits(60) + answer("y"),
       numbered_lines(1, 59) + std::string(79, 'x') + bel + std::string(21, 'x') + "\r\nend\r\n" + reset,
       {"Распечатать", "Продолжать"}},
      {"no to go on",
       numbered_lines(1, 70),
       answer("y") + waits(60) + answer("n"),
       numbered_lines(1, 60) + bel,
       {"Распечатать", "Продолжать"}},
      {"a key cancels",
       numbered_lines(1, 20),
       answer("y") + waits(5) + std::vector<std::string>{"key x", "wait"} + answer("y"),
       numbered_lines(1, 5) + bel,
       {"Распечатать", "Отменить печать?"}},
      {"a key, then go on",
       numbered_lines(1, 8),
       answer("y") + waits(2) + std::vector<std::string>{"key x", "wait"} + answer("n"),
       numbered_lines(1, 2) + bel + numbered_lines(3, 8) + reset,
       {"Распечатать", "Отменить печать?"}},
      {"no to print", numbered_lines(1, 3), answer("n"), "", {"Распечатать"}},
      {"LF line ends", "a\nb\n", answer("y"), "a\r\nb\r\n" + reset, {"Распечатать"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleRun r;
    r.write("netshort.prt", c.protocol);
    r.block().flag = 0x32;
    ASSERT_EQ(r.run("netshort.008", c.script), 0) << r.errors();
    EXPECT_EQ(r.block().flag, 0x32);
    EXPECT_EQ(chain::module_path(r.block()), "netshort.002");
    EXPECT_TRUE(palette_whole(r.block()));
    EXPECT_TRUE(read_bytes(r.file("printer.out")) == c.printed) << read_bytes(r.file("printer.out"));
    const std::string said = r.messages();
    std::size_t at = 0;
    for (const char* q : c.questions) {
      at = said.find(q, at);
      ASSERT_NE(at, std::string::npos) << q << " in\n" << said;
      ++at;
    }
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), static_cast<long>(c.questions.size())) << said;
  }
}

// A printer file on a full disk takes no more bytes: the printing stops, and says so.
TEST(ProtocolPrinting, APrinterFileThatCannotBeWrittenIsTold) {
  ModuleRun r;
  fs::create_directory(r.file("FULL"));
  const ns_test::SmallDisk disk(r.file("FULL"), 64 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs to be had here";
  r.write("netshort.prt", numbered_lines(1, 40));
  r.write("FULL/printer.out", "");
  disk.fill_to(0);
  // The keyboard is polled once before the first line; the message takes one key.
  ASSERT_EQ(r.run("netshort.008", answer("y") + waits(1) + answer("Enter"),
                  {{"NETSHORT_PRINTER", r.file("FULL/printer.out").string()}}),
            0)
      << r.errors() << r.messages();
  const std::string said = r.messages();
  const std::size_t question = said.find("Распечатать протокол расчета? (Y/N)");
  ASSERT_NE(question, std::string::npos) << said;
  EXPECT_NE(said.find("Принтер не готов!", question), std::string::npos) << said;
  EXPECT_EQ(chain::module_path(r.block()), "netshort.002");
}

TEST(ProtocolPrinting, NotReadyAndMissingProtocol) {
  {
    SCOPED_TRACE("printer not ready: retry, then give up");
    ModuleRun r;
    r.write("netshort.prt", numbered_lines(1, 3));
    ASSERT_EQ(r.run("netshort.008", answer("y") + answer("n") + answer("y"), {{"NETSHORT_PRINTER", ""}}), 0)
        << r.errors();
    const std::string said = r.messages();
    const std::size_t first = said.find("Принтер не готов! Отменить печать? (Y/N)");
    ASSERT_NE(first, std::string::npos) << said;
    EXPECT_NE(said.find("Принтер не готов!", first + 1), std::string::npos) << said;
    EXPECT_EQ(chain::module_path(r.block()), "netshort.002");
  }
  {
    SCOPED_TRACE("no protocol");
    ModuleRun r;
    ASSERT_EQ(r.run("netshort.008", answer("y")), 0) << r.errors();
    EXPECT_FALSE(fs::exists(r.file("printer.out")));
    EXPECT_EQ(chain::module_path(r.block()), "netshort.002");
    EXPECT_TRUE(palette_whole(r.block()));
  }
}

// A Linux printer reached through "|lp": the spooler gets the protocol line for line in UTF-8;
// a spooler that is missing or refuses the job is a printer that is not ready.
TEST(ProtocolPrinting, ALpCommandGetsTheProtocolAsUtf8Text) {
  ModuleRun r;
  fs::create_directory(r.file("bin"));
  r.write("bin/lp", "#!/bin/sh\ncat > \"$(dirname \"$0\")/../spooled.txt\"\n");
  fs::permissions(r.file("bin/lp"), fs::perms::owner_all);
  const std::string path = r.file("bin").string() + ":" + std::getenv("PATH");
  r.write("netshort.prt", cp866::from_utf8("Протокол расчета\r\n  Iк(3) = 14.34 кА\r\n\r\nконец\r\n"));
  ASSERT_EQ(r.run("netshort.008", answer("y"), {{"NETSHORT_PRINTER", "|lp"}, {"PATH", path}}), 0) << r.errors();
  EXPECT_EQ(read_bytes(r.file("spooled.txt")), "Протокол расчета\n  Iк(3) = 14.34 кА\n\nконец\n");
  EXPECT_EQ(r.messages().find("Принтер не готов!"), std::string::npos) << r.messages();

  for (const char* printer : {"|no-such-lp", "|exit 1"}) {
    SCOPED_TRACE(printer);
    ModuleRun failing;
    failing.write("netshort.prt", numbered_lines(1, 3));
    ASSERT_EQ(failing.run("netshort.008", answer("y") + answer("y"), {{"NETSHORT_PRINTER", printer}}), 0)
        << failing.errors();
    EXPECT_NE(failing.messages().find("Принтер не готов! Отменить печать? (Y/N)"), std::string::npos)
        << failing.messages();
    EXPECT_EQ(chain::module_path(failing.block()), "netshort.002");
    EXPECT_EQ(failing.errors().find("not found"), std::string::npos)
        << "the terminal under the window: " << failing.errors();
  }
}

// One printout is one job, whenever and however the printer command fails: it is started once,
// the window's run never blocks on it for longer than the job's wait, and its failure (status,
// first line of its error output) is on the screen, not on the terminal.
TEST(ProtocolPrinting, APrinterCommandThatFailsIsOneJobToldOnTheScreen) {
  struct Case {
    const char* name;
    const char* lp;  // after the line that counts the starts
    int lines;
    std::vector<const char*> told;  // in the message after "Принтер не готов!"
  };
  const Case cases[] = {
      {"fails late",
       "sleep 0.5; echo 'lp: The printer or class does not exist.' >&2; exit 1",
       3,
       {"lp -d X ended (status 1) before taking the printout\n", "lp: The printer or class does not exist.\n"}},
      {"reads part", "head -c 500 >/dev/null", 59, {"lp -d X ended (status 0) before taking the printout\n"}},
      {"reads all, exit 1",
       "cat >/dev/null; echo 'lp: error - no default destination available.' >&2; exit 1",
       20,
       {"lp -d X ended with status 1\n", "lp: error - no default destination available.\n"}},
      // Taking nothing shows before the printout's end or after it, as the buffers go.
      {"hangs", "exec sleep 30", 20, {"Принтер не готов! lp -d X ", " 5 s"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleRun r;
    fs::create_directory(r.file("bin"));
    r.write("bin/lp", std::string("#!/bin/sh\necho start >> \"$(dirname \"$0\")/../starts.txt\"\n") + c.lp + "\n");
    fs::permissions(r.file("bin/lp"), fs::perms::owner_all);
    const std::string path = r.file("bin").string() + ":" + std::getenv("PATH");
    r.write("netshort.prt", numbered_lines(1, c.lines));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(r.run("netshort.008", answer("y") + waits(c.lines) + answer("Enter") + answer("Enter"),
                    {{"NETSHORT_PRINTER", "|lp -d X"}, {"PATH", path}}),
              0)
        << r.errors();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(9));
    EXPECT_EQ(read_bytes(r.file("starts.txt")), "start\n");
    const std::string said = r.messages();
    const std::size_t at = said.find("Принтер не готов!");
    ASSERT_NE(at, std::string::npos) << said;
    for (const char* part : c.told) EXPECT_NE(said.find(part, at), std::string::npos) << part << " in\n" << said;
    const bool error_line = c.told.size() == 2 && std::string_view(c.told[1]).ends_with("\n");
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), error_line ? 3 : 2) << said;
    EXPECT_EQ(r.errors().find("lp:"), std::string::npos) << r.errors();
    EXPECT_EQ(chain::module_path(r.block()), "netshort.002");
  }
}

// ---- Editor launcher ---------------------------------------------------------------------------

// A fake editor that writes its arguments, one a line, to edited.txt.
void install_fake_editor(const ModuleRun& r, const std::string& config) {
  // One argument a line makes both the number of arguments and their text visible. The file is
  // created in the working directory, and its absence shows that the editor never ran.
  r.write("fake.sh", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > edited.txt\n");
  fs::permissions(r.file("fake.sh"), fs::perms::owner_all);
  r.write("netshort.cnf", config);
}

TEST(EditorLauncher, EditsTheFileOfEditTargetAndGoesOn) {
  struct Case {
    std::uint8_t flag;
    const char* file;  // nullptr: the file is missing
    const char* successor;
    int mode_after;
  };
  const Case cases[] = {
      {0x82, "netshort.tbl", "netshort.009", kGrModeText}, {0x83, "netshort.prt", "netshort.006", kGrModeVga},
      {0x03, "netshort.prt", "netshort.006", kGrModeVga},  {0x81, "netshort.doc", "netshort.002", kGrModeVga},
      {0x80, "netshort", "netshort.002", kGrModeVga},      {0x03, nullptr, "netshort.006", kGrModeVga},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.flag) + " " + (c.file ? c.file : "missing"));
    ModuleRun r(kGrModeText);
    r.block().flag = c.flag;
    r.block().videoMode = kGrModeVga;  // the scheme editor's mode; the launcher runs in text mode
    install_fake_editor(r, "; netshort\r\neditor = fake.sh\r\n");
    if (c.file) r.write(c.file, "text\r\n");
    ASSERT_EQ(r.run("netshort.010", {}), 0) << r.errors();
    EXPECT_EQ(r.block().flag, c.flag);
    EXPECT_EQ(chain::module_path(r.block()), c.successor);
    EXPECT_EQ(machine::the().bda8(machine::bda::kVideoMode), c.mode_after);
    if (c.file) {
      EXPECT_EQ(read_bytes(r.file("edited.txt")), fs::canonical(r.file(c.file)).string() + "\n");
    } else {
      EXPECT_FALSE(fs::exists(r.file("edited.txt")));
    }
    EXPECT_EQ(r.messages(), "");
  }
}

// Three ways to have no editor: a name with no file behind it, a first "edit" line without '=',
// which hides the usable line after it, and no configuration at all. Each is told once Enter can
// close the message, and the chain goes on to the results module.
TEST(EditorLauncher, MissingEditorIsTold) {
  const char* configs[] = {"editor = nothere.exe\r\n", "editor\r\neditor = fake.sh\r\n", ""};
  for (const char* config : configs) {
    SCOPED_TRACE(config);
    ModuleRun r(kGrModeText);
    install_fake_editor(r, config);
    if (*config == '\0') fs::remove(r.file("netshort.cnf"));  // edit.com, which is not there
    r.write("netshort.prt", "text\r\n");
    r.block().flag = 0x83;
    ASSERT_EQ(r.run("netshort.010", answer("Enter")), 0) << r.errors();
    EXPECT_NE(r.messages().find("Текстовый редактор, указанный в NETSHORT.CNF, не найден!"), std::string::npos);
    EXPECT_FALSE(fs::exists(r.file("edited.txt")));
    EXPECT_EQ(chain::module_path(r.block()), "netshort.006");
  }
}

TEST(EditorLauncher, AnEditorOfTheHostOutsideTheDrivesIsRunByItsPath) {
  // The drives of a real run: the module's directory is C:, the editor lies beside it on no drive.
  char pattern[] = "/tmp/netshort-editor-XXXXXX";
  // mkdtemp fills in the X's of its argument, so the pattern has to be a writable array and not a
  // literal.
  const fs::path outside = ::mkdtemp(pattern);
  ModuleRun r(kGrModeText);
  install_fake_editor(r, "");
  // The script is first made inside the tree and then moved out. A rename needs both places on one
  // file system.
  fs::rename(r.file("fake.sh"), outside / "fake.sh");
  r.write("netshort.cnf", "editor = " + (outside / "fake.sh").string() + "\r\n");
  r.write("netshort.prt", "text\r\n");
  r.block().flag = 0x83;
  // The absolute path names no file on the drives, so the launcher takes its second way: a name
  // that begins with '/' and is a plain file of the host.
  ASSERT_EQ(r.run("netshort.010", {}, {{"NETSHORT_DRIVES", ""}}), 0) << r.errors();
  EXPECT_EQ(read_bytes(r.file("edited.txt")), fs::canonical(r.file("netshort.prt")).string() + "\n");
  EXPECT_EQ(r.messages(), "");
  // This directory is not part of the run's tree, so the test removes it itself.
  fs::remove_all(outside);
}

// The name holds blanks, a semicolon and two forms of command substitution. Started without a
// shell, the editor gets all of it as one argument; a shell would split it and run the touch
// commands, whose files are looked for at the end.
TEST(EditorLauncher, TheFileNameIsOneArgumentAndNothingElse) {
  ModuleRun r(kGrModeText);
  install_fake_editor(r, "editor = fake.sh\r\n");
  const std::string base = "a b;touch pwned $(touch pwned2) `touch pwned3`";
  r.write(base + ".prt", "text\r\n");
  r.block().flag = 0x83;
  chain::set_module_path(r.block(), base + ".010");
  // The launcher derives the document's name from its own path, so the module file has to carry
  // the odd name as well.
  fs::rename(r.file("netshort.010"), r.file(base + ".010"));
  ASSERT_EQ(r.run((base + ".010").c_str(), {}), 0) << r.errors();
  EXPECT_EQ(read_bytes(r.file("edited.txt")), fs::canonical(r.file(base + ".prt")).string() + "\n");
  for (const char* name : {"pwned", "pwned2", "pwned3"}) EXPECT_FALSE(fs::exists(r.file(name))) << name;
}

// The shipped configuration on a Linux desktop: the wrapper it names opens the file in the
// user's editor ($EDITOR) in a terminal window of its own, as UTF-8 text with LF line ends, and
// writes it back in code page 866 with CR LF, in place of the file a link names and with its
// mode; text the code page cannot hold, or an editor that fails, leaves the file byte for byte,
// and the wrapper's failure is told on the screen. Without a display and a terminal no editor
// is started.
TEST(EditorLauncher, TheShippedEditorEditsUtf8TextOnADesktop) {
  const std::string before = "Строка 1\nline 2\n";
  struct Case {
    const char* name;
    bool display;
    const char* added;      // the line the user's editor appends
    std::string after;      // UTF-8 with LF; empty: the file as it was
    const char* complaint;  // in the error output and on the screen; nullptr: none
    const char* editor_status = "0";
    bool linked = false;  // netshort.prt a link to real.prt, of mode 0640
  };
  const Case cases[] = {
      {"an edit", true, "Iк(3) = 14.34 кА", before + "Iк(3) = 14.34 кА\n", nullptr},
      {"a character without CP866 form", true, "14 ✓", "", "code page 866 lacks"},
      {"no display, no terminal", false, "x", "", "no terminal"},
      {"the editor fails", true, "x", "", "the editor (my-editor) ended with status 3: netshort.prt is left as it was",
       "3"},
      {"through a link, keeping the mode", true, "y", before + "y\n", nullptr, "0", true},
  };
  const auto dos = [](std::string utf8) {
    for (std::size_t at = utf8.find('\n'); at != std::string::npos; at = utf8.find('\n', at + 2)) utf8.insert(at, "\r");
    return cp866::from_utf8(utf8);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleRun r(kGrModeText);
    r.copy_in("netshort.cnf");
    r.copy_in("netshort-edit");  // C:, the programs' directory, is the run's own here
    fs::create_directory(r.file("bin"));
    // The desktop's terminal runs what follows -e; the editor keeps what it was given.
    r.write("bin/x-terminal-emulator", "#!/bin/sh\n[ \"$1\" = -e ] && shift\nexec \"$@\"\n");
    r.write("bin/my-editor",
            "#!/bin/sh\ncp \"$1\" \"$(dirname \"$0\")/../seen.txt\"\nprintf '%s\\n' \"$ADDED\" >> \"$1\"\n"
            "exit $EDITOR_STATUS\n");
    for (const char* f : {"bin/x-terminal-emulator", "bin/my-editor"}) fs::permissions(r.file(f), fs::perms::owner_all);
    const fs::path edited = r.file(c.linked ? "real.prt" : "netshort.prt");
    r.write(edited.filename().string(), dos(before));
    const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    if (c.linked) {
      fs::permissions(edited, mode);
      fs::create_symlink("real.prt", r.file("netshort.prt"));
    }
    r.block().flag = 0x83;
    const std::string path = r.file("bin").string() + ":" + std::getenv("PATH");
    ASSERT_EQ(r.run("netshort.010", c.complaint ? answer("Enter") : std::vector<std::string>{},
                    {{"PATH", path},
                     {"EDITOR", "my-editor"},
                     {"VISUAL", ""},
                     {"ADDED", c.added},
                     {"EDITOR_STATUS", c.editor_status},
                     {"DISPLAY", c.display ? ":7" : ""},
                     {"WAYLAND_DISPLAY", ""},
                     {"NETSHORT_DRIVES", "C=" + r.file(".").string()}}),
              0)
        << r.errors();
    EXPECT_EQ(chain::module_path(r.block()), "netshort.006");
    if (c.display) {
      EXPECT_EQ(read_bytes(r.file("seen.txt")), before);
    } else {
      EXPECT_FALSE(fs::exists(r.file("seen.txt")));
    }
    EXPECT_EQ(read_bytes(edited), dos(c.after.empty() ? before : c.after));
    if (c.linked) {
      EXPECT_TRUE(fs::is_symlink(r.file("netshort.prt")));
      EXPECT_EQ(fs::status(edited).permissions(), mode);
    }
    if (c.complaint) {
      EXPECT_NE(r.errors().find(c.complaint), std::string::npos) << r.errors();
      EXPECT_NE(r.messages().find(c.complaint), std::string::npos) << r.messages();
    } else {
      EXPECT_EQ(r.errors(), "");
      EXPECT_EQ(r.messages(), "");
    }
  }
}

// Closing netshort's window ends the launcher and the module that started the wrapper: the
// wrapper ends the terminal window it opened, and the editor in it.
TEST(EditorLauncher, TheWrappersEditorEndsWithTheProgramThatStartedIt) {
  ModuleRun r(kGrModeText);
  r.copy_in("netshort-edit");
  fs::create_directory(r.file("bin"));
  r.write("bin/x-terminal-emulator", "#!/bin/sh\n[ \"$1\" = -e ] && shift\nexec \"$@\"\n");
  r.write("bin/my-editor", "#!/bin/sh\necho $$ > \"$(dirname \"$0\")/../editor.pid\"\nexec sleep 30\n");
  for (const char* f : {"bin/x-terminal-emulator", "bin/my-editor"}) fs::permissions(r.file(f), fs::perms::owner_all);
  r.write("netshort.prt", "text\r\n");
  fs::create_directory(r.file("tmp"));
  const std::string dir = r.file(".").string();
  // The starter stands for the module: it ends a second after starting the wrapper.
  const std::string command = "cd '" + dir + "' && PATH='" + r.file("bin").string() + ":" + std::getenv("PATH") +
                              "' TMPDIR='" + r.file("tmp").string() +
                              "' EDITOR=my-editor VISUAL= DISPLAY=:7 sh -c './netshort-edit netshort.prt & sleep 1'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string pid_text = read_bytes(r.file("editor.pid"));
  ASSERT_FALSE(pid_text.empty()) << "the editor was started";
  const pid_t editor = std::stoi(pid_text);
  const auto gone = [editor] {
    std::ifstream stat("/proc/" + std::to_string(editor) + "/stat");
    std::string pid, name, state;
    return !(stat >> pid >> name >> state) || state == "Z";
  };
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (!gone() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(gone()) << "the editor " << editor << " outlives the program that started it";
  if (!gone()) ::kill(editor, SIGKILL);
  // Nor does the wrapper leave its copies of the file behind.
  const auto empty = [&] { return fs::is_empty(r.file("tmp")); };
  const auto cleared = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!empty() && std::chrono::steady_clock::now() < cleared)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(empty()) << "the wrapper's work directory is left in " << r.file("tmp");
}

}  // namespace
