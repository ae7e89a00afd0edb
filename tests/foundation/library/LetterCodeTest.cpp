/*
 * Tests a code that writes each character as two letters from A to P, the low four bits first and
 * the high four second. Characters up to 255 can be encoded, so texts beyond that, or with broken
 * UTF-8, yield no value instead of a partial code.
 */
#include "foundation/library/LetterCode.h"

#include <gtest/gtest.h>

namespace {

TEST(LetterCode, KnownCodes) {
  EXPECT_EQ(StrToLetterHex(""), std::string());
  // 'A' is 0x41: the low half 1 gives B and the high half 4 gives E.
  EXPECT_EQ(StrToLetterHex("A"), std::string("BE"));
  EXPECT_EQ(StrToLetterHex("sa"), std::string("DHBG"));
  EXPECT_EQ(StrToLetterHex("\xC3\xA9"), std::string("JO"));  // é, code 233
  EXPECT_EQ(LetterHexToChar('B', 'E'), "A");
  EXPECT_EQ(LetterHexToStr("BE"), "A");
}

TEST(LetterCode, RoundTripOfEveryCharacterBelow256) {
  std::string text;
  for (int c = 0; c < 256; ++c) {
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else {
      // Builds the two UTF-8 bytes by hand: 0xE9 becomes 0xC3 0xA9.
      text += static_cast<char>(0xC0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  auto code = StrToLetterHex(text);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(code->size(), 512u);
  EXPECT_EQ(code->find_first_not_of("ABCDEFGHIJKLMNOP"), std::string::npos);
  EXPECT_EQ(LetterHexToStr(*code), text);
  for (const char* t : {"sa", "P@ss w0rd;'--", "postgres"}) EXPECT_EQ(LetterHexToStr(*StrToLetterHex(t)), t);
}

TEST(LetterCode, TextThatSixteenLettersCannotHoldIsRefused) {
  EXPECT_FALSE(StrToLetterHex("كلمة").has_value());
  // One character above 255 refuses the whole text, although "ok" alone could be encoded.
  EXPECT_FALSE(StrToLetterHex("ok€").has_value());
  EXPECT_FALSE(StrToLetterHex("\xC3").has_value());  // broken UTF-8
  EXPECT_FALSE(IsLetterHexEncodable("سر"));
  EXPECT_TRUE(IsLetterHexEncodable("secret"));
}

TEST(LetterCode, DecodingOddOrForeignLetters) {
  EXPECT_EQ(LetterHexToStr("BEB"), "A");  // the last letter has no partner
  // 'Q' is 16: (16) + 16 * 4 = 80 = 'P'; the same formula outside A..P.
  EXPECT_EQ(LetterHexToStr("QE"), "P");
  // A pair below 'A' gives no character.
  EXPECT_EQ(LetterHexToStr("0A"), "\xEF\xBF\xBD");
}

}  // namespace
