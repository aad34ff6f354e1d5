// Building a package from a payload folder and its manifest: what the
// publisher's tool runs.
#pragma once

#include <string>
#include <vector>

#include "package/CipherString.h"
#include "package/PackageWriter.h"

// The manifest of a payload folder, which is not packed. Its lines name files
// by their path below the folder: "system PATH" for the system directory,
// "root PATH" for the destination folder itself; lines starting with "#" are
// comments.
inline constexpr char kManifestName[] = "stpack.manifest";

// How a package's file table is enciphered.
struct TTableCipher {
  int cipher = csRijndael;
  int hash = hsSha256;
  std::u16string passPhrase;
  // A random salt and vector; otherwise both derive from the table, so that
  // the same payload gives the same bytes.
  bool randomSalt = false;
};

// Packs every file below payloadFolder but the manifest (and output, should
// it lie there) into output, one member each in the order of their paths;
// sub-folders stay sub-folders. Every row is checked by the extractor's own
// rules before anything is written, so a package that the setup would refuse
// is not written; a package that fails on the way is removed, as it would look
// like a damaged one. The rows written.
std::vector<TPackageEntry> BuildPackage(const std::u16string& payloadFolder,
                                        const std::u16string& output, const TTableCipher& how);
