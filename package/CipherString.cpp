// Cipher strings: a plain header of salt and selectors, the vector for a block
// cipher, then the enciphered UTF-16LE text in Base64.
#include <algorithm>
#include <vector>

#include "package/CipherString.h"
#include "package/CipherStringLayout.h"
#include "support/Errors.h"
#include "support/Text.h"

using namespace cipher_string_layout;

namespace {

// Bytes that must not outlive the call.
class TSecret {
 public:
  // Holds size bytes, all zero at first, for key material such as a digest.
  explicit TSecret(std::size_t size) : fBytes(size) {}
  // Copying is deleted so that only one object owns the bytes and the destructor wipes them once.
  TSecret(const TSecret&) = delete;
  TSecret& operator=(const TSecret&) = delete;
  // Wiping happens on every exit from the owning scope, including when a hash or cipher call
  // throws.
  ~TSecret() { SecureZero(fBytes.data(), fBytes.size()); }
  std::uint8_t* data() { return fBytes.data(); }

 private:
  std::vector<std::uint8_t> fBytes;
};

// The selector that a salt character and the header character five units
// after it encode.
int SelectorAt(std::u16string_view text, std::size_t saltPosition) {
  // The difference may be negative or past the last selector, so callers check the range. For
  // example, a salt unit 'e' (0x65) with 'a' (0x61) five units later gives selector 4.
  return static_cast<int>(text[saltPosition]) - static_cast<int>(text[saltPosition + 5]);
}

// 0 for the stream cipher.
std::size_t BlockBytes(const TCrypt_cipher& cipher) {
  // Only block ciphers derive from TCrypt_blockcipher. GetBlockSize is in bits, so a 128-bit block
  // gives 16 bytes.
  const auto* block = dynamic_cast<const TCrypt_blockcipher*>(&cipher);
  return block ? static_cast<std::size_t>(block->GetBlockSize() / 8) : 0;
}

// Keys the cipher with the digest of salt and pass phrase and, for a block
// cipher, the vector from the first block of vectorField; false when those
// characters do not convert to exactly one block of bytes.
bool KeyCipher(TCrypt_cipher& cipher, int hashSelector, std::u16string_view salt,
               std::u16string_view passPhrase, std::u16string_view vectorField) {
  // Both callers have checked the hash selector's range before this point.
  const std::unique_ptr<TCrypt_hash> hash = CreateHash(hashSelector);
  TSecret digest(static_cast<std::size_t>(hash->GetHashSize() / 8));
  hash->Init();
  // The salt goes in before the pass phrase, so changing any salt unit changes the key. The two
  // header units after the salt are not hashed.
  hash->UpdateStr(salt);
  hash->UpdateStr(passPhrase);
  hash->Final(digest.data());
  // The key takes keyBits of the digest, capped by what the cipher accepts. A 512-bit digest with
  // a cipher whose maximum is 448 keys with 448 bits. A 160-bit digest with a 256-bit cipher keys
  // with 160.
  const int keyBits = std::min(cipher.GetMaxKeySize(), hash->GetHashSize());
  const std::size_t blockBytes = BlockBytes(cipher);
  if (blockBytes == 0) {
    cipher.Init(digest.data(), keyBits, nullptr);
    return true;
  }
  // Each unit converts to code-page bytes. A field shorter than a block, or units that do not
  // convert to one byte each, leave a byte count that fits rejects.
  std::string vector = Utf16ToAnsi(vectorField.substr(0, blockBytes));
  const bool fits = vector.size() == blockBytes;
  if (fits) cipher.Init(digest.data(), keyBits, vector.data());
  // The vector's bytes are wiped whether or not the cipher was keyed.
  SecureZero(vector.data(), vector.size());
  return fits;
}

// Printable ASCII is the range that every salt, header and vector unit must lie in.
bool Printable(char16_t unit) { return unit >= kFirstPrintable && unit <= kLastPrintable; }

void RequirePrintable(std::u16string_view text, std::size_t length, const std::u16string& what) {
  // A wrong length raises just as an out-of-range unit does, and what names the field in the
  // message.
  if (text.size() != length || !std::all_of(text.begin(), text.end(), Printable)) {
    throw EConvertError(what + u" must be " + IntToStr(static_cast<std::int64_t>(length)) +
                        u" characters from U+0020 to U+007E");
  }
}

// The header character that, subtracted from the salt's, gives the selector.
char16_t SelectorCode(char16_t saltUnit, int selector, int last, const std::u16string& what) {
  // The range is checked first, so the message names the bad selector rather than a derived unit.
  if (selector < 0 || selector > last) {
    throw EConvertError(u"The " + what + u" selector must be from 0 to " + IntToStr(last) +
                        u", not " + IntToStr(selector));
  }
  // Subtracting only lowers the unit, so a low salt unit limits the selector. '!' (0x21) with
  // selector 2 gives 0x1F, which is below the range and raises.
  const char16_t code = static_cast<char16_t>(saltUnit - selector);
  if (!Printable(code)) {
    throw EConvertError(u"The salt's character \"" + std::u16string(1, saltUnit) +
                        u"\" is too low to carry " + what + u" selector " + IntToStr(selector));
  }
  return code;
}

}  // namespace

