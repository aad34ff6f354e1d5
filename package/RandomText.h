// Salts and vectors for the cipher strings that the publisher's tool writes:
// printable ASCII (U+0020 to U+007E), so that they read the same in every ANSI
// code page.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

// Gives one unit from lowest to U+007E each call.
using TUnitSource = std::function<char16_t(char16_t lowest)>;

// The unit from lowest to U+007E that number picks, for a source that derives
// its units from other data.
char16_t PrintableUnit(unsigned number, char16_t lowest);

// A vector of the given length, and a salt with which every pair of selectors
// can be encoded, from source.
std::u16string PrintableFrom(std::size_t length, const TUnitSource& source);
std::u16string SaltFrom(const TUnitSource& source);

// Both from the system's random source.
std::u16string RandomPrintable(std::size_t length);
std::u16string RandomSalt();
