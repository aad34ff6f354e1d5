// Reading the container: the file table at the end of a package.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "package/FileAccess.h"

class TDataTable;

// The file table's length field just before the trailer: a signed 32-bit
// little-endian integer.
inline constexpr std::int64_t kLengthFieldBytes = 4;

// The trailer has one of four shapes, A to D, told apart by two marker bytes
// read from the end: kTrailerMark just before the last byte chooses A or B,
// otherwise C or D; kTrailerStart at the first byte of the shorter shape of
// the two chooses that one.
inline constexpr std::uint8_t kTrailerMark = 0x14;
inline constexpr std::uint8_t kTrailerStart = 0x0A;
inline constexpr std::int64_t kTrailerA = 3;
inline constexpr std::int64_t kTrailerB = 22;
inline constexpr std::int64_t kTrailerC = 10;
inline constexpr std::int64_t kTrailerD = 29;
// The last byte of the trailer that packages are written with, shape A.
inline constexpr std::uint8_t kTrailerEnd = 0x02;

// Where a package's file table begins (the members end there at the latest)
// and its text, a cipher string.
struct TFileTableText {
  std::int64_t offset = 0;
  std::u16string cipherString;
};

// The file table found from the trailer; nothing when the length field is not
// smaller than the package. "Stream read error" when the trailer, the length
// field or the table lies outside the file.
std::optional<TFileTableText> ReadFileTableText(fileaccess::TReadFile& package);

// The table of a plain table text, read with column 1 as its convert column.
std::unique_ptr<TDataTable> FileTableOf(std::u16string_view plainText);

// The table of a cipher string: deciphered and read with column 1 as its
// convert column.
std::unique_ptr<TDataTable> NewFileTable(const std::u16string& cipherString,
                                         const std::u16string& passPhrase);

// The deciphered file table of a package (column 1 its convert column), or
// null when the package holds nothing to extract.
std::unique_ptr<TDataTable> LoadFileTable(const std::u16string& packageFile,
                                          const std::u16string& passPhrase);
