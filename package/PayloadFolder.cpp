// From a payload folder and its manifest to a package: the files found and
// sorted, their rows checked, then written and the table enciphered.
#include "package/PayloadFolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "datatable/DataTable.h"
#include "package/Container.h"
#include "package/Extractor.h"
#include "package/RandomText.h"
#include "support/Errors.h"
#include "support/Text.h"

namespace fs = std::filesystem;

namespace {

// Files that do not go below the destination folder, by their relative path
// with "\" separators.
struct TManifest {
  // Paths marked "system" in the manifest. EntryFor gives them the folder "$System$".
  std::vector<std::u16string> system;
  // Paths marked "root". EntryFor gives them the folder "$" and column 4 True.
  std::vector<std::u16string> root;
};

std::u16string RelativeText(const fs::path& relative) {
  std::u16string text;
  for (const fs::path& part : relative) {
    if (!text.empty()) text += u'\\';
    text += part.u16string();
  }
  return text;
}

// Manifest paths may use "/". Turning it into "\" lets them compare equal to RelativeText's
// output.
std::u16string ManifestPath(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return Utf8ToUtf16(path);
}

// With no manifest the stream fails at once and the manifest is empty, so every file goes below
// the destination folder.
TManifest ReadManifest(const fs::path& payload) {
  TManifest manifest;
  std::ifstream in(payload / kManifestName);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    // Blank and comment lines still advance number, so an error names the line as an editor shows
    // it. Only a "#" in the first column starts a comment.
    if (line.empty() || line[0] == '#') continue;
    // Example: "system  bin/x.dll" gives the word "system". pathAt skips the further spaces, and
    // the path becomes "bin\x.dll". A lone "root" has lost its trailing spaces above, so space is
    // npos and the line is refused.
    const std::size_t space = line.find_first_of(" \t");
    const std::string word = line.substr(0, space);
    const std::size_t pathAt = line.find_first_not_of(" \t", space);
    if (space == std::string::npos || pathAt == std::string::npos ||
        (word != "system" && word != "root")) {
      throw Exception(u"stpack.manifest, line " + IntToStr(number) +
                      u": expected \"system PATH\" or \"root PATH\"");
    }
    (word == "system" ? manifest.system : manifest.root)
        .push_back(ManifestPath(line.substr(pathAt)));
  }
  // Duplicate lines are kept and do no harm.
  return manifest;
}

struct TPayloadFile {
  fs::path source;
  std::u16string relative;  // "\" separators
};

// Every file below the payload folder but the manifest, sorted by path.
std::vector<TPayloadFile> PayloadFiles(const fs::path& payload, const fs::path& output) {
  std::vector<TPayloadFile> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(payload)) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = entry.path().lexically_relative(payload);
    // Only the manifest at the top of the folder is skipped. A file with that name in a sub-folder
    // is packed.
    if (relative == kManifestName) continue;
    // The output may lie inside the payload folder, for example when rebuilding. equivalent needs
    // both paths to exist, hence the exists test. Without this step the old package would be
    // packed into the new one.
    if (fs::exists(output) && fs::equivalent(entry.path(), output)) continue;
    files.push_back({entry.path(), RelativeText(relative)});
  }
  // Sorting by the "\" text makes the member order independent of how the directories are
  // iterated, so equal payloads give equal packages.
  std::sort(files.begin(), files.end(),
            [](const TPayloadFile& a, const TPayloadFile& b) { return a.relative < b.relative; });
  return files;
}

// The comparison is exact and case-sensitive.
bool Listed(const std::vector<std::u16string>& paths, const std::u16string& relative) {
  return std::find(paths.begin(), paths.end(), relative) != paths.end();
}

// Example: "bin\tool.exe" outside the manifest gives folder "bin\", name "tool.exe" and column 4
// unset. A top-level file gets an empty folder. A path under both words counts as "system". Sizes
// stay 0 until AddFile.
TPackageEntry EntryFor(const std::u16string& relative, const TManifest& manifest) {
  const std::size_t slash = relative.rfind(u'\\');
  const std::u16string name = slash == std::u16string::npos ? relative : relative.substr(slash + 1);
  if (Listed(manifest.system, relative)) return {u"$System$", name, 0, 0, false};
  if (Listed(manifest.root, relative)) return {u"$", name, 0, 0, true};
  const std::u16string folder = slash == std::u16string::npos ? u"" : relative.substr(0, slash + 1);
  return {folder, name, 0, 0, std::nullopt};
}

