// The empty tables of the installation tree: their fields, and the ranges the modules write.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/common/cp866.h"
#include "platform/dbase/dbase.h"
#include "tests/support/dbase/test_support.h"

namespace dbase {
namespace {

using testing::ScratchDir;

// Copies the installation's tables into a scratch directory.
void copy_tables(const ScratchDir& dir) {
  // The ASSERT below needs a function that returns void, so the helper hands nothing back, and its
  // failure leaves this helper alone, not the calling test.
  const char* home = std::getenv("NETSHORT_HOME");
  ASSERT_NE(home, nullptr);
  // copy_file throws when the target exists, so each test brings its own scratch directory; the
  // tests then append to the copies and the installation's tables stay as they are.
  for (const char* name : {"netshort.db0", "netshort.db1", "netshort.db2", "netshort.db3", "netshort.in2"})
    std::filesystem::copy_file(std::string(home) + "/" + name, dir / name);
}

TEST(SystemTables, FieldsTheModulesAddress) {
  ScratchDir dir;
  copy_tables(dir);
  Library db;
  // The copy is named netshort.db0, so on a case-sensitive host this open succeeds only if the
  // library matches names without regard to case.
  Table* el = db.open(dir / "NetShort.db0");  // the spelling of the picture export
  ASSERT_NE(el, nullptr);
  EXPECT_EQ(el->count(), 0);
  for (const char* f : {"XUL", "YUL", "KC", "DC", "IND"}) EXPECT_TRUE(el->find_field(f).valid()) << f;
  // The fifteen PRM fields must stand side by side in this order, since they are reached by number
  // from PRM0: i = 10 must land on PRMA.
  const int prm0 = el->field("PRM0").number();
  const char* rows = "0123456789ABCDE";
  for (int i = 0; i < 15; ++i) EXPECT_EQ(el->field(prm0 + i).name(), std::string("PRM") + rows[i]);

  Table* wires = db.open(dir / "netshort.db1");
  for (const char* f : {"XB", "YB", "XE", "YE"}) EXPECT_TRUE(wires->find_field(f).valid()) << f;

  Table* br = db.open(dir / "netshort.db2");
  for (const char* f : {"REC0", "NAME", "XC",   "YC",  "KC",  "DC",   "R1",   "X1",   "R2",    "X2",   "R0",
                        "X0",   "ER",   "EI",   "KTR", "KTI", "VAL0", "VAL1", "VAL2", "VAL3",  "VAL4", "VAL5",
                        "VAL6", "VAL7", "VAL8", "NB1", "NE1", "NB0",  "NE0",  "VAL9", "VAL10", "VAL11"})
    EXPECT_TRUE(br->find_field(f).valid()) << f;
  EXPECT_EQ(br->open_index(dir / "netshort.in2"), Result::ok);

  Table* nodes = db.open(dir / "netshort.db3");
  // Fields count from 1, and these two are pinned by position as well as by name.
  EXPECT_EQ(nodes->field(1).name(), "CASE");
  EXPECT_EQ(nodes->field(2).name(), "NODE");
  EXPECT_GE(nodes->field(1).width(), 4);
  EXPECT_TRUE(nodes->find_field("FR").valid());
  EXPECT_TRUE(nodes->find_field("FI").valid());
}

// Values at the edges of what the modules write come back unchanged.
TEST(SystemTables, WidthsHoldTheRangesWritten) {
  ScratchDir dir;
  copy_tables(dir);
  Library db;
  Table* el = db.open(dir / "netshort.db0", Access::exclusive);
  el->blank();
  // With its sign this value takes eight characters.
  EXPECT_EQ(el->field("XUL").assign_double(-9999990), Result::ok);  // far after panning
  EXPECT_EQ(el->field("YUL").assign_double(32760), Result::ok);
  EXPECT_EQ(el->field("KC").assign_int(0x3F00), Result::ok);
  EXPECT_EQ(el->field("IND").assign_long(0xFFFF), Result::ok);
  EXPECT_EQ(el->field("PRM0").assign_long(0), Result::ok);
  // One byte per character in the code page makes 12 bytes; the same text in UTF-8 would take 16.
  EXPECT_EQ(el->field("PRM1").assign("АСБ-3х120/19"_cp.view()), Result::ok);  // 12 code-page characters
  ASSERT_EQ(el->append(), Result::ok);

  Table* br = db.open(dir / "netshort.db2", Access::exclusive);
  ASSERT_EQ(br->open_index(dir / "netshort.in2"), Result::ok);
  struct Value {
    const char* field;
    double value;
  };
  const Value values[] = {
      {"R1", 5.62e6 * 10},  // 10 000 times the winding impedance of a 750 kV transformer
      {"X0", -12345678.123456789},
      {"X1", 0.000123456},        // milliohms of a low-voltage busbar
      {"ER", 433.0127018922193},  // 750 kV phase EMF
      {"KTR", 1875.0},
      {"VAL7", 1e11},  // 1/B of a fast-decaying motor
      {"VAL8", 0.000001},
  };
  br->blank();
  for (const Value& v : values) EXPECT_EQ(br->field(v.field).assign_double(v.value), Result::ok) << v.field;
  br->field("KC").assign_long(0x3F00);
  br->field("REC0").assign_long(999999);
  ASSERT_EQ(br->append(), Result::ok);
  // Tables open on one file share their records in memory. Closing them all drops that store, so
  // the reads below come from the file; el and br must be opened again before use.
  db.close_all();

  el = db.open(dir / "netshort.db0");
  // Nothing moves the table first: the reads rely on open leaving the first record current.
  EXPECT_EQ(el->field("XUL").as_long(), -9999990);
  EXPECT_EQ(el->field("YUL").as_int(), 32760);
  EXPECT_EQ(el->field("IND").as_long(), 0xFFFF);
  EXPECT_EQ(el->field("PRM0").as_double(), 0);
  // The text may be padded to the field's width, so the comparison stops after the 12 characters
  // written.
  EXPECT_EQ(el->field("PRM1").text().substr(0, 12), "АСБ-3х120/19"_cp.view());
  br = db.open(dir / "netshort.db2");
  ASSERT_EQ(br->open_index(dir / "netshort.in2"), Result::ok);
  // The tolerance is half a unit of the sixth decimal: X1 may come back as 0.000123 (off by
  // 4.56e-7), but VAL8 coming back as 0 would be off by 1e-6 and fail.
  for (const Value& v : values) EXPECT_NEAR(br->field(v.field).as_double(), v.value, 5e-7) << v.field;
  EXPECT_EQ(br->field("REC0").as_long(), 999999);
}

// A motor's EMF decayed by the largest factor the calculation accepts (1/B = 10^18), and the
// decayed currents summed on the fault marker, keep their digits.
TEST(SystemTables, DecayedMotorValuesKeepTheirDigits) {
  ScratchDir dir;
  copy_tables(dir);
  Library db;
  Table* br = db.open(dir / "netshort.db2", Access::exclusive);
  const double values[] = {5.773502691896258e-18, -3.3333333333333333e-18, 1.2366e-8, 0.00026213, -5.7735};
  for (const double v : values) {
    br->blank();
    EXPECT_EQ(br->field("VAL3").assign_double(v), Result::ok);
    // The opposite sign goes into the second field, so each magnitude is also stored with a minus.
    EXPECT_EQ(br->field("VAL4").assign_double(-v), Result::ok);
    EXPECT_EQ(br->field("VAL7").assign_double(1e18), Result::ok);
    ASSERT_EQ(br->append(), Result::ok);
  }
  db.close_all();
  // No index is open, so skip follows the order of the appends and each record meets its own
  // value.
  br = db.open(dir / "netshort.db2");
  for (const double v : values) {
    // The tolerance scales with the value: for 5.77e-18 it is about 5.8e-30, so a field with a few
    // fixed decimals, which would give 0, fails.
    EXPECT_NEAR(br->field("VAL3").as_double(), v, std::fabs(v) * 1e-12) << v;
    EXPECT_NEAR(br->field("VAL4").as_double(), -v, std::fabs(v) * 1e-12) << v;
    // 1e18 is exactly representable as a double, so equality can be asked for.
    EXPECT_EQ(br->field("VAL7").as_double(), 1e18);
    br->skip();
  }
}

}  // namespace
}  // namespace dbase
