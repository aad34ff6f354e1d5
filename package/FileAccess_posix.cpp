// File access on POSIX: UTF-8 paths with "/" where the package says "\"; below
// a tree, each folder opened with openat and O_NOFOLLOW, as libarchive's
// write-to-disk code does.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "package/FileAccess.h"
#include "support/Errors.h"
#include "support/Text.h"

namespace fileaccess {
namespace {

std::string NativePath(const std::u16string& path) {
  // In UTF-8 every byte of a multi-byte character is 0x80 or above, so a '\' byte is always a real
  // backslash.
  std::string native = Utf16ToUtf8(path);
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  return native;
}

// Owns a file descriptor.
class TFd {
 public:
  explicit TFd(int fd = -1) : fFd(fd) {}
  // The moved-from descriptor becomes -1, so only one destructor closes it.
  TFd(TFd&& other) noexcept : fFd(std::exchange(other.fFd, -1)) {}
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  ~TFd() {
    if (fFd >= 0) ::close(fFd);
  }
  int Get() const { return fFd; }

 private:
  int fFd;
};

class TPosixFile : public TFile {
 public:
  TPosixFile(int fd, const std::u16string& path) : fFile(fd) {
    struct stat info {};
    // If this throws, fFile is already constructed and closes fd.
    if (::fstat(fd, &info) != 0) RaiseCannotOpen(path, SystemReason(errno));
    // Opening a directory read-only succeeds, so directories are refused here with EISDIR.
    if (S_ISDIR(info.st_mode)) RaiseCannotOpen(path, SystemReason(EISDIR));
  }
  // For a file below a tree: its folder, by a descriptor of its own, and name.
  TPosixFile(int fd, int folder, std::string name)
      : fFile(fd), fFolder(::dup(folder)), fName(std::move(name)) {}
  ~TPosixFile() override {
    // fDelete is set only when a folder descriptor exists, so unlinkat always has a folder to work
    // in.
    if (fDelete) ::unlinkat(fFolder.Get(), fName.c_str(), 0);
  }

