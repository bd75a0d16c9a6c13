// Numbers in the text of fields: read and written without the locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace dbase::numbers {

// The number at the start of a text, blanks before it skipped; 0 when there is none. Reads
// "12", "-1.5", ".5", "1e3"; stops at the first character that does not belong.
double leading(std::string_view text);

// The number at the start of a text when it is an integer of at most 2^53 written without point
// or exponent ("  -12"): true, with it in out; it is then what leading() gives. False otherwise.
bool leading_integer(std::string_view text, std::int64_t& out);

// The whole text (blanks around it allowed) as a number; nullopt when it is not one.
// An all-blank text is nullopt too.
std::optional<double> whole(std::string_view text);

// Writes `value` with `decimals` digits after the point, right-aligned, into out[0, width).
// False, and `out` untouched, when it does not fit or is not finite.
// A value whose integer digits fit but which is too long with all its decimals is written with
// as many decimals as fit.
bool put_fixed(char* out, int width, double value, int decimals);
// Whether put_fixed would write the value.
bool fits_fixed(int width, double value, int decimals);
// The same with exactly `decimals` digits after the point.
bool put_fixed_exact(char* out, int width, double value, int decimals);
bool put_fixed(char* out, int width, std::int64_t value, int decimals);

// Writes the shortest text that reads back as `value` ("12", "0.1", "1e+20"), left-aligned and
// blank-padded, into out[0, width). False, and `out` untouched, when it does not fit or is not
// finite.
bool put_shortest(char* out, int width, double value);

}  // namespace dbase::numbers
