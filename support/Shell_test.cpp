/*
 * Tests for the shell link and shell folder functions, run against scratch folders. ShellTest
 * points the user's desktop, the all-users desktop and the user's application data at folders
 * under the temporary directory, in both "Shell Folders" and "User Shell Folders", and keeps a
 * TSavedRegValue for each value it overwrites. Links are written with CreateShortcut and then
 * checked in three ways: by reading them through the shell's own link object, by resolving them,
 * and by searching for them with FindShortcutFolder. Every fixture case needs COM on the test
 * thread, and the last case checks what happens on a thread without it.
 */
#include <shlobj.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "support/Errors.h"
#include "support/Shell.h"
#include "support/Win32.h"
#include "support/testing/RegistryValue.h"

namespace {

namespace fs = std::filesystem;

// The values that the code under test reads.
const std::wstring kShellFolders =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// The shell rewrites "Shell Folders" values from these whenever it looks a
// folder up.
const std::wstring kUserShellFolders =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
// These must match the texts in Shell.cpp, because the cases compare results against them.
constexpr char16_t kQuickLaunchSuffix[] = u"\\Microsoft\\Internet Explorer\\Quick Launch";
constexpr char16_t kUnresolved[] = u"unable to resolve link";

// Each wchar_t of the native path is copied as one char16_t code unit. PathOf converts back the
// same way.
std::u16string U16(const fs::path& path) {
  const std::wstring& text = path.native();
  return std::u16string(text.begin(), text.end());
}

fs::path PathOf(const std::u16string& text) {
  return fs::path(std::wstring(text.begin(), text.end()));
}

struct TLink {
  std::wstring target;
  std::wstring workingDirectory;
};

// What a link file holds, read through the shell's own link object.
TLink ReadLink(const fs::path& file) {
  win::TComPtr<IShellLinkW> link;
  // EXPECT rather than ASSERT: gtest's ASSERT macros return, which fits only functions that return
  // void.
  EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                             link.PutVoid()),
            S_OK);
  win::TComPtr<IPersistFile> persist;
  EXPECT_EQ(link->QueryInterface(IID_IPersistFile, persist.PutVoid()), S_OK);
  EXPECT_EQ(persist->Load(file.c_str(), STGM_READ), S_OK);
  wchar_t target[MAX_PATH] = {};
  wchar_t folder[MAX_PATH] = {};
  // SLGP_RAWPATH gives the path as the link stores it, without resolving it against the file
  // system.
  link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH);
  link->GetWorkingDirectory(folder, MAX_PATH);
  return {target, folder};
}

// Only the names are kept. The cases compare against at most one name, so the iteration order does
// not matter.
std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

// Under Wine, saving a link starts winemenubuilder, which mirrors desktop
// links into the host's home folder; child processes inherit this override,
// which keeps it from running. Elsewhere the variable means nothing.
void KeepLinkMirroringOff() {
  wchar_t overrides[1024] = {};
  GetEnvironmentVariableW(L"WINEDLLOVERRIDES", overrides, 1024);
  std::wstring value = overrides;
  // An override that already names winemenubuilder is left as it stands.
  if (value.find(L"winemenubuilder") != std::wstring::npos) return;
  // Appended after any existing overrides, with ";" as the separator.
  value += value.empty() ? L"winemenubuilder.exe=d" : L";winemenubuilder.exe=d";
  SetEnvironmentVariableW(L"WINEDLLOVERRIDES", value.c_str());
}

