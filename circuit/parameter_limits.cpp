/*
 * Holds the parameter texts of an element against the limits in its kind's section and words a
 * message for the first row out of range. RowLimits reads the limits as numbers once, so that many
 * elements of a kind can be tested without parsing them again. value_beyond_limits builds one for
 * a single record, after read_parameter_numbers has prepared the numbers that beyond compares.
 */
#include "circuit/parameter_limits.h"

#include <algorithm>
#include <cstdint>

#include "platform/common/cp866.h"
#include "platform/common/number_text.h"
#include "scheme/form_dialog.h"

namespace circuit {

using scheme::sch_numeric_format;
using scheme::sch_value_allowed;

namespace {

std::string trimmed(std::string s) {
  const std::size_t end = s.find_last_not_of(' ');
  s.erase(end == std::string::npos ? 0 : end + 1);
  const std::size_t start = s.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : s.substr(start);
}

}  // namespace

// Keeps a reference to the section, which must outlive this object: beyond takes the caption for
// its message from there.
RowLimits::RowLimits(const ParameterSection& section) : section_(section) {
  // Rows past the entry's rows (PRM0 .. PRME) hold no value of the record.
  const std::size_t rows = std::min<std::size_t>(
      {section.rows.size(), std::size_t{kEntryRowsMax}, std::size_t{kParameterRows}});
  for (std::size_t r = 0; r < rows; ++r) {
    const ParameterRow& row = section.rows[r];
    // A row passed over here keeps its bit in numeric_ clear, so beyond does not test it.
    if (row.format.empty() || row.format[0] != '%' || !sch_numeric_format(row.format)) continue;
    numeric_ |= static_cast<std::uint16_t>(1u << r);
    min_[r] = leading_number(row.min);
    max_[r] = leading_number(row.max);
  }
}

std::optional<std::string> RowLimits::beyond(const ElementInput& element) const {
  // As sch_value_allowed: a blank text or one finite number, its leading number within the limits.
  const std::uint32_t checked = element.ind & numeric_;
  for (std::size_t r = 0; r < kParameterRows; ++r) {
    if ((checked >> r & 1u) == 0) continue;
    const std::string& value = element.text[r];
    const bool blank = value.find_first_not_of(" \t") == std::string::npos;
    const double v = element.p[r];
    // A blank text is excused only from the finite bit; its number must still lie within the
    // limits. A NaN fails both comparisons and is reported.
    if ((blank || (element.finite >> r & 1u) != 0) && v >= min_[r] && v <= max_[r]) continue;
    std::string text("Ошибка  в исходных данных! "_cp.view());
    text += trimmed(element.text[0]) + ": " + trimmed(section_.rows[r].caption) + " = " + trimmed(value) + " ";
    return text;
  }
  return std::nullopt;
}

std::optional<std::string> value_beyond_limits(const ParameterFile& parameters, const ElementRecordData& element) {
  // The kind stands above the low byte of kc: 0x0203 gives kind 2.
  const std::optional<ParameterSection> section = parameters.find_section(element.kc >> 8, kEntryRowsMax);
  if (!section) return std::nullopt;
  return value_beyond_limits(*section, element);
}

std::optional<std::string> value_beyond_limits(const ParameterSection& section, const ElementRecordData& element) {
  ElementInput in;
  in.ind = static_cast<std::uint16_t>(element.ind & 0x7FFF);
  in.text = element.prm;
  read_parameter_numbers(in);
  return RowLimits(section).beyond(in);
}

}  // namespace circuit