  std::int64_t Size() const override {
    struct stat info {};
    // A failed fstat reads as size 0, so ReadAll then returns no bytes.
    return ::fstat(fFile.Get(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
  }

  void ReadAt(std::int64_t offset, void* buffer, std::size_t size) override {
    auto* out = static_cast<char*>(buffer);
    while (size > 0) {
      if (offset < 0) throw EFileError(u"Stream read error");
      const ssize_t n = ::pread(fFile.Get(), out, size, offset);
      if (n < 0 && errno == EINTR) continue;
      // Zero bytes means the file ended first: asking 10 bytes at offset 0 of a 6-byte file reads
      // 6, then gets 0 and throws.
      if (n <= 0) throw EFileError(u"Stream read error");
      out += n;
      offset += n;
      size -= static_cast<std::size_t>(n);
    }
  }

  void Write(const void* data, std::size_t size) override {
    const auto* in = static_cast<const char*>(data);
    while (size > 0) {
      // Short writes continue from where they stopped; an interrupted call is retried.
      const ssize_t n = ::write(fFile.Get(), in, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw EFileError(u"Stream write error");
      in += n;
      size -= static_cast<std::size_t>(n);
    }
  }

  // Removed by its name in the folder that it was made in, which the folder
  // descriptor still names whatever was renamed meanwhile.
  bool DeleteWhenClosed() override {
    // Files opened by path have no folder descriptor (-1), so they return false and the caller
    // deletes by name.
    fDelete = fFolder.Get() >= 0;
    return fDelete;
  }

 protected:
  int Fd() const { return fFile.Get(); }
  int FolderFd() const { return fFolder.Get(); }
  const std::string& Name() const { return fName; }

 private:
  TFd fFile;
  TFd fFolder;
  std::string fName;
  bool fDelete = false;
};

// New content: in place for a new file, else in the part file beside it,
// moved over the file once complete.
class TPosixNewFile final : public TNewFile {
 public:
  TPosixNewFile(int fd, int folder, std::string name, std::string target, std::u16string path)
      : fFile(fd, folder, std::move(name)), fTarget(std::move(target)), fPath(std::move(path)) {}
  ~TPosixNewFile() override {
    // Part content that never took its place is unlinked. A new file written in place (empty
    // target) is left as far as it was written.
    if (!fTarget.empty()) fFile.DeleteWhenClosed();
  }

  void Write(const void* data, std::size_t size) override { fFile.Write(data, size); }

  void Commit() override {
    // A new file was written under its own name, so there is nothing to move.
    if (fTarget.empty()) return;
    if (!fFile.MoveOver(fTarget)) RaiseCannotCreate(fPath, SystemReason(errno));
    // A second Commit does nothing, and the destructor no longer unlinks the part name, which the
    // rename has already moved.
    fTarget.clear();
  }

 private:
  class TPart final : public TPosixFile {
   public:
    using TPosixFile::TPosixFile;
    // On disk before it takes the old file's place, so that a power cut
    // leaves the one or the other whole.
    bool MoveOver(const std::string& target) {
      return ::fdatasync(Fd()) == 0 &&
             ::renameat(FolderFd(), Name().c_str(), FolderFd(), target.c_str()) == 0;
    }
  };

  TPart fFile;
  std::string fTarget;  // empty for a new file or once moved
  std::u16string fPath;
};

// What stands at name in folder, not followed: 0 when nothing, else the
// st_mode; -1 with errno when it cannot be told.
int EntryMode(int folder, const std::string& name) {
  struct stat info {};
  // Links are not followed, so a link reports S_IFLNK instead of what it points to.
  if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    return static_cast<int>(info.st_mode);
  }
  // An existing entry's st_mode is never 0, so 0 can stand for "nothing there".
  return errno == ENOENT ? 0 : -1;
}

// Whether an entry of that mode is in the way of a file (or folder).
TRemoveResult Obstacle(int mode, bool folder) {
  // Error 0 marks a link, which ReasonOf turns into kLinkInTheWay.
  if (S_ISLNK(mode)) return {TRemoval::rmRefused};
  if (S_ISDIR(mode) != folder) {
    return {TRemoval::rmRefused, static_cast<std::uint32_t>(folder ? ENOTDIR : EISDIR)};
  }
  // rmRemoved here means nothing stands in the way; nothing was removed.
  return {TRemoval::rmRemoved};
}

TRemoveResult Failure(int error) {
  return {error == ENOENT ? TRemoval::rmNotThere : TRemoval::rmFailed,
          static_cast<std::uint32_t>(error)};
}

bool StatMode(const std::u16string& path, mode_t& mode) {
  struct stat info {};
  // stat follows links, unlike the checks below a tree.
  if (::stat(NativePath(path).c_str(), &info) != 0) return false;
  mode = info.st_mode;
  return true;
}

}  // namespace

struct TFolderTree::THeld {
  TFd fd;
};

void TFolderTree::THeldDeleter::operator()(THeld* held) const { delete held; }

std::u16string SystemReason(std::uint32_t error) {
  return Utf8ToUtf16(std::strerror(static_cast<int>(error)));
}

TFolderTree::TFolderTree(std::u16string base) : fBase(std::move(base)) {}
TFolderTree::~TFolderTree() = default;

TFolderTree::THeldPtr TFolderTree::Open(const THeld* parent, const std::u16string& part,
                                        bool create, TRemoveResult& outcome) const {
  int fd = -1;
  if (!parent) {
    // Base is opened without O_NOFOLLOW, so a link at base itself is followed.
    fd = ::open(NativePath(fBase).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } else {
    const std::string name = NativePath(part);
    // The mkdirat result is ignored: an existing folder is fine, and any other problem shows in
    // the openat that follows.
    if (create) ::mkdirat(parent->fd.Get(), name.c_str(), 0777);
    fd = ::openat(parent->fd.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // With O_NOFOLLOW a link fails with ELOOP; a file fails with ENOTDIR. Either way the entry is
    // checked to choose the refusal.
    if (fd < 0 && (errno == ELOOP || errno == ENOTDIR)) {
      outcome = Obstacle(EntryMode(parent->fd.Get(), name), true);
      // When the entry no longer shows an obstacle, the open's failure is reported instead.
      if (outcome.outcome == TRemoval::rmRemoved) outcome = Failure(errno);
      return nullptr;
    }
  }
  if (fd < 0) {
    outcome = Failure(errno);
    return nullptr;
  }
  return THeldPtr(new THeld{TFd(fd)});
}

// Whether the file name in folder is the one that fd reads.
bool StillNamed(int folder, const std::string& name, int fd) {
  struct stat named {};
  struct stat opened {};
  // The same device and inode means the same file; the name is not followed, so a link swapped in
  // does not match.
  return ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         ::fstat(fd, &opened) == 0 && named.st_dev == opened.st_dev &&
         named.st_ino == opened.st_ino;
}

TRemoveResult TFolderTree::RemoveIn(const THeld& parent, const std::u16string& name, bool folder,
                                    const TContentTest& ours) {
  const std::string native = NativePath(name);
  const int mode = EntryMode(parent.fd.Get(), native);
  // Mode 0 means nothing to remove; -1 keeps the errno from fstatat.
  if (mode <= 0) return mode == 0 ? TRemoveResult{TRemoval::rmNotThere} : Failure(errno);
  const TRemoveResult obstacle = Obstacle(mode, folder);
  if (obstacle.outcome != TRemoval::rmRemoved) return obstacle;
  if (ours) {
    // POSIX cannot lock the name: the file judged must still be the one named.
    const int fd = ::openat(parent.fd.Get(), native.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return Failure(errno);
    TPosixFile file(fd, fBase + name);
    // The judged file's descriptor closes when file goes out of scope, on every return.
    if (!ours(file)) return {TRemoval::rmKept};
    // A file swapped in after judging is refused with error 0, which reads as kLinkInTheWay.
    if (!StillNamed(parent.fd.Get(), native, fd)) return {TRemoval::rmRefused};
  }
  // AT_REMOVEDIR removes only an empty folder; otherwise a file is unlinked.
  if (::unlinkat(parent.fd.Get(), native.c_str(), folder ? AT_REMOVEDIR : 0) != 0) {
    return Failure(errno);
  }
  return {TRemoval::rmRemoved};
}

bool TFolderTree::FileExists(const std::u16string& relative) {
  std::u16string name;
  const THeld& folder = FolderOf(relative, name);
  const int mode = EntryMode(folder.fd.Get(), NativePath(name));
  // The entry is not followed, so a link counts as a file here.
  return mode > 0 && !S_ISDIR(mode);
}

std::unique_ptr<TFile> TFolderTree::MakeFile(const std::u16string& relative) {
  std::u16string name;
  const THeld& folder = FolderOf(relative, name);
  Clear(folder, name, relative);
  const std::string native = NativePath(name);
  const int fd = ::openat(folder.fd.Get(), native.c_str(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) RaiseCannotCreate(fBase + relative, SystemReason(errno));
  // The folder descriptor is passed so that DeleteWhenClosed can unlink the name in this folder.
  return std::make_unique<TPosixFile>(fd, folder.fd.Get(), native);
}

std::unique_ptr<TNewFile> TFolderTree::Replace(const std::u16string& relative) {
  std::u16string name;
  const THeld& folder = FolderOf(relative, name);
  const std::u16string path = fBase + relative;
  std::string target = NativePath(name);
  const int mode = EntryMode(folder.fd.Get(), target);
  // A negative mode is an error, 0 a new file, and a positive mode an existing entry.
  if (mode < 0) RaiseCannotCreate(path, SystemReason(errno));
  if (mode > 0) {
    const TRemoveResult obstacle = Obstacle(mode, false);
    if (obstacle.outcome != TRemoval::rmRemoved) RaiseCannotCreate(path, ReasonOf(obstacle));
    // A part file left by an earlier run is removed first. For existing "a\x", the content goes to
    // "x.part~" and later moves over "x".
    Clear(folder, name + kPartSuffix, relative + kPartSuffix);
  }
  const std::string written = mode > 0 ? NativePath(name + kPartSuffix) : target;
  const int fd = ::openat(folder.fd.Get(), written.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) RaiseCannotCreate(path, SystemReason(errno));
  // An empty target tells TPosixNewFile that the content is already in place.
  if (mode == 0) target.clear();
  return std::make_unique<TPosixNewFile>(fd, folder.fd.Get(), written, std::move(target), path);
}

std::unique_ptr<TReadFile> TFolderTree::OpenRead(const std::u16string& relative) {
  std::u16string name;
  // create is false, so no folder is made just to read, but a missing folder still raises through
  // Folder.
  const THeld& folder = FolderOf(relative, name, false);
  const int fd =
      ::openat(folder.fd.Get(), NativePath(name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // ELOOP comes from O_NOFOLLOW meeting a link.
    RaiseCannotOpen(fBase + relative, errno == ELOOP ? kLinkInTheWay : SystemReason(errno));
  }
  // The path constructor rejects a directory opened here.
  return std::make_unique<TPosixFile>(fd, fBase + relative);
}

std::unique_ptr<TReadFile> OpenRead(const std::u16string& path) {
  // Outside a tree the path is opened as given, links followed.
  const int fd = ::open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) RaiseCannotOpen(path, SystemReason(errno));
  return std::make_unique<TPosixFile>(fd, path);
}

std::unique_ptr<TWriteFile> Create(const std::u16string& path) {
  // O_TRUNC empties an existing file.
  const int fd = ::open(NativePath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) RaiseCannotCreate(path, SystemReason(errno));
  return std::make_unique<TPosixFile>(fd, path);
}

bool DirectoryExists(const std::u16string& path) {
  mode_t mode = 0;
  return StatMode(path, mode) && S_ISDIR(mode);
}

bool FileExists(const std::u16string& path) {
  mode_t mode = 0;
  return StatMode(path, mode) && !S_ISDIR(mode);
}

bool ForceDirectories(const std::u16string& path) {
  const std::string native = NativePath(path);
  // Each parent in turn, then the folder itself; those that exist fail harmlessly.
  std::size_t end = 0;
  do {
    // The search starts at 1, so a leading "/" makes no empty path. For "/a/b", end is 2 and "/a"
    // is made; the next search gives npos, substr(0, npos) is "/a/b", and the loop ends.
    end = native.find('/', end + 1);
    ::mkdir(native.substr(0, end).c_str(), 0777);
  } while (end != std::string::npos);
  // Each mkdir result is ignored; only whether the directory exists at the end counts.
  return DirectoryExists(path);
}

}  // namespace fileaccess
