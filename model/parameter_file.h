// The parameter file netshort.tbl: per element kind a section line and two lines per
// parameter row. A CP866 text file that the user edits; the program only reads it.
//
//   section line   any line containing "box"; words "%*s %u %u %u %u %u %u %s":
//                  skipped word, kind, mask 0 .. mask 4, catalogue name (optional)
//   caption line   the row as the form shows it: caption, then blanks for the value
//   value line     format|min max field   (format up to the first '|' or the line end;
//                  then blank-separated words: lower and upper limit, catalogue field)
//
// Lines end in LF or CR LF and hold at most 79 characters; the rest of a longer line is
// dropped. A Ctrl-Z ends the text, as in a DOS text file. Numbers missing from a section line
// read as 0, a missing word as empty.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kParameterLineMax = 79;
// Formats, limits, catalogue fields and catalogue names keep at most this many characters.
inline constexpr std::size_t kParameterWordMax = 8;
inline constexpr int kParameterMaskCount = 5;
// Rows read per section: the parameter entry reads rows 0 .. 14 (PRM0 .. PRME), the circuit
// builder rows 0 .. 15.
inline constexpr int kEntryRowsMax = 15;
inline constexpr int kBuilderRowsMax = 16;

// The section line of one element kind.
struct ElementTypeBlock {
  std::uint16_t kind = 0;
  // Bit i set: parameter row i belongs to the set. Mask 1 is the one the builder requires.
  std::array<std::uint16_t, kParameterMaskCount> masks{};
  std::string catalogue;  // element catalogue name without extension; empty: none

  // Whether an element's IND, bit 15 (printed) aside, marks exactly the rows the builder
  // requires (mask 1): else the element lacks parameters.
  bool complete(std::int32_t ind) const { return (static_cast<std::uint32_t>(ind) & 0x7FFFu) == masks[1]; }

  // The mask of a parameter set (bits 0-2 of the chain flag); sets 5 to 7 have none and give 0.
  std::uint16_t mask(int parameter_set) const {
    return parameter_set >= 0 && parameter_set < kParameterMaskCount ? masks[static_cast<std::size_t>(parameter_set)]
                                                                     : 0;
  }
};

// Row i of a section is the parameter stored in the field PRM0 + i.
struct ParameterRow {
  std::string caption;  // the caption line without its line end
  std::string format;   // printf-style conversion; not beginning with '%': a caption-only row
  std::string min;      // limits as text; empty when absent (reads as 0)
  std::string max;
  std::string field;  // catalogue field holding this parameter; empty when none
};

struct ParameterSection {
  ElementTypeBlock block;
  std::vector<ParameterRow> rows;
};

class ParameterFile {
 public:
  // Reads the whole file; nullopt when it cannot be opened or read.
  static std::optional<ParameterFile> open(const std::filesystem::path& path);
  // The file's bytes as they would be read from disk.
  static ParameterFile from_text(std::string_view text);

  // Searches from the top for the first section line of kind and reads at most max_rows of its
  // rows: they end at the end of the file or at the next caption line containing "box".
  // nullopt when no section has the kind.
  std::optional<ParameterSection> find_section(int kind, int max_rows) const;

  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

bool is_section_line(std::string_view line);
ElementTypeBlock parse_section_line(std::string_view line);
// Fills format, min, max and field of row from a value line.
void parse_value_line(std::string_view line, ParameterRow& row);

// A winding scheme text (Y0/D, D/Y0, Y/Y0/D, ...) as the models and the winding code read it:
// Latin letters in capitals, and the Cyrillic letters of the Russian notation read as the Latin
// ones they stand for: У as Y, Д as D, н (the star's neutral, Ун) as the 0 of Y0.
std::string winding_scheme_text(std::string_view text);
