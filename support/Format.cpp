// The text form of a byte count.
#include "support/Format.h"
#include "support/Rounding.h"
#include "support/Text.h"

namespace {

// In tenths of a unit: above 100 units a whole number, else one decimal.
std::int64_t TenthsForUnit(std::int64_t size, std::int64_t unit) {
  if (size > 100 * unit) return DivideRoundHalfEven(size, unit) * 10;
  return DivideRoundHalfEven(size * 10, unit);
}

// What the general format with 15 significant digits shows for these
// magnitudes: no exponent, no trailing zero, the given decimal separator.
// Integer digits, so that no floating-point printing is linked in.
std::u16string FormatTenths(std::int64_t tenths, char16_t decimalSeparator) {
  std::u16string text = IntToStr(tenths / 10);
  if (tenths % 10 != 0) text += {decimalSeparator, static_cast<char16_t>(u'0' + tenths % 10)};
  return text;
}

std::u16string FormatInUnit(std::int64_t size, std::int64_t unit, const char16_t* suffix,
                            char16_t decimalSeparator) {
  return FormatTenths(TenthsForUnit(size, unit), decimalSeparator) + suffix;
}

}  // namespace

std::u16string FormatSize(std::int64_t size, char16_t decimalSeparator) {
  if (size < 1024) return IntToStr(size) + u" Bytes";
  if (size < 0x100000) return IntToStr(DivideRoundHalfEven(size, 1024)) + u" KB";
  if (size < 0x40000000) return FormatInUnit(size, 0x100000, u" MB", decimalSeparator);
  return FormatInUnit(size, 0x40000000, u" GB", decimalSeparator);
}

std::u16string FormatSize(std::int64_t size) { return FormatSize(size, DecimalSeparator()); }
