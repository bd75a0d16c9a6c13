/*
 * Formats the source-data lines of the protocol from the captions of the parameter file, the
 * element's texts and the values of its branch slot. The rows of a kind are read first,
 * raise_longest then finds the common caption length over the kinds to be printed, and
 * append_element_lines uses both for each element. The heading goes out with the first element
 * only, so one SourceDataSection has to serve a whole run. Numbers pass through put_general3,
 * which does most values by a single scaling and leaves doubtful ones to the standard library.
 */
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
    // Bit r of the mask stands for row r: mask 13 (binary 1101) keeps rows 0, 2 and 3.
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

// Never lowers longest, so calls for several kinds in turn leave the maximum over them all.
void raise_longest(const BuilderRows& rows, std::size_t& longest) {
  for (const CaptionEntry& e : rows.entries) longest = std::max(longest, e.caption.size());
}

// An exact match: an extra bit fails just as a missing one does. For mask 0x57, IND 0x8057 passes
// and 0x17 fails for want of bit 6.
bool parameters_complete(std::uint32_t ind, std::uint16_t required_mask) { return (ind & 0x7FFF) == required_mask; }

long caption_width(std::string_view format) {
  // strtol needs a terminated string, which a string_view does not promise, hence the copy.
  const std::string number(format.substr(format.empty() ? 0 : 1));
  return std::strtol(number.c_str(), nullptr, 10);
}

namespace {

// The caption with its value, appended to out.
void append_caption(std::string& out, std::string_view caption, long width, std::size_t longest,
                    std::string_view value) {
  // out may already hold earlier lines and the line's first mark, so columns count from here.
  const std::size_t start = out.size();
  out += caption;
  if (caption.size() < longest) out.append(longest - caption.size(), ' ');
  // Keeps the offset longest - w from going negative when the format is wider than the caption
  // column.
  const auto w = static_cast<std::size_t>(std::clamp<long>(width, 0, static_cast<long>(longest)));
  // The value overwrites the caption's tail. With longest 16 and width 6 it takes columns 10 to
  // 15, so "Rated current, A" with "1000" becomes "Rated curr1000  ".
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

// Three significant digits of a value of 1e-20 <= a < 1e20 by one exact scaling, and its decimal
// exponent; false when the scaled value is too close to a rounding boundary to tell (the scaling
// is off by 2^-53 of it at most).
bool three_digits(double a, int& digits, int& exponent) {
  // Written as a negation so that a NaN is refused as well.
  if (!(a >= 1e-20 && a < 1e20)) return false;
  // Powers of ten up to 1e22 are exact doubles, so the scaling below rounds only once. For x = -20
  // the factor is 1e22, the last entry.
  static constexpr std::array<double, 23> kTen = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  int x = static_cast<int>(std::floor(std::log10(a)));
  double scaled = 0;
  // log10 may land on the wrong side of a power of ten; the loop then moves x by one and scales
  // again.
  for (int tries = 0; tries < 3; ++tries) {
    scaled = x <= 2 ? a * kTen[static_cast<std::size_t>(2 - x)] : a / kTen[static_cast<std::size_t>(x - 2)];
    if (scaled < 100) --x;
    else if (scaled >= 1000) ++x;
    else break;
  }
  constexpr double kMargin = 1e-9;
  // Next to 100 or 1000 the decade itself is in doubt. An exact power of ten ends here too: 1
  // scales to 100 and is left to the caller's fallback.
  if (scaled < 100 + kMargin || scaled >= 1000 - kMargin) return false;
  const double whole = std::floor(scaled);
  // A tie cannot be settled on the scaled value: 1.125 becomes 112.5 and is refused.
  if (std::abs(scaled - whole - 0.5) < kMargin) return false;
  digits = static_cast<int>(whole) + (scaled - whole > 0.5 ? 1 : 0);
  // 999.6 rounds up to 1000, which becomes digits 100 with exponent 3 and so prints as 1e+03.
  if (digits == 1000) {
    digits = 100;
    ++x;
  }
  exponent = x;
  return true;
}

}  // namespace

// Callers must use the returned length, since the text is not terminated on every path.
int put_general3(double value, char* out) {
  int digits = 0, x = 0;
  if (!std::isfinite(value) || (value != 0 && !three_digits(std::abs(value), digits, x))) {
    // Infinities and NaN keep the C library's own spelling, sign included.
    if (!std::isfinite(value)) return std::snprintf(out, 16, "%.3g", value);
    const auto r = std::to_chars(out, out + 16, value, std::chars_format::general, 3);
    return static_cast<int>(r.ptr - out);
  }
  char* p = out;
  // signbit, not value < 0, so that negative zero prints as "-0".
  if (std::signbit(value)) *p++ = '-';
  if (value == 0) {
    *p++ = '0';
    return static_cast<int>(p - out);
  }
  const char d[3] = {static_cast<char>('0' + digits / 100), static_cast<char>('0' + digits / 10 % 10),
                     static_cast<char>('0' + digits % 10)};
  // The digits after the point, trailing zeros dropped, and the point with them when none is left.
  auto fraction = [&p](const char* from, int count) {
    while (count > 0 && from[count - 1] == '0') --count;
    if (count == 0) return;
    *p++ = '.';
    for (int i = 0; i < count; ++i) *p++ = from[i];
  };
  // The rule of %g for three digits, applied to the exponent after rounding.
  if (x < -4 || x >= 3) {
    *p++ = d[0];
    fraction(d + 1, 2);
    *p++ = 'e';
    *p++ = x < 0 ? '-' : '+';
    const int e = std::abs(x);
    if (e >= 100) *p++ = static_cast<char>('0' + e / 100);
    *p++ = static_cast<char>('0' + e / 10 % 10);
    *p++ = static_cast<char>('0' + e % 10);
  } else if (x >= 0) {
    // For 12.5 the digits are 125 and x is 1: "12" goes before the point and "5" after it.
    for (int i = 0; i <= x; ++i) *p++ = d[i];
    fraction(d + x + 1, 2 - x);
  } else {
    *p++ = '0';
    std::array<char, 8> f{};
    // At x = -4 there are three zeros and three digits, six of the eight places in f: 0.00012345
    // gives 0.000123.
    const int zeros = -x - 1;
    for (int i = 0; i < zeros; ++i) f[static_cast<std::size_t>(i)] = '0';
    for (int i = 0; i < 3; ++i) f[static_cast<std::size_t>(zeros + i)] = d[i];
    fraction(f.data(), zeros + 3);
  }
  return static_cast<int>(p - out);
}

namespace {

// printf's "%<width>.3g".
void append_number(std::string& out, double value, int width) {
  std::array<char, 16> buffer{};
  const int n = put_general3(value, buffer.data());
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
  // The j-th set bit of ind is paired with the j-th entry, so ind must have the bits of the
  // required mask; otherwise values land under the wrong captions. With 13, rows 0, 2 and 3 go
  // with entries 0, 1 and 2.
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
        // 25 is the 12 of the E column plus the 13 of the R column, which keeps R2 under R1 while
        // E stays blank.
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
      // The limit counts the leading mark but not the line end, which is added afterwards.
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
