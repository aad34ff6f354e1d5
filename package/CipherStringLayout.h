// Where a cipher string's header keeps its parts: shared by the reader and
// writer and the random salts, which live apart so that a program that only
// reads cipher strings does not link the random source.
#pragma once

#include <cstddef>

namespace cipher_string_layout {

constexpr std::size_t kSaltUnits = 8;
constexpr std::size_t kHeaderUnits = 10;
constexpr std::size_t kCipherCode = 3;  // code(4) - code(9)
constexpr std::size_t kHashCode = 4;    // code(5) - code(10)
constexpr char16_t kFirstPrintable = 0x20;
constexpr char16_t kLastPrintable = 0x7E;

}  // namespace cipher_string_layout
