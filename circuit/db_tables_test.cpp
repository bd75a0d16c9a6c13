// The builder's tables on disk: whole numbers read as the data library reads them.
#include "circuit/db_tables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace circuit;

namespace {

using dbase::Type;

// A temporary directory, removed with what it holds.
struct TemporaryDirectory {
  std::filesystem::path path;
  TemporaryDirectory() {
    // mkdtemp overwrites the XXXXXX in place, so the pattern has to be a writable string. The path
    // is set only on success and stays empty otherwise, which the tests assert on before creating
    // tables.
    std::string pattern = (std::filesystem::temp_directory_path() / "netshort-tables-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~TemporaryDirectory() {
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing, as a destructor must not
    // throw.
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  // A copy would remove the same directory a second time, while the other object still uses it.
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
};

}  // namespace

TEST(BuilderTables, WireEndsReadAsTheDataLibraryReadsThem) {
  // XB a text field, so that any text can stand in it; YB a numeric one at the 16-bit limits.
  const struct {
    // whole_number reads "120", "  -35  " and "+7" itself. "5.7", "1e2" and "12abc" stop before
    // the end of the text, "\t5" and "" have no digit where one is expected, and "0000000000012"
    // passes the limit of 9 digits: all these go on to the library's as_int.
    const char* xb;
    std::int32_t yb;
    std::int16_t xb_read;
  } cases[] = {
      {"120", 0, 120},       {"  -35  ", -32768, -35}, {"+7", 32767, 7}, {"5.7", 1, 5},
      {"-5.7", -1, -5},      {"1e2", 2, 100},          {"\t5", 3, 0},    {"", 4, 0},
      {"12abc", 5, 12},      {"0000000000012", 6, 12}, {"- 4", 7, 0},    {"32767", 8, 32767},
      {"-32768", 9, -32768},
  };
  TemporaryDirectory dir;
  ASSERT_FALSE(dir.path.empty());
  dbase::Library db;
  // read_wires uses only the wire table; the other two are here because the constructor takes
  // references to all three.
  dbase::Table* elements = db.create((dir.path / "e.dbf").string(), {{"KC", Type::numeric, 6, 0}});
  dbase::Table* branches = db.create((dir.path / "b.dbf").string(), {{"KC", Type::numeric, 6, 0}});
  dbase::Table* wires = db.create((dir.path / "w.dbf").string(), {{"XB", Type::character, 16, 0},
                                                                  {"YB", Type::numeric, 6, 0},
                                                                  {"XE", Type::numeric, 6, 0},
                                                                  {"YE", Type::numeric, 6, 0}});
  ASSERT_TRUE(elements && branches && wires);
  // Records are appended in the order of the cases, so read[k] below belongs to cases[k].
  for (const auto& c : cases) {
    wires->blank();
    wires->field("XB").assign(c.xb);
    wires->field("YB").assign_long(c.yb);
    wires->field("XE").assign_long(0);
    wires->field("YE").assign_long(0);
    wires->append();
  }
  DbBuilderTables tables(db, *elements, *wires, *branches);
  const std::vector<WireRecord> read = tables.read_wires();
  ASSERT_EQ(read.size(), std::size(cases));
  for (std::size_t k = 0; k < read.size(); ++k) {
    EXPECT_EQ(read[k].xb, cases[k].xb_read) << cases[k].xb;
    EXPECT_EQ(read[k].yb, cases[k].yb) << cases[k].xb;
  }

  // A value beyond 16 bits is the library's error, not a cut number.
  db.set_errors_fatal(false);
  wires->go(1);
  // 40000 has few enough digits for the direct reading but exceeds 32767, so whole_number hands it
  // to as_int, which gives 0 and sets the error. A bare cast to 16 bits would give -25536.
  wires->field("XB").assign("40000");
  wires->flush();
  EXPECT_EQ(tables.read_wires().front().xb, 0);
  EXPECT_EQ(db.last_error().code, dbase::Result::bad_value);
}

TEST(BuilderTables, BranchRecordsWrittenAsFieldByFieldOnBlankRecords) {
  // Numbers repeated from the record before, changed, beyond their field (the library's error)
  // and records with and without node numbers, in a row.
  std::vector<dbase::FieldSpec> layout = {{"REC0", Type::numeric, 6, 0}, {"NAME", Type::character, 20, 0},
                                          {"XC", Type::numeric, 6, 0},   {"YC", Type::numeric, 6, 0},
                                          {"KC", Type::numeric, 6, 0},   {"DC", Type::numeric, 2, 0}};
  for (const char* n : {"R1", "X1", "R2", "X2", "R0", "X0", "ER", "EI", "KTR", "KTI", "VAL0", "VAL1", "VAL2"})
    layout.push_back({n, Type::numeric, 12, 4});
  for (const char* n : {"VAL3", "VAL4", "VAL5", "VAL6"}) layout.push_back({n, Type::character, 24, 0});
  for (const char* n : {"VAL7", "VAL8"}) layout.push_back({n, Type::numeric, 12, 4});
  for (const char* n : {"NB1", "NE1", "NB0", "NE0"}) layout.push_back({n, Type::numeric, 6, 0});
  // Neither way of writing assigns VAL9, so the comparison also shows whether a field unknown to
  // the builder ends up the same in both tables.
  layout.push_back({"VAL9", Type::numeric, 12, 4});

  auto record = [](std::int32_t rec0, const char* name, double r1, double val3, bool numbered, std::int32_t nb1) {
    BranchRecordData b;
    b.rec0 = rec0;
    b.name = name;
    b.xc = 30;
    b.yc = 40;
    b.kc = 3 << 8;
    b.dc = 1;
    b.slot.r1 = r1;
    b.slot.x1 = 2.5;
    b.slot.er = -1.25;
    b.val = {0, 0, 0, val3, 1e-18, 0, 0, 1, 0};
    b.numbered = numbered;
    b.nb1 = nb1;
    b.ne1 = nb1 + 1;
    return b;
  };
  // The second record repeats all 19 numbers and the third changes only R1. The fourth and sixth
  // flip numbered, which forces a blank buffer, so no old node numbers remain. In the seventh,
  // 1e12 does not fit 12 characters: R1 must be blanked instead of keeping 0.75, and the eighth
  // starts from a blank record.
  const std::vector<BranchRecordData> records = {
      record(1, "T1", 0.5, 1.5, true, 3),
      record(1, "T1", 0.5, 1.5, true, 4),
      record(2, "W12345678901", 0.75, 1.5, true, 4),
      record(3, "L", 0.75, -2e-9, false, 0),
      record(3, "L", 0.75, -2e-9, false, 0),
      record(4, "G", 0.75, -2e-9, true, 7),
      record(5, "X", 1e12, 0, true, 8),
      record(5, "X", 0.75, 0, true, 8),
      record(6, "Y", 0.75, 0, true, 8),
  };

  TemporaryDirectory dir;
  ASSERT_FALSE(dir.path.empty());
  dbase::Library db;
  // The 1e12 assignment has to return a failed result, for append_branches to handle, instead of
  // ending the run.
  db.set_errors_fatal(false);
  dbase::Table* elements = db.create((dir.path / "e.dbf").string(), {{"KC", Type::numeric, 6, 0}});
  dbase::Table* wires = db.create((dir.path / "w.dbf").string(), {{"XB", Type::numeric, 6, 0}});
  dbase::Table* branches = db.create((dir.path / "b.dbf").string(), layout);
  dbase::Table* expected = db.create((dir.path / "x.dbf").string(), layout);
  ASSERT_TRUE(elements && wires && branches && expected);
  DbBuilderTables tables(db, *elements, *wires, *branches);
  tables.append_branches(records);

  // Each record on its own: a blank record, every field assigned.
  db.select(expected);
  for (const BranchRecordData& b : records) {
    expected->blank();
    expected->field("REC0").assign_long(b.rec0);
    expected->field("NAME").assign(b.name);
    expected->field("XC").assign_long(b.xc);
    expected->field("YC").assign_long(b.yc);
    expected->field("KC").assign_long(b.kc);
    expected->field("DC").assign_int(b.dc);
    const BranchSlot& s = b.slot;
    // Same order as the numeric fields of the layout, which the loop below addresses by position:
    // k = 0 is field 7 (R1) and k = 18 is field 25 (VAL8). A field inserted before VAL8 in the
    // layout breaks this mapping.
    const double numbers[] = {s.r1,     s.x1,     s.r2,     s.x2,     s.r0,     s.x0,     s.er,
                              s.ei,     s.ktr,    s.kti,    b.val[0], b.val[1], b.val[2], b.val[3],
                              b.val[4], b.val[5], b.val[6], b.val[7], b.val[8]};
    for (std::size_t k = 0; k < std::size(numbers); ++k)
      expected->field(static_cast<int>(k) + 7).assign_double(numbers[k]);
    // Without node numbers the four fields stay blank, not 0.
    if (b.numbered) {
      expected->field("NB1").assign_long(b.nb1);
      expected->field("NE1").assign_long(b.ne1);
      expected->field("NB0").assign_long(b.nb0);
      expected->field("NE0").assign_long(b.ne0);
    }
    expected->append();
  }

  ASSERT_EQ(branches->count(), expected->count());
  for (std::int32_t r = 1; r <= expected->count(); ++r) {
    branches->go(r);
    expected->go(r);
    // Raw text is compared, not values, so a blank field differs from a written 0 and a change of
    // formatting shows too.
    for (int f = 1; f <= expected->field_count(); ++f)
      EXPECT_EQ(branches->field(f).raw(), expected->field(f).raw()) << "record " << r << ", field " << f;
  }
}
