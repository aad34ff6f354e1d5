// Creating registry keys and writing and reading string values, by path
// below a root or through an opened key.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "support/Win32.h"

// A predefined registry root, passed as its 32-bit handle value.
enum TRegRoot : std::uint32_t {
  rrCurrentUser = 0x80000001u,   // HKEY_CURRENT_USER
  rrLocalMachine = 0x80000002u,  // HKEY_LOCAL_MACHINE
};

bool CreateRegKey(TRegRoot root, const std::u16string& keyPath);
bool WriteRegString(TRegRoot root, const std::u16string& keyPath, const std::u16string& valueName,
                    const std::u16string& value);
std::u16string ReadRegString(TRegRoot root, const std::u16string& keyPath,
                             const std::u16string& valueName);

namespace win {

using TRegKey = TOwned<HKEY, &RegCloseKey>;

// The predefined key of a root given as its 32-bit handle value, sign-extended
// as the HKEY_* constants are on 64-bit Windows.
inline HKEY RootKey(TRegRoot root) {
  return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(root)));
}

// A string value of an opened key: the text up to its first null, not
// expanded; empty when the value is missing or has no data. Another type
// raises "Invalid data type for '%s'".
std::u16string ReadStringValue(HKEY key, const std::u16string& valueName);

}  // namespace win
