// Salts and vectors for cipher strings: the publisher's side only.
#include "package/RandomText.h"

#include <random>

#include "package/CipherString.h"
#include "package/CipherStringLayout.h"

using namespace cipher_string_layout;

namespace {

// Calls source once per unit, in order. For digest sources, what a unit gets depends on how many
// calls came before it.
std::u16string Units(std::size_t length, char16_t lowest, const TUnitSource& source) {
  std::u16string text(length, u' ');
  for (char16_t& unit : text) unit = source(lowest);
  return text;
}

char16_t RandomUnit(char16_t lowest) {
  static std::random_device random;
  // The range is inclusive at both ends, from lowest to kLastPrintable.
  std::uniform_int_distribution<int> pick(lowest, kLastPrintable);
  return static_cast<char16_t>(pick(random));
}

}  // namespace

// Maps number onto the span from lowest to kLastPrintable by remainder. With lowest U+0020 and
// last U+007E the span holds 95 units, so 200 gives 0x20 + 200 % 95 = U+002A.
char16_t PrintableUnit(unsigned number, char16_t lowest) {
  return static_cast<char16_t>(lowest + number % (kLastPrintable - lowest + 1u));
}

std::u16string PrintableFrom(std::size_t length, const TUnitSource& source) {
  return Units(length, kFirstPrintable, source);
}

std::u16string SaltFrom(const TUnitSource& source) {
  std::u16string salt = PrintableFrom(kSaltUnits, source);
  // Room below the two salt units that carry the selectors.
  const std::u16string selectorRoom = Units(2, kFirstPrintable + kLastCipher, source);
  salt[kCipherCode] = selectorRoom[0];
  salt[kHashCode] = selectorRoom[1];
  return salt;
}

std::u16string RandomPrintable(std::size_t length) { return PrintableFrom(length, RandomUnit); }

std::u16string RandomSalt() { return SaltFrom(RandomUnit); }
