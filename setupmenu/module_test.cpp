// netshort.009 in temporary copies of the installation, headless, driven by input scripts: the
// start-up pass, the task form, the archive, the colour forms and the ways out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <unistd.h>
#include <vector>

#include "launcher/chain.h"
#include "platform/common/cp866.h"
#include "tests/support/setupmenu/test_files.h"
#include "tests/support/module_tree.h"

namespace {

namespace fs = std::filesystem;

using setup_test::slurp;

// Throwaway pointer moves: a flush of the keyboard before a wait may take one event.
constexpr const char* kSettle = "move 1 1\nmove 2 2\nmove 3 3\n";

// A copy of the installation with a probe in the places of the scheme editor and the editor
// launcher that keeps the blocks it is given.
class Installation {
 public:
  // Each object owns one fresh directory. mkdtemp() writes the final name into its argument, so
  // the pattern has to be a local array and not a string literal.
  Installation() {
    char pattern[] = "/tmp/netshort-setup-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    // Without NETSHORT_HOME the source is build/netshort relative to the working directory, so the
    // tests must then start from the directory above build.
    const char* home = std::getenv("NETSHORT_HOME");
    const fs::path source = home ? home : "build/netshort";
    fs::copy(source, dir_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::remove(dir_ / "netshort.002");
    fs::copy_file(NS_BLOCK_PROBE, dir_ / "netshort.002");
    fs::copy_file(NS_BLOCK_PROBE, dir_ / "netshort.010", fs::copy_options::overwrite_existing);
    // TASKS and TMP themselves stay and only their contents go. The archive tests count on this:
    // the first archiving of "sample" must not meet an older task of that name.
    for (const auto& e : fs::directory_iterator(dir_ / "TASKS")) fs::remove_all(e.path());
    for (const auto& e : fs::directory_iterator(dir_ / "TMP")) fs::remove_all(e.path());
  }
  // The destructor deletes the directory, hence the deleted copy operations below: a copy would
  // remove the files while the other object still works on them.
  ~Installation() { fs::remove_all(dir_); }
  Installation(const Installation&) = delete;
  Installation& operator=(const Installation&) = delete;

  fs::path file(const std::string& name) const { return dir_ / name; }
  std::string text(const std::string& name) const { return slurp(dir_ / name); }
  std::string utf8(const std::string& name) const { return cp866::to_utf8(text(name)); }
  // Replaces the whole file. Binary mode keeps the CR LF pairs as given, and the temporary stream
  // is closed at the end of the statement, so the bytes are written before a program starts.
  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }

  // Runs a program of the installation in its directory, headless, with the script.
  int run(const std::vector<std::string>& args, const std::string& script,
          const std::vector<std::string>& env = {}) const {
    return spawn(command(args, script, env));
  }
  // The command that run() runs, its script written.
  ns_test::Command command(const std::vector<std::string>& args, const std::string& script,
                           const std::vector<std::string>& env = {}) const {
    put("script.txt", script);
    ns_test::Command c = ns_test::installation_command(args, env);
    c.input = (dir_ / "script.txt").string();
    c.environment.insert(c.environment.begin(), {"NETSHORT_BLOCK_DUMP", (dir_ / "blocks.bin").string()});
    return c;
  }
  int spawn(const ns_test::Command& c) const { return ns_test::ModuleTree::exit_code(ns_test::spawn_in(dir_, c)); }
  const fs::path& dir() const { return dir_; }
  // The module alone on a block file that the start-up module made.
  int run_menu(const std::string& script) const {
    if (!fs::exists(file("netshort.blk"))) {
      EXPECT_EQ(run({"netshort.001", "netshort.blk"}, ""), 0);
    }
    return run({"netshort.009", "netshort.blk"}, script);
  }
  // A whole run: start-up, the probe hands over to the set-up menu, whose successor keeps the
  // block. → the blocks the probe was given.
  std::vector<ChainBlock> run_chain(const std::string& script) const {
    fs::remove(file("blocks.bin"));
    EXPECT_EQ(run({"netshort"}, script, {"NETSHORT_PROBE_NEXT=0x80 9"}), 0);
    const std::string bytes = text("blocks.bin");
    std::vector<ChainBlock> out(bytes.size() / sizeof(ChainBlock));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(ChainBlock));
    return out;
  }

 private:
  fs::path dir_;
};

// The lines of a DOS text file.
std::vector<std::string> lines_of(const std::string& text) {
  // Only text closed by CR LF counts as a line: "a\r\nb\r\n" gives two lines, "a\r\nb" gives just
  // "a". A size check on the result therefore also checks that the last line is closed.
  std::vector<std::string> out;
  std::size_t at = 0;
  for (std::size_t crlf; (crlf = text.find("\r\n", at)) != std::string::npos; at = crlf + 2)
    out.push_back(text.substr(at, crlf - at));
  return out;
}

// Reading stops at the first word that is not a number: "3 14 x 5" gives 3 and 14. Callers check
// the size before they index.
std::vector<int> numbers(const std::string& line) {
  std::vector<int> out;
  std::istringstream in(line);
  for (int v; in >> v;) out.push_back(v);
  return out;
}

// Keys: the menu bar to item n (from the first), then Enter.
std::string bar_item(int n) {
  // Esc shows the bar afresh on its first item (or leaves from the exit item, never current here).
  std::string s = std::string(kSettle) + "key Esc\n" + kSettle;
  // One Right for each item, so bar_item(0) presses Enter on the first item and bar_item(5)
  // reaches the exit item, kExitItem.
  for (int i = 0; i < n; ++i) s += "key Right\n";
  return s + "key Enter\n";
}
// From the bar's first item: item n, its entry e.
std::string menu_entry(int n, int e) {
  // The tests use item 2 for the archive, whose entries 0 to 4 archive, read, rename, copy and
  // erase, and item 4 for the colour forms, entries 0 to 2. The moves in between are there for the
  // flush that may come before the entry list waits.
  std::string s = bar_item(n) + kSettle;
  for (int i = 0; i < e; ++i) s += "key Down\n";
  return s + "key Enter\n";
}
// Back to the first item, then out to the scheme.
const std::string kLeave = bar_item(5) + kSettle + "key Enter\n";

