// Rounding of a quotient, exact in integers: neither the FPU's rounding mode
// nor its precision can change the result.
#pragma once

#include <cstdint>

// numerator / denominator to the nearest whole number, an exact half to the
// even one; numerator >= 0, denominator > 0.
constexpr std::int64_t DivideRoundHalfEven(std::int64_t numerator, std::int64_t denominator) {
  const std::int64_t quotient = numerator / denominator;
  const std::int64_t rest = numerator % denominator;
  const std::int64_t toNext = denominator - rest;
  return rest > toNext || (rest == toNext && quotient % 2 != 0) ? quotient + 1 : quotient;
}