// COM on the test thread, and the user's desktop, the all-users desktop and
// the user's application data redirected to scratch folders, so that a case
// touches no real shell folder. Two existing programs to link to.
class ShellTest : public testing::Test {
 protected:
  // The override must be in place before any link is saved. The scratch folder is wiped first, so
  // a previous run's files cannot satisfy a case.
  void SetUp() override {
    KeepLinkMirroringOff();
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    fScratch = fs::temp_directory_path() / L"TesseraShellTest";
    fs::remove_all(fScratch);
    fTarget = MakeProgram(L"Apps\\Tessera");
    fOtherTarget = MakeProgram(L"Other\\Tessera");
    fDesktop = RedirectShellFolder(HKEY_CURRENT_USER, L"Desktop");
    fCommonDesktop = RedirectShellFolder(HKEY_LOCAL_MACHINE, L"Common Desktop");
    fAppData = RedirectShellFolder(HKEY_CURRENT_USER, L"AppData");
  }

  void TearDown() override {
    // Files placed outside the scratch folder go first, then the scratch folder itself.
    for (const fs::path& path : fCreated) fs::remove_all(path);
    fs::remove_all(fScratch);
    // Destroys each TSavedRegValue before COM is shut down.
    fSaved.clear();
    CoUninitialize();
  }

  fs::path MakeProgram(const fs::path& folder) {
    fs::create_directories(fScratch / folder);
    const fs::path program = fScratch / folder / L"Tessera.exe";
    // The file only has to exist. Both programs are named Tessera.exe, so the cases tell the
    // targets apart by their folders.
    std::ofstream(program) << "MZ";
    return program;
  }

  fs::path RedirectShellFolder(HKEY root, const wchar_t* valueName) {
    const fs::path folder = fScratch / valueName;
    fs::create_directories(folder);
    for (const std::wstring& key : {kShellFolders, kUserShellFolders}) {
      // Each value is saved before it is overwritten, two per call: one in "Shell Folders" and one
      // in "User Shell Folders".
      fSaved.push_back(std::make_unique<TSavedRegValue>(root, key, valueName));
      SetRegText(root, key, valueName, folder.native());
    }
    return folder;
  }

  // A path outside the scratch folder that the case makes, removed when it
  // ends.
  const fs::path& Created(const fs::path& path) {
    fCreated.push_back(path);
    // The reference points into fCreated, so a later call to Created can invalidate it.
    return fCreated.back();
  }

  // A link named name.lnk to target in folder, made on the user's desktop
  // and moved there.
  void PlaceLink(const fs::path& target, const std::u16string& name, const fs::path& folder) {
    // CreateShortcut writes only into shell folders, so the link is made on the redirected desktop
    // and then renamed into the target folder, which must already exist.
    CreateShortcut(U16(target), name, fkDesktop, u"");
    const fs::path file = PathOf(name + u".lnk");
    fs::rename(fDesktop / file, folder / file);
  }

  fs::path fScratch, fTarget, fOtherTarget, fDesktop, fCommonDesktop, fAppData;
  std::vector<fs::path> fCreated;
  std::vector<std::unique_ptr<TSavedRegValue>> fSaved;
};

class ShortcutNameTest : public ShellTest, public testing::WithParamInterface<const char16_t*> {};

// Every parameter must yield the file Tessera.lnk. For example, "v4.25\Tessera" gets ".lnk"
// appended rather than having "25\Tessera" taken as its extension.
TEST_P(ShortcutNameTest, WritesTheLinkFileName) {
  const fs::path folder = fDesktop / L"TesseraShellTest";
  fs::create_directory(folder);
  CreateShortcut(U16(fTarget), GetParam(), fkDesktop, u"TesseraShellTest");
  EXPECT_EQ(FilesIn(folder), std::vector<fs::path>{L"Tessera.lnk"});
}

// The extension is replaced and only the file-name part is kept.
INSTANTIATE_TEST_SUITE_P(Names, ShortcutNameTest,
                         testing::Values(u"Tessera", u"Tessera.exe", u"sub\\Tessera",
                                         u"v4.25\\Tessera", u"x:Tessera.exe"));

