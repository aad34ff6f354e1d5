// Cipher strings: the deciphering that the setup does, the enciphering that
// the publisher's tool does, and the hash and cipher objects that the header's
// selectors choose.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "package/crypto/Crypt.h"

// The plain text of a cipher string, or the empty text when anything is wrong;
// never raises.
std::u16string DecryptCipherString(std::u16string_view text, std::u16string_view passPhrase);

// The selectors of a cipher string's header, each named by the class that it
// chooses.
enum TCipherSelector : int {
  csBlowfish,
  csCast128,
  csCast256,
  csDes,
  cs3Des,
  csRijndael,
  csRc4,
  csTwofish,
  csIdea,
};
enum THashSelector : int { hsHaval, hsMd5, hsSha1, hsSha256, hsSha512 };
inline constexpr int kLastCipher = csIdea;
inline constexpr int kLastHash = hsSha512;

// New, uninitialised objects for the selectors of a cipher string's header.
std::unique_ptr<TCrypt_hash> CreateHash(int selector);
std::unique_ptr<TCrypt_cipher> CreateCipher(int selector);

// The inverse of DecryptCipherString, for the publisher's tool. The salt is 8
// characters and the vector one block of characters (ignored for the stream
// cipher), all from U+0020 to U+007E, as are the two header characters it
// chooses; so the result reads the same in every ANSI code page. Raises
// EConvertError for a salt, vector or selector that cannot be encoded so.
std::u16string EncryptCipherString(std::u16string_view plainText, std::u16string_view passPhrase,
                                   int cipherSelector, int hashSelector, std::u16string_view salt,
                                   std::u16string_view initVector);

// The length of the vector that a cipher string for the cipher selector
// carries: the block size in bytes, 0 for the stream cipher.
std::size_t InitVectorLength(int cipherSelector);
