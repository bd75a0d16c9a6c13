#include "scheme/scheme_tables.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(total, 5);
  EXPECT_GT(count(12, 1, 1, 595, 438), 0);  // the fault marker's colour
  static MemoryTables none;
  sch_use_tables(none);
}
