// Numbers written in parameter texts, read the one way the whole system reads them: blanks and
// tabs before the number skipped, one optional sign, then the longest number at the start.
#pragma once

#include <string_view>

struct NumberText {
  double value = 0;     // 0 when there is no number or it lies beyond the range of a double
  bool number = false;  // a number was read and lies within the range of a double
  bool whole = false;   // only blanks follow it
};

NumberText read_number_text(std::string_view text);

// The value a text gives the models: its leading number; 0 when it has none.
double leading_number(std::string_view text);

// A text that holds one finite number and nothing but blanks around it.
bool is_finite_number(std::string_view text);
