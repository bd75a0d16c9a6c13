// Numbers in the system's texts (parameter values, the user's files, typed fields), read the
// one way the whole system reads them. A real: blanks and tabs before the number skipped, one
// optional sign, then the longest number at the start.
#pragma once

#include <cstddef>
#include <string_view>

struct NumberText {
  double value = 0;     // 0 when there is no number or it lies beyond the range of a double
  bool number = false;  // a number was read and lies within the range of a double
  bool whole = false;   // only blanks follow it
  std::size_t end = 0;  // where the number ends in the text (0 without one)
};

NumberText read_number_text(std::string_view text);

// A decimal integer at the start of a text, as formatted input reads one: white space skipped,
// one optional sign, then the digits. A value outside [minimum, maximum] does not fit: it is
// never wrapped into the range, and value holds the nearer end of it.
struct IntegerText {
  long long value = 0;  // 0 without digits
  bool number = false;  // digits were read
  bool fits = false;    // and their value lies within the range
  std::size_t end = 0;  // where the digits end in the text (0 without any)
};

IntegerText read_integer_text(std::string_view text, long long minimum, long long maximum);

// The value a text gives the models: its leading number; 0 when it has none.
double leading_number(std::string_view text);

// A text that holds one finite number and nothing but blanks around it.
bool is_finite_number(std::string_view text);
