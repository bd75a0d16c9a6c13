// The library against real dBASE readers and writers of Debian: python3-dbfread, python3-dbf,
// dbview, GDAL's ogr2ogr and the NDX reader of libdbd-xbase-perl. A test whose peer is not
// installed is skipped. Most of these tools exit 0 on failure: the tests look at their output.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/common/cp866.h"
#include "platform/dbase/dbase.h"
#include "tests/support/dbase/test_support.h"

namespace dbase {
namespace {

using testing::ScratchDir;

// Output (stdout and stderr) of a shell command.
std::string run(const std::string& command) {
  std::string out;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  // A shell that can't be started yields empty text, which the two checks below take as "not
  // installed".
  if (p == nullptr) return out;
  std::array<char, 4096> buf{};
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  ::pclose(p);
  return out;
}

// The whole output must be "yes" and a newline, so a message or an empty result counts as absent.
bool has_command(const std::string& name) { return run("command -v " + name + " >/dev/null && echo yes") == "yes\n"; }

// Asks the same interpreter, by full path, that the tests later run; another python3 on the PATH
// may have other modules.
bool has_python_module(const std::string& name) {
  return has_command("/usr/bin/python3") && run("/usr/bin/python3 -c 'import " + name + "' && echo yes") == "yes\n";
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  // A final newline adds no empty entry: "a\nb\n" gives two lines and empty text gives none.
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// A table of every field type the library writes, three records, the second deleted.
std::string write_sample(const ScratchDir& dir) {
  const std::string path = dir / "sample.dbf";
  Library db;
  Table* t = db.create(path, {{"XUL", Type::numeric, 8, 0},
                              {"KC", Type::numeric, 6, 0},
                              {"NAME", Type::character, 10, 0},
                              {"VAL", Type::numeric, 19, 9},
                              {"DAY", Type::date, 8, 0},
                              {"OK", Type::logical, 1, 0}});
  struct Row {
    double xul;
    int kc;
    std::string_view name;
    double val;
    const char* day;
    const char* ok;
  };
  // The KC values come back in the tests as decimals: 0x3F00 is 16128, 0x0307 is 775 and 0x0B00 is
  // 2816.
  const Row rows[] = {{-20, 0x3F00, "Алфа"_cp.view(), 0.5, "20240305", "T"},
                      {30, 0x0307, "gone", 1, "19991231", "F"},
                      {1230, 0x0B00, "Y0/D", -1234.123456789, "20000229", "F"}};
  for (const Row& r : rows) {
    t->blank();
    t->field("XUL").assign_double(r.xul);
    t->field("KC").assign_long(r.kc);
    t->field("NAME").assign(r.name);
    t->field("VAL").assign_double(r.val);
    t->field("DAY").assign(r.day);
    t->field("OK").assign(r.ok);
    t->append();
  }
  // Record numbers start at 1, so this is the row named "gone".
  t->go(2);
  t->remove();
  // Closed before returning, because the callers hand the path to another process.
  db.close_all();
  return path;
}

TEST(Interop, DbfreadReadsTheLibrarysTable) {
  if (!has_python_module("dbfread")) GTEST_SKIP() << "python3-dbfread is not installed";
  ScratchDir dir;
  const std::string path = write_sample(dir);
  // Iterating over dbfread's table gives live records only, hence two rows and then the count of
  // deleted ones. json.dumps escapes the Cyrillic letters to ASCII, so the comparison doesn't
  // depend on the console's encoding.
  const std::string out = run(
      "/usr/bin/python3 -c 'import dbfread,json,sys\n"
      "t=dbfread.DBF(sys.argv[1],encoding=\"cp866\")\n"
      "[print(json.dumps(list(r.values()),default=str)) for r in t]\n"
      "print(len(t.deleted))' " +
      path);
  EXPECT_EQ(lines(out),
            (std::vector<std::string>{R"([-20, 16128, "\u0410\u043b\u0444\u0430", 0.5, "2024-03-05", true])",
                                      R"([1230, 2816, "Y0/D", -1234.123456789, "2000-02-29", false])", "1"}))
      << out;
}

TEST(Interop, StrictDbfReaderAcceptsTheLibrarysTables) {
  if (!has_python_module("dbf")) GTEST_SKIP() << "python3-dbf is not installed";
  ScratchDir dir;
  const std::string path = write_sample(dir);
  const char* script =
      "/usr/bin/python3 -c 'import dbf,sys\n"
      "t=dbf.Table(sys.argv[1]);t.open(dbf.READ_ONLY)\n"
      "print(len(t),[dbf.is_deleted(r) for r in t],[r[1] for r in t])' ";
  // This reader counts the deleted record too, so all three appear; r[1] is KC, counted from zero.
  EXPECT_EQ(run(script + path), "3 [False, True, False] [16128, 775, 2816]\n");
  // The shipped tables, under names the reader accepts.
  const char* home = std::getenv("NETSHORT_HOME");
  // The shipped tables are required: without NETSHORT_HOME the test fails here and isn't skipped.
  ASSERT_NE(home, nullptr);
  for (const char* name : {"netshort.db0", "netshort.db1", "netshort.db2", "netshort.db3"}) {
    SCOPED_TRACE(name);
    const std::string copy = dir / (std::string(name) + ".dbf");
    std::filesystem::copy_file(std::string(home) + "/" + name, copy);
    // Expects the shipped tables to hold no records, so this exercises their headers and
    // descriptors alone.
    EXPECT_EQ(run(script + copy), "0 [] []\n");
  }
}

// A branch record as the fault calculation leaves a motor decayed by 1/B = 10^18: both readers
// take the table and give the decayed EMF with all its digits.
TEST(Interop, ReadersTakeTheShippedBranchTableWithADecayedMotor) {
  const bool strict = has_python_module("dbf"), lenient = has_python_module("dbfread");
  if (!strict && !lenient) GTEST_SKIP() << "neither python3-dbf nor python3-dbfread is installed";
  ScratchDir dir;
  const char* home = std::getenv("NETSHORT_HOME");
  ASSERT_NE(home, nullptr);
  const std::string path = dir / "branches.dbf";
  // Works on a copy, since the block below appends a record.
  std::filesystem::copy_file(std::string(home) + "/netshort.db2", path);
  {
    // The Library lives in its own block so that it is gone before Python opens the file.
    Library db;
    Table* t = db.open(path, Access::exclusive);
    ASSERT_NE(t, nullptr);
    t->blank();
    t->field("KC").assign_long(0x0B00);
    t->field("VAL3").assign_double(5.773502691896258e-18);
    t->field("VAL4").assign_double(-3.3333333333333333e-18);
    t->field("VAL7").assign_double(1e18);
    ASSERT_EQ(t->append(), Result::ok);
  }
  // python3-dbf names the fields in lower case, python3-dbfread as written.
  auto print = [](std::string (*name)(std::string)) {
    // Builds the Python statement that prints the three values and KC; the argument maps each
    // field name to the spelling that reader uses.
    return "print(float(r[\"" + name("VAL3") + "\"]),float(r[\"" + name("VAL4") + "\"]),float(r[\"" + name("VAL7") +
           "\"]),r[\"" + name("KC") + "\"])";
  };
  auto lower = [](std::string n) {
    // The cast matters because tolower is undefined for negative values other than EOF.
    for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return n;
  };
  auto same = [](std::string n) { return n; };
  // Python prints a float with the shortest digits that read back to the same double, so matching
  // text means that no precision was lost in the field. The last number is 0x0B00 in decimal.
  const std::string expected = "5.773502691896258e-18 -3.3333333333333333e-18 1e+18 2816\n";
  if (strict) {
    EXPECT_EQ(run(std::string("/usr/bin/python3 -c 'import dbf,sys\nt=dbf.Table(sys.argv[1]);t.open(dbf.READ_ONLY)\n"
                              "for r in t: ") +
                  print(lower) + "' " + path),
              expected);
  }
  if (lenient) {
    EXPECT_EQ(run(std::string("/usr/bin/python3 -c 'import dbfread,sys\nfor r in dbfread.DBF(sys.argv[1]): ") +
                  print(same) + "' " + path),
              expected);
  }
}

TEST(Interop, DbviewShowsEveryFieldAsWritten) {
  if (!has_command("dbview")) GTEST_SKIP() << "dbview is not installed";
  ScratchDir dir;
  const std::string path = write_sample(dir);
  // dbview -b: one line per live record, each field as stored followed by ':'.
  Library db;
  Table* t = db.open(path);
  std::vector<std::string> expected;
  for (t->top(); !t->eof(); t->skip()) {
    // Left out because dbview -b lists live records only.
    if (t->deleted()) continue;
    std::string line;
    // The expected text is what the library itself reads, so the test compares two readers of the
    // same bytes.
    for (int f = 1; f <= t->field_count(); ++f) line += t->field(f).text() + ":";
    expected.push_back(line);
  }
  // Fixes the number of live rows first; otherwise an empty walk could match empty output.
  ASSERT_EQ(expected.size(), 2u);
  EXPECT_EQ(lines(run("dbview -b " + path)), expected);
}

TEST(Interop, LibraryReadsATableWrittenByOgr2ogr) {
  if (!has_command("ogr2ogr")) GTEST_SKIP() << "gdal-bin is not installed";
  ScratchDir dir;
  testing::spit(dir / "in.csv", "id,name,val,cnt,day\n1,Алфа,1.25,7,2024-03-05\n2,beta,-3.5,-2,1999-12-31\n");
  // AUTODETECT_TYPE gives the columns their numeric and date types, which the checks below need,
  // since the CSV driver otherwise reads text. ENCODING has the UTF-8 names stored as CP866.
  const std::string out = run("ogr2ogr -f 'ESRI Shapefile' " + (dir / "out.dbf") + " " + (dir / "in.csv") +
                              " -oo AUTODETECT_TYPE=YES -lco ENCODING=CP866");
  // run drops the exit status, so a failure shows only in the text.
  ASSERT_EQ(out.find("ERROR"), std::string::npos) << out;
  Library db;
  // The file was made as out.dbf; opening it in upper case also tests the match without regard to
  // case.
  Table* t = db.open(dir / "OUT.DBF");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->count(), 2);
  EXPECT_EQ(t->field("NAME").type(), Type::character);
  EXPECT_EQ(t->field("VAL").type(), Type::numeric);
  EXPECT_EQ(t->field("DAY").type(), Type::date);
  EXPECT_EQ(t->field("ID").as_long(), 1);
  // In CP866 each of these letters is one byte, so four bytes are the whole name without the
  // padding after it.
  EXPECT_EQ(cp866::to_utf8(t->field("name").text().substr(0, 4)), "Алфа");
  EXPECT_EQ(t->field("VAL").as_double(), 1.25);
  EXPECT_EQ(t->field("CNT").as_int(), 7);
  EXPECT_EQ(t->field("DAY").text(), "20240305");
  t->skip();
  EXPECT_EQ(t->field("VAL").as_double(), -3.5);
  EXPECT_EQ(t->field("CNT").as_int(), -2);
  // Written back by the library, read again by GDAL.
  t->field("CNT").assign_int(-32768);
  // The change must reach the file before ogrinfo, a separate process, reads it.
  t->flush();
  db.close_all();
  EXPECT_NE(run("ogrinfo -ro -al -q " + (dir / "out.dbf")).find("cnt (Integer) = -32768"), std::string::npos);
}

// The branch index on "KC/256": key order with duplicates, the fault marker last although it is
// the first record; enough records for a tree of two levels.
TEST(Interop, XbaseReadsTheIndexInKeyOrder) {
  if (run("perl -MXBase::Index -e 'print 1'") != "1") GTEST_SKIP() << "libdbd-xbase-perl absent";
  ScratchDir dir;
  Library db;
  Table* t = db.create(dir / "b.dbf", testing::sample_fields());
  const int kinds[] = {0x3F00, 0x0B00, 0x0100, 0x0800, 0x0307, 0x0301, 0x0400, 0x0100, 0x0E00};
  for (int i = 0; i < 90; ++i) {
    t->blank();
    // Record 1 gets 0x3F00; the rest cycle through entries 1 to 8, so each key recurs many times,
    // and 0x0100 twice a round.
    t->field("KC").assign_long(i == 0 ? 0x3F00 : kinds[1 + i % 8]);
    t->append();
  }
  ASSERT_EQ(t->create_index(dir / "b.ndx", "KC/256"), Result::ok);
  std::vector<std::string> expected;
  for (t->top(); !t->eof(); t->skip()) {
    // Divides as double to match the index expression: 0x0307 is 775, and 775 / 256 is 3.02734375,
    // where an integer division would give 3.
    const double key = t->field("KC").as_double() / 256;
    std::ostringstream s;
    // The same 17 significant digits as the %.17g in the Perl script, so equal keys print as equal
    // text.
    s.precision(17);
    // With the record number in the line, the order among equal keys is compared as well.
    s << key << " " << t->recno();
    expected.push_back(s.str());
  }
  db.close_all();
  ASSERT_EQ(expected.size(), 90u);
  // 0x3F00 / 256 is 63. Finding record 1 last shows that the walk followed the index and not the
  // record numbers.
  ASSERT_EQ(expected.back(), "63 1");
  const std::string out = run(
      "perl -MXBase::Index -e '$i=XBase::Index->new(shift) or die XBase::Index->errstr;"
      "$i->prepare_select;while(@d=$i->fetch){printf \"%.17g %d\\n\", @d}' " +
      (dir / "b.ndx"));
  EXPECT_EQ(lines(out), expected) << out;
}

}  // namespace
}  // namespace dbase
