// File access on Windows: the wide Win32 file functions, with "\\?\" paths
// below a tree so that no check depends on the path's length.
#include <windows.h>

#include <winternl.h>

#include <vector>

#include "package/FileAccess.h"
#include "support/Dll.h"
#include "support/Errors.h"
#include "support/Path.h"
#include "support/Win32.h"

namespace fileaccess {
namespace {

using win::Wide;

// The largest piece that one ReadFile or WriteFile call takes.
constexpr std::size_t kMaxPiece = 1u << 30;
// An entry opened to be checked or removed keeps nobody else from it.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// NtSetInformationFile's class for a rename, NtQueryObject's for a name.
constexpr int kFileRenameInformation = 10;
constexpr int kObjectNameInformation = 1;

// ntdll's record of a rename, the same on every Windows.
struct TFileRenameInformation {
  BOOLEAN replaceIfExists;
  HANDLE rootDirectory;
  ULONG fileNameLength;
  WCHAR fileName[1];
};

// ntdll's functions, which every supported Windows has but no import library
// of the programs offers.
template <class Function>
Function* SystemFunction(const wchar_t* module, const char* name) {
  return win::ProcAddress<Function>(GetModuleHandleW(module), name);
}

using TNtQueryObject = NTSTATUS NTAPI(HANDLE, int, PVOID, ULONG, PULONG);
TNtQueryObject* NtQueryObject() {
  static auto* const query = SystemFunction<TNtQueryObject>(L"ntdll.dll", "NtQueryObject");
  return query;
}

// Vista's declarations, which the headers for older systems leave out: the
// class of SetFileInformationByHandle for a deletion and its record.
constexpr int kFileDispositionInfo = 4;
struct TFileDispositionInfo {
  BOOLEAN deleteFile;
};

using TSetInformation = BOOL WINAPI(HANDLE, int, LPVOID, DWORD);
TSetInformation* SetInformation() {
  static auto* const set =
      win::NewerFunction<TSetInformation>(L"kernel32.dll", "SetFileInformationByHandle");
  return set;
}

using TNtSetInformationFile = NTSTATUS NTAPI(HANDLE, IO_STATUS_BLOCK*, PVOID, ULONG, int);
TNtSetInformationFile* NtSetInformation() {
  static auto* const set =
      SystemFunction<TNtSetInformationFile>(L"ntdll.dll", "NtSetInformationFile");
  return set;
}

using TNtStatusToError = ULONG NTAPI(NTSTATUS);
TNtStatusToError* NtStatusToError() {
  static auto* const convert =
      SystemFunction<TNtStatusToError>(L"ntdll.dll", "RtlNtStatusToDosError");
  return convert;
}

// The system's name of what an open handle reached, links resolved, at any
// length; empty where the system cannot tell. (GetFinalPathNameByHandleW
// would do on Windows, but Wine fails it from 264 characters on.)
std::u16string ReachedName(HANDLE handle) {
  if (!NtQueryObject()) return {};
  std::vector<char> buffer(sizeof(UNICODE_STRING) + MAX_PATH * sizeof(wchar_t));
  for (;;) {
    ULONG needed = 0;
    const NTSTATUS status = NtQueryObject()(handle, kObjectNameInformation, buffer.data(),
                                            static_cast<ULONG>(buffer.size()), &needed);
    if (status >= 0) {
      const auto* name = reinterpret_cast<const UNICODE_STRING*>(buffer.data());
      return win::FromWide(name->Buffer, name->Length / sizeof(wchar_t));
    }
    if (needed <= buffer.size()) return {};
    buffer.resize(needed);
  }
}

bool SameName(std::u16string a, std::u16string b) {
  if (a.size() != b.size()) return false;
  CharUpperBuffW(Wide(a.data()), static_cast<DWORD>(a.size()));
  CharUpperBuffW(Wide(b.data()), static_cast<DWORD>(b.size()));
  return a == b;
}

// Marks an open file or empty folder to go when its handle is closed: by the
// handle, not by a name that a link may have taken meanwhile. The handle needs
// delete access. False on failure, and where the system cannot (before Vista)
// with the error ERROR_NOT_SUPPORTED.
bool MarkForDeletion(HANDLE handle) {
  if (!SetInformation()) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
  }
  TFileDispositionInfo disposition{TRUE};
  return SetInformation()(handle, kFileDispositionInfo, &disposition, sizeof disposition);
}

// Moves the open file to name in the open folder, over a file there: by the
// handles, so that neither a path's length nor a link taking either name
// meanwhile matters. False with the system's error, ERROR_NOT_SUPPORTED
// where the system has no such call.
bool MoveByHandle(HANDLE file, HANDLE folder, const std::u16string& name) {
  if (!NtSetInformation() || !NtStatusToError()) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
  }
  const std::size_t nameBytes = name.size() * sizeof(char16_t);
  std::vector<char> buffer(offsetof(TFileRenameInformation, fileName) + nameBytes +
                           sizeof(char16_t));
  auto* const rename = reinterpret_cast<TFileRenameInformation*>(buffer.data());
  rename->replaceIfExists = TRUE;
  rename->rootDirectory = folder;
  rename->fileNameLength = static_cast<ULONG>(nameBytes);
  std::copy(name.begin(), name.end(), reinterpret_cast<char16_t*>(rename->fileName));
  IO_STATUS_BLOCK status{};
  const NTSTATUS result = NtSetInformation()(
      file, &status, buffer.data(), static_cast<ULONG>(buffer.size()), kFileRenameInformation);
  if (result >= 0) return true;
  SetLastError(NtStatusToError()(result));
  return false;
}

