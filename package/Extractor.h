// Unpacking a setup package, and checking one without writing anything.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "package/FileAccess.h"
#include "support/Errors.h"

// Percent done, 0 to 100, after each file written.
using TExtractProgressEvent = std::function<void(std::int32_t percent)>;

// A member that is not valid zlib data, with zlib's message, or that ends
// before its file's expanded size.
class EZDecompressionError : public Exception {
 public:
  using Exception::Exception;
};

// Unpacks the package, given by its path or held open by the caller, into
// destDir (ending in "\"), and the files marked for the system directory into
// sysDir (ending in "\"): by default the Windows system directory, and where
// there is none, the folder "System" below destDir. Rejects a damaged file
// table before it writes anything. onProgress may be empty. destDir and
// sysDir are followed; below them nothing is written through a link
// (fileaccess::CreateBelow).
void ExtractPackage(const std::u16string& packageFile, const std::u16string& destDir,
                    const std::u16string& passPhrase, const TExtractProgressEvent& onProgress = {},
                    const std::optional<std::u16string>& sysDir = std::nullopt);
void ExtractPackage(fileaccess::TReadFile& package, const std::u16string& destDir,
                    const std::u16string& passPhrase, const TExtractProgressEvent& onProgress = {},
                    const std::optional<std::u16string>& sysDir = std::nullopt);

class TRow;

// Raises what ExtractPackage raises for this row of a file table (index
// counts from 0) on its own: missing or malformed cells, a negative size, a
// folder or name that would leave its base folder or that Windows reads as a
// drive, stream or device.
void CheckFileTableRow(TRow& row, int index);

struct TPackageSummary {
  bool holdsFiles = false;  // false: the length field says there is nothing to extract
  std::int32_t files = 0;
  std::int32_t bytes = 0;  // the expanded sizes added up
};

// Reads the whole package as ExtractPackage does, every member inflated and
// checked, and writes nothing; raises what ExtractPackage would raise.
TPackageSummary VerifyPackage(const std::u16string& packageFile, const std::u16string& passPhrase);
