// The set-up menu's form editor: a framed block of lines, each a prompt followed by a value the
// user can retype; numbers are checked against the field's limits, and the record's lines keep
// only accepted values.
#pragma once

#include <cstddef>
#include <cstdint>

#include "launcher/chain_block.h"

namespace setupmenu {

inline constexpr int kFormFieldsMax = 15;
inline constexpr int kFormLineSize = 81;
inline constexpr int kFormFormatSize = 41;
// The result of form_edit when the user left with Esc.
inline constexpr int kFormEscaped = -27;

struct FormRecord {
  std::int16_t saveBackground;                        // non-zero: save the screen under the form and put it back
  std::int16_t leftColumn;                            // text column, from 1, of every line's first character
  std::int16_t lineWidth;                             // characters per line, prompt and value
  std::int16_t topRow;                                // text row, from 0, of the first line
  std::int16_t fieldCount;                            // 1 to 15
  char fieldLines[kFormFieldsMax][kFormLineSize];     // prompt then value, NUL-terminated
  std::int8_t valueColumn[kFormFieldsMax];            // where the value begins in the line
  char fieldFormat[kFormFieldsMax][kFormFormatSize];  // printf-style format of the value
  float limits[kFormFieldsMax][2];                    // minimum, maximum
};
static_assert(offsetof(FormRecord, fieldLines) == 10);
static_assert(offsetof(FormRecord, valueColumn) == 10 + kFormFieldsMax * kFormLineSize);
static_assert(offsetof(FormRecord, fieldFormat) == 10 + kFormFieldsMax * (kFormLineSize + 1));

// A field is editable when its format holds one of "dfeEgGs"; numeric when one of "dfeEgG".
bool form_field_editable(const FormRecord& form, int field);
bool form_field_numeric(const FormRecord& form, int field);
// The field's format is one conversion of its kind, "%[flags][width][.precision]c" with the
// flags defined for it and width and precision below the line's size, or the field has no
// conversion and is never formatted. The editor formats any other format with its width alone.
bool form_format_valid(const FormRecord& form, int field);

// An empty form that saves the screen under it, with its place and size.
FormRecord form_layout(int left_column, int line_width, int top_row, int field_count);

// Sets field i: its prompt (which is also the line's start), the value column (the prompt's
// length unless given), the format and the limits.
void form_set_field(FormRecord& form, int field, const char* prompt, const char* format, float minimum = 0,
                    float maximum = 0, int value_column = -1);
// Writes text at the field's value column (the line ends after it).
void form_set_value(FormRecord& form, int field, const char* text);
// The field's value: the line from its value column.
const char* form_value(const FormRecord& form, int field);

// Runs the form with the colours of the block. → the current field's index when the user left
// with Enter (or the right button) at the value's start, kFormEscaped for Esc there. The lines
// hold the last accepted value of every field; saveBackground is cleared when there was no
// memory to save the area.
int form_edit(FormRecord& form, const ChainBlock& block);

// One step of the editor on the edit buffer text (82 bytes). Mode 1 moves by *step to the next
// editable field and draws the buffer as the current field (−1: no field is editable); mode 0
// checks the value in the buffer and stores it in the current field's line (−1: refused).
int form_field(char* text, int mode, FormRecord& form, const ChainBlock& block, int& cursor, int& current, int& step);

}  // namespace setupmenu