// The full path in the form that no length limits: "\\?\C:\..." or
// "\\?\UNC\server\share\...".
std::u16string SystemPath(const std::u16string& path) {
  if (path.rfind(u"\\\\?\\", 0) == 0) return path;
  std::u16string full(GetFullPathNameW(Wide(path), 0, nullptr, nullptr), u'\0');
  full.resize(
      GetFullPathNameW(Wide(path), static_cast<DWORD>(full.size()), Wide(full.data()), nullptr));
  if (full.empty() || full.rfind(u"\\\\.\\", 0) == 0) return path;
  if (full.size() >= 2 && IsPathSeparator(full[0]) && IsPathSeparator(full[1])) {
    return u"\\\\?\\UNC\\" + full.substr(2);
  }
  return u"\\\\?\\" + full;
}

// A path for CreateFileW: without a trailing "\", except after a drive.
std::u16string WithoutSlash(std::u16string path) {
  if (path.size() > 1 && IsPathSeparator(path.back()) && path[path.size() - 2] != u':') {
    path.pop_back();
  }
  return path;
}

DWORD Attributes(const std::u16string& path) { return GetFileAttributesW(Wide(path)); }

TRemoveResult Failure(DWORD error) {
  const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  return {missing ? TRemoval::rmNotThere : TRemoval::rmFailed, error};
}

