// netshort.004 and netshort.005 run on block files in a temporary copy of the installation.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "tests/support/circuit/installation.h"
#include "platform/common/cp866.h"
#include "platform/screen/bios/devices.h"
#include "platform/screen/picture/shot.h"

namespace {

using namespace circuit;
using namespace sample;

// Source at (110, 120), lines down to (110, 160), the marker where given.
MemoryBuilderTables source_and_lines(int marker_y) {
  // Later tests reach into this list by position, so the order matters: elements[0] is the source,
  // [1] and [2] the upper and the lower line, [3] the marker. An element is placed by its upper
  // left corner, with its terminal 10 to the right and the marker's 10 below. marker_y = 160
  // therefore gives the corner (100, 150) and the terminal (110, 160).
  MemoryBuilderTables t;
  t.add(1, 100, 100, 1, kSource);
  t.add(2, 100, 120, 1, kLine);
  t.add(2, 100, 140, 1, kLine);
  t.add(63, 100, marker_y - 10, 0, kMarker);
  return t;
}

// One table row as a test sees it: the numeric fields by name, and one optional character field
// kept as raw text, trailing blanks included.
struct Record {
  std::map<std::string, double> n;
  std::string text;
};

// The records of a table, in index order when an index is named.
std::vector<Record> records(const std::filesystem::path& table, const char* index, std::vector<std::string> fields,
                            const char* text_field = nullptr) {
  dbase::Library db;
  dbase::Table* t = db.open(table.string(), dbase::Access::shared);
  // ASSERT_NE returns without a value and so cannot be used in a function that returns a vector.
  // The failure is recorded here and an empty list goes back to the caller.
  EXPECT_NE(t, nullptr);
  if (t == nullptr) return {};
  // The index is looked for beside the table, so the caller passes its bare file name. Without an
  // index the walk follows the table's own record order.
  if (index) t->open_index((table.parent_path() / index).string());
  std::vector<Record> out;
  for (t->top(); !t->eof(); t->skip()) {
    Record r;
    for (const std::string& f : fields) r.n[f] = t->field(f).as_double();
    if (text_field) r.text = t->field(text_field).text();
    out.push_back(r);
  }
  return out;
}

std::string path_of(const ChainBlock& b) { return chain::module_path(b); }

// The branch table opens with its index, and the index names each of its records once.
void expect_index_in_step(const Installation& in) {
  dbase::Library db;
  // With fatal errors on, a table that fails to open would end the whole test program. Turned off,
  // the failure comes back as a null table or a result code that the assertions can report.
  db.set_errors_fatal(false);
  dbase::Table* t = db.open(in.file("netshort.db2").string(), dbase::Access::shared);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->open_index(in.file("netshort.in2").string()), dbase::Result::ok) << db.last_error().reason;
  // The walk goes through the index, while count() is the table's own number of records. A record
  // missing from the index makes the walk shorter, one listed twice makes it longer.
  int walked = 0;
  for (t->top(); !t->eof(); t->skip()) ++walked;
  EXPECT_EQ(walked, t->count());
}
bool said(const Installation& in, const char* utf8) { return in.messages().find(utf8) != std::string::npos; }

}  // namespace

