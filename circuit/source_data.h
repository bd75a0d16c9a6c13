// The builder's reading of the parameter file (the captions and formats of the rows of mask 1)
// and the source-data section it appends to the protocol.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "circuit/element_models.h"
#include "model/parameter_file.h"

namespace circuit {

struct CaptionEntry {
  std::string caption;  // the caption line without its line end
  std::string format;
  long width = 0;  // of the value, from the format (caption_width)
};

struct BuilderRows {
  std::uint16_t required_mask = 0;    // mask 1 of the kind's section
  std::vector<CaptionEntry> entries;  // the rows of mask 1, in file order
};

// The rows of mask 1 of a section read with kBuilderRowsMax rows.
BuilderRows builder_rows(const ParameterSection& section);
// The rows of the kind's section; nullopt when the file has no section of that kind.
std::optional<BuilderRows> read_builder_rows(const ParameterFile& file, int kind);
// Raises longest to the longest caption of rows.
void raise_longest(const BuilderRows& rows, std::size_t& longest);

// The element's parameters are complete when IND without bit 15 equals mask 1.
bool parameters_complete(std::uint32_t ind, std::uint16_t required_mask);

// "  Исходные данные ..." once per run, then the lines of every printed element.
class SourceDataSection {
 public:
  // The lines of one element, with CR LF line ends: the heading first when it is still due.
  std::string element_lines(const BuilderRows& rows, std::size_t longest, std::uint16_t ind, const ElementInput& in,
                            const BranchSlot& slot0);
  // The same appended to out.
  void append_element_lines(std::string& out, const BuilderRows& rows, std::size_t longest, std::uint16_t ind,
                            const ElementInput& in, const BranchSlot& slot0);
  static std::string results_heading();

 private:
  bool heading_pending_ = true;
};

// The caption with its last w characters, from position L - w on, replaced by the first w
// characters of the parameter text (w from the format, "%8.3f" gives 8).
std::string printed_caption(std::string_view caption, std::string_view format, std::size_t longest,
                            std::string_view value);
// printf's "%.3g" of value into out (room for 16 characters); the length written.
int put_general3(double value, char* out);
// The number after the format's first character, as strtol reads it (0 without one).
long caption_width(std::string_view format);

}  // namespace circuit