// Whether an entry of those attributes is in the way of a file (or folder).
TRemoveResult Obstacle(DWORD attributes, bool folder) {
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return {TRemoval::rmRefused};
  if (((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != folder) {
    return {TRemoval::rmRefused, folder ? DWORD{ERROR_DIRECTORY} : DWORD{ERROR_ACCESS_DENIED}};
  }
  return {TRemoval::rmRemoved};
}

class TWinFile final : public TFile {
 public:
  explicit TWinFile(HANDLE handle) : fFile(handle) {}

  HANDLE Handle() const { return fFile.Get(); }

  std::int64_t Size() const override {
    LARGE_INTEGER size{};
    GetFileSizeEx(fFile.Get(), &size);
    return size.QuadPart;
  }

  void ReadAt(std::int64_t offset, void* buffer, std::size_t size) override {
    auto* out = static_cast<char*>(buffer);
    while (size > 0) {
      if (offset < 0) throw EFileError(u"Stream read error");
      OVERLAPPED at{};
      at.Offset = static_cast<DWORD>(offset);
      at.OffsetHigh = static_cast<DWORD>(offset >> 32);
      DWORD n = 0;
      const auto piece = static_cast<DWORD>(size < kMaxPiece ? size : kMaxPiece);
      if (!ReadFile(fFile.Get(), out, piece, &n, &at) || n == 0) {
        throw EFileError(u"Stream read error");
      }
      out += n;
      offset += n;
      size -= n;
    }
  }

  void Write(const void* data, std::size_t size) override {
    const auto* in = static_cast<const char*>(data);
    while (size > 0) {
      DWORD n = 0;
      const auto piece = static_cast<DWORD>(size < kMaxPiece ? size : kMaxPiece);
      if (!WriteFile(fFile.Get(), in, piece, &n, nullptr) || n == 0) {
        throw EFileError(u"Stream write error");
      }
      in += n;
      size -= n;
    }
  }

  // The file was opened with delete access for this.
  bool DeleteWhenClosed() override { return MarkForDeletion(fFile.Get()); }

 private:
  win::TKernelHandle fFile;
};

}  // namespace

struct TFolderTree::THeld {
  win::TKernelHandle handle;
  std::u16string path;     // in the form of SystemPath, ending in "\"
  std::u16string reached;  // its ReachedName with "\", where the system tells
};

void TFolderTree::THeldDeleter::operator()(THeld* held) const { delete held; }

std::u16string SystemReason(std::uint32_t error) { return win::SysErrorMessage(error); }

namespace {

// Whether handle, opened with FILE_FLAG_OPEN_REPARSE_POINT on parent's path +
// name, is an entry of that name itself of the kind asked for. Windows shows
// a link in the attributes of the handle; Wine, which opens what a link points
// at, a link to a folder in the attributes by name, and a link to a file only
// in the name that the handle reached. A name that the system cannot tell
// says nothing about links: the attributes decide alone.
bool IsOwn(HANDLE handle, const TFolderTree::THeld& parent, const std::u16string& name,
           bool folder) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return false;
  const DWORD byName = Attributes(parent.path + name);
  if (byName == INVALID_FILE_ATTRIBUTES) return false;
  for (const DWORD attributes : {info.dwFileAttributes, byName}) {
    if (Obstacle(attributes, folder).outcome != TRemoval::rmRemoved) return false;
  }
  if (parent.reached.empty()) return true;
  const std::u16string reached = ReachedName(handle);
  return reached.empty() || SameName(reached, parent.reached + name);
}

HANDLE OpenEntry(const std::u16string& path, DWORD access, DWORD share, DWORD disposition,
                 bool folder) {
  const DWORD flags = FILE_FLAG_OPEN_REPARSE_POINT | (folder ? FILE_FLAG_BACKUP_SEMANTICS : 0);
  return CreateFileW(Wide(path), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL | flags,
                     nullptr);
}

// The entry name in parent opened with access, for the caller to close, when
// it is an entry of its own of the kind asked for; else null with outcome
// saying why.
HANDLE OpenOwn(const TFolderTree::THeld& parent, const std::u16string& name, bool folder,
               DWORD access, DWORD share, TRemoveResult& outcome) {
  const std::u16string path = parent.path + name;
  const DWORD attributes = Attributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    outcome = Failure(GetLastError());
    return nullptr;
  }
  outcome = Obstacle(attributes, folder);
  if (outcome.outcome != TRemoval::rmRemoved) return nullptr;
  const HANDLE handle =
      OpenEntry(path, access | FILE_READ_ATTRIBUTES, share, OPEN_EXISTING, folder);
  if (handle == INVALID_HANDLE_VALUE) {
    outcome = Failure(GetLastError());
    return nullptr;
  }
  if (!IsOwn(handle, parent, name, folder)) {
    CloseHandle(handle);
    outcome = {TRemoval::rmRefused};
    return nullptr;
  }
  return handle;
}

// Whether the existing file name in parent is a file of its own (rmRemoved).
TRemoveResult Check(const TFolderTree::THeld& parent, const std::u16string& name) {
  TRemoveResult outcome{TRemoval::rmRemoved};
  if (const HANDLE handle = OpenOwn(parent, name, false, 0, kShareAll, outcome)) {
    CloseHandle(handle);
  }
  return outcome;
}

