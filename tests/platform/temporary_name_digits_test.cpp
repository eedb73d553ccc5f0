#include "platform/temporary_name_digits.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <set>

namespace tarsel::platform {
namespace {

// Digits of the program are recognised; a change of any one digit, as a
// person naming a file by hand would make, is not.
TEST(TemporaryNameDigits, OnlyTheProgramsOwnDigitsAreRecognised) {
  std::mt19937_64 random(7);
  std::set<std::string> made;
  for (int i = 0; i < 2000; ++i) {
    const std::string digits = TemporaryNameDigits(random());
    ASSERT_EQ(digits.size(), kTemporaryNameDigits);
    ASSERT_TRUE(AreTemporaryNameDigits(digits)) << digits;
    made.insert(digits);
    for (std::size_t at = 0; at < digits.size(); ++at) {
      std::string changed = digits;
      changed[at] = changed[at] == '0' ? '1' : '0';
      ASSERT_FALSE(AreTemporaryNameDigits(changed)) << digits << " changed at " << at;
    }
  }
  EXPECT_GT(made.size(), 1990u);  // the random half keeps names apart
  for (const char* other : {"0123456789ab", "000000000000", "ffffffffffff", "", "0123456789abc"})
    EXPECT_FALSE(AreTemporaryNameDigits(other)) << other;
  std::string upper = TemporaryNameDigits(0xabcdef);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_FALSE(AreTemporaryNameDigits(upper));
}

}  // namespace
}  // namespace tarsel::platform
