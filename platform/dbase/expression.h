// Numeric key expressions of indexes: numeric fields, numbers, + - * / and parentheses
// ("KC/256"). Anything else is refused with a clear reason.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dbase/format.h"

namespace dbase {

class KeyExpression {
 public:
  // Throws format::FormatError naming what is wrong: an unknown or non-numeric field, a
  // character or construct outside the supported set, unbalanced parentheses.
  KeyExpression(std::string_view text, const std::vector<format::FieldDesc>& fields);

  const std::string& text() const { return text_; }
  // The key of a record (`record` starts with the deletion byte). Throws format::FormatError on
  // a division by zero or a result that is no finite number.
  double evaluate(std::string_view record) const;

  enum class Op { number, field, add, subtract, multiply, divide, negate };
  struct Step {
    Op op;
    double value = 0;  // of a number
    int offset = 0;    // of a field in the record
    int width = 0;
  };

 private:
  std::string text_;
  std::vector<Step> program_;  // postfix
  std::size_t depth_ = 0;      // stack depth the program needs
};

}  // namespace dbase
