// The parameter file's limits applied to the values an element's record holds, as the form of
// the parameter entry applies them: a table edited outside the forms (another dBASE program, an
// old task, a catalogue) is held to the same ranges before anything is computed from it.
#pragma once

#include <optional>
#include <string>

#include "circuit/builder.h"
#include "model/parameter_file.h"

namespace circuit {

// The message naming the element and the first of its stored rows (IND bits 0-14) whose numeric
// value is no finite number within the row's limits; nullopt when every value passes, or the
// file has no section of the element's kind.
std::optional<std::string> value_beyond_limits(const ParameterFile& parameters, const ElementRecordData& element);
// The same with the kind's section already read.
std::optional<std::string> value_beyond_limits(const ParameterSection& section, const ElementRecordData& element);

}  // namespace circuit
