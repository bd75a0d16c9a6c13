#include "circuit/parameter_limits.h"

#include <algorithm>
#include <cstdint>

#include "platform/common/cp866.h"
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

std::optional<std::string> value_beyond_limits(const ParameterFile& parameters, const ElementRecordData& element) {
  const std::optional<ParameterSection> section = parameters.find_section(element.kc >> 8, kEntryRowsMax);
  if (!section) return std::nullopt;
  return value_beyond_limits(*section, element);
}

std::optional<std::string> value_beyond_limits(const ParameterSection& section, const ElementRecordData& element) {
  const auto ind = static_cast<std::uint32_t>(element.ind);
  // Rows past the entry's rows (PRM0 .. PRME) hold no value of the record.
  const std::size_t rows = std::min<std::size_t>(section.rows.size(), kEntryRowsMax);
  for (std::size_t r = 0; r < rows && r < element.prm.size(); ++r) {
    const ParameterRow& row = section.rows[r];
    if ((ind >> r & 1u) == 0 || row.format.empty() || row.format[0] != '%' || !sch_numeric_format(row.format)) continue;
    if (sch_value_allowed(element.prm[r], row.min, row.max)) continue;
    std::string text("Ошибка  в исходных данных! "_cp.view());
    text += trimmed(element.prm[0]) + ": " + trimmed(row.caption) + " = " + trimmed(element.prm[r]) + " ";
    return text;
  }
  return std::nullopt;
}

}  // namespace circuit