// The case order follows THashSelector, which fixes what existing cipher strings mean. Any other
// value reaches RaiseListError, which the tests expect to raise EListError.
std::unique_ptr<TCrypt_hash> CreateHash(int selector) {
  switch (selector) {
    case hsHaval:
      return std::make_unique<TCrypt_haval>();
    case hsMd5:
      return std::make_unique<TCrypt_md5>();
    case hsSha1:
      return std::make_unique<TCrypt_sha1>();
    case hsSha256:
      return std::make_unique<TCrypt_sha256>();
    case hsSha512:
      return std::make_unique<TCrypt_sha512>();
  }
  RaiseListError(selector);
}

// As with CreateHash, an unlisted selector reaches RaiseListError. RC4 is the only class here that
// BlockBytes reports as 0.
std::unique_ptr<TCrypt_cipher> CreateCipher(int selector) {
  switch (selector) {
    case csBlowfish:
      return std::make_unique<TCrypt_blowfish>();
    case csCast128:
      return std::make_unique<TCrypt_cast128>();
    case csCast256:
      return std::make_unique<TCrypt_cast256>();
    case csDes:
      return std::make_unique<TCrypt_des>();
    case cs3Des:
      return std::make_unique<TCrypt_3des>();
    case csRijndael:
      return std::make_unique<TCrypt_rijndael>();
    case csRc4:
      return std::make_unique<TCrypt_rc4>();
    case csTwofish:
      return std::make_unique<TCrypt_twofish>();
    case csIdea:
      return std::make_unique<TCrypt_idea>();
  }
  RaiseListError(selector);
}

std::u16string DecryptCipherString(std::u16string_view text, std::u16string_view passPhrase) {
  // The header's 10 units and at least one more are needed. The selector reads index up to unit 9,
  // so shorter text returns empty before them.
  if (text.size() < kHeaderUnits + 1) return {};
  const int hashSelector = SelectorAt(text, kHashCode);
  const int cipherSelector = SelectorAt(text, kCipherCode);
  // Out-of-range selectors return empty before CreateCipher or CreateHash could raise.
  if (hashSelector < 0 || hashSelector > kLastHash) return {};
  if (cipherSelector < 0 || cipherSelector > kLastCipher) return {};
  // Every failure past this point, such as damaged Base64 in the body, becomes the empty text, as
  // the header promises.
  try {
    const std::unique_ptr<TCrypt_cipher> cipher = CreateCipher(cipherSelector);
    // The salt is the first 8 units. The vector field runs from unit 10 to the end, and KeyCipher
    // uses one block of it.
    if (!KeyCipher(*cipher, hashSelector, text.substr(0, kSaltUnits), passPhrase,
                   text.substr(kHeaderUnits))) {
      return {};
    }
    // The body follows the vector: unit 26 for a 16-byte block, unit 10 for the stream cipher. min
    // keeps the offset within the text.
    const std::size_t bodyStart = std::min(text.size(), kHeaderUnits + BlockBytes(*cipher));
    std::u16string plain = cipher->DecryptString(text.substr(bodyStart));
    cipher->Burn();
    return plain;
  } catch (...) {
    return {};
  }
}

std::u16string EncryptCipherString(std::u16string_view plainText, std::u16string_view passPhrase,
                                   int cipherSelector, int hashSelector, std::u16string_view salt,
                                   std::u16string_view initVector) {
  // The salt is checked before its units are indexed for the header codes.
  RequirePrintable(salt, kSaltUnits, u"The salt");
  std::u16string text(salt);
  // The cipher code goes first so the two codes land at units 8 and 9. These are five after salt
  // units 3 and 4, which SelectorAt pairs them with.
  text += SelectorCode(salt[kCipherCode], cipherSelector, kLastCipher, u"cipher");
  text += SelectorCode(salt[kHashCode], hashSelector, kLastHash, u"hash");
  const std::unique_ptr<TCrypt_cipher> cipher = CreateCipher(cipherSelector);
  const std::size_t blockBytes = BlockBytes(*cipher);
  // The stream cipher carries no vector, so initVector is neither checked nor written, and
  // KeyCipher ignores it.
  if (blockBytes != 0) {
    RequirePrintable(initVector, blockBytes, u"The vector");
    text += initVector;
  }
  // Keying comes only after the selectors and the vector have passed their checks. It uses the
  // same salt and pass phrase that DecryptCipherString hashes.
  KeyCipher(*cipher, hashSelector, salt, passPhrase, initVector);
  text += cipher->EncryptString(plainText);
  cipher->Burn();
  return text;
}

// A throwaway cipher is built just to read its block size, so an invalid selector raises from
// CreateCipher.
std::size_t InitVectorLength(int cipherSelector) {
  return BlockBytes(*CreateCipher(cipherSelector));
}
