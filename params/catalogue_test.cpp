// The catalogue scan on a small dBASE catalogue written by the test: tolerances, zero values,
// the limit of 14 hits, text fields, the title and the values of a chosen line.
#include "params/catalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/common/cp866.h"

namespace {

using namespace params;

// One record for the test catalogue. A deleted one is still written and only then marked, so it
// keeps its record number.
struct Record {
  std::string mark;
  double f;
  bool deleted = false;
};

// Gives each test a directory of its own, removed afterwards. A test first writes the catalogue,
// then opens it, then queries it with rows built like those of the form.
class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable array.
    char pattern[] = "/tmp/netshort-catalogue-XXXXXX";
    dir_ = ::mkdtemp(pattern);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void write(const std::vector<Record>& records) {
    dbase::Library db;
    // The widths 10 and 7 and the single decimal are what the expected lines, titles and values
    // below are built on.
    dbase::Table* t = db.create((dir_ / "KL.dbf").string(),
                                {{"MARK", dbase::Type::character, 10, 0}, {"F", dbase::Type::numeric, 7, 1}});
    for (const Record& r : records) {
      t->blank();
      t->field("MARK").assign(r.mark);
      t->field("F").assign_double(r.f);
      t->append();
      if (r.deleted) t->remove();
    }
  }
  // The name is given in lower case while the file is KL.dbf, so opening also relies on a file
  // search that ignores case.
  bool open() { return catalogue_.open(dir_.string(), "kl"); }

  // The form: 17 characters wide, the mark's and the cross-section's values at its end.
  static std::vector<CatalogueRow> query(const std::string& mark, const std::string& f) {
    // Fills with blanks between caption and value so that the row is 17 characters long and the
    // value ends at the last one, where matches looks for it.
    auto text = [](const std::string& caption, const std::string& value) {
      std::string t = caption;
      t.resize(17 - value.size(), ' ');
      return t + value;
    };
    return {{1, cp866::from_utf8("Марка кабеля     "), "MARK", true, text(cp866::from_utf8("Марка"), mark)},
            {2, cp866::from_utf8("F,мм2            "), "F", true, text(cp866::from_utf8("F,мм2"), f)}};
  }
  static std::vector<double> values(const std::vector<CatalogueHit>& hits) {
    std::vector<double> out;
    // Takes the last row's value, the number F; value() throws if the catalogue lacked that field.
    for (const CatalogueHit& h : hits) out.push_back(std::stod(h.values.back().value()));
    return out;
  }

  std::filesystem::path dir_;
  ElementCatalogue catalogue_;
};

// Measured against 10, the stored 12 is off by 0.2, 13.5 by 0.35 and 25 by 1.5, so each joins at a
// different tolerance. The deleted 10 would fit exactly and must not appear.
TEST_F(CatalogueTest, ToleranceDoublesUntilSomethingIsFound) {
  write({{"A", 12}, {"A", 13.5}, {"A", 25}, {"A", 10, true}});
  ASSERT_TRUE(open());
  // The value has eight characters but the field seven, so its first blank is not read.
  const auto rows = query("", "    10.0");
  EXPECT_EQ(values(catalogue_.scan(rows, 17, 0.2)), (std::vector<double>{12}));
  EXPECT_EQ(values(catalogue_.scan(rows, 17, 0.4)), (std::vector<double>{12, 13.5}));
  EXPECT_EQ(values(catalogue_.scan(rows, 17, 0.8)), (std::vector<double>{12, 13.5}));
  EXPECT_EQ(values(catalogue_.scan(rows, 17, 1.6)), (std::vector<double>{12, 13.5, 25}));
  // find stops at the first tolerance with a hit, so 13.5 and 25 are not offered.
  EXPECT_EQ(values(catalogue_.find(rows, 17)), (std::vector<double>{12}));
  // 12 is 2.4 times 5: found at 1.6 only; 3 times 4: never.
  EXPECT_TRUE(catalogue_.scan(query("", "5"), 17, 0.8).empty());
  // 13.5 is 2.7 times 5, off by 1.7, and so stays out even at the last tolerance.
  EXPECT_EQ(values(catalogue_.find(query("", "5"), 17)), (std::vector<double>{12}));
  EXPECT_TRUE(catalogue_.find(query("", "4"), 17).empty());
}

