// Damaged files, one defect each: every one is refused with a clear reason naming the file, and
// the file stays as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "platform/dbase/dbase.h"
#include "platform/dbase/format.h"
#include "tests/support/dbase/test_support.h"

namespace dbase {
namespace {

using testing::QuietLibrary;
using testing::ScratchDir;

// A table of three records: XUL N 8, KC N 6, NAME C 10, VAL N 19.9 (record length 44).
std::string good_table(const ScratchDir& dir, bool with_index = false) {
  Library db;
  Table* t = db.create(dir / "good.dbf", testing::sample_fields());
  for (int kc : {0x3F00, 0x0100, 0x0100}) {
    t->blank();
    t->field("KC").assign_long(kc);
    t->append();
  }
  // The keys KC/256 are 63, 1 and 1, so the leaf holds the records in the order 2, 3, 1, with
  // equal keys in record order. The index cases below count on that order for their offsets.
  if (with_index) t->create_index(dir / "good.ndx", "KC/256");
  // The return value is read from disk before db is destroyed, so the table must be closed here;
  // otherwise the bytes could lack what the library had not yet written.
  db.close_all();
  return testing::slurp(dir / "good.dbf");
}

void set16(std::string& s, std::size_t at, std::uint16_t v) { format::put16(s.data() + at, v); }
void set32(std::string& s, std::size_t at, std::uint32_t v) { format::put32(s.data() + at, v); }

struct DbfCase {
  const char* what;
  std::function<void(std::string&)> damage;
  const char* reason;  // part of the error text
};

// The offsets follow from the sample: 32 bytes of header, four descriptors of 32 and the
// terminator make 161, and a record is 1 + 8 + 6 + 10 + 19 = 44 bytes. Within a descriptor, byte
// 11 holds the type, 16 the width and 17 the decimals, so s[64 + 17] is KC's decimals. A change to
// the sample's fields moves them.
TEST(BadInput, DamagedTablesAreRefused) {
  ScratchDir dir;
  const std::string good = good_table(dir);
  // Offsets: descriptors at 32, 64, 96, 128; terminator at 160; records from 161.
  const DbfCase cases[] = {
      {"truncated to 20 bytes", [](std::string& s) { s.resize(20); }, "shorter than a table header"},
      {"truncated inside the records", [](std::string& s) { s.resize(161 + 44 + 10); }, "record count 3 needs"},
      {"unknown version", [](std::string& s) { s[0] = 0x30; }, "unknown version byte 48"},
      {"header length beyond the file", [](std::string& s) { set16(s, 8, 5000); }, "lies beyond the end of the file"},
      {"header length too short", [](std::string& s) { set16(s, 8, 40); }, "no room for a field"},
      {"zero fields", [](std::string& s) { s[32] = 0x0D; }, "has no fields"},
      {"no terminator", [](std::string& s) { s[160] = 'X'; }, "no terminator"},
      {"widths beyond the record length", [](std::string& s) { s[32 + 16] = 30; },
       "differs from the field widths' sum"},
      {"record length zero", [](std::string& s) { set16(s, 10, 0); }, "differs from the field widths' sum"},
      {"record count beyond the data", [](std::string& s) { set32(s, 4, 4); }, "record count 4 needs"},
      {"huge record count", [](std::string& s) { set32(s, 4, 0xFFFFFFFF); }, "record count 4294967295 needs"},
      {"width 0", [](std::string& s) { s[32 + 16] = 0; }, "has the width 0"},
      {"unknown type", [](std::string& s) { s[32 + 11] = 'Q'; }, "unknown type 'Q'"},
      {"decimals on text", [](std::string& s) { s[96 + 17] = 2; }, "not numeric but has decimals"},
      {"decimals as wide as the field", [](std::string& s) { s[64 + 17] = 6; }, "6 decimals in a width of 6"},
      {"duplicate name", [](std::string& s) { std::memcpy(s.data() + 64, "xul\0", 4); }, "field name xul is repeated"},
      {"empty name", [](std::string& s) { s[64] = '\0'; }, "has no name"},
      {"unterminated name", [](std::string& s) { std::memset(s.data() + 64, 'A', 11); }, "not terminated"},
      {"bad deletion byte", [](std::string& s) { s[161 + 44] = 'X'; }, "record 2 has the deletion byte 88"},
  };
  for (const DbfCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bad = good;
    c.damage(bad);
    const std::string path = dir / "bad.dbf";
    testing::spit(path, bad);
    QuietLibrary db;
    EXPECT_EQ(db.open(path), nullptr);
    EXPECT_EQ(db.last_error().code, Result::bad_file);
    EXPECT_EQ(db.last_error().file, path);
    EXPECT_NE(db.last_error().reason.find(c.reason), std::string::npos) << db.last_error().reason;
    EXPECT_EQ(testing::slurp(path), bad);
  }
}

// A table larger than the first read of an open: a bad deletion byte before, across and after its
// end is refused as in a small table, and the intact table reads back whole.
TEST(BadInput, ADeletionByteIsCheckedInEveryPartOfALargeTable) {
  ScratchDir dir;
  {
    Library db;
    Table* t = db.create(dir / "large.dbf", testing::sample_fields());
    for (int i = 1; i <= 2000; ++i) {  // records 161 + 44 (r - 1) on: record 1486 spans byte 65536
      t->blank();
      t->field("KC").assign_long(i);
      t->append();
    }
  }
  const std::string good = testing::slurp(dir / "large.dbf");
  // Record 1486 begins at 161 + 44 * 1485 = 65501, so its deletion byte lies before byte 65536
  // while its tail lies after; record 1487 begins at 65545. Records 1 and 2000 are the two ends of
  // the table.
  for (const int record : {1, 1486, 1487, 2000}) {
    std::string bad = good;
    bad[161 + 44 * static_cast<std::size_t>(record - 1)] = 'X';
    testing::spit(dir / "bad.dbf", bad);
    QuietLibrary db;
    EXPECT_EQ(db.open(dir / "bad.dbf"), nullptr);
    EXPECT_EQ(db.last_error().reason, "record " + std::to_string(record) + " has the deletion byte 88");
  }
  Library db;
  Table* t = db.open(dir / "large.dbf");
  ASSERT_NE(t, nullptr);
  int expected = 1;
  for (t->top(); !t->eof(); t->skip()) EXPECT_EQ(t->field("KC").as_long(), expected++);
  // The counter ends one past the last value, so a walk that stops early fails here even though
  // the values it saw all matched.
  EXPECT_EQ(expected, 2001);
}

TEST(BadInputDeath, DamagedTableEndsTheModuleWithTheLibrarysMessage) {
  ScratchDir dir;
  std::string bad = good_table(dir);
  set32(bad, 4, 4);
  testing::spit(dir / "bad.dbf", bad);
  Library db;
  // EXPECT_EXIT runs the open in a child process, so the exit made by the default hook does not
  // end the test run. Four records need 161 + 4 * 44 = 337 bytes; the file holds 161 + 3 * 44 and
  // an end mark, 294.
  EXPECT_EXIT(db.open(dir / "bad.dbf"), ::testing::ExitedWithCode(1),
              "dBASE error: open .*bad.dbf: record count 4 needs 337 bytes but the file holds 294");
}

TEST(BadInput, ShortAndOddHeadersThatStillAddUpAreRead) {
  ScratchDir dir;
  std::string s = good_table(dir);
  // An old writer's extra 0x00 after the terminator: the header length says where records begin.
  s.insert(161, 1, '\0');
  // The header length sits at byte 8, before the insertion, so its own offset is unchanged. Once
  // the end mark is dropped, 162 + 3 * 44 = 294 is exactly the whole file.
  set16(s, 8, 162);
  s.pop_back();  // and no end-of-file mark
  testing::spit(dir / "odd.dbf", s);
  Library db;
  Table* t = db.open(dir / "odd.dbf");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->count(), 3);
  t->go(3);
  EXPECT_EQ(t->field("KC").as_int(), 0x0100);
}

struct NdxCase {
  const char* what;
  std::function<void(std::string&)> damage;
  const char* reason;
};

TEST(BadInput, DamagedIndexesAreRefused) {
  ScratchDir dir;
  good_table(dir, true);
  const std::string good = testing::slurp(dir / "good.ndx");
  // The cases write at fixed places, so the layout is checked first. The key count is at 512 and
  // the entries follow from 516, 16 bytes apart: child block, record number and key, of 4, 4 and 8
  // bytes. The second entry's record number is thus at 512 + 20 + 4.
  ASSERT_EQ(good.size(), 1024u);  // header and one leaf of 3 keys at 512
  // Header places used here: root block at 0, block count at 4, key length at 12, key type at 16,
  // group length at 18, expression from 24 to the end of the block.
  const NdxCase cases[] = {
      {"root beyond the end", [](std::string& s) { set32(s, 0, 7); }, "lies outside the file"},
      {"root 0", [](std::string& s) { set32(s, 0, 0); }, "lies outside the file"},
      {"not whole blocks", [](std::string& s) { s.resize(1000); }, "not a whole number of blocks"},
      {"one block only", [](std::string& s) { s.resize(512); }, "not a whole number of blocks"},
      {"character keys", [](std::string& s) { set16(s, 16, 0); }, "character index keys"},
      {"unknown key type", [](std::string& s) { set16(s, 16, 9); }, "unknown index key type 9"},
      {"key length", [](std::string& s) { set16(s, 12, 10); }, "key length 10"},
      {"group length", [](std::string& s) { set16(s, 18, 20); }, "group length 20"},
      {"more blocks counted than held", [](std::string& s) { set32(s, 4, 9); }, "counts 9 blocks"},
      {"too many keys", [](std::string& s) { set32(s, 512, 40); }, "more than a block has room"},
      {"record 0", [](std::string& s) { set32(s, 512 + 4 + 4, 0); }, "names record 0"},
      {"record beyond the table", [](std::string& s) { set32(s, 512 + 4 + 4, 4); }, "names record 4 of a table of 3"},
      {"record twice", [](std::string& s) { set32(s, 512 + 20 + 4, 2); }, "names record 2 twice"},
      {"keys out of order",
       [](std::string& s) {
         const double k = 100;
         std::memcpy(s.data() + 512 + 4 + 8, &k, 8);
       },
       "out of order"},
      {"key that is no number",
       [](std::string& s) {
         // NaN compares false with any number, so a check that looks for a greater key before a
         // smaller one would let it through.
         const double k = std::nan("");
         std::memcpy(s.data() + 512 + 4 + 8, &k, 8);
       },
       "no number"},
      {"fewer keys than records", [](std::string& s) { set32(s, 512, 2); }, "does not belong to this table"},
      {"expression not terminated", [](std::string& s) { std::memset(s.data() + 24, 'K', 488); }, "not terminated"},
      {"expression naming a missing field", [](std::string& s) { std::memcpy(s.data() + 24, "KX/256", 6); },
       "has no field KX"},
      {"key differing from the record's",
       [](std::string& s) {
         // The last key is 63, from record 1. With 64 the keys still ascend, so the defect shows
         // only when KC/256 is computed from the record again.
         const double k = 64;
         std::memcpy(s.data() + 512 + 4 + 32 + 8, &k, 8);
       },
       "differs from the record's"},
  };
  for (const NdxCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bad = good;
    c.damage(bad);
    testing::spit(dir / "bad.ndx", bad);
    QuietLibrary db;
    Table* t = db.open(dir / "good.dbf");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->open_index(dir / "bad.ndx"), Result::bad_file);
    EXPECT_NE(db.last_error().reason.find(c.reason), std::string::npos) << db.last_error().reason;
    // A refused index must not stay selected, or top, bottom and skip would follow it.
    EXPECT_FALSE(t->has_index());
    // Closing comes before the comparison so that a write made at close would show up too.
    db.close_all();
    EXPECT_EQ(testing::slurp(dir / "bad.ndx"), bad);
  }
}

