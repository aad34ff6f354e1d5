// Writing packages: the publisher's side of the container.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One row of a file table.
struct TPackageEntry {
  std::u16string folder;  // relative, ending in "\", or a form that begins with "$"
  std::u16string name;
  std::int32_t packedSize = 0;
  std::int32_t size = 0;
  std::optional<bool> toDestDir = std::nullopt;  // column 4; written only when set
};

// One zlib stream at the highest level (32 KiB window): 0x78 0xDA ...
std::string DeflateMember(std::string_view data);

// The rows in the data table text form: cells joined by ",", rows by "|",
// and "," and "|" of a name carried as U+001A and U+001B. Raises for a folder
// or name that the form cannot carry.
std::u16string FileTableText(const std::vector<TPackageEntry>& entries);

// What follows the members: the table as ANSI bytes, its length and the
// trailer 0x0A 0x14 0x02.
std::string PackageTail(std::u16string_view cipherString);

// Writes a package member by member through bounded buffers.
class TPackageWriter {
 public:
  explicit TPackageWriter(const std::u16string& packageFile);
  ~TPackageWriter();
  TPackageWriter(const TPackageWriter&) = delete;
  TPackageWriter& operator=(const TPackageWriter&) = delete;

  // Deflates the file at source as the member of a new row.
  void AddFile(const std::u16string& source, TPackageEntry entry);
  const std::vector<TPackageEntry>& Entries() const { return fEntries; }
  // Writes the enciphered table and the trailer; the package is complete.
  void Finish(std::u16string_view cipherString);

 private:
  struct TOutput;
  std::unique_ptr<TOutput> fOutput;
  std::vector<TPackageEntry> fEntries;
  std::int64_t fPacked = 0;
  std::int64_t fSize = 0;
};
