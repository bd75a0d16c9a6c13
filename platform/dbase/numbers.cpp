#include "platform/dbase/numbers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace dbase::numbers {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// Length of the longest prefix of s that is a decimal number: sign, digits, point, digits,
// exponent. 0 when there are no digits.
std::size_t number_length(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && digit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && digit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < s.size() && digit(s[j])) {
      while (j < s.size() && digit(s[j])) ++j;
      i = j;
    }
  }
  return i;
}

// Powers of ten that a double holds exactly.
constexpr std::array<double, 23> kExactTens = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The plain number at the start of s: sign, digits, point, digits, no exponent after them, at
// most 19 digits making an integer m of at most 2^53. m and the power of ten are exact, so one
// division rounds as the full conversion does. Its length, with
// its value in out; 0 for anything else (no digits, an exponent, more digits).
// The digits from p on into m (m * 10 + digit each, modulo 2^64), eight at a time where eight
// follow; where they end.
const char* take_digits(const char* p, const char* end, std::uint64_t& into) {
  std::uint64_t m = into;  // in a register, not through the reference
  for (std::uint64_t w = 0; end - p >= 8; p += 8) {
    std::memcpy(&w, p, 8);
    // Eight digits: no byte below '0' nor above '9'.
    if ((((w + 0x4646464646464646) | (w - 0x3030303030303030)) & 0x8080808080808080) != 0) break;
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    w -= 0x3030303030303030;
    w = w * 10 + (w >> 8);  // pairs of digits
    w = (((w & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
         (((w >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
        32;
    m = m * 100000000 + w;
  }
  for (; p < end && digit(*p); ++p) m = m * 10 + static_cast<std::uint64_t>(*p - '0');
  into = m;
  return p;
}

std::size_t plain_number(std::string_view s, double& out) {
  constexpr std::uint64_t kExact = std::uint64_t{1} << 53;
  const char* p = s.data();
  const char* const end = p + s.size();
  const bool negative = p < end && *p == '-';
  if (p < end && (*p == '-' || *p == '+')) ++p;
  const char* const first = p;
  // Up to 19 digits m cannot wrap; more are left to the full conversion.
  std::uint64_t m = 0;
  p = take_digits(p, end, m);
  std::size_t fraction = 0;
  const bool point = p < end && *p == '.';
  if (point) {
    const char* const after = p + 1;
    p = take_digits(after, end, m);
    fraction = static_cast<std::size_t>(p - after);
  }
  const auto digits = static_cast<std::size_t>(p - first) - (point ? 1 : 0);
  if (digits == 0 || digits > 19 || m > kExact || fraction >= kExactTens.size()) return 0;
  if (p < end && (*p == 'e' || *p == 'E')) return 0;
  const double v = fraction == 0 ? static_cast<double>(m) : static_cast<double>(m) / kExactTens[fraction];
  out = negative && m != 0 ? -v : v;
  return static_cast<std::size_t>(p - s.data());
}

double convert(std::string_view s) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    // Beyond the double range: keep the sign, as a huge value (strtod's answer).
    const bool negative = !s.empty() && s[0] == '-';
    const std::size_t e = s.find_first_of("eE");
    const bool tiny = e != std::string_view::npos && e + 1 < s.size() && s[e + 1] == '-';
    if (tiny) return 0.0;
    return negative ? -HUGE_VAL : HUGE_VAL;
  }
  return v == 0 ? 0.0 : v;  // no negative zero
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

// Copies text right-aligned (or left-aligned) into out[0, width) when it fits.
bool place(char* out, int width, std::string_view text, bool right) {
  const auto w = static_cast<std::size_t>(width);
  if (text.size() > w) return false;
  const std::size_t pad = w - text.size();
  std::memset(out, ' ', w);
  std::memcpy(out + (right ? pad : 0), text.data(), text.size());
  return true;
}

using Wide = __uint128_t;

constexpr std::array<std::uint64_t, 28> kFives = [] {
  std::array<std::uint64_t, 28> f{};
  f[0] = 1;
  for (std::size_t k = 1; k < f.size(); ++k) f[k] = f[k - 1] * 5;
  return f;
}();

// round(|value| * 10^decimals), ties to the even neighbour: the digits the fixed conversion
// writes. False when that is beyond 64 bits or decimals beyond 27.
bool scaled_digits(double value, int decimals, std::uint64_t& out) {
  if (decimals < 0 || decimals > 27) return false;
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased != 0) m |= std::uint64_t{1} << 52;
  // |value| = m * 2^e; |value| * 10^d = m * 5^d * 2^(e + d).
  const int e = (biased == 0 ? 1 : biased) - 1075;
  const Wide p = Wide{m} * kFives[static_cast<std::size_t>(decimals)];
  const int shift = e + decimals;
  Wide n = 0;
  if (p == 0) {
    n = 0;
  } else if (shift >= 0) {
    if (shift >= 64 || (p >> (64 - shift)) != 0) return false;
    n = p << shift;
  } else if (-shift >= 120) {
    n = 0;  // p < 2^116: below half of one
  } else {
    const int right = -shift;
    n = p >> right;
    const Wide rest = p & ((Wide{1} << right) - 1);
    const Wide half = Wide{1} << (right - 1);
    if (rest > half || (rest == half && (n & 1) != 0)) ++n;
  }
  if ((n >> 64) != 0) return false;
  out = static_cast<std::uint64_t>(n);
  return true;
}

// "00" to "99".
constexpr std::array<char, 200> kPairs = [] {
  std::array<char, 200> t{};
  for (std::size_t k = 0; k < 100; ++k) {
    t[2 * k] = static_cast<char>('0' + k / 10);
    t[2 * k + 1] = static_cast<char>('0' + k % 10);
  }
  return t;
}();

// The decimal digits of n, one for 0: about log10(2) times its bits, one more where it reaches
// the next power of ten (n | 1 has the digits of n).
int digit_count(std::uint64_t n) {
  constexpr std::array<std::uint64_t, 20> tens = [] {
    std::array<std::uint64_t, 20> t{};
    t[0] = 1;
    for (std::size_t k = 1; k < t.size(); ++k) t[k] = t[k - 1] * 10;
    return t;
  }();
  const std::uint64_t odd = n | 1;
  const int guess = static_cast<int>(std::bit_width(odd)) * 1233 >> 12;
  return guess + (odd >= tens[static_cast<std::size_t>(guess)] ? 1 : 0);
}

// The length of the fixed text of value whose scaled digits are n: the digits, at least one
// before the point, the point and the sign of a value that does not round to zero.
int fixed_length(std::uint64_t n, double value, int decimals) {
  return std::max(digit_count(n), decimals + 1) + (decimals > 0 ? 1 : 0) + (n != 0 && std::signbit(value) ? 1 : 0);
}

}  // namespace

double leading(std::string_view text) {
  while (text.size() >= 8 && std::memcmp(text.data(), "        ", 8) == 0) text.remove_prefix(8);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (double v = 0; plain_number(text, v) != 0) return v;
  const std::size_t n = number_length(text);
  return n == 0 ? 0.0 : convert(text.substr(0, n));
}

bool leading_integer(std::string_view text, std::int64_t& out) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  const std::size_t first = i;
  std::int64_t m = 0;
  for (; i < text.size() && digit(text[i]) && i - first < 16; ++i) m = m * 10 + (text[i] - '0');
  if (i == first || m > (std::int64_t{1} << 53)) return false;
  if (i < text.size() && (digit(text[i]) || text[i] == '.' || text[i] == 'e' || text[i] == 'E')) return false;
  out = negative ? -m : m;
  return true;
}

std::optional<double> whole(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  if (double v = 0; plain_number(text, v) == text.size()) return v;
  const std::size_t n = number_length(text);
  if (n != text.size()) return std::nullopt;
  const double v = convert(text);
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

bool put_fixed(char* out, int width, double value, int decimals) {
  // A large value gives up decimals rather than being refused: its integer digits must fit.
  for (int d = decimals; d >= 0; --d)
    if (put_fixed_exact(out, width, value, d)) return true;
  return false;
}

bool fits_fixed(int width, double value, int decimals) {
  // Without decimals the text is shortest: each decimal given up takes a digit (and the last the
  // point) off, its rounding adds one integer digit at most, and a value that keeps its sign
  // without decimals keeps it with them.
  if (!std::isfinite(value)) return false;
  std::uint64_t n = 0;
  if (!scaled_digits(value, 0, n)) {
    std::array<char, 400> scratch;
    return put_fixed(scratch.data(), width, value, decimals);
  }
  return fixed_length(n, value, 0) <= width;
}

bool put_fixed_exact(char* out, int width, double value, int decimals) {
  if (!std::isfinite(value)) return false;
  if (std::uint64_t n = 0; scaled_digits(value, decimals, n)) {
    const int length = fixed_length(n, value, decimals);
    if (length > width) return false;
    // Right to left, two digits at a time: the decimals, the point, the integer digits, the
    // sign, the blanks.
    char* p = out + width;
    const auto pair = [&p, &n] {
      p -= 2;
      std::memcpy(p, &kPairs[static_cast<std::size_t>(n % 100) * 2], 2);
      n /= 100;
    };
    int k = decimals;
    for (; k >= 2; k -= 2) pair();
    if (k == 1) {
      *--p = static_cast<char>('0' + n % 10);
      n /= 10;
    }
    if (decimals > 0) *--p = '.';
    while (n >= 10) pair();
    if (n != 0 || p == out + width || *p == '.') *--p = static_cast<char>('0' + n);
    if (out + width - p < length) *--p = '-';
    std::memset(out, ' ', static_cast<std::size_t>(p - out));
    return true;
  }
  std::array<char, 400> buf;
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) return false;
  std::string_view s(buf.data(), static_cast<std::size_t>(r.ptr - buf.data()));
  // A value that rounds to zero is written without its sign.
  if (s.front() == '-' && s.find_first_of("123456789") == std::string_view::npos) s.remove_prefix(1);
  return place(out, width, s, true);
}

bool put_fixed(char* out, int width, std::int64_t value, int decimals) {
  std::array<char, 300> buf;
  auto r = std::to_chars(buf.data(), buf.data() + 32, value);
  char* end = r.ptr;
  if (decimals > 0) {
    *end++ = '.';
    for (int i = 0; i < decimals && end < buf.data() + buf.size(); ++i) *end++ = '0';
  }
  return place(out, width, std::string_view(buf.data(), static_cast<std::size_t>(end - buf.data())), true);
}

bool put_shortest(char* out, int width, double value) {
  if (!std::isfinite(value)) return false;
  if (value == 0) value = 0.0;
  std::array<char, 64> buf;
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value);
  return place(out, width, std::string_view(buf.data(), static_cast<std::size_t>(r.ptr - buf.data())), false);
}

}  // namespace dbase::numbers