TEST_F(ShellTest, LinkHoldsTheTargetAndItsFolder) {
  CreateShortcut(U16(fTarget), u"TesseraShellTest", fkDesktop, u"");
  const fs::path file = fDesktop / L"TesseraShellTest.lnk";
  const TLink link = ReadLink(file);
  EXPECT_EQ(link.target, fTarget.native());
  // The working directory keeps the trailing "\" from ExtractFilePath, and FindShortcutFolder
  // returns the same form.
  EXPECT_EQ(link.workingDirectory, fTarget.parent_path().native() + L"\\");
  EXPECT_EQ(ResolveShortcut(U16(file)), U16(fTarget));
  EXPECT_EQ(FindShortcutFolder(u"TesseraShellTest", u"Desktop"),
            U16(fTarget.parent_path()) + u"\\");
}

TEST_F(ShellTest, SecondWriteReplacesTheFirst) {
  const fs::path folder = fDesktop / L"TesseraShellTest";
  fs::create_directory(folder);
  CreateShortcut(U16(fTarget), u"Tessera", fkDesktop, u"TesseraShellTest");
  // The same name in the same folder means Save overwrites the first link.
  CreateShortcut(U16(fOtherTarget), u"Tessera", fkDesktop, u"TesseraShellTest");
  EXPECT_EQ(FilesIn(folder), std::vector<fs::path>{L"Tessera.lnk"});
  EXPECT_EQ(ResolveShortcut(U16(folder / L"Tessera.lnk")), U16(fOtherTarget));
}

TEST_F(ShellTest, MissingSubFolderWritesNothing) {
  // The sub-folder does not exist, so Save fails. The call does not raise, and the desktop stays
  // empty.
  EXPECT_NO_THROW(CreateShortcut(U16(fTarget), u"Tessera", fkDesktop, u"TesseraNoSuchFolder"));
  EXPECT_TRUE(fs::is_empty(fDesktop));
}

TEST_F(ShellTest, UnknownKindHasNoFolder) {
  // With a uint8_t underlying type, both casts are valid values outside the five named kinds.
  EXPECT_EQ(GetShellFolder(static_cast<TFolderKind>(5)), u"");
  EXPECT_EQ(GetShellFolder(static_cast<TFolderKind>(255)), u"");
  EXPECT_NO_THROW(CreateShortcut(U16(fTarget), u"Tessera", static_cast<TFolderKind>(5), u""));
  EXPECT_TRUE(fs::is_empty(fDesktop));
}

// valueName is the "Shell Folders" value to set, type its registry type, and suffix what
// GetShellFolder appends.
struct TFolderCase {
  TFolderKind kind;
  const wchar_t* valueName;
  DWORD type;
  const char16_t* suffix;
};

class GetShellFolderTest : public ShellTest, public testing::WithParamInterface<TFolderCase> {};

TEST_P(GetShellFolderTest, ReadsTheShellFoldersValue) {
  const TFolderCase& c = GetParam();
  const TSavedRegValue saved(HKEY_CURRENT_USER, kShellFolders, c.valueName);
  // The "%...%" part would change if the value were expanded, so the comparison shows that it is
  // not.
  const std::wstring probe = std::wstring(L"%TesseraProbe%\\") + c.valueName;
  // The size is given in bytes and includes the terminating null.
  SetRawRegValue(HKEY_CURRENT_USER, kShellFolders, c.valueName, c.type, probe.c_str(),
                 static_cast<DWORD>((probe.size() + 1) * sizeof(wchar_t)));
  EXPECT_EQ(GetShellFolder(c.kind), std::u16string(probe.begin(), probe.end()) + c.suffix);
}

INSTANTIATE_TEST_SUITE_P(Kinds, GetShellFolderTest,
                         testing::Values(TFolderCase{fkDesktop, L"Desktop", REG_SZ, u""},
                                         TFolderCase{fkQuickLaunch, L"AppData", REG_SZ,
                                                     kQuickLaunchSuffix},
                                         TFolderCase{fkSendTo, L"SendTo", REG_SZ, u""},
                                         TFolderCase{fkStartMenu, L"Start Menu", REG_SZ, u""},
                                         // Not expanded.
                                         TFolderCase{fkStartup, L"Startup", REG_EXPAND_SZ, u""}));