// Runs the builder and then the fault calculation on one small scheme and checks what each leaves
// behind: the flag and successor in the block, the branch table, the protocol text and the node
// results. The second run reads the tables written by the first, so the order of the two is part
// of the test.
TEST(Modules, MainRoadFromTablesToNodeVoltages) {
  Installation in;
  in.write_scheme(source_and_lines(160));
  ASSERT_EQ(in.run("netshort.004"), 0) << in.errors();
  EXPECT_EQ(in.block().flag, chain_flag::kToFaultCalc);
  EXPECT_EQ(path_of(in.block()), "netshort.005");

  // One branch per element: source, two lines and marker. Read through the index, the marker's
  // comes last, which the checks on back() rely on.
  const auto branches = records(in.file("netshort.db2"), "netshort.in2",
                                {"REC0", "KC", "NB1", "NE1", "NB0", "NE0", "VAL7"});
  ASSERT_EQ(branches.size(), 4u);
  // 0x3F00 is 63 * 256, and 63 is the code under which source_and_lines adds the marker.
  EXPECT_EQ(branches.back().n.at("KC"), 0x3F00);
  EXPECT_EQ(branches.back().n.at("NE1"), 3);
  for (const Record& r : branches) EXPECT_EQ(r.n.at("VAL7"), 1.0);

  const std::string protocol = in.read_text("netshort.prt");
  // The impedances follow from the parameters printed beside them. For W1, r1 is 0.12 * 10 km / 2
  // circuits = 0.6, x1 is 0.4 * 10 / 2 = 2, r0 is 1.5 and x0 is 6. The source's 66.4 kV is 115
  // divided by the root of 3. The literal is UTF-8 and the protocol CP866, hence the conversion.
  const std::string expected = cp866::from_utf8(
      "  Исходные данные         E,кВ  R1/R2/R0,Ом  X1/X2/X0,Ом\r\n"
      "*Имя     С1               66.4         0.47         6.62\r\n"
      " Uср,кВ   115                          0.47         6.62\r\n"
      " Угол E,° 0                           0.823         11.6\r\n"
      " Iк(3),кА 10      \r\n"
      " Iк(1),кА 8       \r\n"
      " Куд      1.8     \r\n"
      "*Имя     W1                  0          0.6            2\r\n"
      " Марка    АС-120                        0.6            2\r\n"
      " F,мм2    120                           1.5            6\r\n"
      " Tдоп,°C  70      \r\n"
      " Tокр,°C  25      \r\n"
      " Кзагр    0.5     \r\n"
      " L,км     10      \r\n"
      " r1,Ом/км 0.12    \r\n"
      " x1,Ом/км 0.4     \r\n"
      " r0,Ом/км 0.3     \r\n"
      " x0,Ом/км 1.2     \r\n"
      " Nцепей   2       \r\n");
  // Just the beginning is compared, up to the first line's parameters. The heading that the fault
  // calculation will write its rows under is checked separately at the end of the file.
  ASSERT_EQ(protocol.substr(0, expected.size()), expected);
  EXPECT_TRUE(protocol.ends_with(
      cp866::from_utf8("\r\nТочка КЗ  Вид КЗ  Элемент       Ток, кА/град.   Напр-е, кВ/град.\r\n\r\n")));

  ASSERT_EQ(in.run("netshort.005"), 0) << in.errors();
  EXPECT_EQ(in.messages().find("message"), std::string::npos) << in.messages();
  const auto nodes = records(in.file("netshort.db3"), nullptr, {"NODE", "FR", "FI"}, "CASE");
  // One leading record, whose NODE field holds the number of nodes, then ten groups of one record
  // per node: 1 + 10 * 3 = 31.
  ASSERT_EQ(nodes.size(), 1u + 10u * 3u);
  EXPECT_EQ(nodes[0].n.at("NODE"), 3);
  const char* keys[] = {"1M0", "1M3", "2M2", "1M2", "0M1", "2M1", "1M1", "0M11", "2M11", "1M11"};
  for (int g = 0; g < 10; ++g)
    for (int i = 1; i <= 3; ++i) {
      // Group g starts at record 1 + 3g. For g = 1 and i = 1 this gives 4, so nodes[4] to nodes[6]
      // used further down are nodes 1 to 3 of the group "1M3".
      const Record& r = nodes[static_cast<std::size_t>(1 + g * 3 + i - 1)];
      EXPECT_EQ(r.text.substr(0, r.text.find(' ')), keys[g]);
      EXPECT_EQ(r.n.at("NODE"), i);
    }
  // The table is read again because the fault calculation has meanwhile filled the marker's record
  // with the impedances seen from the fault point and the voltage there before the fault.
  const auto marker =
      records(in.file("netshort.db2"), "netshort.in2", {"R1", "X1", "R2", "X2", "R0", "X0", "ER", "EI"}).back();
  const double upre = std::hypot(marker.n.at("ER"), marker.n.at("EI"));
  const double z1 = std::hypot(marker.n.at("R1"), marker.n.at("X1"));
  // Source 0.4704 + j6.623 and two lines of 0.6 + j2 each.
  EXPECT_NEAR(z1, std::hypot(0.4704 + 1.2, 6.6229 + 4), 1e-3);
  // With a single source and no load no current flows before the fault, so the fault point stands
  // at the full phase voltage of the source, about 66.4 kV.
  EXPECT_NEAR(upre, 115 / std::sqrt(3.0), 1e-3);
  // Three-phase fault: the voltage falls linearly along the two equal lines.
  const double v1 = std::hypot(nodes[4].n.at("FR"), nodes[4].n.at("FI"));
  // Node 2 is one line away from the fault and node 1 two, and the same current flows through both
  // lines. Node 2 therefore keeps half the voltage of node 1, and the faulted node 3 has none.
  const double v2 = std::hypot(nodes[5].n.at("FR"), nodes[5].n.at("FI"));
  EXPECT_NEAR(v2, v1 / 2, 1e-4 * v1);
  EXPECT_NEAR(std::hypot(nodes[6].n.at("FR"), nodes[6].n.at("FI")), 0.0, 1e-9);
}

