/*
 * Checks SchemeDataTables against real table files in a scratch directory. One test appends
 * records, redraws and checks the node counters; the other writes number texts straight into the
 * file's bytes and reads them back through select_wires and wire().
 */
#include "scheme/scheme_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "tests/support/dbase/test_support.h"
#include "scheme/element_kinds.h"
#include "tests/support/scheme/test_support.h"
#include "tools/mktables/system_tables.h"

using namespace scheme;
using namespace scheme_test;

TEST_F(Screen, RedrawReadsTheElementAndWireTables) {
  dbase::testing::ScratchDir dir;
  dbase::Library db;
  ASSERT_EQ(system_tables::write_all(db, dir.path().string()), dbase::Result::ok);
  db.close_all();
  dbase::Table* el = db.open(dir / "netshort.db0");
  dbase::Table* wires = db.open(dir / "netshort.db1");
  ASSERT_NE(el, nullptr);
  ASSERT_NE(wires, nullptr);
  // The origin is 0 here, so world and window-relative positions agree. The second element is
  // deleted and the third lies left of the window at x -20.
  struct {
    double x, y;
    std::int16_t kc, dc;
    const char* name;
    bool deleted;
  } elements[] = {{100, 100, 0x0300, 1, "T1", false},
                  {200, 100, 0x0100, 1, "0", true},
                  {-20, 30, 0x0100, 1, "0", false},
                  {140, 140, kFaultPointCode, 0, "0", false}};
  for (const auto& e : elements) {
    el->blank();
    el->field("XUL").assign_double(e.x);
    el->field("YUL").assign_double(e.y);
    el->field("KC").assign_int(e.kc);
    el->field("DC").assign_int(e.dc);
    el->field("PRM0").assign(e.name);
    ASSERT_EQ(el->append(), dbase::Result::ok);
    if (e.deleted) {
      ASSERT_EQ(el->remove(), dbase::Result::ok);
    }
  }
  wires->blank();
  wires->field("XB").assign_double(110);
  wires->field("YB").assign_double(120);
  wires->field("XE").assign_double(110);
  wires->field("YE").assign_double(150);
  ASSERT_EQ(wires->append(), dbase::Result::ok);

  SchemeDataTables tables(db, el, wires);
  sch_use_tables(tables);
  NodeGrid grid;
  sch_redraw(grid);
  EXPECT_EQ(db.selected(), wires);
  // The transformer's terminals (110, 100) and (110, 120), the wire's ends (110, 120) and
  // (110, 150), the marker's centre (150, 150); the deleted and the off-window ones count nothing.
  EXPECT_EQ(grid.counters[11 * 23 + 10], 1);
  EXPECT_EQ(grid.counters[11 * 23 + 12], 2);
  EXPECT_EQ(grid.counters[11 * 23 + 15], 1);
  EXPECT_EQ(grid.counters[15 * 23 + 15], 1);
  int total = 0;
  for (const auto c : grid.counters) total += c;
  // 1 + 2 + 1 + 1 is 5, so the skipped elements added nothing at any other node either.
  EXPECT_EQ(total, 5);
  EXPECT_GT(count(12, 1, 1, 595, 438), 0);  // the fault marker's colour
  // tables is a local, so the display is handed a static empty set before it goes out of scope.
  static MemoryTables none;
  sch_use_tables(none);
}

// Positions are read as the data library reads a number, whatever text a file's field holds:
// a whole number, a sign, decimals, an exponent, text after the number, blanks.
TEST(SchemeDataTablesTest, PositionsReadAsTheLibraryReadsNumbers) {
  // Both ways of reading are covered: "     -20", "      -0" and "  15  x " are read directly by
  // position(), while blanks, "+7", decimals and exponents go to the library. Each text must be
  // exactly 8 characters, or the bytes after it would shift.
  const struct {
    const char* text;  // the 8 bytes of XB
    double xb;
  } cases[] = {{"     110", 110},      {"     -20", -20},  {"      -0", 0}, {"        ", 0},
               {"   12.50", 12.5},     {"    1e2 ", 100},  {"  +7    ", 7}, {"  15  x ", 15},
               {"12345678", 12345678}, {"  -.5   ", -0.5}, {"9x      ", 9}, {"   -    ", 0}};
  dbase::testing::ScratchDir dir;
  const std::string path = dir / "netshort.db1";
  {
    // The inner scope ends this library before the file is read back as plain bytes.
    dbase::Library db;
    dbase::Table* wires = db.create(path, system_tables::wire_table());
    ASSERT_NE(wires, nullptr);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      wires->blank();
      ASSERT_EQ(wires->append(), dbase::Result::ok);
    }
  }
  // The texts put into the file's records as another program may have written them.
  std::string bytes = dbase::testing::slurp(path);
  // The dBASE header holds its own length in bytes 8 and 9 and the record length in 10 and 11, low
  // byte first. The casts keep bytes of 0x80 and above from turning negative.
  const std::size_t header = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
  const std::size_t record = static_cast<unsigned char>(bytes[10]) | static_cast<unsigned char>(bytes[11]) << 8;
  // The 1 skips the deletion flag that starts each record; XB is the first field after it.
  for (std::size_t i = 0; i < std::size(cases); ++i) bytes.replace(header + i * record + 1, 8, cases[i].text);
  dbase::testing::spit(path, bytes);

  dbase::Library db;
  dbase::Table* wires = db.open(path);
  ASSERT_NE(wires, nullptr);
  SchemeDataTables tables(db, nullptr, wires);
  // Must precede wire(), which reads through the handles looked up here. The null element table
  // does not matter to the wires.
  ASSERT_EQ(tables.select_wires(), static_cast<std::int32_t>(std::size(cases)));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SchemeWire w{};
    ASSERT_TRUE(tables.wire(static_cast<std::int32_t>(i + 1), w));
    EXPECT_EQ(w.xb, cases[i].xb) << '"' << cases[i].text << '"';
    // -0.0 compares equal to 0, so the sign needs a check of its own.
    EXPECT_EQ(std::signbit(w.xb), std::signbit(cases[i].xb)) << '"' << cases[i].text << "\": the sign";
  }
}
