// The branch table as the calculation sees it: records in index order, writes kept as the
// fields hold them.
#include "faultcalc/db_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/dbase/test_support.h"

namespace {

using dbase::testing::ScratchDir;
using namespace faultcalc;

struct Row {
  int kind, nb1, ne1;
  double r1, x1, val2;
};

// The installation's empty branch table and its index (key KC/256) with these records.
void make_branch_table(const ScratchDir& dir, std::initializer_list<Row> rows) {
  const char* home = std::getenv("NETSHORT_HOME");
  ASSERT_NE(home, nullptr);
  for (const char* name : {"netshort.db2", "netshort.in2"})
    std::filesystem::copy_file(std::string(home) + "/" + name, dir / name);
  dbase::Library db;
  dbase::Table* t = db.open(dir / "netshort.db2", dbase::Access::exclusive);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->open_index(dir / "netshort.in2"), dbase::Result::ok);
  for (const Row& r : rows) {
    t->blank();
    t->field("KC").assign_long(r.kind * 256);
    t->field("NB1").assign_long(r.nb1);
    t->field("NE1").assign_long(r.ne1);
    t->field("R1").assign_double(r.r1);
    t->field("X1").assign_double(r.x1);
    t->field("KTR").assign_double(1.0);
    t->field("VAL2").assign_double(r.val2);
    ASSERT_EQ(t->append(), dbase::Result::ok);
  }
}

}  // namespace

TEST(DbBranchStore, ReadsInKeyOrderAndKeepsWritesAsTheFieldsHoldThem) {
  ScratchDir dir;
  make_branch_table(dir, {{3, 1, 2, 0.5, 1.5, 0}, {1, 0, 1, 0.25, 2.5, 0}, {63, 0, 2, 0, 0, 0.1}});
  dbase::Library db;
  dbase::Table* t = db.open(dir / "netshort.db2", dbase::Access::exclusive);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->open_index(dir / "netshort.in2"), dbase::Result::ok);
  DbBranchStore store(*t);
  ASSERT_EQ(store.count(), 3);

  std::vector<BranchValues> all = store.read_all();
  ASSERT_EQ(all.size(), 3u);
  const struct {
    int kc, nb1, ne1;
    double r1, x1, val2;
  } expected[] = {{256, 0, 1, 0.25, 2.5, 0}, {768, 1, 2, 0.5, 1.5, 0}, {16128, 0, 2, 0, 0, 0.1}};
  for (int k = 0; k < 3; ++k) {
    const auto& e = expected[k];
    for (const BranchValues& v : {store.read(k), all[static_cast<std::size_t>(k)]}) {
      EXPECT_EQ(v.kc, e.kc) << k;
      EXPECT_EQ(v.nb1, e.nb1) << k;
      EXPECT_EQ(v.ne1, e.ne1) << k;
      EXPECT_EQ(v.r1, e.r1) << k;
      EXPECT_EQ(v.x1, e.x1) << k;
      EXPECT_EQ(v.val2, e.val2) << k;
      EXPECT_EQ(v.ktr, 1.0) << k;
      EXPECT_EQ(v.val7, 0.0) << k;  // blank
    }
  }

  // R1 and ER hold 9 decimals, VAL7 6; VAL5 is not read back. Fields not written stay.
  ASSERT_TRUE(store.write(1, {{BranchField::R1, 0.1234567894},
                              {BranchField::ER, -2.0000000006},
                              {BranchField::VAL7, 3.5},
                              {BranchField::VAL5, 7.0}}));
  const BranchValues w = store.read(1);
  EXPECT_EQ(w.r1, 0.123456789);
  EXPECT_EQ(w.er, -2.000000001);
  EXPECT_EQ(w.val7, 3.5);
  EXPECT_EQ(w.x1, 1.5);
  EXPECT_EQ(w.kc, 768);
  EXPECT_EQ(store.read_all()[1].r1, 0.123456789);
  // A value beyond the field changes nothing of the record.
  EXPECT_FALSE(store.write(1, {{BranchField::X1, 4.0}, {BranchField::R1, 1e30}}));
  EXPECT_EQ(store.read(1).x1, 1.5);
  EXPECT_EQ(store.read(1).r1, 0.123456789);

  // The table holds what the store shows: record 1 is the one of key 3.
  t->go(1);
  EXPECT_EQ(t->field("R1").as_double(), 0.123456789);
  EXPECT_EQ(t->field("VAL5").as_double(), 7.0);
}