TEST(SetupModule, WaysOutNameTheSuccessor) {
  Installation in;
  struct Case {
    const char* name;
    std::string script;
    std::size_t blocks;
    std::uint8_t flag;
    const char* suffix;
  };
  const Case cases[] = {
      {"to the scheme", bar_item(5) + kSettle + "key Enter\n", 2, chain_flag::kHandOver, ".002"},
      {"Esc on the exit item",
       std::string(kSettle) + "key Right\nkey Right\nkey Right\nkey Right\nkey Right\nkey Esc\n", 2,
       chain_flag::kHandOver, ".002"},
      {"Esc elsewhere shows the bar again",
       std::string(kSettle) + "key Right\nkey Esc\n" + kSettle +
           "key Right\nkey Right\nkey Right\nkey Right\nkey Right\nkey Esc\n",
       2, chain_flag::kHandOver, ".002"},
      {"parameter file", bar_item(3), 2, chain_flag::kParameterFile, ".010"},
      {"out of the program", bar_item(5) + kSettle + "key Down\nkey Enter\n", 1, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<ChainBlock> blocks = in.run_chain(c.script);
    ASSERT_EQ(blocks.size(), c.blocks);
    if (c.blocks < 2) continue;
    const ChainBlock& b = blocks[1];
    EXPECT_EQ(b.flag, c.flag);
    const std::string path = chain::module_path(b);
    EXPECT_EQ(path.substr(path.size() - 4), c.suffix) << path;
    EXPECT_EQ(b.videoMode, blocks[0].videoMode);
  }
}

TEST(SetupModule, StartUpPassWritesAMissingTaskFileAndAsksForAMissingName) {
  Installation in;
  // The order matters: the block is made while netshort.rem still exists. run_menu() then finds
  // the block and skips netshort.001, so it is the menu module that meets the missing file.
  ASSERT_EQ(in.run({"netshort.001", "netshort.blk"}, ""), 0);
  fs::remove(in.file("netshort.rem"));
  ASSERT_EQ(in.run_menu(kLeave), 0);
  std::vector<std::string> lines = lines_of(in.text("netshort.rem"));
  ASSERT_EQ(lines.size(), 6u);
  // The number takes 5 columns, then a blank, then the name: 5 + 1 + 6 gives the 12 characters
  // compared.
  EXPECT_EQ(lines[0].substr(0, 12), "    0 sample");
  EXPECT_EQ(lines[1], "TASKS");

  // A block without a task name: the task form first, then the directories form.
  fs::remove(in.file("netshort.rem"));
  std::string block = in.text("netshort.blk");
  // One zero byte at offset 1 is enough for the module to take the name as missing; the rest of
  // the block stays as start-up made it.
  block[1] = '\0';
  in.put("netshort.blk", block);
  // The first Enter ends the name and the second leaves the annotation, after which the
  // directories form appears without being chosen from the bar. Each dump is taken before the keys
  // that leave its form.
  ASSERT_EQ(in.run_menu(std::string(kSettle) + "dump task.txt\ntext alpha beta\nkey Enter\nkey Enter\n" + kSettle +
                        "dump dirs.txt\nkey Enter\n" + kLeave),
            0);
  EXPECT_NE(in.text("task.txt").find("наименование задачи"), std::string::npos);
  EXPECT_NE(in.text("dirs.txt").find("для файлов архива -          TASKS"), std::string::npos)
      << in.text("dirs.txt").substr(0, 3000);
  lines = lines_of(in.text("netshort.rem"));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0].substr(0, 11), "    0 alpha") << "the first word only";
}

TEST(SetupModule, TaskFormKeepsTheOldNameForBlanksAndTheAnnotationAsStored) {
  Installation in;
  ASSERT_EQ(in.run_menu(bar_item(0) + kSettle + "key Space\nkey Enter\ntext note\nkey Enter\n" + kSettle + "key Esc\n" +
                        kLeave),
            0);
  const std::vector<std::string> lines = lines_of(in.text("netshort.rem"));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "    0 sample note" + std::string(46, ' ')) << "blanks keep the name";
}

