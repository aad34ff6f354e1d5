// Random salts and vectors for cipher strings: the publisher's side only.
#include "package/RandomText.h"

#include <random>

#include "package/CipherStringLayout.h"

using namespace cipher_string_layout;

namespace {

std::u16string RandomText(std::size_t length, char16_t lowest) {
  std::random_device source;
  std::uniform_int_distribution<int> pick(lowest, kLastPrintable);
  std::u16string text(length, u' ');
  for (char16_t& unit : text) unit = static_cast<char16_t>(pick(source));
  return text;
}

}  // namespace

std::u16string RandomPrintable(std::size_t length) { return RandomText(length, kFirstPrintable); }

std::u16string RandomSalt() {
  std::u16string salt = RandomPrintable(kSaltUnits);
  const std::u16string selectorRoom = RandomText(2, kFirstPrintable + kLastCipher);
  salt[kCipherCode] = selectorRoom[0];
  salt[kHashCode] = selectorRoom[1];
  return salt;
}