// An entered 0 skips the ratio, so 0.1 stays out however wide the tolerance is.
TEST_F(CatalogueTest, ZeroMatchesOnlyZeroAtEveryTolerance) {
  write({{"A", 0.1}, {"A", 0}, {"A", 5}});
  ASSERT_TRUE(open());
  for (const double tau : {0.2, 0.4, 0.8, 1.6})
    EXPECT_EQ(values(catalogue_.scan(query("", "0"), 17, tau)), (std::vector<double>{0})) << tau;
  // A blank numeric value reads as 0.
  EXPECT_EQ(values(catalogue_.find(query("", ""), 17)), (std::vector<double>{0}));
}

// The values 100 to 119 all lie within 0.2 of 105, so only the limit cuts the list. The first 14
// records come back, not the 14 closest.
TEST_F(CatalogueTest, AtMostFourteenHitsInRecordOrder) {
  std::vector<Record> records;
  for (int i = 0; i < 20; ++i) records.push_back({"A", 100.0 + i});
  write(records);
  ASSERT_TRUE(open());
  const std::vector<CatalogueHit> hits = catalogue_.find(query("", "105"), 17);
  ASSERT_EQ(hits.size(), 14u);
  for (std::size_t i = 0; i < hits.size(); ++i) EXPECT_EQ(hits[i].record, static_cast<std::int32_t>(i + 1));
}

// All three records hold 95, so the mark alone decides. The "zz" after the first word is ignored,
// and the word also counts inside "xАСБx".
TEST_F(CatalogueTest, TextQueryIsItsFirstWordFoundAnywhereInTheField) {
  write({{cp866::from_utf8("ААБ 3x95"), 95}, {cp866::from_utf8("АСБ 3x95"), 95}, {cp866::from_utf8("xАСБx"), 95}});
  ASSERT_TRUE(open());
  const std::vector<CatalogueHit> hits = catalogue_.find(query(cp866::from_utf8("АСБ zz"), "95"), 17);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].record, 2);
  EXPECT_EQ(hits[1].record, 3);
  // Each field in full width and a blank; each field one value, the mark's two words together.
  EXPECT_EQ(hits[0].line, cp866::from_utf8("АСБ 3x95  ") + " " + "   95.0 ");
  EXPECT_EQ(hits[0].values, (std::vector<std::optional<std::string>>{cp866::from_utf8("АСБ 3x95"), "95.0"}));
  // The caption's first word and blanks, as wide as the field and its blank.
  EXPECT_EQ(catalogue_.title(query("", "")), cp866::from_utf8("Марка      F       "));
}

// First there is no file, then one that is no table. The second case also shows that a damaged
// file gives false and does not end the program.
TEST_F(CatalogueTest, MissingOrDamagedCatalogueIsNoLookup) {
  EXPECT_FALSE(open());
  std::ofstream(dir_ / "KL.dbf") << "not a table";
  EXPECT_FALSE(open());
  EXPECT_FALSE(catalogue_.is_open());
}

// Row 0 names no field and drops out, so the result starts with section row 1. The mask sets bits
// 0 to 2, which leaves R1 in row 3 without its query mark.
TEST(CatalogueRows, EveryRowNamingAFieldQueryWhenShown) {
  ParameterSection s;
  s.rows = {{"Имя", "%9s", "", "", ""},
            {"Марка", "%8s", "0", "0", "MARK"},
            {"F", "%8.1f", "1", "9", "F"},
            {"r1", "%8.4f", "0", "9", "R1"}};
  const std::vector<CatalogueRow> rows = catalogue_rows(s, 0b0111);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].row, 1);
  EXPECT_EQ(rows[2].field, "R1");
  EXPECT_TRUE(rows[1].query);
  EXPECT_FALSE(rows[2].query);
}

}  // namespace