TEST_F(ShellTest, QuickLaunchWithoutAppData) {
  const TSavedRegValue saved(HKEY_CURRENT_USER, kShellFolders, L"AppData");
  DeleteRegValue(HKEY_CURRENT_USER, kShellFolders, L"AppData");
  // GetShellFolder still appends the suffix to the empty folder, while FindShortcutFolder leaves
  // the missing folder out.
  EXPECT_EQ(GetShellFolder(fkQuickLaunch), kQuickLaunchSuffix);
  EXPECT_EQ(FindShortcutFolder(u"Tessera", u"QuickLaunch"), u"");
}

TEST_F(ShellTest, ShellFolderOfAnotherTypeRaises) {
  const TSavedRegValue saved(HKEY_CURRENT_USER, kShellFolders, L"SendTo");
  const DWORD number = 1;
  SetRawRegValue(HKEY_CURRENT_USER, kShellFolders, L"SendTo", REG_DWORD, &number, sizeof number);
  // Both lookup paths must raise the same ERegistryException. A call that returns normally adds a
  // failure and the loop goes on to the next call.
  for (const auto& call :
       {std::function<void()>([] { GetShellFolder(fkSendTo); }),
        std::function<void()>([] { FindShortcutFolder(u"Tessera", u"SendTo"); })}) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const ERegistryException& e) {
      EXPECT_EQ(e.Message(), u"Invalid data type for 'SendTo'");
    }
  }
}

TEST_F(ShellTest, FindsALinkOnTheAllUsersDesktop) {
  PlaceLink(fTarget, u"TesseraShellTest", fCommonDesktop);
  // The user's desktop has no such link, so the result can only come from the second folder
  // searched.
  ASSERT_FALSE(fs::exists(fDesktop / L"TesseraShellTest.lnk"));
  EXPECT_EQ(FindShortcutFolder(u"TesseraShellTest", u"Desktop"),
            U16(fTarget.parent_path()) + u"\\");
}

// A user entry that gives no folder: a file that is no link, or a folder.
class FindPastUserEntryTest : public ShellTest, public testing::WithParamInterface<bool> {};

TEST_P(FindPastUserEntryTest, GoesOnToTheAllUsersDesktop) {
  PlaceLink(fOtherTarget, u"TesseraShellTest", fCommonDesktop);
  const fs::path userEntry = fDesktop / L"TesseraShellTest.lnk";
  // true writes a file that is no link; false makes a folder with the link's name.
  if (GetParam()) {
    std::ofstream(userEntry) << "not a shell link";
  } else {
    fs::create_directory(userEntry);
  }
  EXPECT_EQ(FindShortcutFolder(u"TesseraShellTest", u"Desktop"),
            U16(fOtherTarget.parent_path()) + u"\\");
}

INSTANTIATE_TEST_SUITE_P(Entries, FindPastUserEntryTest, testing::Values(true, false));

TEST_F(ShellTest, FindsALinkOnTheQuickLaunchBar) {
  const fs::path quickLaunch = fAppData / L"Microsoft\\Internet Explorer\\Quick Launch";
  // CreateShortcut creates no folders, so the Quick Launch folder is made here.
  fs::create_directories(quickLaunch);
  CreateShortcut(U16(fTarget), u"TesseraShellTest", fkQuickLaunch, u"");
  ASSERT_TRUE(fs::exists(quickLaunch / L"TesseraShellTest.lnk"));
  EXPECT_EQ(FindShortcutFolder(u"TesseraShellTest", u"QuickLaunch"),
            U16(fTarget.parent_path()) + u"\\");
  // Another spelling is a "Shell Folders" value name, and there is none.
  EXPECT_EQ(FindShortcutFolder(u"TesseraShellTest", u"quicklaunch"), u"");
}

