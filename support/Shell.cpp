// Shell links and the user's shell folders.
#include "support/Shell.h"

#include <windows.h>

#include <shlobj.h>

#include <cstdint>
#include <vector>

#include "support/Errors.h"
#include "support/Path.h"
#include "support/Registry.h"
#include "support/Win32.h"

namespace {

using win::Wide;

// Opened with RegCreateKeyExW, so the Explorer key is created if it is missing. Registry key names
// ignore case, so the spelling of "MicroSoft" does not matter.
constexpr char16_t kExplorerKey[] = u"Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer";
constexpr char16_t kShellFoldersKey[] =
    u"Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr char16_t kQuickLaunchSuffix[] = u"\\Microsoft\\Internet Explorer\\Quick Launch";
// Every failure of ResolveShortcut after the link object exists returns this text. It holds no "\"
// or ":", so ExtractFilePath of it is empty.
constexpr char16_t kUnresolved[] = u"unable to resolve link";

// The system's text for an HRESULT, or "OLE error %.8x" when it has none.
std::u16string OleErrorMessage(HRESULT result) {
  std::u16string text = win::SysErrorMessage(static_cast<DWORD>(result));
  if (!text.empty()) return text;
  // Eight hex digits by hand: printf would bring its floating-point code.
  std::u16string code(8, u'0');
  // Each pass writes the low four bits, from the right, and shifts them away. Eight passes cover
  // all 32 bits and keep leading zeros: 0x1F gives "0000001f", and CO_E_NOTINITIALIZED gives
  // "800401f0".
  auto value = static_cast<std::uint32_t>(result);
  for (auto digit = code.rbegin(); digit != code.rend(); ++digit, value >>= 4) {
    *digit = u"0123456789abcdef"[value & 0xF];
  }
  return u"OLE error " + code;
}

void OleCheck(HRESULT result) {
  if (FAILED(result)) throw EOleError(OleErrorMessage(result), result);
}

std::u16string GuidToString(const GUID& guid) {
  // 40 wide characters hold the 38-character braced form plus its terminating null.
  wchar_t text[40] = {};
  StringFromGUID2(guid, text, 40);
  return win::FromWide(text);
}

// Another interface of a shell link object that CreateShortcut needs.
template <class Interface>
void QueryOrRaise(IUnknown* object, REFIID iid, win::TComPtr<Interface>& result) {
  const HRESULT queried = object->QueryInterface(iid, result.PutVoid());
  if (FAILED(queried)) throw EOleError(u"Interface not supported", queried);
}

// Quick Launch has no value of its own: it lives under AppData, and GetShellFolder appends the
// suffix. A kind outside the enum, such as 5, returns null and so names no folder.
const char16_t* ShellFolderValueName(TFolderKind kind) {
  switch (kind) {
    case fkDesktop:
      return u"Desktop";
    case fkQuickLaunch:
      return u"AppData";
    case fkSendTo:
      return u"SendTo";
    case fkStartMenu:
      return u"Start Menu";
    case fkStartup:
      return u"Startup";
  }
  return nullptr;
}

// Any failure to open either key gives an empty text. A value of a non-string type raises inside
// ReadStringValue.
std::u16string ReadShellFolderValue(const char16_t* valueName) {
  win::TRegKey explorer;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, Wide(kExplorerKey), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, explorer.Put(), nullptr) != ERROR_SUCCESS) {
    return {};
  }
  win::TRegKey folders;
  if (RegOpenKeyExW(explorer.Get(), L"Shell Folders", 0, KEY_ALL_ACCESS, folders.Put()) !=
      ERROR_SUCCESS) {
    return {};
  }
  return win::ReadStringValue(folders.Get(), valueName);
}

// The folders where FindShortcutFolder looks, in order. A missing value names
// no folder: it is left out rather than taken as the root of the current
// drive.
std::vector<std::u16string> ShortcutFolders(const std::u16string& location) {
  std::vector<std::u16string> folders;
  // The match is exact and case-sensitive: "quicklaunch" falls through and is looked up as an
  // ordinary value name.
  if (location == u"QuickLaunch") {
    const std::u16string appData = ReadRegString(rrCurrentUser, kShellFoldersKey, u"AppData");
    if (!appData.empty()) folders.push_back(appData + kQuickLaunchSuffix);
    return folders;
  }
  // For "Desktop", the user's "Desktop" value is tried first, then the machine's "Common Desktop".
  for (std::u16string folder :
       {ReadRegString(rrCurrentUser, kShellFoldersKey, location),
        ReadRegString(rrLocalMachine, kShellFoldersKey, u"Common " + location)}) {
    if (!folder.empty()) folders.push_back(std::move(folder));
  }
  return folders;
}

}  // namespace