// New content: in place for a new file, else in the part file beside it,
// moved over the file by handle once complete.
class TWinNewFile final : public TNewFile {
 public:
  TWinNewFile(HANDLE handle, const TFolderTree::THeld* folder, std::u16string name,
              std::u16string path)
      : fFile(std::make_unique<TWinFile>(handle)),
        fFolder(folder),
        fName(std::move(name)),
        fPath(std::move(path)) {}
  // New content that did not take its place goes.
  ~TWinNewFile() override {
    if (fFolder && fFile) fFile->DeleteWhenClosed();
  }

  void Write(const void* data, std::size_t size) override { fFile->Write(data, size); }

  void Commit() override {
    if (!fFolder) return;
    // On disk before it takes the old file's place, so that a power cut
    // leaves the one or the other whole.
    bool moved = FlushFileBuffers(fFile->Handle()) &&
                 MoveByHandle(fFile->Handle(), fFolder->handle.Get(), fName);
    if (!moved && GetLastError() == ERROR_NOT_SUPPORTED) {
      const std::u16string part = fFolder->path + fName + TFolderTree::kPartSuffix;
      fFile.reset();
      moved = MoveFileExW(Wide(part), Wide(fFolder->path + fName),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    }
    if (!moved) RaiseCannotCreate(fPath, SystemReason(GetLastError()));
    fFolder = nullptr;
  }

 private:
  std::unique_ptr<TWinFile> fFile;
  const TFolderTree::THeld* fFolder;  // null for a new file or once moved
  std::u16string fName;
  std::u16string fPath;
};

}  // namespace

TFolderTree::TFolderTree(std::u16string base) : fBase(std::move(base)) {}
TFolderTree::~TFolderTree() = default;