// Every manifest path must match a found file exactly. A misspelt path, or one naming the manifest
// itself, stops the build before output is touched.
void CheckManifestFiles(const TManifest& manifest, const std::vector<TPayloadFile>& files) {
  for (const auto* list : {&manifest.system, &manifest.root}) {
    for (const std::u16string& path : *list) {
      const bool found = std::any_of(files.begin(), files.end(),
                                     [&](const TPayloadFile& f) { return f.relative == path; });
      if (!found) throw Exception(u"stpack.manifest names a file that is not there: " + path);
    }
  }
}

// Units derived from the table's digest, one byte each: the same table gives
// the same package.
TUnitSource DigestUnits(std::u16string_view table, std::uint8_t purpose) {
  const auto hash = CreateHash(hsSha256);
  // GetHashSize is divided by 8 to give the digest's length in bytes.
  auto digest = std::make_shared<std::vector<std::uint8_t>>(hash->GetHashSize() / 8);
  hash->Init();
  // The purpose byte goes in ahead of the table, so the salt (0) and the vector (1) come from
  // different digests of the same table.
  hash->Update(&purpose, 1);
  hash->UpdateStr(table);
  hash->Final(digest->data());
  // next counts the units handed out. After the last digest byte the units repeat from the first,
  // so with 32 bytes the 33rd call uses byte 0 again.
  return [digest, next = std::size_t{0}](char16_t lowest) mutable {
    return PrintableUnit((*digest)[next++ % digest->size()], lowest);
  };
}

// block is the vector length the cipher needs. When randomSalt is off, salt and vector depend only
// on the table, so the same table and pass phrase give the same cipher string.
std::u16string CipherStringFor(const std::u16string& table, const TTableCipher& how) {
  const std::size_t block = InitVectorLength(how.cipher);
  const std::u16string salt = how.randomSalt ? RandomSalt() : SaltFrom(DigestUnits(table, 0));
  const std::u16string vector =
      how.randomSalt ? RandomPrintable(block) : PrintableFrom(block, DigestUnits(table, 1));
  return EncryptCipherString(table, how.passPhrase, how.cipher, how.hash, salt, vector);
}

struct TPackedFile {
  fs::path source;
  TPackageEntry entry;
};

// A row as the extractor will read it, back from the table's text form, and
// checked by the extractor's own rules.
void CheckRow(const TPayloadFile& file, const TPackageEntry& entry, int index) {
  // The row goes through the same text form and parser that a package's table does. A name that
  // splits into several rows, or breaks the extractor's checks, is refused with the file's path in
  // front of the message.
  try {
    const auto table = FileTableOf(FileTableText({entry}));
    if (table->ItemCount() != 1) throw Exception(u"the name does not keep to one row");
    CheckFileTableRow(table->Items(0), index);
  } catch (const Exception& e) {
    throw Exception(u"Cannot pack \"" + file.relative + u"\": " + e.Message());
  }
}

// What goes into the package, in member order, checked before anything is
// written.
std::vector<TPackedFile> PackedFiles(const fs::path& payload, const fs::path& output) {
  // The manifest is read, the files found, and the manifest and every row checked, all before
  // WritePackage creates the output.
  const TManifest manifest = ReadManifest(payload);
  const std::vector<TPayloadFile> files = PayloadFiles(payload, output);
  if (files.empty()) throw Exception(u"The payload folder holds no files");
  CheckManifestFiles(manifest, files);
  std::vector<TPackedFile> packed;
  for (const TPayloadFile& file : files) {
    packed.push_back({file.source, EntryFor(file.relative, manifest)});
    // The index is the row's position in the table, which is also its member order.
    CheckRow(file, packed.back().entry, static_cast<int>(packed.size() - 1));
  }
  return packed;
}

std::vector<TPackageEntry> WritePackage(const std::vector<TPackedFile>& files,
                                        const std::u16string& output, const TTableCipher& how) {
  TPackageWriter writer(output);
  for (const TPackedFile& file : files) writer.AddFile(file.source.u16string(), file.entry);
  // The table is made from the writer's entries only after every AddFile call, since only then are
  // the packed sizes known.
  writer.Finish(CipherStringFor(FileTableText(writer.Entries()), how));
  // These entries carry the sizes that were actually written.
  return writer.Entries();
}

}  // namespace

std::vector<TPackageEntry> BuildPackage(const std::u16string& payloadFolder,
                                        const std::u16string& output, const TTableCipher& how) {
  const fs::path payload(payloadFolder);
  if (!fs::is_directory(payload)) throw Exception(u"Not a folder: " + payloadFolder);
  // This step runs before the try, so a refused payload neither creates nor removes output. A file
  // already at output is left alone.
  const std::vector<TPackedFile> files = PackedFiles(payload, fs::path(output));
  try {
    return WritePackage(files, output, how);
  } catch (...) {
    std::error_code ignored;
    fs::remove(fs::path(output), ignored);
    throw;
  }
}
