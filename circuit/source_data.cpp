#include "circuit/source_data.h"

#include <algorithm>
#include <array>
#include <charconv>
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
    rows.entries.push_back({row.caption, row.format, caption_width(row.format)});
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

long caption_width(std::string_view format) {
  const std::string number(format.substr(format.empty() ? 0 : 1));
  return std::strtol(number.c_str(), nullptr, 10);
}

namespace {

// The caption with its value, appended to out.
void append_caption(std::string& out, std::string_view caption, long width, std::size_t longest,
                    std::string_view value) {
  const std::size_t start = out.size();
  out += caption;
  if (caption.size() < longest) out.append(longest - caption.size(), ' ');
  const auto w = static_cast<std::size_t>(std::clamp<long>(width, 0, static_cast<long>(longest)));
  char* const to = out.data() + start + (longest - w);
  for (std::size_t i = 0; i < w; ++i) to[i] = i < value.size() ? value[i] : ' ';
}

}  // namespace

std::string printed_caption(std::string_view caption, std::string_view format, std::size_t longest,
                            std::string_view value) {
  std::string text;
  append_caption(text, caption, caption_width(format), longest, value);
  return text;
}

namespace {

// In a value column: the element has no such value.
constexpr const auto& kNone = "нет"_cp;
constexpr int kMotor = 11;
// The longest line the protocol takes, without its line end.
constexpr std::size_t kLineMax = 255;

// printf's "%<width>.3g": to_chars with the general format and a precision is defined as that
// conversion; a value that is no finite number goes through printf itself.
void append_number(std::string& out, double value, int width) {
  std::array<char, 64> buffer{};
  int n = 0;
  if (std::isfinite(value)) {
    const auto r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 3);
    n = static_cast<int>(r.ptr - buffer.data());
  } else {
    n = std::snprintf(buffer.data(), buffer.size(), "%.3g", value);
  }
  if (n < width) out.append(static_cast<std::size_t>(width - n), ' ');
  out.append(buffer.data(), static_cast<std::size_t>(n));
}

// printf's "%<width>s".
void append_text(std::string& out, std::string_view text, std::size_t width) {
  if (text.size() < width) out.append(width - text.size(), ' ');
  out += text;
}

}  // namespace

std::string SourceDataSection::element_lines(const BuilderRows& rows, std::size_t longest, std::uint16_t ind,
                                             const ElementInput& in, const BranchSlot& slot0) {
  std::string out;
  append_element_lines(out, rows, longest, ind, in, slot0);
  return out;
}

void SourceDataSection::append_element_lines(std::string& out, const BuilderRows& rows, std::size_t longest,
                                             std::uint16_t ind, const ElementInput& in, const BranchSlot& slot0) {
  if (heading_pending_) {
    out += "  Исходные данные         E,кВ  R1/R2/R0,Ом  X1/X2/X0,Ом"_cp.view();
    out += "\r\n";
    heading_pending_ = false;
  }
  std::size_t j = 0;
  for (int r = 0; r < kParameterRows && j < rows.entries.size(); ++r) {
    if ((ind >> r & 1U) == 0) continue;
    const CaptionEntry& entry = rows.entries[j];
    const std::size_t start = out.size();
    out += j == 0 ? '*' : ' ';
    append_caption(out, entry.caption, entry.width, longest, in.text[static_cast<std::size_t>(r)]);
    if (j <= 2) {
      // The lines of the sequences' values, as printf formats them into a line of at most
      // kLineMax characters; "%s" ends the caption at a NUL.
      if (const std::size_t nul = out.find('\0', start + 1); nul != std::string::npos) out.resize(nul);
      if (j == 0) {
        append_number(out, std::sqrt(slot0.er * slot0.er + slot0.ei * slot0.ei), 12);
        append_number(out, slot0.r1, 13);
        append_number(out, slot0.x1, 13);
      } else if (j == 1) {
        append_number(out, slot0.r2, 25);
        append_number(out, slot0.x2, 13);
      } else if (in.kind != kMotor) {
        append_number(out, slot0.r0, 25);
        append_number(out, slot0.x0, 13);
      } else {
        // The motor's model leaves it out of the zero-sequence network: its R0 and X0 are stand-ins.
        append_text(out, kNone.view(), 25);
        append_text(out, kNone.view(), 13);
      }
      if (out.size() - start > kLineMax) out.resize(start + kLineMax);
    }
    out += "\r\n";
    ++j;
  }
}

std::string SourceDataSection::results_heading() {
  std::string out = "\r\n";
  out += "Точка КЗ  Вид КЗ  Элемент       Ток, кА/град.   Напр-е, кВ/град."_cp.view();
  out += "\r\n\r\n";
  return out;
}

}  // namespace circuit