TEST_F(ShellTest, FindsNothingWithoutALink) {
  EXPECT_EQ(FindShortcutFolder(u"TesseraNoSuchLink", u"Desktop"), u"");
}

// A missing value names no folder; it is not the root of the current drive.
TEST_F(ShellTest, MissingLocationIsNotTheDriveRoot) {
  // Restores the current folder when the case ends, including on an early return from a failed
  // assertion.
  struct TCurrentFolder {
    fs::path previous = fs::current_path();
    ~TCurrentFolder() { fs::current_path(previous); }
  } restore;
  const fs::path root = fScratch.root_path();
  fs::current_path(root);
  PlaceLink(fTarget, u"TesseraShellTest", root);
  Created(root / L"TesseraShellTest.lnk");
  // Had the empty folder been used, the path would be "" + "\" + name + ".lnk", that is
  // "\TesseraShellTest.lnk", which names the link just placed at the root of the current drive.
  EXPECT_EQ(FindShortcutFolder(u"TesseraShellTest", u"TesseraNoSuchValue"), u"");
}

TEST_F(ShellTest, WhatIsNoLinkDoesNotResolve) {
  const fs::path text = fScratch / L"text.lnk";
  std::ofstream(text) << "not a shell link";
  EXPECT_EQ(ResolveShortcut(U16(text)), kUnresolved);
  EXPECT_EQ(ResolveShortcut(U16(fScratch / L"missing.lnk")), kUnresolved);
  // Three inputs that fail in different places: bytes that are no link, a missing file, and a
  // folder.
  EXPECT_EQ(ResolveShortcut(U16(fScratch)), kUnresolved);
}

// The target as the link stores it, also once the target is gone, and
// nothing from bytes that are no shell link.
TEST_F(ShellTest, ShortcutTargetIsReadFromTheLinksBytes) {
  CreateShortcut(U16(fTarget), u"TesseraShellTest", fkDesktop, u"");
  std::ifstream in(fDesktop / L"TesseraShellTest.lnk", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(ShortcutTarget(bytes), U16(fTarget));
  fs::remove(fTarget);
  // The target file is gone, but the stored path is returned unchanged because nothing is
  // resolved.
  EXPECT_EQ(ShortcutTarget(bytes), U16(fTarget));
  EXPECT_EQ(ShortcutTarget("not a shell link"), u"");
  EXPECT_EQ(ShortcutTarget(""), u"");
}

// Without COM on the calling thread the link object cannot be made.
TEST(ShellWithoutCom, RaisesTheOleError) {
  std::u16string created, resolved;
  std::int32_t createdCode = 0, resolvedCode = 0;
  // A new thread starts without COM. Each call has its own try block, so both error codes are
  // collected.
  std::thread([&] {
    try {
      CreateShortcut(u"C:\\Tessera.exe", u"Tessera", fkDesktop, u"");
    } catch (const EOleError& e) {
      created = e.Message();
      createdCode = e.ErrorCode();
    }
    try {
      ResolveShortcut(u"C:\\Tessera.lnk");
    } catch (const EOleError& e) {
      resolved = e.Message();
      resolvedCode = e.ErrorCode();
    }
  }).join();
  EXPECT_EQ(createdCode, CO_E_NOTINITIALIZED);
  EXPECT_EQ(resolvedCode, CO_E_NOTINITIALIZED);
  ASSERT_FALSE(resolved.empty());
  // The system's text, or the code when the system has none.
  if (resolved.starts_with(u"OLE error ")) {
    // The fallback text must spell the code in lowercase hex.
    EXPECT_EQ(resolved, u"OLE error 800401f0");
  }
  EXPECT_NE(resolved.back(), u'.');
  EXPECT_NE(resolved.back(), u'\n');
  // CreateShortcut's message is the same system text plus the class ID of the link object.
  EXPECT_EQ(created, resolved + u", ClassID: {00021401-0000-0000-C000-000000000046}");
}

}  // namespace
