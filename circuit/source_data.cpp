#include "circuit/source_data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/common/cp866.h"

namespace circuit {

BuilderRows builder_rows(const ParameterSection& section) {
  BuilderRows rows;
  rows.required_mask = section.block.masks[1];
  for (std::size_t r = 0; r < section.rows.size(); ++r) {
    if ((rows.required_mask >> r & 1U) == 0) continue;
    const ParameterRow& row = section.rows[r];
    rows.entries.push_back({row.caption, row.format});
  }
  return rows;
}

std::optional<BuilderRows> read_builder_rows(const ParameterFile& file, int kind) {
  const auto section = file.find_section(kind, kBuilderRowsMax);
  if (!section) return std::nullopt;
  return builder_rows(*section);
}

void raise_longest(const BuilderRows& rows, std::size_t& longest) {
  for (const CaptionEntry& e : rows.entries) longest = std::max(longest, e.caption.size());
}

bool parameters_complete(std::uint32_t ind, std::uint16_t required_mask) { return (ind & 0x7FFF) == required_mask; }

std::string printed_caption(std::string_view caption, std::string_view format, std::size_t longest,
                            std::string_view value) {
  std::string text(caption);
  if (text.size() < longest) text.resize(longest, ' ');
  const std::string number(format.substr(format.empty() ? 0 : 1));
  long w = std::strtol(number.c_str(), nullptr, 10);
  w = std::clamp<long>(w, 0, static_cast<long>(longest));
  const auto width = static_cast<std::size_t>(w);
  const std::size_t from = longest - width;
  for (std::size_t i = 0; i < width; ++i) text[from + i] = i < value.size() ? value[i] : ' ';
  return text;
}

namespace {

// In a value column: the element has no such value.
constexpr const auto& kNone = "нет"_cp;
constexpr int kMotor = 11;

std::string line_end(const char* buffer, int n, std::size_t size) {
  const auto length = static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(size) - 1));
  return std::string(buffer, length) + "\r\n";
}

}  // namespace

std::string SourceDataSection::element_lines(const BuilderRows& rows, std::size_t longest, std::uint16_t ind,
                                             const ElementInput& in, const BranchSlot& slot0) {
  std::string out;
  if (heading_pending_) {
    out += "  Исходные данные         E,кВ  R1/R2/R0,Ом  X1/X2/X0,Ом"_cp.view();
    out += "\r\n";
    heading_pending_ = false;
  }
  char buffer[256];
  std::size_t j = 0;
  for (int r = 0; r < kParameterRows && j < rows.entries.size(); ++r) {
    if ((ind >> r & 1U) == 0) continue;
    const CaptionEntry& entry = rows.entries[j];
    const std::string text = printed_caption(entry.caption, entry.format, longest,
                                             in.text[static_cast<std::size_t>(r)]);
    if (j == 0) {
      const double emf = std::sqrt(slot0.er * slot0.er + slot0.ei * slot0.ei);
      const int n = std::snprintf(buffer, sizeof buffer, "*%s%12.3g%13.3g%13.3g", text.c_str(), emf, slot0.r1,
                                  slot0.x1);
      out += line_end(buffer, n, sizeof buffer);
    } else if (j == 1) {
      const int n = std::snprintf(buffer, sizeof buffer, " %s%25.3g%13.3g", text.c_str(), slot0.r2, slot0.x2);
      out += line_end(buffer, n, sizeof buffer);
    } else if (j == 2) {
      // The motor's model leaves it out of the zero-sequence network: its R0 and X0 are stand-ins.
      const int n = in.kind != kMotor
                        ? std::snprintf(buffer, sizeof buffer, " %s%25.3g%13.3g", text.c_str(), slot0.r0, slot0.x0)
                        : std::snprintf(buffer, sizeof buffer, " %s%25s%13s", text.c_str(), kNone.c_str(),
                                        kNone.c_str());
      out += line_end(buffer, n, sizeof buffer);
    } else {
      out += " " + text + "\r\n";
    }
    ++j;
  }
  return out;
}

std::string SourceDataSection::results_heading() {
  std::string out = "\r\n";
  out += "Точка КЗ  Вид КЗ  Элемент       Ток, кА/град.   Напр-е, кВ/град."_cp.view();
  out += "\r\n\r\n";
  return out;
}

}  // namespace circuit
