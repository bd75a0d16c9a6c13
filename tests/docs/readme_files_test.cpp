// Every file a folder's README.md names is in that folder (or, for a name with a folder in it, at
// that path from the folder or from the top of the tree), or the build makes it there. A name is a
// word with one of the tree's file extensions: in the text, in a table cell, alone in backticks or
// as a link's target; "a.h/.cpp" names a.h and a.cpp, and a name with '*' must match a file. Not
// names: the words of a command in backticks (`shot FILE.png`), a name in double quotes (a file a
// run makes, "script.txt"), a fenced code block, and anything under build/.
// And every source file lies in a folder whose README (or that of the nearest folder above) says
// in its "May include:" paragraph what the file may include.
#include <gtest/gtest.h>

#include <fnmatch.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kExtensions = "(?:h|cpp|txt|md|sh|cmake|png|dbf)";
const std::regex kName("(?:[\\w*.-]+/)*[\\w*][\\w*.-]*\\." + kExtensions + "((?:/\\." + kExtensions + ")*)");

bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The names of one token found by kName: its own and those of its "/.ext" tail.
void add_names(const std::smatch& m, std::vector<std::string>& names) {
  const std::string whole = m.str(0), tail = m.str(1);
  const std::string first = whole.substr(0, whole.size() - tail.size());
  names.push_back(first);
  const std::string stem = first.substr(0, first.rfind('.'));
  for (std::size_t at = tail.find("/."); at != std::string::npos; at = tail.find("/.", at + 2)) {
    const std::size_t end = tail.find('/', at + 2);
    names.push_back(stem + tail.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1));
  }
}

// The names in a stretch of text: tokens that stand as words of their own.
void scan_names(const std::string& text, std::vector<std::string>& names) {
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kName); it != std::sregex_iterator(); ++it) {
    const auto begin = static_cast<std::size_t>(it->position(0)), end = begin + static_cast<std::size_t>(it->length(0));
    if (begin > 0 && (word_char(text[begin - 1]) || std::string("$<~/\\").find(text[begin - 1]) != std::string::npos))
      continue;
    if (end < text.size() && (word_char(text[end]) || text[end] == '/')) continue;
    add_names(*it, names);
  }
}

// Replaces every match of `pattern` by a blank, after handing its group 1 to `take`.
template <class Take>
std::string cut(const std::string& text, const std::regex& pattern, Take take) {
  std::string rest;
  auto from = text.begin();
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
    rest.append(from, text.begin() + it->position(0));
    rest += ' ';
    take(it->str(1));
    from = text.begin() + it->position(0) + it->length(0);
  }
  rest.append(from, text.end());
  return rest;
}

std::vector<std::string> file_names(const std::string& readme) {
  std::vector<std::string> names;
  std::string text;
  {
    std::istringstream lines(readme);
    bool fenced = false;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("```", 0) == 0) {
        fenced = !fenced;
        continue;
      }
      if (!fenced) text += line + '\n';
    }
  }
  text = cut(text, std::regex("\\]\\(([^)\\s]*)\\)"), [&](const std::string& target) {
    if (target.find("://") == std::string::npos && !target.empty() && target[0] != '#')
      names.push_back(target.substr(0, target.find('#')));
  });
  text = cut(text, std::regex("`([^`]*)`"), [&](const std::string& code) {
    std::smatch m;
    if (std::regex_match(code, m, kName)) add_names(m, names);
  });
  text = cut(text, std::regex("\"([^\"\\n]*)\""), [](const std::string&) {});
  scan_names(text, names);
  std::erase_if(names, [](const std::string& n) { return n.rfind("build/", 0) == 0; });
  return names;
}

bool matches_a_file(const fs::path& pattern) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(pattern.parent_path(), error))
    if (fnmatch(pattern.filename().c_str(), entry.path().filename().c_str(), 0) == 0) return true;
  return false;
}

// Whether the name a README of `folder` (relative to the tree's top) gives is there.
bool names_a_file(const fs::path& folder, const std::string& name) {
  const fs::path source(NETSHORT_SOURCE), build(NETSHORT_BUILD);
  std::vector<fs::path> places = {source / folder / name, build / folder / name, build / "generated" / folder / name};
  if (name.find('/') != std::string::npos) places.push_back(source / name);
  for (const auto& place : places)
    if (name.find('*') != std::string::npos ? matches_a_file(place) : fs::exists(place)) return true;
  return false;
}

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The files of the tree whose name `take` takes, from the tree's top, outside the build trees and
// hidden folders.
template <class Take>
std::vector<fs::path> tree_files(Take take) {
  std::vector<fs::path> found;
  const fs::path source(NETSHORT_SOURCE);
  for (auto it = fs::recursive_directory_iterator(source); it != fs::recursive_directory_iterator(); ++it) {
    const std::string leaf = it->path().filename().string();
    if (it->is_directory() && (leaf.rfind('.', 0) == 0 || leaf.rfind("build", 0) == 0)) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file() && take(leaf)) found.push_back(fs::relative(it->path(), source));
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<fs::path> readmes() {
  return tree_files([](const std::string& leaf) { return leaf == "README.md"; });
}

// What the paragraph of a folder's README that starts a line with "May include:" allows (up to its
// blank line): its words
// with a '/' (folders, "uilib/", and files, "launcher/chain_block.h"), for every file of the
// folder; those after "tests also" for its tests alone. Other words (SDL2, X11) are not paths.
struct MayInclude {
  bool given = false;
  std::vector<std::string> all, tests;
};

MayInclude may_include(const std::string& readme) {
  MayInclude allowed;
  const std::string head = "May include:";
  std::size_t at = readme.rfind(head, 0) == 0 ? 0 : readme.find("\n" + head);
  if (at == std::string::npos) return allowed;
  if (readme[at] == '\n') ++at;
  allowed.given = true;
  const std::size_t end = readme.find("\n\n", at);
  const std::string text = readme.substr(at + head.size(), end == std::string::npos ? end : end - at - head.size());
  const std::size_t tests = std::min(text.find("tests also"), text.size());
  static const std::regex kPath("[\\w.-]*/[\\w./-]*");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kPath); it != std::sregex_iterator(); ++it) {
    std::string path = it->str(0);
    while (!path.empty() && (path.back() == '/' || path.back() == '.')) path.pop_back();
    (static_cast<std::size_t>(it->position(0)) < tests ? allowed.all : allowed.tests).push_back(path);
  }
  return allowed;
}

