// Code page 866: the system's own bytes for every text on screen and in files.
// Russian literals are written in UTF-8 in the source and turned into CP866 at compile time:
//   auto& t = "Недостаточно памяти!"_cp;   t.c_str(), t.view(), t.size()
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cp866 {

// Unicode code points of bytes 0x80..0xFF.
inline constexpr std::array<char32_t, 128> kHigh = {
    // 0x80..0x9F: А..Я
    0x410, 0x411, 0x412, 0x413, 0x414, 0x415, 0x416, 0x417, 0x418, 0x419, 0x41A, 0x41B, 0x41C, 0x41D, 0x41E, 0x41F,
    0x420, 0x421, 0x422, 0x423, 0x424, 0x425, 0x426, 0x427, 0x428, 0x429, 0x42A, 0x42B, 0x42C, 0x42D, 0x42E, 0x42F,
    // 0xA0..0xAF: а..п
    0x430, 0x431, 0x432, 0x433, 0x434, 0x435, 0x436, 0x437, 0x438, 0x439, 0x43A, 0x43B, 0x43C, 0x43D, 0x43E, 0x43F,
    // 0xB0..0xDF: shades and box drawing
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C,
    0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518,
    0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0..0xEF: р..я
    0x440, 0x441, 0x442, 0x443, 0x444, 0x445, 0x446, 0x447, 0x448, 0x449, 0x44A, 0x44B, 0x44C, 0x44D, 0x44E, 0x44F,
    // 0xF0..0xFF
    0x401, 0x451, 0x404, 0x454, 0x407, 0x457, 0x40E, 0x45E, 0xB0, 0x2219, 0xB7, 0x221A, 0x2116, 0xA4, 0x25A0, 0xA0};

// The CP866 byte of a code point, or -1 when the code page has none.
constexpr int from_unicode(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  for (std::size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] == cp) return static_cast<int>(0x80 + i);
  return -1;
}

constexpr char32_t to_unicode(unsigned char byte) { return byte < 0x80 ? char32_t{byte} : kHigh[byte - 0x80]; }

// Decodes one UTF-8 sequence at s[i]; advances i. Returns 0xFFFFFFFF on a malformed sequence.
constexpr char32_t decode_utf8(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i++]);
  if (b0 < 0x80) return b0;
  int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : -1;
  if (extra < 0) return 0xFFFFFFFF;
  char32_t cp = b0 & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size()) return 0xFFFFFFFF;
    const auto b = static_cast<unsigned char>(s[i++]);
    if ((b & 0xC0) != 0x80) return 0xFFFFFFFF;
    cp = (cp << 6) | (b & 0x3F);
  }
  return cp;
}

// UTF-8 to CP866; characters the code page lacks become '?'.
std::string from_utf8(std::string_view utf8);
// CP866 to UTF-8.
std::string to_utf8(std::string_view bytes);

// A UTF-8 literal of N bytes, as a template argument.
template <std::size_t N>
struct Utf8Literal {
  char data[N]{};
  consteval Utf8Literal(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) data[i] = s[i];
  }
};

// A NUL-terminated CP866 text made at compile time.
template <std::size_t N>
struct Text {
  std::array<char, N> bytes{};
  std::size_t length = 0;
  constexpr const char* c_str() const { return bytes.data(); }
  constexpr std::string_view view() const { return {bytes.data(), length}; }
  constexpr std::size_t size() const { return length; }
  constexpr operator std::string_view() const { return view(); }
};

template <Utf8Literal S>
consteval auto convert() {
  Text<sizeof(S.data)> out{};
  const std::string_view in(S.data, sizeof(S.data) - 1);
  std::size_t i = 0;
  while (i < in.size()) {
    const int b = from_unicode(decode_utf8(in, i));
    if (b < 0) throw "character not in code page 866";
    out.bytes[out.length++] = static_cast<char>(b);
  }
  out.bytes[out.length] = '\0';
  return out;
}

template <Utf8Literal S>
inline constexpr auto kText = convert<S>();

namespace literals {
// "текст"_cp: a reference to a static CP866 text.
template <Utf8Literal S>
constexpr const auto& operator""_cp() {
  return kText<S>;
}
}  // namespace literals

}  // namespace cp866

using namespace cp866::literals;