TFolderTree::THeldPtr TFolderTree::Open(const THeld* parent, const std::u16string& part,
                                        bool create, TRemoveResult& outcome) const {
  const std::u16string path = parent ? parent->path + part : WithoutSlash(SystemPath(fBase));
  if (parent && create) CreateDirectoryW(Wide(path), nullptr);
  // Others may go on writing in the folder, but not rename or remove it.
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (parent ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  const HANDLE handle =
      CreateFileW(Wide(path), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    const DWORD attributes = parent ? Attributes(path) : INVALID_FILE_ATTRIBUTES;
    outcome = attributes == INVALID_FILE_ATTRIBUTES ? Failure(error) : Obstacle(attributes, true);
    if (outcome.outcome == TRemoval::rmRemoved) outcome = Failure(error);
    return nullptr;
  }
  THeldPtr held(new THeld{win::TKernelHandle(handle), WithoutSlash(path) + u'\\', {}});
  if (parent && !IsOwn(handle, *parent, part, true)) {
    outcome = Obstacle(Attributes(path), true);
    if (outcome.outcome == TRemoval::rmRemoved) outcome = {TRemoval::rmRefused};
    return nullptr;
  }
  held->reached = ReachedName(handle);
  if (!held->reached.empty() && !IsPathSeparator(held->reached.back())) held->reached += u'\\';
  return held;
}

TRemoveResult TFolderTree::RemoveIn(const THeld& parent, const std::u16string& name, bool folder,
                                    const TContentTest& ours) {
  const std::u16string path = parent.path + name;
  DWORD error = 0;
  {
    TRemoveResult outcome{TRemoval::rmRemoved};
    // While its content is judged nobody else may change the file.
    const DWORD access = ours ? DELETE | GENERIC_READ : DELETE;
    TWinFile entry(
        OpenOwn(parent, name, folder, access, ours ? FILE_SHARE_READ : kShareAll, outcome));
    if (!entry.Handle()) return outcome;
    if (ours && !ours(entry)) return {TRemoval::rmKept};
    if (MarkForDeletion(entry.Handle())) return {TRemoval::rmRemoved};
    error = GetLastError();
  }
  if (error == ERROR_NOT_SUPPORTED) {
    // Before Vista: by name, which there has no symbolic links to files.
    if (folder ? RemoveDirectoryW(Wide(path)) : DeleteFileW(Wide(path))) {
      return {TRemoval::rmRemoved};
    }
    error = GetLastError();
  }
  return Failure(error);
}

bool TFolderTree::FileExists(const std::u16string& relative) {
  std::u16string name;
  const DWORD attributes = Attributes(FolderOf(relative, name).path + name);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::unique_ptr<TFile> TFolderTree::MakeFile(const std::u16string& relative) {
  std::u16string name;
  const THeld& folder = FolderOf(relative, name);
  Clear(folder, name, relative);
  // A new name: nothing there, a link included, is opened by CREATE_NEW.
  const HANDLE handle = OpenEntry(folder.path + name, GENERIC_READ | GENERIC_WRITE | DELETE,
                                  FILE_SHARE_READ, CREATE_NEW, false);
  if (handle == INVALID_HANDLE_VALUE)
    RaiseCannotCreate(fBase + relative, SystemReason(GetLastError()));
  return std::make_unique<TWinFile>(handle);
}

std::unique_ptr<TNewFile> TFolderTree::Replace(const std::u16string& relative) {
  std::u16string name;
  const THeld& folder = FolderOf(relative, name);
  const std::u16string path = fBase + relative;
  const DWORD attributes = Attributes(folder.path + name);
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists) {
    const TRemoveResult obstacle = Check(folder, name);
    if (obstacle.outcome != TRemoval::rmRemoved) RaiseCannotCreate(path, ReasonOf(obstacle));
    Clear(folder, name + kPartSuffix, relative + kPartSuffix);
  }
  const HANDLE handle = OpenEntry(folder.path + name + (exists ? kPartSuffix : u""),
                                  GENERIC_WRITE | DELETE, FILE_SHARE_READ, CREATE_NEW, false);
  if (handle == INVALID_HANDLE_VALUE) RaiseCannotCreate(path, SystemReason(GetLastError()));
  return std::make_unique<TWinNewFile>(handle, exists ? &folder : nullptr, name, path);
}

std::unique_ptr<TReadFile> TFolderTree::OpenRead(const std::u16string& relative) {
  std::u16string name;
  const THeld& folder = FolderOf(relative, name, false);
  const HANDLE handle =
      OpenEntry(folder.path + name, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, false);
  if (handle == INVALID_HANDLE_VALUE)
    RaiseCannotOpen(fBase + relative, SystemReason(GetLastError()));
  auto file = std::make_unique<TWinFile>(handle);
  if (!IsOwn(handle, folder, name, false)) RaiseCannotOpen(fBase + relative, kLinkInTheWay);
  return file;
}

std::unique_ptr<TReadFile> OpenRead(const std::u16string& path) {
  const HANDLE handle = CreateFileW(Wide(path), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) RaiseCannotOpen(path, SystemReason(GetLastError()));
  return std::make_unique<TWinFile>(handle);
}

std::unique_ptr<TWriteFile> Create(const std::u16string& path) {
  const HANDLE handle = CreateFileW(Wide(path), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) RaiseCannotCreate(path, SystemReason(GetLastError()));
  return std::make_unique<TWinFile>(handle);
}

bool DirectoryExists(const std::u16string& path) {
  const DWORD attributes = Attributes(SystemPath(path));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FileExists(const std::u16string& path) {
  const DWORD attributes = Attributes(SystemPath(path));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool ForceDirectories(const std::u16string& path) {
  // Each parent in turn, then the folder itself; those that exist, the drive
  // and the server's share among them, fail harmlessly.
  const std::u16string full = SystemPath(path);
  for (std::size_t i = 4; i <= full.size(); ++i) {
    if (i == full.size() || IsPathSeparator(full[i])) {
      CreateDirectoryW(Wide(full.substr(0, i)), nullptr);
    }
  }
  return DirectoryExists(path);
}

}  // namespace fileaccess
