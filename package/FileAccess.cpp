// What the two systems' file access share: the error texts and the walk from
// a tree's base down to the folder that a path names.
#include "package/FileAccess.h"

#include "support/Errors.h"
#include "support/Path.h"

namespace fileaccess {
namespace {

// The folder as the tree keys it: its parts, without empty ones or ".", each
// followed by "\".
std::u16string FolderKey(const std::u16string& folder) {
  // Each part runs up to the next separator; for "a\.\\b" the parts are "a", ".", "" and "b", so
  // the key is "a\b\". When a part ends at the string's end, start passes size() and the loop
  // ends.
  std::u16string key;
  for (std::size_t start = 0; start < folder.size();) {
    std::size_t end = start;
    while (end < folder.size() && !IsPathSeparator(folder[end])) ++end;
    const std::u16string part = folder.substr(start, end - start);
    if (!part.empty() && part != u".") key += part + u'\\';
    start = end + 1;
  }
  return key;
}

}  // namespace

void RaiseCannotCreate(const std::u16string& path, const std::u16string& reason) {
  throw EFileError(u"Cannot create file \"" + path + u"\". " + reason);
}

void RaiseCannotOpen(const std::u16string& path, const std::u16string& reason) {
  throw EFileError(u"Cannot open file \"" + path + u"\". " + reason);
}

std::string ReadAll(TReadFile& file) {
  std::string bytes(static_cast<std::size_t>(file.Size()), '\0');
  file.ReadAt(0, bytes.data(), bytes.size());
  return bytes;
}

// A refusal with error 0 is a link, so it gets kLinkInTheWay; a refusal with a code (an entry of
// the other kind) and every failure get the system's text.
std::u16string ReasonOf(const TRemoveResult& result) {
  return result.outcome == TRemoval::rmRefused && result.error == 0 ? kLinkInTheWay
                                                                    : SystemReason(result.error);
}

const TFolderTree::THeld* TFolderTree::Folder(const std::u16string& folder, bool create,
                                              TRemoveResult* result) {
  const std::u16string key = FolderKey(folder);
  // Folders already opened are reused, so each folder below base is opened at most once per tree.
  if (const auto found = fHeld.find(key); found != fHeld.end()) return found->second.get();
  const THeld* parent = nullptr;
  std::u16string part;
  // The empty key is base itself, opened with a null parent; any other key first gets its parent
  // held, recursively, so the walk opens from base downward. For "a\b\" the parent is "a\" and the
  // part is "b", without the trailing "\".
  if (!key.empty()) {
    const std::size_t start = LastPartStart(key, key.size() - 1);
    parent = Folder(key.substr(0, start), create, result);
    if (!parent) return nullptr;
    part = key.substr(start, key.size() - 1 - start);
  }
  // Open changes outcome only when it fails.
  TRemoveResult outcome{TRemoval::rmRemoved};
  THeldPtr held = Open(parent, part, create, outcome);
  if (!held) {
    // RaiseCannotCreate never returns, so result is dereferenced only when the caller gave one.
    if (!result) RaiseCannotCreate(fBase + key, ReasonOf(outcome));
    *result = outcome;
    return nullptr;
  }
  // Only folders that opened are stored; a failed one is tried again on the next call.
  return fHeld.emplace(key, std::move(held)).first->second.get();
}

const TFolderTree::THeld& TFolderTree::FolderOf(const std::u16string& relative,
                                                std::u16string& name, bool create) {
  // name is the last part, and the folder keeps its trailing "\". Folder, given no result, throws
  // instead of returning null, so the dereference always has a folder.
  const std::size_t start = LastPartStart(relative, relative.size());
  name = relative.substr(start);
  return *Folder(relative.substr(0, start), create, nullptr);
}

void TFolderTree::MakeFolders(const std::u16string& folder) { Folder(folder, true, nullptr); }

void TFolderTree::Clear(const THeld& parent, const std::u16string& name,
                        const std::u16string& relative) {
  const TRemoveResult removed = RemoveIn(parent, name, false);
  // A name that is not there is no obstacle; only a refusal or failure stops the new file.
  if (removed.outcome != TRemoval::rmRemoved && removed.outcome != TRemoval::rmNotThere) {
    RaiseCannotCreate(fBase + relative, ReasonOf(removed));
  }
}

TRemoveResult TFolderTree::Delete(const std::u16string& relative, const TContentTest& ours) {
  const std::size_t start = LastPartStart(relative, relative.size());
  // An empty relative, or one that ends in a separator, names no file, so nothing is touched.
  if (start == relative.size()) return {TRemoval::rmNotThere};
  TRemoveResult result{TRemoval::rmNotThere};
  // create is false, so a missing folder is reported through result as rmNotThere instead of
  // raising.
  const THeld* parent = Folder(relative.substr(0, start), false, &result);
  return parent ? RemoveIn(*parent, relative.substr(start), false, ours) : result;
}

TRemoveResult TFolderTree::RemoveFolder(const std::u16string& folder) {
  const std::u16string key = FolderKey(folder);
  // Base itself is never removed through the tree.
  if (key.empty()) return {TRemoval::rmRefused};
  // Our own hold on it and on the folders in it would keep it.
  for (auto held = fHeld.lower_bound(key);
       held != fHeld.end() && held->first.compare(0, key.size(), key) == 0;) {
    // The map is ordered, so every key that starts with key lies together from lower_bound on. For
    // "a\" this erases "a\" and "a\b\" but not "ab\", since the compared prefix includes the "\".
    // erase returns the next entry.
    held = fHeld.erase(held);
  }
  const std::size_t start = LastPartStart(key, key.size() - 1);
  TRemoveResult result{TRemoval::rmNotThere};
  // The parent's key is shorter than key, so the loop above left it held.
  const THeld* parent = Folder(key.substr(0, start), false, &result);
  return parent ? RemoveIn(*parent, key.substr(start, key.size() - 1 - start), true) : result;
}

std::unique_ptr<TFile> CreateBelow(const std::u16string& base, const std::u16string& relative) {
  // The temporary tree and its held folders go when this returns; only the file is handed back.
  return TFolderTree(base).MakeFile(relative);
}

}  // namespace fileaccess