// A test's file: a *_test.cpp, a bench_*.cpp, or a fuzz target's.
bool test_file(const fs::path& file) {
  const std::string leaf = file.filename().string();
  return leaf.ends_with("_test.cpp") || leaf.starts_with("bench_") || file.string().find("/fuzz/") != std::string::npos;
}

bool under(const std::string& include, const std::vector<std::string>& paths) {
  return std::any_of(paths.begin(), paths.end(),
                     [&](const std::string& p) { return include == p || include.starts_with(p + "/"); });
}

// The quoted includes of a source file.
std::vector<std::string> includes(const fs::path& file) {
  static const std::regex kInclude("^\\s*#\\s*include\\s*\"([^\"]+)\"");
  std::vector<std::string> found;
  std::istringstream lines(read_text(fs::path(NETSHORT_SOURCE) / file));
  std::smatch m;
  for (std::string line; std::getline(lines, line);)
    if (std::regex_search(line, m, kInclude)) found.push_back(m.str(1));
  return found;
}

}  // namespace

TEST(ReadmeNames, TheNamesOfAReadmeText) {
  struct Case {
    const char* text;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"- a.h/.cpp: the a; b.h, b.cpp and main.cpp.", {"a.h", "a.cpp", "b.h", "b.cpp", "main.cpp"}},
      {"| x | `c.txt` | *_test.cpp, bench_*.cpp |", {"c.txt", "*_test.cpp", "bench_*.cpp"}},
      {"see ../run.sh and data/netshort.c01.txt, [guide](doc/guide-script.txt#top).",
       {"doc/guide-script.txt", "../run.sh", "data/netshort.c01.txt"}},
      {"`shot FILE.png` with \"script.txt\", `NETSHORT_INPUT=s.txt\nnetshort`, netshort.db0, $HOME/x.txt", {}},
      {"```\nmake x.cpp\n```\nbuild/artefacts/a.png; netshort.tar.gz; y.md.", {"y.md"}},
  };
  for (const Case& c : cases) EXPECT_EQ(file_names(c.text), c.names) << c.text;
}

TEST(ReadmeNames, EveryFileAFolderReadmeNamesIsThere) {
  const auto found = readmes();
  ASSERT_GT(found.size(), 10u) << "the README files of " << NETSHORT_SOURCE;
  for (const fs::path& readme : found) {
    const fs::path folder = readme.parent_path();
    for (const std::string& name : file_names(read_text(fs::path(NETSHORT_SOURCE) / readme)))
      EXPECT_TRUE(names_a_file(folder, name))
          << readme.string() << " names " << name << ", which " << (folder.empty() ? "the top" : folder.string() + "/")
          << " does not hold";
  }
}

TEST(ReadmeIncludes, TheMayIncludeParagraph) {
  const MayInclude allowed = may_include(
      "# x\n\nMay include: platform/common, uilib/ and launcher/chain_block.h (SDL2, X11); its tests also\n"
      "tests/support.\n\nNo scheme/ here.\n");
  EXPECT_TRUE(allowed.given);
  EXPECT_EQ(allowed.all, (std::vector<std::string>{"platform/common", "uilib", "launcher/chain_block.h"}));
  EXPECT_EQ(allowed.tests, (std::vector<std::string>{"tests/support"}));
  EXPECT_FALSE(may_include("# x\n\n- a.h: the a, with a \"May include:\" in its text.\n").given);
}

// Every source file belongs to the README of its folder or of the nearest folder above it that has
// one (not the tree's top); that README says what the folder may include, and every quoted include
// of the file lies in the folder itself or in what the README allows.
TEST(ReadmeIncludes, EveryFolderIncludesOnlyWhatItsReadmeAllows) {
  const fs::path source(NETSHORT_SOURCE);
  const auto sources = tree_files(
      [](const std::string& leaf) { return leaf.ends_with(".cpp") || leaf.ends_with(".h"); });
  ASSERT_GT(sources.size(), 100u) << "the sources of " << NETSHORT_SOURCE;
  for (const fs::path& file : sources) {
    fs::path folder = file.parent_path();
    while (!folder.empty() && !fs::exists(source / folder / "README.md")) folder = folder.parent_path();
    if (folder.empty()) {
      ADD_FAILURE() << file.string() << " lies in no folder with a README";
      continue;
    }
    const fs::path readme = folder / "README.md";
    const MayInclude allowed = may_include(read_text(source / readme));
    if (!allowed.given) {
      ADD_FAILURE() << readme.string() << " has no \"May include:\" line (for " << file.string() << ")";
      continue;
    }
    for (const std::string& include : includes(file))
      EXPECT_TRUE(include.starts_with(folder.string() + "/") || under(include, allowed.all) ||
                  (test_file(file) && under(include, allowed.tests)))
          << file.string() << " includes " << include << ", which " << readme.string() << " does not allow";
  }
}
