// Decimal forms of integers, the extremes included.
#include "support/Text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

// The extremes test the unsigned magnitude in IntToStr: the lowest value has no positive
// counterpart, and the highest fills nineteen digits.
TEST(IntToStr, DecimalFormOfEverySign) {
  const struct {
    std::int64_t value;
    std::u16string text;
  } cases[] = {
      {0, u"0"},
      {7, u"7"},
      {-42, u"-42"},
      {1000000, u"1000000"},
      {std::numeric_limits<std::int64_t>::max(), u"9223372036854775807"},
      {std::numeric_limits<std::int64_t>::min(), u"-9223372036854775808"},
  };
  for (const auto& c : cases) {
    // Names the failing value in the report.
    SCOPED_TRACE(c.value);
    EXPECT_EQ(IntToStr(c.value), c.text);
  }
}

}  // namespace
