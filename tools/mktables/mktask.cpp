// Writes the element and wire tables of an archived task from a readable description:
//   mktask <description> <directory> <name>      writes <directory>/<name>.db0 and .db1
// The description (UTF-8) has one line per record; '#' starts a comment line:
//   element XUL YUL KC DC IND | PRM0 | PRM1 | ... | PRME   (KC may be written 0x0307)
//   wire XB YB XE YE
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/common/cp866.h"
#include "tools/mktables/system_tables.h"

namespace {

constexpr int kParameters = 15;

// Strips blanks only, so tabs stay. The early return covers empty and all-blank input, for which
// the subtraction below would have no valid positions. "  ab " gives b = 2 and a last position of
// 3, hence length 2.
std::string trimmed(const std::string& s) {
  const std::size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Returns false so that a caller can report and give up in one return statement.
bool fail(const std::string& where, const std::string& what) {
  std::fprintf(stderr, "mktask: %s: %s\n", where.c_str(), what.c_str());
  return false;
}

// Parses the whole line before touching the table. The part ahead of the first '|' is read as
// words; without any '|' the find yields npos and substr takes the entire line.
bool element(dbase::Table& t, const std::string& line, const std::string& where) {
  std::istringstream head(line.substr(0, line.find('|')));
  std::string word, kc;
  double x = 0, y = 0;
  int dc = 0;
  long ind = 0;
  if (!(head >> word >> x >> y >> kc >> dc >> ind)) return fail(where, "element XUL YUL KC DC IND | PRM0 | ...");
  std::vector<std::string> prm;
  // Starts each round on a bar and takes the text up to the next one or the line's end. "| A || B"
  // gives "A", "" and "B", so an empty entry keeps its place in the numbering.
  for (std::size_t at = line.find('|'); at != std::string::npos;) {
    const std::size_t next = line.find('|', at + 1);
    prm.push_back(trimmed(line.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1)));
    at = next;
  }
  // PRME is directly followed by IND in element_table, so a sixteenth parameter would land in IND.
  if (prm.size() > kParameters) return fail(where, "more than 15 parameters");
  t.blank();
  t.field("XUL").assign_double(x);
  t.field("YUL").assign_double(y);
  // Base 0 lets strtol accept both 775 and 0x0307 for the same value; a leading 0 alone means
  // octal.
  t.field("KC").assign_int(static_cast<std::int16_t>(std::strtol(kc.c_str(), nullptr, 0)));
  t.field("DC").assign_int(static_cast<std::int16_t>(dc));
  // Parameters are addressed by field number, which relies on element_table listing PRM0 to PRME
  // consecutively: entry n goes to first + n. Empty entries are skipped and keep what blank() left
  // there.
  const int first = t.field("PRM0").number();
  for (std::size_t n = 0; n < prm.size(); ++n)
    if (!prm[n].empty() && t.field(first + static_cast<int>(n)).assign(cp866::from_utf8(prm[n])) != dbase::Result::ok)
      return fail(where, "parameter " + std::to_string(n) + " does not fit");
  t.field("IND").assign_long(static_cast<std::int32_t>(ind));
  return t.append() == dbase::Result::ok || fail(where, "cannot append");
}

bool wire(dbase::Table& t, const std::string& line, const std::string& where) {
  std::istringstream in(line);
  std::string word;
  double xb = 0, yb = 0, xe = 0, ye = 0;
  if (!(in >> word >> xb >> yb >> xe >> ye)) return fail(where, "wire XB YB XE YE");
  t.blank();
  t.field("XB").assign_double(xb);
  t.field("YB").assign_double(yb);
  t.field("XE").assign_double(xe);
  t.field("YE").assign_double(ye);
  return t.append() == dbase::Result::ok || fail(where, "cannot append");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: mktask <description> <directory> <name>\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    fail(argv[1], "cannot be read");
    return 1;
  }
  const std::string base = std::string(argv[2]) + "/" + argv[3];
  dbase::Library db;  // errors end the program with status 1
  dbase::Table* elements = db.create(base + ".db0", system_tables::element_table());
  dbase::Table* wires = db.create(base + ".db1", system_tables::wire_table());
  if (elements == nullptr || wires == nullptr) return 1;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    // Counted before blank and comment lines are skipped, so messages carry the line's real
    // position in the file, from 1.
    const std::string where = std::string(argv[1]) + ":" + std::to_string(++number);
    const std::string text = trimmed(line);
    if (text.empty() || text[0] == '#') continue;
    // The blank inside each keyword makes it match as a whole word: "elements 1" is refused.
    // Indented records work because the text is already trimmed.
    const bool ok = text.starts_with("element ") ? element(*elements, text, where)
                    : text.starts_with("wire ")  ? wire(*wires, text, where)
                                                 : fail(where, "neither element nor wire");
    if (!ok) return 1;
  }
  return db.close_all() == dbase::Result::ok ? 0 : 1;
}
