/*
 * Checks the two free text helpers declared beside the form: the winding code, fed CP866 bytes
 * converted from UTF-8 literals, and the blank removal that works in the caller's own buffer.
 */
#include "params/parameter_form.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/common/cp866.h"

namespace {

using namespace params;

TEST(WindingCode, EverySubstringFoundAddsItsBits) {
  struct Case {
    const char* scheme;  // UTF-8, typed in CP866
    int code;
  };
  // "Y0/" does not contain "Y/", so Y0/D stays 3 | 4 = 7, whereas "/Y0" does contain "/Y", so 8 is
  // OR-ed in with 12.
  const Case cases[] = {
      {"Y0/D", 3 | 4},
      {"y/y0", 2 | 8 | 12},
      {"D/Y0", 1 | 8 | 12},
      {"Y/D", 2 | 4},
      {"D/D", 1 | 4},
      {"", 0},
      {"  Y0/D   ", 3 | 4},
      {"abc", 0},
      // The Russian notation: У star, Д delta, н the star's neutral.
      {"Д/У", 1 | 8},
      {"Ун/Д", 3 | 4},
      {"у/ун", 2 | 8 | 12},
      {"УН/Д", 3 | 4},
  };
  for (const Case& c : cases) EXPECT_EQ(winding_code_of(cp866::from_utf8(c.scheme)), c.code) << c.scheme;
}

TEST(TextRemoveBlanks, RemovesEveryBlankInPlace) {
  std::string s = " A B  C ";
  EXPECT_EQ(text_remove_blanks(s.data()), s.data());
  EXPECT_STREQ(s.c_str(), "ABC");
  std::string blank = "   ";
  EXPECT_STREQ(text_remove_blanks(blank.data()), "");
}

}  // namespace
