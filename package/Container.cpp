// The container: members from offset 0, then the file table, its length and a
// trailer whose two marker bytes give the trailer's length.
#include "package/Container.h"

#include "datatable/DataTable.h"
#include "package/CipherString.h"
#include "support/Errors.h"
#include "support/Text.h"

namespace {

std::uint8_t ByteAt(fileaccess::TReadFile& package, std::int64_t offset) {
  std::uint8_t byte = 0;
  package.ReadAt(offset, &byte, 1);
  return byte;
}

// The one of the two shapes whose shorter one begins with kTrailerStart.
std::int64_t ShapeOf(fileaccess::TReadFile& package, std::int64_t shorter, std::int64_t longer) {
  // Picks the shorter shape when the byte that many bytes from the end is kTrailerStart, else the
  // longer; a file ending in kTrailerStart, kTrailerMark, kTrailerEnd gives shape A, 3 bytes.
  return ByteAt(package, package.Size() - shorter) == kTrailerStart ? shorter : longer;
}

// kTrailerMark stands just before the last byte of shapes A and B.
std::int64_t TrailerLength(fileaccess::TReadFile& package) {
  // The byte second from the end splits the four shapes into two pairs before ShapeOf looks
  // further back.
  return ByteAt(package, package.Size() - 2) == kTrailerMark
             ? ShapeOf(package, kTrailerA, kTrailerB)
             : ShapeOf(package, kTrailerC, kTrailerD);
}

std::int32_t LengthField(fileaccess::TReadFile& package, std::int64_t offset) {
  std::uint8_t bytes[kLengthFieldBytes] = {};
  package.ReadAt(offset, bytes, kLengthFieldBytes);
  // Little-endian: bytes 10 00 00 00 give 16. The top byte is widened to unsigned before its
  // shift, so values of 0x80 and above do not overflow an int. Cast back, such a value is
  // negative, which ReadFileTableText rejects.
  const std::uint32_t value =
      bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::optional<TFileTableText> ReadFileTableText(fileaccess::TReadFile& package) {
  // The length field sits just before the trailer: a 1000-byte package with a 3-byte trailer has
  // it at 993.
  const std::int64_t lengthAt = package.Size() - TrailerLength(package) - kLengthFieldBytes;
  const std::int32_t length = LengthField(package, lengthAt);
  // A negative length passes this test and is caught below.
  if (length >= package.Size()) return std::nullopt;
  // The table ends where the length field begins, so a length of 200 puts its start at 793, and
  // everything before that belongs to the members.
  const std::int64_t offset = lengthAt - length;
  if (length < 0 || offset < 0) throw EFileError(u"Stream read error");
  std::string bytes(static_cast<std::size_t>(length), '\0');
  package.ReadAt(offset, bytes.data(), bytes.size());
  // The offset is returned so the extractor can check that no member runs past the start of the
  // table.
  return TFileTableText{offset, AnsiToUtf16(bytes)};
}

std::unique_ptr<TDataTable> FileTableOf(std::u16string_view plainText) {
  auto table = std::make_unique<TDataTable>(u"", TColumnSet{1});
  table->Init(plainText);
  return table;
}

std::unique_ptr<TDataTable> NewFileTable(const std::u16string& cipherString,
                                         const std::u16string& passPhrase) {
  return FileTableOf(DecryptCipherString(cipherString, passPhrase));
}

std::unique_ptr<TDataTable> LoadFileTable(const std::u16string& packageFile,
                                          const std::u16string& passPhrase) {
  const auto package = fileaccess::OpenRead(packageFile);
  const auto text = ReadFileTableText(*package);
  return text ? NewFileTable(text->cipherString, passPhrase) : nullptr;
}
