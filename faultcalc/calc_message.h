// The one way the builder and the fault calculation show their messages (flags, row and column
// as the graphics message box takes them: -1 centres).
#pragma once

#include <string_view>

void calc_message_box(int flags, int row, int col, std::string_view text);