TEST(Modules, BuilderFailurePathsAndTheirSuccessors) {
  // Here branches is the number of records that must remain in the branch table after the failed
  // build, and flag and successor are what the launcher would find in the block.
  struct Case {
    const char* name;
    std::function<void(MemoryBuilderTables&)> scheme;
    std::uint8_t flag;
    const char* successor;
    const char* message;  // UTF-8; nullptr: none
    std::size_t branches;
  };
  const Case cases[] = {
      {"empty scheme", [](MemoryBuilderTables&) {}, 0x80, "netshort.002",
       "На схеме нет или неправильно задана точка КЗ!", 0},
      {"lacking parameters",
       [](MemoryBuilderTables& t) {
         t = source_and_lines(160);
         // Replaces the IND of the upper line so that it counts as not fully parameterized. The
         // other three elements still give their branches, hence the 3 expected.
         t.elements[1].ind = 0x1E41;
       },
       0x08, "netshort.003", "Схема содержит не (полность`) параметризованные элементы!", 3},
      {"text that is no number",
       [](MemoryBuilderTables& t) {
         t = source_and_lines(160);
         t.elements[0].prm[4] = "abc";
       },
       0x01, "netshort.002", "Ошибка  в исходных данных!", 0},
      {"single-phase current above 1.5 times the three-phase one",
       [](MemoryBuilderTables& t) {
         t = source_and_lines(160);
         // The three-phase current is 10 kA, so the limit is 15 and 20 lies above it. The
         // zero-sequence impedance, in proportion to 3/I(1) - 2/I(3), would be 0.15 - 0.2, a
         // negative value.
         t.elements[0].prm[6] = "20";
       },
       0x01, "netshort.002", "Ошибка  в исходных данных!", 0},
      {"unknown winding scheme",
       [](MemoryBuilderTables& t) {
         t = source_and_lines(160);
         // An autotransformer whose winding scheme, row 11, is one the builder does not know. It
         // adds no branch: the 4 expected are the ones source_and_lines gives without it.
         t.add(6, 200, 100, 1,
               {{0, "AT"},
                {1, "АТДЦТН"},
                {2, "63"},
                {3, "230"},
                {4, "121"},
                {5, "11"},
                {7, "11"},
                {8, "35"},
                {9, "22"},
                {10, "200"},
                {11, "Y0/D/D"}});
       },
       0x80, "netshort.002", "Неизвестная схема соединения обмоток автотр-ра!", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installation in;
    // A built scheme first: its branches and their index are replaced by the failed build's.
    in.write_scheme(source_and_lines(160));
    ASSERT_EQ(in.run("netshort.004"), 0) << in.errors();
    // The first build left kToFaultCalc and the name of the fault calculation in the block. A
    // plain return to the editor sets no flag in the builder, so the block is put back to a known
    // state before the second build.
    in.block().flag = chain_flag::kHandOver;
    chain::set_module_path(in.block(), "netshort.004");
    MemoryBuilderTables t;
    c.scheme(t);
    in.write_scheme(t);
    ASSERT_EQ(in.run("netshort.004"), 0) << in.errors();
    EXPECT_EQ(in.block().flag, c.flag);
    EXPECT_EQ(path_of(in.block()), c.successor);
    EXPECT_TRUE(said(in, c.message)) << in.messages() << in.errors();
    EXPECT_EQ(records(in.file("netshort.db2"), nullptr, {"KC"}).size(), c.branches);
    // A build that stops early has already replaced the old branches, so the index must match the
    // shortened or empty table, not the four records of the first build.
    expect_index_in_step(in);
    if (c.flag == 0x08) {
      const auto elements = records(in.file("netshort.db0"), nullptr, {"IND"});
      EXPECT_EQ(elements[1].n.at("IND"), 0x1E41);  // kept for the batch pass
      // An element that was built gets bit 0x8000 in its IND: 0x205D becomes 0xA05D. The
      // incomplete line above stays without it.
      EXPECT_EQ(elements[0].n.at("IND"), 0x205D | 0x8000);
    }
  }
}

// Values the forms would refuse, written by another program (a line of -1 km, a fault of -1 s, a
// peak factor above 2): the build goes back to the editor with the element and the row named, and
// the fault calculation is never started on them.
TEST(Modules, ValuesBeyondTheParameterFilesLimitsAreNamedAndNotComputed) {
  // element is the position in the list made by source_and_lines, and row the position in that
  // element's parameters. The expected text carries the element's name, the row's label and the
  // value as it was entered.
  const struct {
    const char* name;
    std::size_t element;
    int row;
    const char* value;
    const char* told;
  } cases[] = {
      {"a line of -1 km", 1, 6, "-1", "Ошибка  в исходных данных! W1: L,км = -1"},
      {"a fault of -1 s", 3, 2, "-1", "Ошибка  в исходных данных! К1: t,с = -1"},
      {"a peak factor of 2.5", 0, 13, "2.5", "Ошибка  в исходных данных! С1: Куд = 2.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Installation in;
    MemoryBuilderTables t = source_and_lines(160);
    t.elements[c.element].prm[static_cast<std::size_t>(c.row)] = c.value;
    in.write_scheme(t);
    ASSERT_EQ(in.run("netshort.004"), 0) << in.errors();
    EXPECT_EQ(in.block().flag, chain_flag::kBackToEditor);
    EXPECT_EQ(path_of(in.block()), "netshort.002");
    EXPECT_TRUE(said(in, c.told)) << in.messages();
    expect_index_in_step(in);
  }
}

// A parameter text that is no finite number ends the build on its data error; the fault
// calculation started afterwards on the tables it left finds them in step.
TEST(Modules, FaultCalculationAfterADataErrorFindsTheBranchTableAndItsIndexInStep) {
  // Both texts can be read as numbers by the usual conversion functions, yet neither is a finite
  // double: the largest one is about 1.797e308.
  for (const char* text : {"nan", "1.8e308"}) {
    SCOPED_TRACE(text);
    Installation in;
    in.write_scheme(source_and_lines(160));
    ASSERT_EQ(in.run("netshort.004"), 0) << in.errors();
    MemoryBuilderTables t = source_and_lines(160);
    t.elements[0].prm[4] = text;
    in.write_scheme(t);
    in.block().flag = chain_flag::kHandOver;
    chain::set_module_path(in.block(), "netshort.004");
    ASSERT_EQ(in.run("netshort.004"), 0) << in.errors();
    ASSERT_EQ(in.block().flag, chain_flag::kBackToEditor) << in.messages();
    expect_index_in_step(in);
    // The block now names the editor, but the fault calculation is started all the same, to show
    // that it can open the tables a failed build leaves.
    EXPECT_EQ(in.run("netshort.005"), 0) << in.errors();
    EXPECT_EQ(in.errors().find("dBASE error"), std::string::npos) << in.errors();
  }
}

// A position that another dBASE program wrote beyond a 32-bit integer ends the build through the
// data library's error naming the record and the field; the branch table and its index, emptied
// before, are left in step.
TEST(Modules, APositionBeyondItsTypeIsNamedWithItsRecord) {
  Installation in;
  in.write_scheme(source_and_lines(160));
  ASSERT_EQ(in.run("netshort.004"), 0) << in.errors();
  MemoryBuilderTables t = source_and_lines(160);
  // A placeholder, since an integer member cannot hold 1e+99. It fills eight characters and is
  // distinct enough to be found in the file's bytes.
  t.elements[2].xul = 12345670;
  in.write_scheme(t);
  std::string bytes = in.read_text("netshort.db0");
  // Records in a dBASE table have a fixed length and numbers are stored as text. The new value is
  // padded to the same eight characters so that the fields after it stay in place.
  bytes.replace(bytes.find("12345670"), 8, "   1e+99");
  std::ofstream(in.file("netshort.db0"), std::ios::binary) << bytes;
  // spawn returns a wait status, whose upper byte is the exit code. The run must end with 1.
  EXPECT_EQ(in.spawn("netshort.004", "errors.txt") >> 8, 1);
  const std::string errors = in.read_text("errors.txt");
  // Records are counted from 1, so elements[2] is reported as record 3.
  EXPECT_NE(errors.find("netshort.db0: record 3: field XUL holds 1e+99"), std::string::npos) << errors;
  expect_index_in_step(in);
}

// A file that does not exist gives an empty string. The missing branch table can thus be compared
// before and after the run like the others, and would show if the run created it.
std::string bytes_of(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A table the builder cannot open or write ends it through the data library's error screen,
// shown on the graphics screen the editor left: what failed and on which file, a key, status 1.
// The tables stay as they were.
TEST(Modules, BuilderTableFailuresEndThroughTheErrorScreen) {
  struct Case {
    const char* name;
    std::function<void(Installation&)> spoil;
    const char* operation;
    const char* file;
  };
  const Case cases[] = {
      {"damaged element table", [](Installation& in) { std::filesystem::resize_file(in.file("netshort.db0"), 100); },
       "open", "netshort.db0"},
      {"missing branch table", [](Installation& in) { std::filesystem::remove(in.file("netshort.db2")); }, "open",
       "netshort.db2"},
      // A table with nothing deleted is not packed: a deleted record makes the pack write.
      {"full disk",
       [](Installation& in) {
         // Replaces the element table with a single deleted row, so that pack() has something to
         // remove and must write. The size limit then makes that write fail as a full disk would.
         ns_test::ElementRow gone;
         gone.deleted = true;
         ns_test::write_elements(in.file("netshort.db0"), {gone});
         in.file_size_limit = 600;
       },
       "pack", "netshort.db0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installation in;
    in.write_scheme(source_and_lines(160));
    c.spoil(in);
    std::map<std::string, std::string> tables;
    // Taken after the damage is done, so the comparison at the end asks whether the run itself
    // changed anything.
    for (const char* t : {"netshort.db0", "netshort.db1", "netshort.db2"}) tables[t] = bytes_of(in.file(t));
    machine::Machine& pc = machine::the();
    // Mode 18 is the 640 by 480 VGA graphics mode. It is set beforehand because the error screen
    // has to appear on a screen that is already in graphics.
    pc.set_video_mode(18);
    // Drops keys left by earlier tests and sets the event counter back to 0. The later check on
    // next_event then proves that this run took a key.
    screen::devices(pc).script = {};
    // Run inside the test's own machine, so that the screen can still be read after the module has
    // ended with status 1.
    EXPECT_EQ(in.run_in_machine("netshort.004"), 1) << in.errors();
    const std::vector<std::string> cells = ns_test::graphics_screen_cells(pc);
    EXPECT_TRUE(ns_test::shows(cells, "dBASE error")) << ::testing::PrintToString(cells);
    EXPECT_TRUE(ns_test::shows(cells, std::string("Operation: ") + c.operation)) << ::testing::PrintToString(cells);
    EXPECT_TRUE(ns_test::shows(cells, c.file)) << ::testing::PrintToString(cells);
    EXPECT_TRUE(ns_test::shows(cells, "Press a key to end the program.")) << ::testing::PrintToString(cells);
    EXPECT_GT(screen::devices(pc).script.next_event, 0u) << "the screen waited for a key";
    EXPECT_NE(in.errors().find(std::string("dBASE error: ") + c.operation), std::string::npos) << in.errors();
    for (const auto& [name, bytes] : tables) EXPECT_EQ(bytes_of(in.file(name.c_str())), bytes) << name;
    screen::write_screenshot(pc, (in.dir() / "error.png").string());
  }
}

// A parameter file that is missing or cannot be read (a directory in its place) is named, and the
// run goes back to the editor instead of ending.
TEST(Modules, MissingParameterFileIsToldAndTheRunGoesBackToTheEditor) {
  for (const bool directory : {false, true}) {
    SCOPED_TRACE(directory ? "a directory" : "missing");
    Installation in;
    in.write_scheme(source_and_lines(160));
    std::filesystem::remove(in.file("netshort.tbl"));
    // The name is free by now, so the directory takes the file's place: the path exists, but there
    // is no parameter text to read from it.
    if (directory) std::filesystem::create_directory(in.file("netshort.tbl"));
    ASSERT_EQ(in.run("netshort.004"), 0) << in.errors();
    EXPECT_EQ(in.block().flag, chain_flag::kBackToEditor);
    EXPECT_EQ(path_of(in.block()), "netshort.002");
    EXPECT_TRUE(said(in, "Нет файла netshort.tbl или он не читается!")) << in.messages();
  }
  screen::devices(machine::the()).script = {};  // the keys its messages took are not the next test's
}

// A fault at each write of the builder's protocol lines (a full disk): the user is told that the
// protocol could not be written, and the build goes on.
TEST(Modules, AProtocolWriteThatFailsIsTold) {
  if (!ns_test::strace_available()) GTEST_SKIP() << "strace cannot trace here";
  Installation in;
  in.write_scheme(source_and_lines(160));
  const std::string protocol = in.file("netshort.prt").string();
  // A first run without faults counts the write calls that reach the protocol. The loop below then
  // fails each of them in turn. This run is started from a block file, so the block is copied to
  // disk as raw bytes.
  ns_test::Command probe;
  probe.program = "netshort.004";
  probe.args = {"netshort.blk"};
  ChainBlock block = in.block();
  std::ofstream(in.file("netshort.blk"), std::ios::binary).write(reinterpret_cast<const char*>(&block), sizeof block);
  const int writes = ns_test::count_calls(in.dir(), probe, "write", {"-P", protocol});
  // Guards the loop: with no writes counted it would run zero times and the test would pass
  // without checking anything.
  ASSERT_GE(writes, 2);
  for (int k = 1; k <= writes; ++k) {
    SCOPED_TRACE("ENOSPC at protocol write " + std::to_string(k));
    // Every round starts from a fresh installation, so the protocol begins in the same state and
    // the k-th write is the same one that was counted.
    Installation again;
    again.write_scheme(source_and_lines(160));
    again.strace = {"-P", again.file("netshort.prt").string(), "-e",
                    "inject=write:error=ENOSPC:when=" + std::to_string(k)};
    ASSERT_EQ(again.run("netshort.004"), 0) << again.errors();
    // The failed protocol write does not stop the build, which still hands over to the fault
    // calculation.
    EXPECT_EQ(again.block().flag, chain_flag::kToFaultCalc);
    EXPECT_TRUE(said(again, "Не удалось записать протокол netshort.prt!")) << again.messages();
  }
  screen::devices(machine::the()).script = {};  // the keys its messages took are not the next test's
}

TEST(Modules, FaultCalculationFailurePaths) {
  // keys lists the result groups expected in the node table, in order. An empty list means that
  // not even the leading record may be there.
  struct Case {
    const char* name;
    std::function<void(MemoryBuilderTables&)> scheme;
    const char* message;
    std::vector<std::string> keys;
    const char* successor;  // a failed calculation goes back to the scheme editor
  };
  const Case cases[] = {
      {"marker connected to nothing",
       [](MemoryBuilderTables& t) { t = source_and_lines(300); },
       "Точка КЗ задана не верно!",
       {},
       "netshort.002"},
      {"64 nodes",
       [](MemoryBuilderTables& t) {
         t = source_and_lines(160);
         // j runs from 2 to 62 and adds 61 lines below the first two. A chain of 63 lines has 64
         // nodes.
         for (int j = 2; j < 63; ++j) t.add(2, 100, 120 + 20 * j, 1, kLine);
       },
       " Недостаточно памяти!",
       {},
       "netshort.002"},
      {"fault on an island without a source",
       [](MemoryBuilderTables& t) {
         // The source keeps its own two lines at x = 110. The marker is moved to the lower end of
         // a second pair at (310, 140), which no wire or element joins to the source.
         t = source_and_lines(300);
         t.add(2, 300, 100, 1, kLine);
         t.add(2, 300, 120, 1, kLine);
         t.elements[3].xul = 300;
         t.elements[3].yul = 130;
       },
       "Ошибка в исходных данных!",
       {"1M0"},
       "netshort.006"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installation in;
    MemoryBuilderTables t;
    c.scheme(t);
    in.write_scheme(t);
    ASSERT_EQ(in.run("netshort.004"), 0) << in.errors();
    // The builder accepts all of these schemes, so the failures belong to the fault calculation.
    ASSERT_EQ(in.block().flag, chain_flag::kToFaultCalc) << in.messages();
    ASSERT_EQ(in.run("netshort.005"), 0) << in.errors();
    EXPECT_TRUE(said(in, c.message)) << in.messages() << in.errors();
    const auto nodes = records(in.file("netshort.db3"), nullptr, {"NODE"}, "CASE");
    std::vector<std::string> keys;
    // Starts at 1 to pass over the leading record. Each group has one record per node, so a run of
    // equal keys is reduced to one entry.
    for (std::size_t i = 1; i < nodes.size(); ++i) {
      const std::string key = nodes[i].text.substr(0, nodes[i].text.find(' '));
      if (keys.empty() || keys.back() != key) keys.push_back(key);
    }
    EXPECT_EQ(keys, c.keys);
    if (c.keys.empty()) {
      EXPECT_TRUE(nodes.empty());
    }
    // The block file is not written back by the fault calculation; the launcher's block shows
    // the successor.
    EXPECT_EQ(path_of(in.block()), "netshort.005");
    // Run a second time inside the test's machine, where the module works on the launcher's block
    // and its choice of successor becomes visible.
    ASSERT_EQ(in.run_in_machine("netshort.005"), 0) << in.errors();
    EXPECT_EQ(path_of(in.block()), c.successor);
    EXPECT_EQ(in.block().flag, chain_flag::kToFaultCalc);
  }
}

// Through both modules and their tables, to four significant figures.
TEST(Modules, PhysicsOfTheFaultPointValues) {
  // back() refers into a temporary list, but the lambda returns by value, so the map is copied out
  // before the list is gone.
  auto fault_point = [](Installation& in) {
    return records(in.file("netshort.db2"), "netshort.in2", {"R1", "X1", "R2", "X2", "R0", "X0", "ER", "EI"}).back().n;
  };
  auto near4 = [](double actual, double expected) { EXPECT_NEAR(actual, expected, 5e-5 * std::abs(expected)); };
  {
    SCOPED_TRACE("source on its own terminal");
    Installation in;
    MemoryBuilderTables t;
    t.add(1, 100, 100, 1, kSource);  // 115 kV, I(3) 10 kA, I(1) 8 kA
    // The corner (100, 110) puts the marker at (110, 120), right on the source terminal. The lines
    // below it have no source of their own and add nothing to the fault current.
    t.add(63, 100, 110, 0, kMarker);
    t.add(2, 100, 120, 1, kLine);
    t.add(2, 100, 140, 1, kLine);
    in.write_scheme(t);
    ASSERT_EQ(in.run("netshort.004"), 0) << in.errors();
    ASSERT_EQ(in.run("netshort.005"), 0) << in.errors();
    const auto f = fault_point(in);
    const double u = std::hypot(f.at("ER"), f.at("EI"));
    // The source was described by its fault currents, so a fault on its terminal must give them
    // back: U/Z1 is the 10 kA of the three-phase fault, and 3U/(Z1 + Z2 + Z0) the 8 kA of the
    // single-phase one.
    near4(u / std::hypot(f.at("R1"), f.at("X1")), 10.0);
    near4(3 * u / std::hypot(f.at("R1") + f.at("R2") + f.at("R0"), f.at("X1") + f.at("X2") + f.at("X0")), 8.0);
  }
  {
    SCOPED_TRACE("source behind a two-winding transformer");
    Installation in;
    MemoryBuilderTables t;
    t.add(1, 100, 100, 1, kSource);
    t.add(3, 100, 120, 1, transformer_40("T1", "10.5"));
    t.add(63, 100, 130, 0, kMarker);
    t.add(2, 100, 140, 1, kLine);
    in.write_scheme(t);
    ASSERT_EQ(in.run("netshort.004"), 0) << in.errors();
    ASSERT_EQ(in.run("netshort.005"), 0) << in.errors();
    const auto f = fault_point(in);
    const double kt = 115 / 10.5;
    // The peak factor is 1 + exp(-pi * R/X). For 1.8 this gives R/X = -ln(0.8)/pi, about 0.071.
    // The constant here is negative, which is why rs is formed with a minus sign.
    const double ln = std::log(0.8) / 3.1415926;
    const double k = std::sqrt(ln * ln + 1);
    // From the impedance 115 / (root of 3 * 10) = 6.64 Ohm, divided by k, X comes to 6.623 and R
    // to 0.470 Ohm.
    const double xs = 115 / (std::sqrt(3.0) * k * 10), rs = -xs * ln;
    const double rt = 0.001 * 170 * 10.5 * 10.5 / 1600, zt = 0.01 * 10.5 * 10.5 * 10.5 / 40;
    // The source impedance is brought to the 10.5 kV side by dividing it by the square of the
    // ratio, about 120, and added to the transformer's. The total of roughly 0.345 Ohm gives about
    // 17.6 kA.
    const double i3 = 10.5 /
                      (std::sqrt(3.0) * std::hypot(rs / (kt * kt) + rt, xs / (kt * kt) + std::sqrt(zt * zt - rt * rt)));
    near4(std::hypot(f.at("ER"), f.at("EI")) / std::hypot(f.at("R1"), f.at("X1")), i3);
  }
}

TEST(Modules, ProtocolOf1000BytesPrintsOnlyElementsEnteredAgain) {
  // The two sides of the limit in protocol_is_short: 999 bytes still count as short and print
  // every element, 1000 do not.
  for (const std::size_t size : {999u, 1000u}) {
    SCOPED_TRACE(size);
    Installation in;
    MemoryBuilderTables t = source_and_lines(160);
    // Sets the bit that a build leaves on finished elements, so none of them counts as entered
    // again.
    for (ElementRecordData& e : t.elements) e.ind |= 0x8000;
    in.write_scheme(t);
    const std::string before(size, 'x');
    std::ofstream(in.file("netshort.prt"), std::ios::binary) << before;
    ASSERT_EQ(in.run("netshort.004"), 0) << in.errors();
    // The protocol is opened for appending, so the filler stays in front and everything after it
    // comes from this run.
    const std::string added = in.read_text("netshort.prt").substr(size);
    const std::string heading = cp866::from_utf8("  Исходные данные");
    if (size < 1000) {
      EXPECT_EQ(added.find(heading), 0u);
    } else {
      EXPECT_EQ(added,
                cp866::from_utf8("\r\nТочка КЗ  Вид КЗ  Элемент       Ток, кА/град.   Напр-е, кВ/град.\r\n\r\n"));
    }
  }
}

// The fault calculation changes the launcher's block in place: its successor and flag.
TEST(Modules, FaultCalculationHandsOverThroughTheLaunchersBlock) {
  struct Case {
    const char* name;
    MemoryBuilderTables scheme;
    bool without_node_results;
    std::uint8_t flag;
    const char* successor;
  };
  // The smallest chain: the source terminal is node 1 and the end of the single line, with the
  // marker on it, node 2. For this scheme the run is expected to return to the editor, although
  // the flag stays the same as after a normal calculation.
  MemoryBuilderTables two_nodes;
  two_nodes.add(1, 100, 100, 1, kSource);
  two_nodes.add(2, 100, 120, 1, kLine);
  two_nodes.add(63, 100, 130, 0, kMarker);
  Case cases[] = {
      {"calculated", source_and_lines(160), false, chain_flag::kToFaultCalc, "netshort.006"},
      {"two nodes", two_nodes, false, chain_flag::kToFaultCalc, "netshort.002"},
      {"no node result table", source_and_lines(160), true, chain_flag::kStop, "netshort.006"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installation in;
    in.write_scheme(c.scheme);
    ASSERT_EQ(in.run("netshort.004"), 0) << in.errors();
    ASSERT_EQ(in.block().flag, chain_flag::kToFaultCalc);
    // Removed after the builder has run, so the fault calculation is the one that meets the
    // missing table. It then sets kStop.
    if (c.without_node_results) std::filesystem::remove(in.file("netshort.db3"));
    ASSERT_EQ(in.run_in_machine("netshort.005"), 0) << in.errors();
    EXPECT_EQ(in.block().flag, c.flag);
    EXPECT_EQ(path_of(in.block()), c.successor);
  }
}
