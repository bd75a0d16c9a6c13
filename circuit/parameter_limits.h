// The parameter file's limits applied to the values an element's record holds, as the form of
// the parameter entry applies them: a table edited outside the forms (another dBASE program, an
// old task, a catalogue) is held to the same ranges before anything is computed from it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "circuit/builder.h"
#include "model/parameter_file.h"

namespace circuit {

// The numeric rows of a kind's section with their limits read as numbers, for checking many
// elements of the kind.
class RowLimits {
 public:
  explicit RowLimits(const ParameterSection& section);
  // The message naming the element and the first of its stored rows (IND bits 0-14) whose
  // numeric value is no finite number within the row's limits; nullopt when every value passes.
  // The element's texts with their numbers and finite mask as read_parameter_numbers gives them.
  std::optional<std::string> beyond(const ElementInput& element) const;

 private:
  const ParameterSection& section_;
  std::uint16_t numeric_ = 0;  // bit r: row r holds a number
  std::array<double, kParameterRows> min_{}, max_{};
};

// The same for one record: nullopt also when the file has no section of the element's kind.
std::optional<std::string> value_beyond_limits(const ParameterFile& parameters, const ElementRecordData& element);
// The same with the kind's section already read.
std::optional<std::string> value_beyond_limits(const ParameterSection& section, const ElementRecordData& element);

}  // namespace circuit
