// The file system as the package code and the uninstaller need it, behind one
// portable interface. Paths are UTF-16; on POSIX "\" is the path separator as
// on Windows, so a package's folders mean the same tree on both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace fileaccess {

// A file open for reading at any position.
class TReadFile {
 public:
  virtual ~TReadFile() = default;
  virtual std::int64_t Size() const = 0;
  // Exactly size bytes from offset on; "Stream read error" when the file
  // holds fewer or the read fails.
  virtual void ReadAt(std::int64_t offset, void* buffer, std::size_t size) = 0;
};

// A file open for writing from its start.
class TWriteFile {
 public:
  virtual ~TWriteFile() = default;
  // All of the bytes; "Stream write error" when they cannot be written.
  virtual void Write(const void* data, std::size_t size) = 0;
};

// A file open for reading and writing, held from its creation to its end: the
// setup's package file is written and then read through the same one.
class TFile : public TReadFile, public TWriteFile {
 public:
  // The file goes when it is closed, and not anything that took its name
  // meanwhile. False where the system cannot do that (before Vista): the
  // caller then deletes the name after closing.
  virtual bool DeleteWhenClosed() = 0;
};

// The content of a file written whole before it takes the file's place.
class TNewFile : public TWriteFile {
 public:
  // Puts the content in place, with "Cannot create file \"%s\". <reason>" on
  // failure. A new file dropped without Commit is left as far as it was
  // written; new content for an existing file is discarded and the file kept.
  virtual void Commit() = 0;
};

// "Cannot open file \"%s\". <reason>" when the file cannot be opened.
std::unique_ptr<TReadFile> OpenRead(const std::u16string& path);
// The whole of an open file; "Stream read error" when it cannot be read.
std::string ReadAll(TReadFile& file);
// Creates the file or empties an existing one; "Cannot create file \"%s\".
// <reason>" on failure.
std::unique_ptr<TWriteFile> Create(const std::u16string& path);

// The error of a file that cannot be made, opened or removed, and the reason
// given when a link or a file of another kind stands in the way.
[[noreturn]] void RaiseCannotCreate(const std::u16string& path, const std::u16string& reason);
[[noreturn]] void RaiseCannotOpen(const std::u16string& path, const std::u16string& reason);
inline constexpr char16_t kLinkInTheWay[] = u"A link or junction is in the way";

// What a removal below a tree came to.
enum class TRemoval {
  rmRemoved,
  rmNotThere,
  rmRefused,  // a link, or an entry of the other kind (file or folder), is in the way
  rmFailed,   // the system refused; see error
  rmKept,     // the caller's test of its content kept it
};
struct TRemoveResult {
  TRemoval outcome;
  // The system's error code when rmFailed; when rmRefused, what is in the
  // way: 0 for a link, else the system's code for an entry of the other kind.
  std::uint32_t error = 0;
};
// The reason that a refused or failed result gives in an error message.
std::u16string ReasonOf(const TRemoveResult& result);
// The system's text for one of its error codes.
std::u16string SystemReason(std::uint32_t error);

// Tells from a file's content whether it is the caller's to remove.
using TContentTest = std::function<bool(TReadFile& file)>;

// A base folder that an elevated program writes, reads and removes below,
// where others may own the folders below it. base itself is the caller's
// choice and is followed. Below it nothing is written, read or removed
// through a symbolic link, junction or other reparse point: a link where a
// folder or file is needed refuses the call with kLinkInTheWay before
// anything is written or removed there. Each folder below base is opened once
// and held, so that it can be neither renamed nor removed nor replaced by a
// link, until the tree goes (or the folder is removed through it).
//
// A second (hard) name of another file is a name like any other: it is
// replaced or removed, and the other name keeps its bytes. Nothing is ever
// written into an existing file, so no other name can be written through.
//
// relative paths are below base, with "\" between their parts; folder paths
// are empty or end in "\".
class TFolderTree {
 public:
  explicit TFolderTree(std::u16string base);
  ~TFolderTree();
  TFolderTree(const TFolderTree&) = delete;
  TFolderTree& operator=(const TFolderTree&) = delete;

  const std::u16string& Base() const noexcept { return fBase; }

  // Makes the missing folders of folder; raises "Cannot create file" naming
  // the first folder that cannot be made or is not a folder of its own.
  void MakeFolders(const std::u16string& folder);
  // A file, not a folder, is at relative (a link there counts); its folders
  // are made.
  bool FileExists(const std::u16string& relative);
  // A new file held for reading and writing, others may only read it; an
  // existing file of that name is removed first. Its folders are made.
  std::unique_ptr<TFile> MakeFile(const std::u16string& relative);
  // New content for relative, its folders made. A new file is written in
  // place. An existing one stays as it is until Commit moves the complete
  // content over it from a file beside it (the name with kPartSuffix), which
  // a later run removes should this one end before.
  std::unique_ptr<TNewFile> Replace(const std::u16string& relative);
  // An existing file held for reading, which others may only read.
  std::unique_ptr<TReadFile> OpenRead(const std::u16string& relative);
  // Removes the file at relative, or the empty folder at folder. With ours,
  // the file goes only when ours says so of its content (rmKept otherwise),
  // read through a handle that keeps others from changing it meanwhile.
  TRemoveResult Delete(const std::u16string& relative, const TContentTest& ours = {});
  TRemoveResult RemoveFolder(const std::u16string& folder);

  static constexpr char16_t kPartSuffix[] = u".part~";

  struct THeld;  // one open folder, of each system's own kind

 private:
  struct THeldDeleter {
    void operator()(THeld* held) const;
  };
  using THeldPtr = std::unique_ptr<THeld, THeldDeleter>;

  // The held folder, made when create is set. When it cannot be had: null
  // with *result saying why, or, without result, "Cannot create file".
  const THeld* Folder(const std::u16string& folder, bool create, TRemoveResult* result);
  // The held folder of a file's path, made as needed, and the file's name.
  const THeld& FolderOf(const std::u16string& relative, std::u16string& name, bool create = true);
  // The folder below parent (base itself for a null parent), opened and
  // checked; null with outcome saying why.
  THeldPtr Open(const THeld* parent, const std::u16string& part, bool create,
                TRemoveResult& outcome) const;
  TRemoveResult RemoveIn(const THeld& parent, const std::u16string& name, bool folder,
                         const TContentTest& ours = {});
  // Removes an existing file of name so that a new one can take it.
  void Clear(const THeld& parent, const std::u16string& name, const std::u16string& relative);

  std::u16string fBase;
  std::map<std::u16string, THeldPtr> fHeld;  // by folder path below base
};

// Creates base + relative as TFolderTree(base).MakeFile(relative) does.
std::unique_ptr<TFile> CreateBelow(const std::u16string& base, const std::u16string& relative);

bool DirectoryExists(const std::u16string& path);
// A file, not a directory.
bool FileExists(const std::u16string& path);
// Creates the directory with its missing parents; true when it exists after.
bool ForceDirectories(const std::u16string& path);

}  // namespace fileaccess