TEST(SetupModule, ATaskFileThatCannotBeWrittenStaysAndTheUserIsTold) {
  Installation in;
  ASSERT_EQ(in.run_menu(kLeave), 0);
  const std::string before = in.text("netshort.rem");
  fs::permissions(in.file("netshort.rem"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string keys = bar_item(0) + kSettle + "text zz\nkey Enter\nkey Enter\n" + kSettle +
                           "dump told.txt\nkey Enter\n";
  ASSERT_EQ(in.run_menu(keys + kLeave), 0);
  EXPECT_NE(in.text("told.txt").find("Ошибка DOS!"), std::string::npos) << in.text("told.txt");
  EXPECT_EQ(in.text("netshort.rem"), before);
}

TEST(SetupModule, TheRightButtonActsAsEnterInAForm) {
  Installation in;
  ASSERT_EQ(
      in.run_menu(bar_item(0) + kSettle + "text zz\nclick 300 100 right\nmove 9 9\nclick 300 100 right\n" + kLeave), 0);
  EXPECT_EQ(lines_of(in.text("netshort.rem"))[0].substr(0, 9), "    0 zz ");
}

TEST(SetupModule, DirectoriesFormTakesDefaultsAndCreatesTheArchive) {
  Installation in;
  fs::remove(in.file("TASKS"));
  ASSERT_EQ(in.run_menu(bar_item(1) + kSettle + "dump dirs.txt\ntext NEWARC\nkey Enter\nkey Up\nkey Enter\n" + kLeave),
            0);
  EXPECT_TRUE(fs::is_directory(in.file("NEWARC")));
  EXPECT_EQ(lines_of(in.text("netshort.rem"))[1], "TASKS") << "the task file is not written by the form";
}

TEST(SetupModule, AMistypedDataBaseDirectoryCostsTheTaskNothingElseAndIsToldOnce) {
  Installation in;
  std::vector<std::string> lines = lines_of(in.text("netshort.rem"));
  lines[0] = "    0 mine my annotation";
  lines[2] = "BSAE";
  // Two characters become one, and "my annotation" above is not padded to 50 columns. Both
  // oddities must come back unchanged, so a pass that rewrote the whole file in its usual layout
  // would fail the comparison below.
  lines[4].replace(0, 2, "3");  // colours[0] 3
  std::string rem;
  for (const std::string& l : lines) rem += l + "\r\n";
  in.put("netshort.rem", rem);
  ASSERT_EQ(in.run_menu(std::string(kSettle) + "dump told.txt\nkey Enter\n" + kLeave), 0);
  EXPECT_NE(in.text("told.txt").find("Директория базы данных не найдена: взята BASE!"), std::string::npos)
      << in.utf8("told.txt");
  // The expected file differs from the damaged one in this line alone.
  lines[2] = "BASE";
  std::string expected;
  for (const std::string& l : lines) expected += l + "\r\n";
  EXPECT_EQ(in.text("netshort.rem"), expected);
  // Once: the next start finds a good file.
  ASSERT_EQ(in.run_menu(std::string(kSettle) + "dump again.txt\n" + kLeave), 0);
  // Searching for "BASE!" with its exclamation mark finds the message but not the directory name,
  // which may well be on the screen.
  EXPECT_EQ(in.text("again.txt").find("BASE!"), std::string::npos);
}

// Two messages in a row (the data-base directory replaced, then the task file that cannot be
// written): each stands alone on the message line, the second not written over the first.
TEST(SetupModule, TwoMessagesInARowEachStandAlone) {
  Installation in;
  std::vector<std::string> lines = lines_of(in.text("netshort.rem"));
  lines[2] = "BSAE";
  std::string rem;
  for (const std::string& l : lines) rem += l + "\r\n";
  in.put("netshort.rem", rem);
  fs::permissions(in.file("netshort.rem"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ASSERT_EQ(
      in.run_menu(std::string(kSettle) + "dump first.txt\nkey Enter\n" + kSettle + "dump second.txt\nkey Enter\n" +
                  kSettle + "key Enter\nkey Enter\n" + kSettle + "key Enter\n" + kLeave),
      0);
  const auto row_with = [&](const char* file, const std::string& text) {
    std::istringstream dump(in.text(file));
    for (std::string l; std::getline(dump, l);)
      if (l.find(text) != std::string::npos) return l;
    return std::string("(none)");
  };
  EXPECT_NE(row_with("first.txt", "Директория базы данных не найдена: взята BASE!").find("BASE!"), std::string::npos)
      << in.text("first.txt");
  const std::string second = row_with("second.txt", "Ошибка DOS!");
  EXPECT_NE(second.find("Ошибка DOS!"), std::string::npos) << in.text("second.txt");
  for (const char* left : {"Директория", "найдена", "BASE!"}) EXPECT_EQ(second.find(left), std::string::npos) << second;
}

TEST(SetupModule, ADirectoryLongerThanItsFieldStaysWholeUnlessRetyped) {
  Installation in;
  const std::string deep = "A1234567\\B1234567\\C1234567\\D1234567\\E1234567\\F1234567\\G123456";
  ASSERT_EQ(deep.size(), 61u);
  std::string host = deep;
  std::replace(host.begin(), host.end(), '\\', '/');
  fs::create_directories(in.file(host));
  std::vector<std::string> lines = lines_of(in.text("netshort.rem"));
  lines[1] = deep;
  std::string rem;
  for (const std::string& l : lines) rem += l + "\r\n";
  in.put("netshort.rem", rem);
  // Enter leaves the directories form; then the task form writes the task file.
  ASSERT_EQ(in.run_menu(bar_item(1) + kSettle + "key Enter\n" + bar_item(0) + kSettle +
                        "text zz\nkey Enter\nkey Esc\n" + kLeave),
            0);
  EXPECT_EQ(lines_of(in.text("netshort.rem"))[0].substr(0, 9), "    0 zz ");
  EXPECT_EQ(lines_of(in.text("netshort.rem"))[1], deep);
  EXPECT_FALSE(fs::exists(in.file(host.substr(0, 40)))) << "no directory under the cut name";
}

// The current element table made a readable one of n elements; its bytes.
std::string elements(const Installation& in, int n) {
  std::vector<ns_test::ElementRow> rows(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) rows[static_cast<std::size_t>(i)].x = 20.0 * i;
  ns_test::write_elements(in.file("netshort.db0"), rows, true);
  return in.text("netshort.db0");
}

TEST(SetupModule, ArchivingAsksBeforeItOverwrites) {
  Installation in;
  const std::string one = elements(in, 1);
  ASSERT_EQ(in.run_menu(menu_entry(2, 0) + kLeave), 0);
  EXPECT_EQ(in.text("TASKS/sample.db0"), one);
  EXPECT_EQ(in.text("TASKS/sample.tsk"), in.text("netshort.rem"));
  EXPECT_TRUE(fs::exists(in.file("TASKS/sample.db1")));

  // Again: question 7; NO overwrites.
  const std::string two = elements(in, 2);
  ASSERT_EQ(in.run_menu(menu_entry(2, 0) + kSettle + "dump ask.txt\nshot ask.png\nkey N\n" + kLeave), 0);
  EXPECT_NE(in.text("ask.txt").find("есть в архиве"), std::string::npos);
  EXPECT_EQ(in.text("TASKS/sample.db0"), two);

  // YES asks for a new name: the current task takes it too.
  const std::string three = elements(in, 3);
  ASSERT_EQ(in.run_menu(menu_entry(2, 0) + kSettle + "key Y\n" + kSettle +
                        "key End\nkey Backspace\nkey Backspace\nkey Backspace\nkey Backspace\nkey Backspace\n"
                        "key Backspace\ntext second\nkey Enter\n" +
                        kLeave),
            0);
  EXPECT_EQ(in.text("TASKS/sample.db0"), two);
  EXPECT_EQ(in.text("TASKS/second.db0"), three);
  EXPECT_EQ(lines_of(in.text("netshort.rem"))[0].substr(0, 12), "    0 second");
}

// An archive directory that cannot take the task is named, with what is wrong with it (a missing
// one the menu makes when it starts; a file in its place stays).
TEST(SetupModule, ArchivingIntoADirectoryThatCannotTakeItNamesItAndWhy) {
  Installation in;
  ASSERT_EQ(in.run_menu(kLeave), 0);
  fs::remove_all(in.file("TASKS"));
  in.put("TASKS", "not a directory");
  ASSERT_EQ(in.run_menu(menu_entry(2, 0) + kSettle + "dump told.txt\nkey Enter\n" + kLeave), 0) << in.text("told.txt");
  EXPECT_NE(in.text("told.txt").find("Архив TASKS - не директория!"), std::string::npos) << in.text("told.txt");
  EXPECT_EQ(in.text("told.txt").find("Ошибка DOS!"), std::string::npos);
}

// The erase list erases the task picked at once: its title says so.
TEST(SetupModule, TheEraseListSaysThatItErasesAtOnce) {
  Installation in;
  ASSERT_EQ(in.run_menu(menu_entry(2, 0) + menu_entry(2, 4) + kSettle + "dump erase.txt\nkey Esc\n" + kLeave), 0);
  EXPECT_NE(in.text("erase.txt").find("Стереть сразу, без вопроса: C:"), std::string::npos) << in.text("erase.txt");
}

TEST(SetupModule, AQuestionPlacedOffTheScreenIsShownWhole) {
  Installation in;
  std::string dialogs = in.text("netshort.dlg");
  const std::string entry = "box  7 2 7 24 ";
  // The find must succeed before the replacement, because replace() throws when it is given npos
  // as its position.
  ASSERT_NE(dialogs.find(entry), std::string::npos);
  dialogs.replace(dialogs.find(entry), entry.size(), "box  7 2 21 66 ");
  in.put("netshort.dlg", dialogs);
  // The first run archives without a question; only the second finds the task in the archive and
  // opens the displaced box.
  ASSERT_EQ(in.run_menu(menu_entry(2, 0) + kLeave), 0);
  ASSERT_EQ(in.run_menu(menu_entry(2, 0) + kSettle + "dump ask.txt\nkey N\n" + kLeave), 0);
  const std::string screen = in.text("ask.txt");
  // Both texts have to be found complete. A box cut off at the screen's edge would lose part of
  // them.
  for (const char* line : {"Задача с этим именем уже", "CANCEL - не архивировать."})
    EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << in.utf8("ask.txt");
}

TEST(SetupModule, ReadingMakesTheArchivedTaskCurrent) {
  Installation in;
  const std::string task = lines_of(in.text("netshort.rem"))[1];
  std::string other = in.text("netshort.rem");
  // The name begins in column 6. "other" plus a blank is as long as "sample", so the columns
  // behind it do not move.
  other.replace(6, 6, "other ");
  in.put("TASKS/other.tsk", other);
  in.put("TASKS/other.db0", "other elements");
  in.put("TASKS/other.db1", "other wires");
  in.put("netshort.prt", "protocol");
  // The first Enter after the dump picks the task from the list; N then answers the question
  // whether the current task should be archived first.
  ASSERT_EQ(in.run_menu(menu_entry(2, 1) + kSettle + "dump pick.txt\nkey Enter\n" + kSettle + "key N\n" + kLeave), 0);
  EXPECT_NE(in.text("pick.txt").find("other.tsk"), std::string::npos);
  EXPECT_EQ(in.text("netshort.db0"), "other elements");
  EXPECT_EQ(in.text("netshort.db1"), "other wires");
  EXPECT_EQ(lines_of(in.text("netshort.rem"))[0].substr(0, 11), "    0 other");
  // The protocol belongs to the task that was current before, so it must not outlast the change.
  EXPECT_FALSE(fs::exists(in.file("netshort.prt")));
  EXPECT_FALSE(fs::exists(in.file("TASKS/sample.db0"))) << "NO: not archived first";

  // An archive without tasks: the message, one key.
  Installation empty;
  // A second installation is needed because the archive of the first one now holds a task.
  ASSERT_EQ(empty.run_menu(menu_entry(2, 1) + kSettle + "dump none.txt\nkey Enter\n" + kLeave), 0);
  EXPECT_NE(empty.text("none.txt").find("В текущем архиве задач нет!"), std::string::npos);
  (void)task;
}

TEST(SetupModule, RenamingCopyingAndErasingArchivedTasks) {
  Installation in;
  in.put("TASKS/other.tsk", "   12 other the annotation\r\nTASKS\r\n");
  in.put("TASKS/other.db0", "E");
  in.put("TASKS/other.db1", "W");
  in.put("TMP/scratch.tmp", "s");
  const std::string clear = "key End\n" + [] {
    std::string s;
    for (int i = 0; i < 14; ++i) s += "key Backspace\n";
    return s;
  }();
  ASSERT_EQ(
      in.run_menu(menu_entry(2, 2) + kSettle + "key Enter\n" + kSettle + clear + "text third\nkey Enter\n" + kLeave),
      0);
  EXPECT_EQ(in.text("TASKS/third.tsk"), "   12    third " + std::string(36, ' ') + "the annotation\r\nTASKS\r\n");
  EXPECT_EQ(in.text("TASKS/third.db0"), "E");
  EXPECT_FALSE(fs::exists(in.file("TASKS/other.tsk")));

  // A copy into a new directory (created after YES), then one onto itself.
  in.put("netshort.prt", "protocol");
  ASSERT_EQ(in.run_menu(menu_entry(2, 3) + kSettle + "key Enter\n" + kSettle + clear + "text OUT\nkey Enter\n" +
                        kSettle + "key Y\n" + kLeave),
            0);
  EXPECT_EQ(in.text("OUT/third.tsk"), in.text("TASKS/third.tsk"));
  EXPECT_EQ(in.text("OUT/third.db1"), "W");
  EXPECT_FALSE(fs::exists(in.file("netshort.prt")));
  // The prompt's form with a closing separator.
  ASSERT_EQ(in.run_menu(menu_entry(2, 3) + kSettle + "key Enter\n" + kSettle + clear + "text OUT2\\\nkey Enter\n" +
                        kSettle + "key Y\n" + kLeave),
            0);
  EXPECT_EQ(in.text("OUT2/third.db0"), "E");
  ASSERT_EQ(in.run_menu(menu_entry(2, 3) + kSettle + "key Enter\n" + kSettle + clear + "text tasks\nkey Enter\n" +
                        kSettle + "dump self.txt\nkey Enter\n" + kLeave),
            0);
  EXPECT_NE(in.text("self.txt").find("Нельзя копировать задачу саму в себя!"), std::string::npos);
  EXPECT_EQ(in.text("TASKS/third.db0"), "E");

  ASSERT_EQ(in.run_menu(menu_entry(2, 4) + kSettle + "key Enter\n" + kLeave), 0);
  EXPECT_FALSE(fs::exists(in.file("TASKS/third.tsk")));
  EXPECT_FALSE(fs::exists(in.file("TASKS/third.db0")));
  EXPECT_FALSE(fs::exists(in.file("TMP/scratch.tmp")));
  EXPECT_TRUE(fs::exists(in.file("netshort.db0")));
}

TEST(SetupModule, ErasingLeavesWhatIsNotTheSystemsAndSaysWhy) {
  Installation in;
  char pattern[] = "/tmp/netshort-outside-XXXXXX";
  const fs::path outside = ::mkdtemp(pattern);
  fs::create_directory(outside / "SUB");
  std::ofstream(outside / "notes.txt") << "the user's";
  std::ofstream(outside / "SUB" / "x.tmp") << "the user's";
  fs::create_directory_symlink(outside, in.file("LINK"));
  fs::create_directory_symlink(outside, in.file("TMP/old.tmp"));
  fs::create_directory(in.file("OWN"));
  in.put("OWN/letter.txt", "the user's");
  std::string outside_dos = outside.string();
  std::replace(outside_dos.begin(), outside_dos.end(), '/', '\\');
  const std::vector<std::string> real_drives = {"NETSHORT_DRIVES="};
  const struct {
    std::string aux;
    const char* message;
  } cases[] = {
      {outside_dos, nullptr},  // C:\tmp\..., which does not exist: nothing to empty
      {"LINK", "вне дисков"},  {"OWN", "не только временные"},
      {"BASE", "база данных"}, {"TMP", nullptr},  // emptied; its link is not followed
  };
  for (const auto& c : cases) {
    in.put("TASKS/gone.tsk", "    0 gone g\r\nTASKS\r\n");
    in.put("TASKS/gone.db0", "E");
    in.put("TMP/scratch.tmp", "s");
    std::vector<std::string> lines = lines_of(in.text("netshort.rem"));
    ASSERT_GE(lines.size(), 4u);
    lines[3] = c.aux;
    std::string rem;
    for (const std::string& l : lines) rem += l + "\r\n";
    in.put("netshort.rem", rem);
    fs::remove(in.file("netshort.blk"));
    ASSERT_EQ(in.run({"netshort.001", "netshort.blk"}, "", real_drives), 0);
    ASSERT_EQ(in.run({"netshort.009", "netshort.blk"},
                     menu_entry(2, 4) + kSettle + "key Enter\n" + kSettle + "dump erase.txt\n" +
                         (c.message != nullptr ? "key Enter\n" : "") + kLeave,
                     real_drives),
              0);
    EXPECT_FALSE(fs::exists(in.file("TASKS/gone.tsk"))) << c.aux;
    EXPECT_TRUE(fs::exists(outside / "notes.txt")) << c.aux;
    EXPECT_TRUE(fs::exists(outside / "SUB" / "x.tmp")) << c.aux;
    EXPECT_TRUE(fs::exists(in.file("OWN/letter.txt"))) << c.aux;
    EXPECT_TRUE(fs::exists(in.file("netshort.FNT"))) << c.aux;
    EXPECT_EQ(fs::exists(in.file("TMP/scratch.tmp")), c.aux != "TMP") << c.aux;
    EXPECT_TRUE(fs::is_symlink(in.file("TMP/old.tmp")));
    if (c.message != nullptr) {
      EXPECT_NE(in.text("erase.txt").find(c.message), std::string::npos) << in.utf8("erase.txt");
    }
  }
  fs::remove_all(outside);
}

// The column of text on row r of a text dump, or npos.
std::size_t column_on_row(const std::string& dump, int r, const std::string& text) {
  // Rows count from 0, so r + 1 lines are read and the last one is searched.
  std::istringstream in(dump);
  std::string line;
  for (int i = 0; i <= r && std::getline(in, line); ++i) {
  }
  // In CP866 a character is one byte, so the position found is the screen column. In UTF-8 each
  // Cyrillic letter in front would count as two. The text searched for must be CP866 as well.
  return cp866::from_utf8(line).find(text);
}

TEST(SetupModule, NamePromptsStandAtTheirPlaces) {
  Installation in;
  in.put("TASKS/other.tsk", "   12 other the annotation\r\nTASKS\r\n");
  in.put("TASKS/other.db0", "E");
  in.put("TASKS/other.db1", "W");
  ASSERT_EQ(in.run_menu(menu_entry(2, 2) + kSettle + "key Enter\n" + kSettle + "dump rename.txt\nkey Enter\n" +
                        menu_entry(2, 3) + kSettle + "key Enter\n" + kSettle + "dump copy.txt\nkey Esc\nkey Enter\n" +
                        kSettle + "key N\n" + kLeave),
            0);
  EXPECT_EQ(column_on_row(in.text("rename.txt"), 6, " Новое имя задачи: "_cp.c_str()), 23u);
  EXPECT_EQ(column_on_row(in.text("copy.txt"), 6, " Адрес для копии [диск:][\\][директорий\\]): "_cp.c_str()), 1u);
}

TEST(SetupModule, ColourFormsStoreTheirEntries) {
  Installation in;
  // The scheme form: field 8 is entry 9; entry 8 stays.
  std::string keys = menu_entry(4, 0) + kSettle + "shot scheme.png\n";
  // Eight Downs lead from field 0 to field 8. Entry 8 is checked too, because a mapping without
  // the shift by one would store the 3 there.
  for (int i = 0; i < 8; ++i) keys += "key Down\n";
  keys += "text 3\nkey Enter\nkey Esc\n";
  // The message form: field 0 (entry 24) is not kept, field 1 (entry 25) is.
  keys += menu_entry(4, 2) + kSettle + "text 1\nkey Enter\ntext 2\nkey Enter\nkey Esc\n";
  ASSERT_EQ(in.run_menu(keys + kLeave), 0);
  const std::vector<int> colours = numbers(lines_of(in.text("netshort.rem"))[4]);
  ASSERT_EQ(colours.size(), 45u);
  EXPECT_EQ(colours[8], 0);
  EXPECT_EQ(colours[9], 3);
  // The 1 typed into field 0 must have no effect: the entry still has its 14, while the 2 from the
  // next field arrives in entry 25.
  EXPECT_EQ(colours[24], 14);
  EXPECT_EQ(colours[25], 2);
}

// A colour-form file whose first format is not one conversion of its field's kind: the form is
// refused with the file and the line named, the colours stay. Each run damages the three files
// with the three formats in another order, so that every file meets every format.
TEST(SetupModule, ColourFormsRefuseAFormatFromTheFileThatIsNotTheFieldsOwn) {
  const std::string files[] = {"netshort.c01", "netshort.c02", "netshort.c03"};
  // In C formatting, %n stores through a pointer instead of printing, "%d%s" asks for a second
  // argument, and %s takes a number for an address. None of them is a single conversion for a
  // number.
  const std::string formats[] = {"%nd", "%d%s", "%s%s%s%s"};
  for (int shift = 0; shift < 3; ++shift) {
    Installation in;
    std::string keys;
    for (int f = 0; f < 3; ++f) {
      std::string text = in.text(files[f]);
      // Only the first "%3d" is replaced, which is the one on the line named in the message. With
      // shift 1 the files get "%d%s", "%s%s%s%s" and "%nd" in turn; after three shifts all nine
      // pairs have occurred.
      text.replace(text.find("%3d"), 3, formats[(f + shift) % 3]);
      in.put(files[f], text);
      keys += menu_entry(4, f) + kSettle + "dump told" + std::to_string(f) + ".txt\nkey Enter\n";
    }
    // The colours to compare with are taken after a plain run, so that only the opening of the
    // forms lies between the two readings.
    ASSERT_EQ(in.run_menu(kLeave), 0);
    const std::string colours = lines_of(in.text("netshort.rem"))[4];
    ASSERT_EQ(in.run_menu(keys + kLeave), 0) << "shift " << shift;
    for (int f = 0; f < 3; ++f) {
      SCOPED_TRACE(files[f] + " " + formats[(f + shift) % 3]);
      EXPECT_NE(in.text("told" + std::to_string(f) + ".txt").find(files[f] + ", строка 2"), std::string::npos)
          << in.text("told" + std::to_string(f) + ".txt").substr(0, 2000);
    }
    EXPECT_EQ(lines_of(in.text("netshort.rem"))[4], colours);
  }
}

// Question 7 of a damaged netshort.dlg while archiving over an archived task: a number near the
// integers' range in any place of its box shows the box on the screen (CANCEL keeps the
// archive); a box line without its numbers is refused with a message naming its line.
TEST(SetupModule, ArchivingAsksWithADamagedDialogFile) {
  Installation in;
  ASSERT_EQ(in.run_menu(menu_entry(2, 0) + kLeave), 0);
  const std::string archived = in.text("TASKS/sample.db0");
  const std::string shipped = in.text("netshort.dlg");
  const std::string box = "box  7 2 7 24 -2 15 4 0 7";
  ASSERT_NE(shipped.find(box), std::string::npos);
  struct Case {
    std::string line;
    const char* shown;  // UTF-8
  };
  std::vector<Case> cases;
  for (int k = 2; k < 9; ++k)
    for (const char* number : {"2147483648", "-2147483648"}) {
      std::istringstream words(box);
      std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
      w[static_cast<std::size_t>(k) + 1] = number;
      std::string line = w[0];
      for (std::size_t i = 1; i < w.size(); ++i) line += " " + w[i];
      cases.push_back({line, "есть в архиве"});
    }
  cases.push_back({"box  7 2 7 x -2 15 4 0 7", "Ошибка в файле netshort.dlg, строка 4"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string damaged = shipped;
    damaged.replace(damaged.find(box), box.size(), c.line);
    in.put("netshort.dlg", damaged);
    elements(in, 2);
    ASSERT_EQ(in.run_menu(menu_entry(2, 0) + kSettle + "dump ask.txt\nkey C\n" + kLeave), 0);
    EXPECT_NE(in.text("ask.txt").find(c.shown), std::string::npos) << in.text("ask.txt").substr(0, 2000);
    EXPECT_EQ(in.text("TASKS/sample.db0"), archived);
  }
}

// A current table that is no readable table never replaces the archived one: the archiving is
// refused with the table named.
TEST(SetupModule, ArchivingRefusesACurrentTableThatCannotBeRead) {
  Installation in;
  const std::string good = elements(in, 2);
  ASSERT_EQ(in.run_menu(menu_entry(2, 0) + kLeave), 0);
  ASSERT_EQ(in.text("TASKS/sample.db0"), good);
  for (const char* table : {"netshort.db0", "netshort.db1"}) {
    SCOPED_TRACE(table);
    const std::string before = in.text(table);
    fs::resize_file(in.file(table), 40);
    const std::string archived_tsk = in.text("TASKS/sample.tsk");
    ASSERT_EQ(in.run_menu(menu_entry(2, 0) + kSettle + "dump told.txt\nkey Enter\n" + kLeave), 0);
    EXPECT_NE(in.text("told.txt").find(std::string(table) + " не читается: задача не архивирована!"), std::string::npos)
        << in.text("told.txt").substr(0, 2000);
    EXPECT_EQ(in.text("TASKS/sample.db0"), good);
    EXPECT_EQ(in.text("TASKS/sample.tsk"), archived_tsk);
    in.put(table, before);
  }
}

// Renaming an archived task to the name of another is refused, and said.
TEST(SetupModule, RenamingToAnExistingNameIsRefusedAndSaid) {
  Installation in;
  for (const char* name : {"one", "two"}) {
    in.put(std::string("TASKS/") + name + ".tsk", std::string("    0 ") + name + " a\r\nTASKS\r\n");
    in.put(std::string("TASKS/") + name + ".db0", name);
    in.put(std::string("TASKS/") + name + ".db1", name);
  }
  const std::string clear = "key End\n" + [] {
    std::string s;
    for (int i = 0; i < 14; ++i) s += "key Backspace\n";
    return s;
  }();
  ASSERT_EQ(in.run_menu(menu_entry(2, 2) + kSettle + "key Enter\n" + kSettle + clear + "text two\nkey Enter\n" +
                        kSettle + "dump told.txt\nkey Enter\n" + kLeave),
            0);
  EXPECT_NE(in.text("told.txt").find("Задача с таким именем уже есть в архиве: не переименована!"), std::string::npos)
      << in.text("told.txt").substr(0, 2000);
  EXPECT_EQ(in.text("TASKS/one.db0"), "one");
  EXPECT_EQ(in.text("TASKS/two.db0"), "two");
}

// A task file that is there but cannot be opened (a read refused) is never rewritten with the
// defaults: the user is told, and the file keeps its annotation.
TEST(SetupModule, ATaskFileThatCannotBeOpenedIsNotWrittenOver) {
  if (!ns_test::strace_available()) GTEST_SKIP() << "strace cannot trace here";
  Installation in;
  ASSERT_EQ(in.run_menu(kLeave), 0);
  std::vector<std::string> lines = lines_of(in.text("netshort.rem"));
  lines[0] = "    0 mine my own annotation";
  std::string rem;
  for (const std::string& l : lines) rem += l + "\r\n";
  in.put("netshort.rem", rem);
  // Also the colour form's saving, which writes the task file.
  ns_test::Command c = in.command({"netshort.009", "netshort.blk"},
                                  std::string(kSettle) + "dump told.txt\nkey Enter\n" + menu_entry(4, 0) + kSettle +
                                      "text 3\nkey Enter\nkey Esc\n" + kSettle + "key Enter\n" + kLeave);
  c.strace = {"-P", in.file("netshort.rem").string(), "-e", "inject=openat:error=EACCES"};
  ASSERT_EQ(in.spawn(c), 0);
  EXPECT_NE(in.text("told.txt").find("Файл NETSHORT.REM не открывается: он не перезаписан!"), std::string::npos)
      << in.text("told.txt").substr(0, 2000);
  EXPECT_EQ(in.text("netshort.rem"), rem);
}

// A copy into a link of the auxiliary directory that leads off the drives is refused, as the
// erase refuses it: nothing lands outside.
TEST(SetupModule, ACopyNeverFollowsALinkOffTheDrives) {
  Installation in;
  char pattern[] = "/tmp/netshort-outside-XXXXXX";
  const fs::path outside = ::mkdtemp(pattern);
  fs::create_directory_symlink(outside, in.file("TMP/link"));
  in.put("TASKS/other.tsk", "    0 other o\r\nTASKS\r\n");
  in.put("TASKS/other.db0", "E");
  in.put("TASKS/other.db1", "W");
  const std::vector<std::string> real_drives = {"NETSHORT_DRIVES="};
  const std::string clear = "key End\n" + [] {
    std::string s;
    for (int i = 0; i < 14; ++i) s += "key Backspace\n";
    return s;
  }();
  ASSERT_EQ(in.run({"netshort.001", "netshort.blk"}, "", real_drives), 0);
  ASSERT_EQ(in.run({"netshort.009", "netshort.blk"},
                   menu_entry(2, 3) + kSettle + "key Enter\n" + kSettle + clear + "text TMP\\link\nkey Enter\n" +
                       kSettle + "dump told.txt\nkey Enter\n" + kLeave,
                   real_drives),
            0);
  EXPECT_NE(in.text("told.txt").find("Задача не скопирована: адрес вне дисков задачи!"), std::string::npos)
      << in.text("told.txt").substr(0, 2000);
  EXPECT_TRUE(fs::is_empty(outside));
  fs::remove_all(outside);
}

// The archive's three operations with a rename that fails (EIO) or a kill at each rename they
// make: afterwards (after the next start, for a kill) the task's files are all the old ones or
// all the new ones, nothing of the replacement is left over, and a failure names its file.
TEST(SetupModule, ArchiveReadAndCopyReplaceTheirFilesWholeUnderFaultsAtEveryRename) {
  if (!ns_test::strace_available()) GTEST_SKIP() << "strace cannot trace here";
  struct SetFile {
    std::string path, old_bytes, new_bytes;
  };
  struct Operation {
    const char* name;
    std::string script;
    // Puts the old set in place and the sources of the new one; → the set's files.
    std::function<std::vector<SetFile>(const Installation&)> prepare;
  };
  const std::string clear = "key End\n" + [] {
    std::string s;
    for (int i = 0; i < 14; ++i) s += "key Backspace\n";
    return s;
  }();
  const std::string told = std::string(kSettle) + "dump told.txt\nkey Enter\n";
  auto other_task = [](const Installation& in) {
    in.put("TASKS/other.tsk", "    0 other the other task\r\nTASKS\r\nBASE\r\nTMP\r\n" +
                                  lines_of(in.text("netshort.rem"))[4] + "\r\n" + lines_of(in.text("netshort.rem"))[5] +
                                  "\r\n");
    in.put("TASKS/other.db0", "other elements");
    in.put("TASKS/other.db1", "other wires");
  };
  const Operation operations[] = {
      {"archive over an archived task", menu_entry(2, 0) + kSettle + "key N\n" + told + kLeave,
       [](const Installation& in) {
         std::vector<SetFile> set = {{"TASKS/sample.tsk", "old task file", in.text("netshort.rem")},
                                     {"TASKS/sample.db0", "old elements", in.text("netshort.db0")},
                                     {"TASKS/sample.db1", "old wires", in.text("netshort.db1")}};
         for (const SetFile& f : set) in.put(f.path, f.old_bytes);
         return set;
       }},
      {"read", menu_entry(2, 1) + kSettle + "key Enter\n" + kSettle + "key N\n" + told + kLeave,
       [&](const Installation& in) {
         other_task(in);
         return std::vector<SetFile>{{"netshort.rem", in.text("netshort.rem"), in.text("TASKS/other.tsk")},
                                     {"netshort.db0", in.text("netshort.db0"), in.text("TASKS/other.db0")},
                                     {"netshort.db1", in.text("netshort.db1"), in.text("TASKS/other.db1")}};
       }},
      {"copy over an old copy",
       menu_entry(2, 3) + kSettle + "key Enter\n" + kSettle + clear + "text OUT\nkey Enter\n" + kSettle + "key Y\n" +
           told + kLeave,
       [&](const Installation& in) {
         other_task(in);
         fs::create_directories(in.file("OUT"));
         std::vector<SetFile> set = {{"OUT/other.tsk", "old copy's task file", in.text("TASKS/other.tsk")},
                                     {"OUT/other.db0", "old copy's elements", "other elements"},
                                     {"OUT/other.db1", "old copy's wires", "other wires"}};
         for (const SetFile& f : set) in.put(f.path, f.old_bytes);
         return set;
       }},
  };
  // Files a replacement may leave: temporaries, backups, the journal.
  auto leftovers = [](const Installation& in) {
    std::string found;
    for (const char* dir : {".", "TASKS", "OUT"}) {
      if (!fs::is_directory(in.file(dir))) continue;
      for (const auto& e : fs::directory_iterator(in.file(dir))) {
        const std::string name = e.path().filename().string();
        if (name.find('~') != std::string::npos || name == "netshort.jnl") found += name + " ";
      }
    }
    return found;
  };
  for (const Operation& op : operations) {
    Installation in;
    ASSERT_EQ(in.run({"netshort.001", "netshort.blk"}, ""), 0);
    const std::string block = in.text("netshort.blk");
    const std::string rem = in.text("netshort.rem"), db0 = in.text("netshort.db0"), db1 = in.text("netshort.db1");
    auto reset = [&] {
      in.put("netshort.blk", block);
      in.put("netshort.rem", rem);
      in.put("netshort.db0", db0);
      in.put("netshort.db1", db1);
      return op.prepare(in);
    };
    auto state = [&](const std::vector<SetFile>& set) {
      bool all_old = true, all_new = true;
      for (const SetFile& f : set) {
        const std::string now = in.text(f.path);
        all_old = all_old && now == f.old_bytes;
        all_new = all_new && now == f.new_bytes;
      }
      return all_old ? "old" : all_new ? "new" : "torn";
    };
    std::vector<SetFile> set = reset();
    const ns_test::Command plain = in.command({"netshort.009", "netshort.blk"}, op.script);
    const int renames = ns_test::count_calls(in.dir(), plain, "rename,renameat,renameat2");
    ASSERT_EQ(std::string(state(set)), "new") << op.name;
    ASSERT_GE(renames, 3) << op.name;
    for (int k = 1; k <= renames; ++k) {
      for (const bool kill : {false, true}) {
        SCOPED_TRACE(std::string(op.name) + (kill ? ": kill at rename " : ": EIO at rename ") + std::to_string(k));
        set = reset();
        fs::remove(in.file("told.txt"));
        const std::string inject = "inject=rename,renameat,renameat2:error=EIO" +
                                   std::string(kill ? ":signal=KILL" : "") + ":when=" + std::to_string(k);
        ns_test::Command faulty = in.command({"netshort.009", "netshort.blk"}, op.script);
        faulty.strace = {"-e", inject};
        in.spawn(faulty);
        if (kill) {
          // The next start completes the replacement or undoes it.
          in.put("netshort.blk", block);
          ASSERT_EQ(in.run({"netshort.001", "netshort.blk"}, ""), 0);
          EXPECT_NE(std::string(state(set)), "torn");
        } else {
          const std::string result = state(set);
          EXPECT_EQ(result, "old");
          if (result == "old") {
            const std::string shown = in.text("told.txt");
            EXPECT_NE(shown.find(": задача не изменена!"), std::string::npos) << shown.substr(0, 2000);
          }
        }
        EXPECT_EQ(leftovers(in), "");
      }
    }
  }
}

}  // namespace
