/*
 * Cuts the text into lines once, then answers each section search by scanning those lines from the
 * top. Section and value lines are taken apart by a cursor that only moves forward, so their parts
 * must be asked for in the order they stand. A section line that stops making sense keeps what was
 * read so far and leaves the rest at its defaults; no error is reported.
 */
#include "model/parameter_file.h"

#include <cstdio>
#include <memory>

#include "platform/common/cp866.h"
#include "platform/common/dos_text.h"
#include "platform/common/number_text.h"

namespace {

using dos_text::is_space;

std::string cut(std::string_view s, std::size_t n) { return std::string(s.substr(0, n)); }

// A cursor over one line that reads like the conversions of sscanf.
class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}

  // %s: the next word; empty at the end of the line.
  std::string_view word() {
    skip_blanks();
    const std::size_t start = pos_;
    while (pos_ < s_.size() && !is_space(s_[pos_])) ++pos_;
    return s_.substr(start, pos_ - start);
  }

  // %u into 16 bits: optional sign, at least one digit. nullopt (the conversion fails) without
  // a digit, and for a number outside 0-65535: it is refused, not wrapped into 16 bits.
  std::optional<std::uint16_t> number() {
    const IntegerText n = read_integer_text(s_.substr(pos_), 0, 0xFFFF);
    if (!n.fits) return std::nullopt;
    // n.end counts from pos_, hence the addition; a refused number leaves the cursor where it was.
    pos_ += n.end;
    return static_cast<std::uint16_t>(n.value);
  }

 private:
  void skip_blanks() {
    while (pos_ < s_.size() && is_space(s_[pos_])) ++pos_;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
};

std::vector<std::string> split_lines(std::string_view text) {
  // text becomes a view into whole, which must therefore live until the loop has copied the last
  // line.
  const std::string whole = dos_text::text_of(text);
  text = whole;
  std::vector<std::string> lines;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    // The readers hold a line as a C string: it ends at a NUL.
    line = line.substr(0, line.find('\0'));
    // Empty lines are kept, since rows are found by counting lines in pairs; a final LF adds none,
    // so "a\n\nb\n" gives three lines.
    lines.push_back(cut(line, kParameterLineMax));
  }
  return lines;
}

}  // namespace

bool is_section_line(std::string_view line) { return line.find("box") != std::string_view::npos; }

ElementTypeBlock parse_section_line(std::string_view line) {
  ElementTypeBlock block;
  Scanner scan(line);
  if (scan.word().empty()) return block;
  const auto kind = scan.number();
  if (!kind) return block;
  block.kind = *kind;
  for (auto& mask : block.masks) {
    const auto m = scan.number();
    // With "box 3 7 70000 1 1 1 cat" the kind is 3 and mask 0 is 7; 70000 is refused, so the other
    // masks stay 0 and the catalogue empty.
    if (!m) return block;
    mask = *m;
  }
  block.catalogue = cut(scan.word(), kParameterWordMax);
  return block;
}

void parse_value_line(std::string_view line, ParameterRow& row) {
  const auto bar = line.find('|');
  row.format = cut(line.substr(0, bar), kParameterWordMax);
  // Cleared first so that a reused row keeps no old limits when the line has no bar.
  row.min.clear();
  row.max.clear();
  row.field.clear();
  if (bar == std::string_view::npos) return;
  Scanner scan(line.substr(bar + 1));
  // The words go by position: "%5.2f|0 100 U" gives min "0", max "100", field "U", but "%5.2f|100
  // U" gives min "100", max "U" and no field.
  row.min = cut(scan.word(), kParameterWordMax);
  row.max = cut(scan.word(), kParameterWordMax);
  row.field = cut(scan.word(), kParameterWordMax);
}

std::optional<ParameterFile> ParameterFile::open(const std::filesystem::path& path) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) return std::nullopt;
  std::string text;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) text.append(buffer, n);
  // fread returns 0 at the end and on an error alike; this test keeps a half-read file from being
  // parsed.
  if (std::ferror(f.get())) return std::nullopt;
  return from_text(text);
}

ParameterFile ParameterFile::from_text(std::string_view text) {
  ParameterFile file;
  file.lines_ = split_lines(text);
  return file;
}

std::optional<ParameterSection> ParameterFile::find_section(int kind, int max_rows) const {
  std::size_t i = 0;
  ParameterSection section;
  for (;; ++i) {
    if (i == lines_.size()) return std::nullopt;
    if (!is_section_line(lines_[i])) continue;
    section.block = parse_section_line(lines_[i]);
    if (section.block.kind == kind) break;
  }
  ++i;
  // Only a caption position is tested for a new section; a value line containing "box" is taken as
  // a value.
  while (static_cast<int>(section.rows.size()) < max_rows && i < lines_.size() && !is_section_line(lines_[i])) {
    ParameterRow row;
    row.caption = lines_[i++];
    // A caption line at the end of the file has an empty value line.
    parse_value_line(i < lines_.size() ? std::string_view(lines_[i++]) : std::string_view{}, row);
    section.rows.push_back(std::move(row));
  }
  return section;
}

std::string winding_scheme_text(std::string_view text) {
  // The two strings pair up by index, one CP866 byte to one Latin letter, so the length never
  // changes: "Ун/Д" becomes "Y0/D".
  static constexpr std::string_view kCyrillic = "УуДдНн"_cp.view();
  static constexpr std::string_view kLatin = "YYDD00";
  std::string s(text);
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const std::size_t i = kCyrillic.find(c);
    if (i != std::string_view::npos) c = kLatin[i];
  }
  return s;
}