std::u16string GetShellFolder(TFolderKind kind) {
  const char16_t* valueName = ShellFolderValueName(kind);
  if (valueName == nullptr) return {};
  std::u16string folder = ReadShellFolderValue(valueName);
  // Appended even to an empty folder, so without AppData the result is the suffix alone.
  if (kind == fkQuickLaunch) folder += kQuickLaunchSuffix;
  return folder;
}

void CreateShortcut(const std::u16string& target, const std::u16string& name, TFolderKind kind,
                    const std::u16string& subFolder) {
  win::TComPtr<IUnknown> object;
  // Any server kind is allowed here. On failure, the message carries the class ID, e.g. "...,
  // ClassID: {00021401-0000-0000-C000-000000000046}".
  const HRESULT created =
      CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                       IID_IUnknown, object.PutVoid());
  if (FAILED(created)) {
    throw EOleError(OleErrorMessage(created) + u", ClassID: " + GuidToString(CLSID_ShellLink),
                    created);
  }
  win::TComPtr<IShellLinkW> link;
  QueryOrRaise(object.Get(), IID_IShellLinkW, link);
  win::TComPtr<IPersistFile> file;
  QueryOrRaise(object.Get(), IID_IPersistFile, file);

  // A link that cannot be written fails silently, as does a missing sub-folder.
  link->SetPath(Wide(target));
  // ExtractFilePath keeps the trailing "\", so the working directory of "C:\Apps\Tessera.exe" is
  // "C:\Apps\".
  link->SetWorkingDirectory(Wide(ExtractFilePath(target)));
  // The extension is replaced first, then only the name part is kept. "x:Tessera.exe" becomes
  // "x:Tessera.lnk", then "Tessera.lnk". For "v4.25\Tessera", the last of ".\:" is the "\", so
  // ".lnk" is appended: "v4.25\Tessera.lnk" becomes "Tessera.lnk".
  const std::u16string linkName = ExtractFileName(ChangeFileExt(name, u".lnk"));
  const std::u16string folder = GetShellFolder(kind);
  if (folder.empty()) return;
  const std::u16string path =
      subFolder.empty() ? folder + u"\\" + linkName : folder + u"\\" + subFolder + u"\\" + linkName;
  // The result is not checked: a folder that does not exist leaves no file and raises nothing.
  file->Save(Wide(path), FALSE);
}

std::u16string ResolveShortcut(const std::u16string& linkFile) {
  win::TComPtr<IShellLinkW> link;
  // Only this creation step raises, through OleCheck, for example on a thread without COM.
  OleCheck(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                            link.PutVoid()));
  win::TComPtr<IPersistFile> file;
  OleCheck(link->QueryInterface(IID_IPersistFile, file.PutVoid()));
  if (FAILED(file->Load(Wide(linkFile), STGM_READ))) return kUnresolved;
  // SLR_NOUPDATE leaves the link file unchanged even when resolving finds the target moved.
  if (FAILED(link->Resolve(GetActiveWindow(), SLR_NOUPDATE))) return kUnresolved;
  wchar_t path[MAX_PATH] = {};
  WIN32_FIND_DATAW findData;
  if (FAILED(link->GetPath(path, MAX_PATH, &findData, SLGP_UNCPRIORITY))) return kUnresolved;
  return win::FromWide(path);
}

std::u16string FindShortcutFolder(const std::u16string& name, const std::u16string& location) {
  for (const std::u16string& folder : ShortcutFolders(location)) {
    const std::u16string linkFile = folder + u"\\" + name + u".lnk";
    const DWORD attributes = GetFileAttributesW(Wide(linkFile));
    // A missing entry or a folder named like the link is skipped without being resolved.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    // "unable to resolve link" has no folder part: the search goes on.
    std::u16string found = ExtractFilePath(ResolveShortcut(linkFile));
    if (!found.empty()) return found;
  }
  return {};
}

std::u16string ShortcutTarget(const std::string& linkBytes) {
  win::TComPtr<IShellLinkW> link;
  win::TComPtr<IPersistStream> persist;
  win::TComPtr<IStream> stream;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              link.PutVoid())) ||
      FAILED(link->QueryInterface(IID_IPersistStream, persist.PutVoid())) ||
      FAILED(CreateStreamOnHGlobal(nullptr, TRUE, reinterpret_cast<IStream**>(stream.PutVoid())))) {
    return {};
  }
  ULONG written = 0;
  // The write leaves the position at the end, so the stream is rewound before Load reads it. Empty
  // bytes reach Load and fail there.
  if (FAILED(stream->Write(linkBytes.data(), static_cast<ULONG>(linkBytes.size()), &written)) ||
      FAILED(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr)) ||
      FAILED(persist->Load(stream.Get()))) {
    return {};
  }
  wchar_t path[MAX_PATH] = {};
  // Only S_OK counts: any other code, success or failure, gives an empty text.
  if (link->GetPath(path, MAX_PATH, nullptr, 0) != S_OK) return {};
  return win::FromWide(path);
}
