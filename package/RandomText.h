// Salts and vectors for the cipher strings that the publisher's tool writes.
#pragma once

#include <cstddef>
#include <string>

// Random printable ASCII (U+0020 to U+007E) from the system's random source:
// a vector of the given length, and a salt with which every pair of
// selectors can be encoded.
std::u16string RandomPrintable(std::size_t length);
std::u16string RandomSalt();
