// The builder's tables on disk: whole numbers read as the data library reads them.
#include "circuit/db_tables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace circuit;

namespace {

using dbase::Type;

// A temporary directory, removed with what it holds.
struct TemporaryDirectory {
  std::filesystem::path path;
  TemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "netshort-tables-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~TemporaryDirectory() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
};

}  // namespace

TEST(BuilderTables, WireEndsReadAsTheDataLibraryReadsThem) {
  // XB a text field, so that any text can stand in it; YB a numeric one at the 16-bit limits.
  const struct {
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
  dbase::Table* elements = db.create((dir.path / "e.dbf").string(), {{"KC", Type::numeric, 6, 0}});
  dbase::Table* branches = db.create((dir.path / "b.dbf").string(), {{"KC", Type::numeric, 6, 0}});
  dbase::Table* wires = db.create((dir.path / "w.dbf").string(), {{"XB", Type::character, 16, 0},
                                                                  {"YB", Type::numeric, 6, 0},
                                                                  {"XE", Type::numeric, 6, 0},
                                                                  {"YE", Type::numeric, 6, 0}});
  ASSERT_TRUE(elements && branches && wires);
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
  wires->field("XB").assign("40000");
  wires->flush();
  EXPECT_EQ(tables.read_wires().front().xb, 0);
  EXPECT_EQ(db.last_error().code, dbase::Result::bad_value);
}
