// DOS text files as every reader of the system takes them, and the two kinds of blank between
// their words.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dos_text {

// A blank inside a line: a space or a tab.
constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }

// White space as formatted input skips it in the "C" locale: a blank or a line, page or
// vertical-tab end. CP866 letters (0x80 and above) are never white space.
constexpr bool is_space(char c) { return is_blank(c) || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The text of a DOS text file's bytes: CR LF is one line end (LF), a lone CR stays, and a
// Ctrl-Z ends the text.
std::string text_of(std::string_view bytes);

// The piece of text that starts at `at`, as a text stream reads it into a buffer of
// max_chars + 1 bytes: up to and with the next LF, at most max_chars characters (a longer line
// comes in several pieces, the LF ending the last). Empty at the end of the text.
std::string_view piece_at(std::string_view text, std::size_t at, std::size_t max_chars);

}  // namespace dos_text
