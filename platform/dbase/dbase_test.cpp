/*
 * Exercises the dBASE table and index code against real files in a scratch directory, mostly by
 * writing records, closing the library, opening the files again and comparing values or raw bytes.
 * Tables come from a Library, which hands out plain pointers that the tests do not free and drop
 * once the library has closed. make_table fills most tables from Row lists, so record numbers
 * follow list order from 1. Library ends the process on an error by default, so tests that provoke
 * errors use QuietLibrary or set an error hook. Hooks also record the stages of file replacement,
 * which shows whether a file was rewritten and synced.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include <sys/stat.h>

#include "platform/dbase/dbase.h"
#include "platform/dbase/expression.h"
#include "platform/dbase/ndx.h"
#include "tests/support/dbase/test_support.h"

namespace dbase {
namespace {

using testing::QuietLibrary;
using testing::ScratchDir;

// Appends records (xul, kc, name, val).
struct Row {
  double xul;
  int kc;
  const char* name;
  double val;
};

// Each row goes through blank, assign and append, so no value is carried over from the row before.
// The checks are EXPECT, which lets a failure show up in the calling test while the table is still
// returned. After the last row the appended record is the current one, so tests that need record 1
// move there first.
Table* make_table(Library& db, const std::string& path, const std::vector<Row>& rows) {
  Table* t = db.create(path, testing::sample_fields());
  EXPECT_NE(t, nullptr);
  for (const Row& r : rows) {
    t->blank();
    EXPECT_EQ(t->field("XUL").assign_double(r.xul), Result::ok);
    EXPECT_EQ(t->field("KC").assign_long(r.kc), Result::ok);
    EXPECT_EQ(t->field("NAME").assign(r.name), Result::ok);
    EXPECT_EQ(t->field("VAL").assign_double(r.val), Result::ok);
    EXPECT_EQ(t->append(), Result::ok);
  }
  return t;
}

TEST(Table, RoundTripThroughReopen) {
  ScratchDir dir;
  {
    // The inner block destroys this library before the file is opened again, so what is read below
    // comes from the disk and not from a shared buffer.
    Library db;
    make_table(db, dir / "t.dbf", {{-20, 0x3F00, "K1", 0.5}, {30, 0x0307, "T1", -1234.123456789}});
  }
  Library db;
  Table* t = db.open(dir / "T.DBF");  // names match without regard to case
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->count(), 2);
  EXPECT_EQ(t->recno(), 1);
  EXPECT_EQ(t->field("xul").as_double(), -20);
  EXPECT_EQ(t->field("KC").as_int(), 0x3F00);
  EXPECT_EQ(t->field("NAME").text(), "K1        ");
  // VAL is 19 characters wide with 9 decimals, filled with blanks on the left: 0.5 takes 11
  // characters and gets 8 blanks in front.
  EXPECT_EQ(t->field("VAL").raw(), "        0.500000000");
  ASSERT_EQ(t->skip(), Result::ok);
  EXPECT_EQ(t->field(2).as_long(), 0x0307);
  EXPECT_EQ(t->field("VAL").as_double(), -1234.123456789);
  EXPECT_EQ(t->field("XUL").raw(), "      30");
  // Skipping past the last record reports eof and leaves the table behind it, so a skip of -1
  // comes back to record 2. Going back too far instead stops on record 1 with bof set.
  EXPECT_EQ(t->skip(), Result::eof);
  EXPECT_TRUE(t->eof());
  EXPECT_EQ(t->skip(-1), Result::ok);
  EXPECT_EQ(t->recno(), 2);
  EXPECT_EQ(t->skip(-5), Result::bof);
  EXPECT_TRUE(t->bof());
  EXPECT_EQ(t->recno(), 1);
}

TEST(Table, DosNamesFindTheFile) {
  ScratchDir dir;
  {
    Library db;
    make_table(db, dir / "netshort.db0", {{1, 1, "A", 0}});
  }
  // The lookup has to drop the drive letter, turn the backslashes and match the name without
  // regard to case, and path() must then give the name as it stands on the disk.
  std::string dos = "C:" + (dir / "NetShort.DB0");
  for (char& c : dos)
    if (c == '/') c = '\\';
  Library db;
  Table* t = db.open(dos);
  ASSERT_NE(t, nullptr) << db.last_error().reason;
  EXPECT_EQ(t->path(), dir / "netshort.db0");
}

TEST(Table, EmptyTable) {
  ScratchDir dir;
  Library db;
  Table* t = make_table(db, dir / "t.dbf", {});
  EXPECT_EQ(t->count(), 0);
  // With no records there is nothing to stand on: top and bottom both answer eof, and going to
  // record 1 is no_record rather than eof.
  EXPECT_EQ(t->top(), Result::eof);
  EXPECT_TRUE(t->eof());
  EXPECT_EQ(t->bottom(), Result::eof);
  EXPECT_EQ(t->go(1), Result::no_record);
  // The first record written is record 1.
  t->blank();
  t->field("KC").assign_int(5);
  // Writing to the number one past the last record extends the table: the count goes from 0 to 1
  // and the new record becomes the current one.
  EXPECT_EQ(t->write(1), Result::ok);
  EXPECT_EQ(t->count(), 1);
  EXPECT_EQ(t->recno(), 1);
}

TEST(Table, NumbersThatDoNotFitAreRefused) {
  ScratchDir dir;
  QuietLibrary db;
  Table* t = make_table(db, dir / "t.dbf", {{1, 2, "A", 3}});
  // The cases run in order on the same record, so a refused value must leave the raw text of the
  // case before it. VAL starts at 3 from make_table, which is why the refused NAN still shows
  // 3.000000000.
  struct Case {
    const char* field;
    double value;
    Result expected;
    const char* raw;  // the field afterwards
  };
  // XUL has 8 characters, sign included, so 99999999 and -9999999 just fit. In VAL, 1e9 with 9
  // decimals would need 20 characters for a width of 19, so it keeps 8 decimals. 2.3e17 has 18
  // digits and room for neither point nor decimals, and 1e19 has 20 digits and is refused. A small
  // negative such as -0.2 is stored as 0 without a minus sign.
  const Case cases[] = {
      {"XUL", 99999999, Result::ok, "99999999"},
      {"XUL", 100000000, Result::bad_value, "99999999"},
      {"XUL", -9999999, Result::ok, "-9999999"},
      {"XUL", -10000000, Result::bad_value, "-9999999"},
      {"XUL", 12.5, Result::ok, "      12"},
      {"XUL", -0.2, Result::ok, "       0"},
      {"VAL", NAN, Result::bad_value, "        3.000000000"},
      {"VAL", INFINITY, Result::bad_value, "        3.000000000"},
      {"VAL", 1e-10, Result::ok, "        0.000000000"},
      // A large value gives up decimals; only integer digits that do not fit are refused.
      {"VAL", 1e9, Result::ok, "1000000000.00000000"},
      {"VAL", 2.3e17, Result::ok, " 230000000000000000"},
      {"VAL", 1e19, Result::bad_value, " 230000000000000000"},
      {"VAL", 123456789.123456789, Result::ok, "123456789.123456791"},
      {"NAME", 1.5, Result::ok, "1.5       "},
      {"NAME", 12345678901.0, Result::bad_value, "1.5       "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.value));
    EXPECT_EQ(t->field(c.field).assign_double(c.value), c.expected);
    EXPECT_EQ(t->field(c.field).raw(), c.raw);
  }
  // NAME is a text field: numbers stand at its left edge, with blanks after them, while numeric
  // fields are filled from the right.
  EXPECT_EQ(t->field("NAME").assign_long(0), Result::ok);
  EXPECT_EQ(t->field("NAME").raw(), "0         ");
  // Text assigned to a numeric field is parsed and laid out anew: the blanks around -17 go and the
  // number is set to the right in 6 characters. A comma makes the text no number, so it is
  // refused.
  EXPECT_EQ(t->field("KC").assign("  -17 "), Result::ok);
  EXPECT_EQ(t->field("KC").raw(), "   -17");
  EXPECT_EQ(t->field("KC").assign("1,5"), Result::bad_value);
  // Text that is too long is cut to the width and still counts as ok, unlike a number, whose lost
  // digits would change its value.
  EXPECT_EQ(t->field("NAME").assign("a text longer than ten"), Result::ok);
  EXPECT_EQ(t->field("NAME").raw(), "a text lon");
}

TEST(Table, IntegersOutsideTheirTypeAreRefused) {
  ScratchDir dir;
  QuietLibrary db;
  // 40000 fits the 8 characters of XUL but exceeds 32767, the top of a 16-bit integer. -32768 is
  // the lowest value that as_int can return. 3000000000 fills the 10 characters of NAME but is
  // beyond the 32-bit limit of 2147483647.
  Table* t = make_table(db, dir / "t.dbf", {{40000, 0, "", 0}, {-32768, 0, "3000000000", 0}});
  t->top();
  // A value out of range reads as 0 and sets the error; it is not cut down to its low bits, which
  // would turn 40000 into -25536.
  EXPECT_EQ(t->field("XUL").as_int(), 0);
  EXPECT_EQ(db.last_error().code, Result::bad_value);
  EXPECT_EQ(t->field("XUL").as_long(), 40000);
  t->skip();
  EXPECT_EQ(t->field("XUL").as_int(), -32768);
  EXPECT_EQ(t->field("NAME").as_long(), 0);
  EXPECT_EQ(db.last_error().code, Result::bad_value);
}

// A number that another program wrote beyond the type it is read as: the error names the table,
// the record and the field, so that the record can be mended elsewhere.
TEST(Table, AnIntegerOutsideItsTypeIsReportedWithItsRecordAndField) {
  ScratchDir dir;
  {
    Library db;
    make_table(db, dir / "t.dbf", {{10, 1, "A", 0}, {20, 2, "B", 0}, {12345678, 65535, "C", 0}});
  }
  std::string bytes = testing::slurp(dir / "t.dbf");
  // The replacement is 8 characters long like the text it replaces, so the record keeps its length
  // and the fields after it stay in place.
  bytes.replace(bytes.find("12345678"), 8, "   1e+99");
  testing::spit(dir / "t.dbf", bytes);
  // as_long selects the reading call, since the same stored number can be in range for one type
  // and not for the other: 65535 is too big for as_int but would pass as_long.
  struct Case {
    const char* field;
    bool as_long;
    const char* reason;
  } cases[] = {
      {"KC", false, "record 3: field KC holds 65535, beyond a 16-bit integer"},
      {"XUL", true, "record 3: field XUL holds 1e+99, beyond a 32-bit integer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // A new library for each case starts without an error, so the reason checked below comes from
    // this case's read.
    QuietLibrary db;
    Table* t = db.open(dir / "t.dbf");
    ASSERT_NE(t, nullptr);
    t->go(3);
    if (c.as_long) (void)t->field(c.field).as_long();
    else (void)t->field(c.field).as_int();
    EXPECT_EQ(db.last_error().code, Result::bad_value);
    EXPECT_EQ(db.last_error().reason, c.reason);
    EXPECT_EQ(std::filesystem::path(db.last_error().file).filename(), "t.dbf");
  }
}

TEST(Table, ChangedRecordIsWrittenWhenTheTableMoves) {
  ScratchDir dir;
  Library db;
  Table* t = make_table(db, dir / "t.dbf", {{1, 1, "A", 0}, {2, 2, "B", 0}});
  t->go(1);
  t->field("VAL").assign_double(7.25);
  // No explicit write or flush: moving away must store the changed record 1 first. Record 2 then
  // shows its own VAL of 0, and going back reads 7.25.
  t->skip();
  EXPECT_EQ(t->field("VAL").as_double(), 0);
  t->go(1);
  EXPECT_EQ(t->field("VAL").as_double(), 7.25);
  // An append takes the buffer as a new record and leaves the current one as stored.
  t->field("NAME").assign("C");
  // The buffer still holds record 1 with NAME changed to C, so record 3 gets C together with the
  // VAL of 7.25 copied from record 1. The pending change must not be written to record 1 as well,
  // which therefore keeps the name A.
  t->append();
  EXPECT_EQ(t->count(), 3);
  t->go(1);
  EXPECT_EQ(t->field("NAME").text(), "A         ");
  t->go(3);
  EXPECT_EQ(t->field("NAME").text(), "C         ");
  EXPECT_EQ(t->field("VAL").as_double(), 7.25);
}

TEST(Table, BlankBufferIsANewRecordNotTheCurrentOne) {
  ScratchDir dir;
  Library db;
  Table* t = make_table(db, dir / "t.dbf", {{1, 1, "A", 0}, {2, 2, "B", 0}});
  t->go(1);
  // blank detaches the buffer from record 1. If the table still took it for record 1, the go(2)
  // below would write X over A.
  t->blank();
  t->field("NAME").assign("X");
  t->go(2);  // the new record was never written: dropped, record 1 untouched
  t->go(1);
  EXPECT_EQ(t->field("NAME").text(), "A         ");
  EXPECT_EQ(t->count(), 2);
}

TEST(Table, PackWithNothingDeletedLeavesTheFileInPlace) {
  ScratchDir dir;
  Library db;
  std::vector<std::string> stages;
  // The hook outlives several closes and opens, and the list is cleared after the setup so that
  // only stages caused by the pack are counted.
  db.set_stage_hook([&](std::string_view s) { stages.emplace_back(s); });
  Table* t = make_table(db, dir / "t.dbf", {{1, 1, "A", 0}, {2, 2, "B", 0}});
  db.close_all();
  const std::string before = testing::slurp(dir / "t.dbf");
  struct stat st_before {};
  ASSERT_EQ(::stat((dir / "t.dbf").c_str(), &st_before), 0);
  stages.clear();
  t = db.open(dir / "t.dbf", Access::exclusive);
  t->go(2);
  EXPECT_EQ(t->pack(), Result::ok);
  EXPECT_EQ(t->recno(), 1);
  db.close_all();
  EXPECT_TRUE(stages.empty()) << "no file was replaced";
  struct stat st_after {};
  ASSERT_EQ(::stat((dir / "t.dbf").c_str(), &st_after), 0);
  // A replacement renames a new file over the old one and so changes the inode. An equal inode
  // proves that the pack left the file itself in place, which equal bytes alone would not.
  EXPECT_EQ(st_after.st_ino, st_before.st_ino);
  EXPECT_EQ(testing::slurp(dir / "t.dbf"), before);

  // Bytes after the end mark: the pack writes the table anew, as it does with deletions.
  std::ofstream(dir / "t.dbf", std::ios::binary | std::ios::app) << "xyz";
  t = db.open(dir / "t.dbf", Access::exclusive);
  EXPECT_EQ(t->pack(), Result::ok);
  db.close_all();
  EXPECT_FALSE(stages.empty());
  EXPECT_EQ(testing::slurp(dir / "t.dbf"), before);
}

TEST(Table, ADerivedTableIsReplacedWithoutWaitingForTheDisk) {
  for (const bool derived : {false, true}) {
    ScratchDir dir;
    Library db;
    Table* t = make_table(db, dir / "t.dbf", {{1, 0x0100, "A", 0}, {2, 0x0200, "B", 0}});
    // Has to be set before the index is created, because the stages of that replacement are
    // counted too.
    t->set_derived(derived);
    std::vector<std::string> stages;
    db.set_stage_hook([&](std::string_view s) { stages.emplace_back(s); });
    ASSERT_EQ(t->create_index(dir / "t.ndx", "KC/256"), Result::ok);
    t->go(1);
    t->remove();
    ASSERT_EQ(t->pack(), Result::ok);
    // The stage names are those files::replace reports. Without durability it skips the sync, so a
    // derived table lacks "temp synced" in the sequence.
    const std::vector<std::string> replaced = derived
                                                  ? std::vector<std::string>{"temp written", "renamed"}
                                                  : std::vector<std::string>{"temp written", "temp synced", "renamed"};
    std::vector<std::string> expected;
    // Three files are replaced in all: the index when it is created, then the table and its index
    // when the pack removes record 1.
    for (int k = 0; k < 3; ++k) expected.insert(expected.end(), replaced.begin(), replaced.end());
    EXPECT_EQ(stages, expected) << (derived ? "derived" : "a user's table");
    EXPECT_EQ(t->count(), 1);
  }
}

// Held writes reach the file only when released, and then all of them.
TEST(Table, HeldWritesReachTheFileWhenReleased) {
  ScratchDir dir;
  Library db;
  Table* t = make_table(db, dir / "t.dbf", {{1, 0x0100, "A", 0}, {2, 0x0200, "B", 0}, {3, 0x0300, "C", 0}});
  ASSERT_EQ(t->flush(), Result::ok);
  const std::string before = testing::slurp(dir / "t.dbf");
  // While writes are held, flush still answers ok but only hands the record to the held set. The
  // file must stay byte for byte as it was before the two changes.
  ASSERT_EQ(t->hold_writes(true), Result::ok);
  for (const int record : {1, 3}) {
    ASSERT_EQ(t->go(record), Result::ok);
    ASSERT_EQ(t->field("VAL").assign_double(record * 10), Result::ok);
    ASSERT_EQ(t->flush(), Result::ok);
  }
  EXPECT_EQ(testing::slurp(dir / "t.dbf"), before);
  // Releasing writes out what was held without waiting for a close. The later close_all must then
  // add nothing, which the comparison with `after` checks.
  ASSERT_EQ(t->hold_writes(false), Result::ok);
  const std::string after = testing::slurp(dir / "t.dbf");
  EXPECT_NE(after, before);
  db.close_all();
  EXPECT_EQ(testing::slurp(dir / "t.dbf"), after);
  Library again;
  Table* r = again.open(dir / "t.dbf");
  ASSERT_NE(r, nullptr);
  // Records 1 and 3 were changed to 10 and 30. Record 2 lies between them and must keep its 0, so
  // the release may not write stale or empty bytes over the gap.
  for (const auto& [record, val] : {std::pair{1, 10.0}, std::pair{2, 0.0}, std::pair{3, 30.0}}) {
    ASSERT_EQ(r->go(record), Result::ok);
    EXPECT_EQ(r->field("VAL").as_double(), val) << record;
  }
}

// A derived table's writes, however many and in whatever order, reach the file at once on close,
// and its files are then those a user's table gets by the same writes one by one.
TEST(Table, ADerivedTableWritesItsRecordsAtOnceOnClose) {
  ScratchDir dir;
  std::vector<std::string> files;
  // The user's table is made first, so files[0] and files[1] are its table and index, and files[2]
  // and files[3] are the derived ones.
  for (const bool derived : {false, true}) {
    const std::string name = derived ? "derived" : "user";
    Library db;
    Table* t = db.create(dir / (name + ".dbf"), testing::sample_fields());
    ASSERT_NE(t, nullptr);
    t->set_derived(derived);
    ASSERT_EQ(t->create_index(dir / (name + ".ndx"), "KC/256"), Result::ok);
    const std::string empty = testing::slurp(dir / (name + ".dbf"));
    for (int i = 0; i < 3000; ++i) {  // 132,000 bytes of records
      t->blank();
      t->field("XUL").assign_long(i);
      t->field("KC").assign_long((i % 7) * 256);
      t->field("VAL").assign_double(i / 8.0);
      ASSERT_EQ(t->append(), Result::ok);
    }
    // Existing records are changed out of order, at both ends and in the middle. KC changes as
    // well, for example to 4 * 256 in record 2999, so index entries have to move and not just
    // record bytes.
    for (const int record : {2999, 5, 1500, 1, 3000}) {
      ASSERT_EQ(t->go(record), Result::ok);
      t->field("VAL").assign_double(-record);
      t->field("KC").assign_long(record % 5 * 256);
      ASSERT_EQ(t->flush(), Result::ok);
    }
    if (derived) {
      // Even after 3000 appends and 5 flushes the derived table's file still holds only what it
      // held when empty. Dropping the library without a successful close would lose these records.
      EXPECT_EQ(testing::slurp(dir / (name + ".dbf")), empty);
    }
    ASSERT_EQ(db.close_all(), Result::ok);
    files.push_back(testing::slurp(dir / (name + ".dbf")));
    files.push_back(testing::slurp(dir / (name + ".ndx")));
  }
  EXPECT_EQ(files[2], files[0]);
  EXPECT_EQ(files[3], files[1]);
}

TEST(Table, DeletePackAndZap) {
  ScratchDir dir;
  Library db;
  Table* t = make_table(db, dir / "t.dbf", {{1, 1, "A", 0}, {2, 2, "B", 0}, {3, 3, "C", 0}, {4, 4, "D", 0}});
  t->go(1);
  EXPECT_EQ(t->remove(), Result::ok);
  t->go(3);
  t->remove();
  // Removing only marks a record: the count stays at 4, and going to record 1 still works and
  // finds it marked.
  EXPECT_EQ(t->count(), 4);  // deleted records stay until the pack
  t->go(1);
  EXPECT_TRUE(t->deleted());
  EXPECT_EQ(t->pack(), Result::ok);
  EXPECT_EQ(t->count(), 2);
  std::vector<std::string> names;
  // The pack renumbers what is left, so B and D are now records 1 and 2 in their old order.
  for (t->top(); !t->eof(); t->skip()) names.push_back(t->field("NAME").text().substr(0, 1));
  EXPECT_EQ(names, (std::vector<std::string>{"B", "D"}));
  db.close_all();
  // A 32-byte header, 4 field descriptors of 32 bytes, 1 byte that ends them, 2 records of 44
  // bytes and 1 end mark make 250 bytes. A record is the deletion byte plus widths of 8, 6, 10 and
  // 19. After the zap below the records go and 162 bytes remain.
  EXPECT_EQ(testing::slurp(dir / "t.dbf").size(), 32 + 4 * 32 + 1 + 2 * 44 + 1u);

  t = db.open(dir / "t.dbf", Access::exclusive);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->count(), 2);
  EXPECT_EQ(t->zap(), Result::ok);
  EXPECT_EQ(t->count(), 0);
  EXPECT_TRUE(t->eof());
  db.close_all();
  EXPECT_EQ(testing::slurp(dir / "t.dbf").size(), 32 + 4 * 32 + 1 + 1u);
}

TEST(Table, ExclusiveOpenRefusesASecondOpen) {
  ScratchDir dir;
  {
    Library db;
    make_table(db, dir / "t.dbf", {});
  }
  // Separate libraries stand in for separate programs. An flock belongs to the open file and not
  // to the process, so they can shut each other out within one test.
  Library a;
  ASSERT_NE(a.open(dir / "t.dbf", Access::exclusive), nullptr);
  Library b;
  EXPECT_EQ(b.open(dir / "t.dbf", Access::shared), nullptr);
  EXPECT_EQ(b.last_error().code, Result::locked);
  a.close_all();
  EXPECT_NE(b.open(dir / "t.dbf", Access::shared), nullptr);
  Library c;
  EXPECT_NE(c.open(dir / "t.dbf", Access::shared), nullptr);
  // Shared opens go together, but an exclusive one is refused as long as a shared one is held,
  // here by b and by c itself.
  EXPECT_EQ(c.open(dir / "t.dbf", Access::exclusive), nullptr);
}

TEST(Table, MissingFileIsNoFatalError) {
  ScratchDir dir;
  Library db;  // fatal mode: a missing file must not end the process
  EXPECT_EQ(db.open(dir / "none.dbf"), nullptr);
  EXPECT_EQ(db.last_error().code, Result::not_found);
}

TEST(Table, ErrorsReachTheHook) {
  ScratchDir dir;
  Library db;
  std::vector<ErrorInfo> seen;
  db.set_error_hook([&](const ErrorInfo& e) { seen.push_back(e); });
  Table* t = make_table(db, dir / "t.dbf", {{1, 1, "A", 0}});
  // With a hook set, an error returns to the caller instead of ending the process, and an unknown
  // field gives a handle that answers false to valid().
  EXPECT_FALSE(t->field("NOPE").valid());
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].code, Result::no_field);
  EXPECT_EQ(seen[0].file, dir / "t.dbf");
  EXPECT_EQ(error_text(seen[0]), "dBASE error: find field " + (dir / "t.dbf") + ": the table has no field NOPE");
}

TEST(TableDeath, DefaultHookEndsWithStatus1) {
  ScratchDir dir;
  Library db;
  Table* t = make_table(db, dir / "t.dbf", {{1, 1, "A", 0}});
  // EXPECT_EXIT runs the statement in a child process, so the exit does not end the test run. 1e12
  // needs 13 digits where XUL has 8 characters.
  EXPECT_EXIT(t->field("XUL").assign_double(1e12), ::testing::ExitedWithCode(1),
              "dBASE error: write field .*t.dbf: the value 1e\\+12 does not fit field XUL \\(N 8\\)");
}

TEST(Index, WalksInKeyOrderWithDuplicatesAndTheMarkerLast) {
  ScratchDir dir;
  Library db;
  // Record order: fault marker first, then a motor, sources, a reactor, transformers.
  Table* t = make_table(db, dir / "b.dbf",
                        {{0, 0x3F00, "K", 0},
                         {0, 0x0B00, "M", 0},
                         {0, 0x0100, "S1", 0},
                         {0, 0x0800, "R", 0},
                         {0, 0x0100, "S2", 0},
                         {0, 0x0307, "T7", 0},
                         {0, 0x0301, "T1", 0},
                         {0, 0x0400, "W", 0}});
  ASSERT_EQ(t->create_index(dir / "B.NDX", "KC/256"), Result::ok);
  std::vector<std::int32_t> order;
  for (t->top(); !t->eof(); t->skip()) order.push_back(t->recno());
  // The keys are KC/256 with their fraction: 0x0301 gives 3.00390625 and 0x0307 gives 3.02734375,
  // so record 7 comes before record 6. Records 3 and 5 share key 1 and stay in record order, and
  // 0x3F00 gives 63, the highest.
  EXPECT_EQ(order, (std::vector<std::int32_t>{3, 5, 7, 6, 8, 4, 2, 1}));
  EXPECT_EQ(t->bottom(), Result::ok);
  EXPECT_EQ(t->recno(), 1);
  // go() by record number, then skip in key order, backwards too.
  t->go(6);
  // From record 6 two steps back in key order lead over record 7 to record 5. By record number it
  // would have been 4.
  t->skip(-2);
  EXPECT_EQ(t->recno(), 5);
  db.close_all();

  t = db.open(dir / "b.dbf", Access::exclusive);
  ASSERT_EQ(t->open_index(dir / "b.ndx"), Result::ok);
  order.clear();
  for (t->bottom(); !t->bof(); t->skip(-1)) order.push_back(t->recno());
  EXPECT_EQ(order, (std::vector<std::int32_t>{1, 2, 4, 8, 6, 7, 5, 3}));
}

TEST(Index, ManyAppendsTakeTheirPlacesAsOneAtATime) {
  // Appends of mixed keys, walked and written between them: the order is that of putting each
  // new record after every entry whose key is not above its own, and the file says the same.
  ScratchDir dir;
  Library db;
  Table* t = make_table(db, dir / "b.dbf", {{0, 0x0500, "A", 0}, {0, 0x0200, "B", 0}, {0, 0x0500, "C", 0}});
  ASSERT_EQ(t->create_index(dir / "b.ndx", "KC/256"), Result::ok);
  // Pairs of key and record number in the order of appending. A stable sort by key alone then
  // yields the order wanted, since equal keys keep their rising record numbers.
  std::vector<std::pair<int, std::int32_t>> expected{{5, 1}, {2, 2}, {5, 3}};
  std::uint32_t s = 7;
  for (int i = 0; i < 300; ++i) {
    // A fixed generator with unsigned wraparound, so every run appends the same keys from 0 to 8
    // and a failure can be repeated.
    s = s * 1103515245u + 12345u;
    const int kind = static_cast<int>(s >> 16) % 9;
    t->blank();
    t->field("KC").assign_long(kind << 8);
    ASSERT_EQ(t->append(), Result::ok);
    expected.emplace_back(kind, t->recno());
    // True for i = 50, 147 and 244. Walking in the middle of the appends forces the index to be in
    // order at that point and not only at the end.
    if (i % 97 == 50) {
      // A skip from the record just appended goes on from its place in key order.
      std::vector<std::pair<int, std::int32_t>> sorted = expected;
      std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      const auto at = std::find(sorted.begin(), sorted.end(), expected.back()) - sorted.begin();
      t->skip();
      if (at + 1 < static_cast<std::ptrdiff_t>(sorted.size())) {
        EXPECT_EQ(t->recno(), sorted[static_cast<std::size_t>(at + 1)].second);
      } else {
        EXPECT_TRUE(t->eof());
      }
    }
  }
  std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::int32_t> order, want;
  for (const auto& e : expected) want.push_back(e.second);
  for (t->top(); !t->eof(); t->skip()) order.push_back(t->recno());
  EXPECT_EQ(order, want);
  t->blank();
  t->field("KC").assign_long(0x0300);
  t->append();
  db.close_all();
  t = db.open(dir / "b.dbf");
  ASSERT_EQ(t->open_index(dir / "b.ndx"), Result::ok);
  order.clear();
  for (t->top(); !t->eof(); t->skip()) order.push_back(t->recno());
  const auto after_threes = std::find_if(expected.begin(), expected.end(), [](const auto& e) { return e.first > 3; });
  // The last append has key 3 and so belongs just before the first entry above 3, behind the other
  // threes. Its record number is 304, one more than the 303 records before it.
  want.insert(want.begin() + (after_threes - expected.begin()), static_cast<std::int32_t>(expected.size()) + 1);
  EXPECT_EQ(order, want);
}

TEST(Index, KeptUpToDateByWritesAndAppends) {
  ScratchDir dir;
  Library db;
  Table* t = make_table(db, dir / "b.dbf", {{0, 0x0500, "A", 0}, {0, 0x0200, "B", 0}});
  ASSERT_EQ(t->create_index(dir / "b.ndx", "KC/256"), Result::ok);
  t->blank();
  t->field("KC").assign_long(0x0100);
  t->append();
  t->go(1);
  // Changing the key of a stored record must take its old entry out and put a new one in. Record 1
  // goes from key 5 to key 0 and so from last place to first.
  t->field("KC").assign_long(0x0000);
  t->flush();
  std::vector<std::int32_t> order;
  for (t->top(); !t->eof(); t->skip()) order.push_back(t->recno());
  EXPECT_EQ(order, (std::vector<std::int32_t>{1, 3, 2}));
  db.close_all();
  t = db.open(dir / "b.dbf");
  ASSERT_EQ(t->open_index(dir / "b.ndx"), Result::ok);
  order.clear();
  for (t->top(); !t->eof(); t->skip()) order.push_back(t->recno());
  EXPECT_EQ(order, (std::vector<std::int32_t>{1, 3, 2}));
}

TEST(Index, ManyRecordsSpanSeveralLevels) {
  ScratchDir dir;
  Library db;
  Table* t = db.create(dir / "b.dbf", testing::sample_fields());
  const int n = 3000;
  for (int i = 0; i < n; ++i) {
    t->blank();
    // 7919 shares no factor with 1000, so the 3000 records hold the values 0 to 999 three times
    // each in scattered order. That gives the build both sorting and duplicates to deal with.
    t->field("KC").assign_long((i * 7919) % 1000);
    t->append();
  }
  ASSERT_EQ(t->create_index(dir / "b.ndx", "KC/256"), Result::ok);
  db.close_all();
  t = db.open(dir / "b.dbf");
  ASSERT_EQ(t->open_index(dir / "b.ndx"), Result::ok);
  double last = -1;
  std::int32_t last_rec = 0, seen = 0;
  for (t->top(); !t->eof(); t->skip(), ++seen) {
    const double k = t->field("KC").as_double() / 256;
    // Keys may not fall, and among equal keys the record number must rise. Together with the final
    // count this shows that no record is missing or visited twice.
    ASSERT_TRUE(k > last || (k == last && t->recno() > last_rec));
    last = k;
    last_rec = t->recno();
  }
  EXPECT_EQ(seen, n);
}

// Trees at the edges of full nodes read back whole and in order.
TEST(Index, TreesOfEverySizeReadBack) {
  // The sizes sit just below, on and above multiples where a further node or level may begin, such
  // as 992 = 31 * 32 and 1024 = 32 * 32. Zero covers a tree without entries.
  for (std::uint32_t n : {0u, 1u, 31u, 32u, 33u, 62u, 63u, 64u, 992u, 993u, 1024u, 1025u, 40000u}) {
    SCOPED_TRACE(n);
    std::vector<ndx::Entry> entries;
    // Only 17 different keys occur, so in the larger trees runs of equal keys stretch over many
    // nodes and must still come back in the same record order.
    for (std::uint32_t r = 1; r <= n; ++r) entries.push_back({static_cast<double>(r % 17), r});
    ndx::sort(entries);
    const std::string bytes = ndx::build("KC/256", entries);
    const ndx::Contents c = ndx::parse(bytes, n);
    EXPECT_EQ(c.expression, "KC/256");
    ASSERT_EQ(c.entries.size(), entries.size());
    for (std::size_t i = 0; i < n; ++i) {
      ASSERT_EQ(c.entries[i].record, entries[i].record);
      ASSERT_EQ(c.entries[i].key, entries[i].key);
    }
  }
}

TEST(Index, PackAndZapRebuildTheIndex) {
  ScratchDir dir;
  Library db;
  Table* t = make_table(db, dir / "b.dbf", {{0, 0x3F00, "K", 0}, {0, 0x0200, "B", 0}, {0, 0x0100, "C", 0}});
  ASSERT_EQ(t->create_index(dir / "b.ndx", "KC/256"), Result::ok);
  t->go(2);
  t->remove();
  ASSERT_EQ(t->pack(), Result::ok);
  std::vector<std::int32_t> order;
  for (t->top(); !t->eof(); t->skip()) order.push_back(t->recno());
  // Without B, K becomes record 1 and C record 2. C has the lower key, so the walk gives 2 and
  // then 1; an index kept from before the pack would point to the wrong records.
  EXPECT_EQ(order, (std::vector<std::int32_t>{2, 1}));
  ASSERT_EQ(t->zap(), Result::ok);
  EXPECT_EQ(t->top(), Result::eof);
  db.close_all();
  t = db.open(dir / "b.dbf");
  EXPECT_EQ(t->open_index(dir / "b.ndx"), Result::ok);
}

TEST(Index, KeyExpressionsEvaluate) {
  // The offsets count from the first field, without the deletion byte: KC is at 0 and XUL at 6,
  // while in the record strings they begin at 1 and 7.
  const std::vector<format::FieldDesc> fields = {{"KC", "KC", format::name_key("KC"), Type::numeric, 6, 0, 0},
                                                 {"XUL", "XUL", format::name_key("XUL"), Type::numeric, 8, 0, 6}};
  struct Case {
    const char* expression;
    const char* record;  // deletion byte, KC (6), XUL (8)
    double key;
  };
  // Besides plain values these fix the rules of the grammar: 3 - 2 - 1 is 0 and 3/2/2 is 0.75
  // because operators of one rank group from the left, and the minus before the parentheses binds
  // tighter than the multiplication.
  const Case cases[] = {
      {"KC/256", "    513       0", 2.00390625}, {"kc / 256", "  16128       0", 63},
      {"KC/256", "               ", 0},  // blank numbers are 0
      {"-(KC+1)*2", "      3       0", -8},      {"KC - 2 - 1", "      3       0", 0},
      {"KC/2/2", "      3       0", 0.75},       {"1.5*KC + XUL", "      3     -20", -15.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(KeyExpression(c.expression, fields).evaluate(c.record), c.key);
  }
}

TEST(Index, BadExpressionsAreRefused) {
  ScratchDir dir;
  QuietLibrary db;
  Table* t = make_table(db, dir / "b.dbf", {{0, 1, "A", 0}});
  // KC/0 is well formed and fails only when a key is computed, so the table needs its one record
  // for this case. The others are refused while the text is parsed.
  for (const char* e : {"NOPE/256", "NAME", "STR(KC)", "KC/", "(KC", "KC/0", "KC $ 2", ""}) {
    SCOPED_TRACE(e);
    const Result r = t->create_index(dir / "b.ndx", e);
    EXPECT_TRUE(r == Result::bad_expression || r == Result::bad_file);
    // A refused expression may not leave an index file behind, neither an empty one nor a partial
    // one.
    EXPECT_FALSE(std::filesystem::exists(dir / "b.ndx"));
  }
  EXPECT_EQ(t->create_index(dir / "b.ndx", " (kc + 2*XUL) / -(256 - 0.5) "), Result::ok);
}

}  // namespace
}  // namespace dbase