// Interior nodes: a child pointer to 0, to the header, beyond the end, or back up the tree.
TEST(BadInput, DamagedIndexTreesAreRefused) {
  ScratchDir dir;
  {
    Library db;
    Table* t = db.create(dir / "big.dbf", testing::sample_fields());
    // 40 entries of 16 bytes take 640, more than a 512-byte block, so the index needs two leaves
    // and a root above them.
    for (int i = 0; i < 40; ++i) {
      t->blank();
      t->field("KC").assign_long(i);
      t->append();
    }
    t->create_index(dir / "big.ndx", "KC");
  }
  const std::string good = testing::slurp(dir / "big.ndx");
  ASSERT_EQ(good.size(), 4u * 512);  // header, two leaves, root at block 3
  ASSERT_EQ(format::get32(good.data()), 3u);
  const std::size_t root = 3 * 512;
  // The root's first child field is at root + 4 and holds 1; the second, 16 bytes on, holds 2. A
  // child of 0 marks a leaf entry: in the first entry it makes the root read as a leaf whose
  // record number is 0, in the second it contradicts the branch before it. Pointing the first at 3
  // leads back to the root itself.
  const NdxCase cases[] = {
      {"child 0 beside a child", [&](std::string& s) { set32(s, root + 4 + 16, 0); }, "mixes leaf and branch"},
      {"child is the header", [&](std::string& s) { set32(s, root + 4, 0); }, "names record 0"},
      {"child beyond the end", [&](std::string& s) { set32(s, root + 4, 9); }, "outside the file"},
      {"cycle", [&](std::string& s) { set32(s, root + 4, 3); }, "reached twice"},
      {"same leaf twice", [&](std::string& s) { set32(s, root + 4 + 16, 1); }, "reached twice"},
  };
  for (const NdxCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bad = good;
    c.damage(bad);
    testing::spit(dir / "bad.ndx", bad);
    QuietLibrary db;
    Table* t = db.open(dir / "big.dbf");
    EXPECT_EQ(t->open_index(dir / "bad.ndx"), Result::bad_file);
    EXPECT_NE(db.last_error().reason.find(c.reason), std::string::npos) << db.last_error().reason;
  }
}

}  // namespace
}  // namespace dbase
