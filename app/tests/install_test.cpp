// Whole installations of the real setup program under Wine, driven as a user
// would, checked on disk, in the registry and at the report server. The
// program under test is the variant that reports to this process.
#include <gtest/gtest.h>
#include <objbase.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "app/tests/Installation.h"
#include "app/tests/ProgramsUnderTest.h"
#include "app/tests/ReportServer.h"
#include "app/tests/WizardDriver.h"
#include "package/FileAccess.h"
#include "support/Format.h"
#include "support/Shell.h"
#include "support/System.h"
#include "support/Text.h"
#include "support/Win32.h"
#include "support/testing/EnvironmentVariable.h"
#include "support/testing/RegistryValue.h"
#include "support/testing/StopMidWrite.h"
#include "support/testing/UnixSide.h"
#include "toolkit/Toolkit.h"

namespace {

namespace fs = std::filesystem;

constexpr wchar_t kShellFolders[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr char kReportRequest[] = "GET /php/UserSetup.php?lang=2&fid=br&ver=4.25 HTTP/1.1";
constexpr char16_t kCannotCreate[] =
    u"Destination folder can't be created, need to select another folder.";
constexpr char16_t kExtractError[] =
    u"Extracting files to destination folder when the error occurred.";
// Finish waits for the report at most 91 pauses of 100 ms.
constexpr DWORD kPause = 100;
constexpr DWORD kReportWait = 91 * kPause;
// What ending the program may take beyond the time that it keeps, on a loaded
// machine.
constexpr DWORD kEndMargin = 10000;
using testing_windows::kPatience;

// The values of the uninstall key by name, as UTF-8 for readable failures (the
// registry lists values sorted, so the order of writing is not seen).
std::map<std::string, std::string> UninstallValues() {
  std::map<std::string, std::string> values;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, win::Wide(kUninstallKey), 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return values;
  }
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];
    wchar_t data[1024] = {};
    DWORD nameLength = 256;
    DWORD dataSize = sizeof data - sizeof(wchar_t);
    if (RegEnumValueW(key, index, name, &nameLength, nullptr, nullptr,
                      reinterpret_cast<BYTE*>(data), &dataSize) != ERROR_SUCCESS) {
      break;
    }
    values.emplace(Narrow(win::FromWide(name)), Narrow(win::FromWide(data)));
  }
  RegCloseKey(key);
  return values;
}

// Waits for the setup's message box and checks it: the caption "Setup", the
// text, and an icon or none.
TMessageBoxInfo ExpectMessageBox(const TWizardProcess& setup, const std::u16string& text,
                                 bool hasIcon) {
  const TMessageBoxInfo box = setup.WaitForMessageBox();
  EXPECT_EQ(box.caption, u"Setup");
  EXPECT_EQ(box.text, text);
  EXPECT_EQ(box.hasIcon, hasIcon);
  return box;
}

// The server outlives the tests: its port is fixed.
TReportServer& Server() {
  static TReportServer server(TESSERA_TEST_REPORT_PORT);
  return server;
}

class InstallTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }

  void SetUp() override {
    Server().Reset(true);
    RemoveInstallation();
  }

  void TearDown() override {
    for (auto& setup : fSetups) setup.reset();
    RemoveInstallation();
    for (const std::u16string& path : fMade) fs::remove_all(fs::path(path), fIgnored);
    RegDeleteTreeW(HKEY_CURRENT_USER, SetupAppDefaults().c_str());
  }

  // A path that the test makes or lets the setup make; removed at the end.
  std::u16string Made(const std::u16string& path) {
    fMade.push_back(path);
    return path;
  }

  // Windows XP for the setup: the Quick Launch box shows.
  void ReportWindowsXp() {
    SetRegText(HKEY_CURRENT_USER, SetupAppDefaults().c_str(), L"Version", kWindowsXp);
  }

  TWizardProcess& Start(const std::u16string& exe = SetupPath()) {
    fSetups.push_back(std::make_unique<TWizardProcess>(exe));
    return *fSetups.back();
  }

  TWizardProcess& LaunchAtFolderPage(const std::u16string& exe = SetupPath()) {
    TWizardProcess& setup = Start(exe);
    setup.WaitForWizard();
    setup.Click(u"btnNext");
    setup.Click(u"btnNext");
    EXPECT_EQ(setup.VisiblePage(), 3);
    return setup;
  }

  // Clicks Install and waits for the completion page.
  static void InstallAndWait(TWizardProcess& setup) {
    setup.Click(u"btnNext");
    const bool done = Eventually([&] { return InstallationOver(setup); }, kPatience);
    ASSERT_TRUE(done) << "the installation did not end in time";
    ASSERT_TRUE(setup.Running()) << "the setup ended during the installation";
    ASSERT_EQ(setup.VisiblePage(), 4)
        << "instead of page 4 a message box: "
        << Narrow(testing_windows::FindMessageBox(setup.ProcessId()).text);
    setup.Settle();
  }

  // Installs into folder with the default choices otherwise.
  TWizardProcess& InstallTo(const std::u16string& folder) {
    TWizardProcess& setup = LaunchAtFolderPage();
    setup.Type(u"editSetupDir", folder);
    Made(folder);
    InstallAndWait(setup);
    return setup;
  }

  void ExpectPayloadIn(const std::u16string& folder) {
    for (const TPayloadFile& file : PayloadFiles()) {
      const std::u16string target = InstalledPath(file, folder);
      SCOPED_TRACE(Narrow(target));
      ASSERT_TRUE(Exists(target));
      EXPECT_TRUE(FileBytes(fs::path(target)) == FileBytes(file.source)) << "other bytes";
    }
    EXPECT_FALSE(Exists(folder + u"Tessera.stp"));
  }

  static void ExpectUninstallEntry(const std::u16string& folder) {
    const std::map<std::string, std::string> expected = {
        {"DisplayIcon", Narrow(folder + u"Tessera.exe")},
        {"DisplayName", "Brindle Tessera"},
        {"DisplayVersion", "4.25"},
        {"Publisher", "Brindle Software"},
        {"URLInfoAbout", TESSERA_ABOUT_URL},
        {"UninstallString", Narrow(folder + u"Uninst.exe")},
    };
    EXPECT_EQ(UninstallValues(), expected);
  }

  // Finish and the time until the setup has ended.
  static DWORD FinishAndTime(TWizardProcess& setup) {
    const DWORD start = GetTickCount();
    setup.Click(u"btnNext");
    EXPECT_EQ(setup.WaitForExit(), 0u);
    return GetTickCount() - start;
  }

  std::vector<std::unique_ptr<TWizardProcess>> fSetups;
  std::vector<std::u16string> fMade;
  std::error_code fIgnored;
};

// ---------------------------------------------------------------------------
// The default installation and its end

TEST_F(InstallTest, DefaultInstallPutsEveryPartInPlaceAndReportsOnce) {
  ReportWindowsXp();
  fs::create_directories(fs::path(GetShellFolder(fkQuickLaunch)));
  TWizardProcess& setup = LaunchAtFolderPage();
  const std::u16string folder = win::FromWide(_wgetenv(L"PROGRAMFILES")) + u"\\Tessera\\";
  ASSERT_EQ(setup.Text(u"editSetupDir") + u"\\", folder);
  ASSERT_TRUE(setup.Visible(u"chkSCOnQuick"));
  Made(folder);
  InstallAndWait(setup);

  ExpectPayloadIn(folder);
  for (const TFolderKind kind : {fkDesktop, fkQuickLaunch}) {
    SCOPED_TRACE(Narrow(TesseraLink(kind)));
    ASSERT_TRUE(Exists(TesseraLink(kind)));
    EXPECT_EQ(Narrow(ResolveShortcut(TesseraLink(kind))), Narrow(folder + u"Tessera.exe"));
  }
  ExpectUninstallEntry(folder);
  ASSERT_TRUE(Server().WaitForRequest(kPatience));
  EXPECT_EQ(Server().RequestLines(), std::vector<std::string>{kReportRequest});

  EXPECT_EQ(setup.Text(u"btnNext"), u"&Finish");
  EXPECT_TRUE(setup.Enabled(u"btnNext"));
  EXPECT_FALSE(setup.Visible(u"btnPrev"));
  EXPECT_FALSE(setup.Visible(u"btnClose"));
  EXPECT_FALSE(setup.Visible(u"ProgressBar1"));
  EXPECT_EQ(GetParent(setup.Control(u"Image1")), setup.Control(u"pnlStep4"));
  EXPECT_TRUE(setup.Visible(u"Image1"));
}

// The report has been answered: Finish waits one pause, not the whole wait
// for the report, and the program that it started keeps a second setup from
// running.
TEST_F(InstallTest, FinishLaunchesTesseraWhichThenBlocksAnotherSetup) {
  TWizardProcess& setup = InstallTo(u"C:\\TesseraLaunch\\");
  ASSERT_TRUE(Server().WaitForRequest(kPatience));
  EXPECT_LT(FinishAndTime(setup), kReportWait);
  ASSERT_TRUE(Eventually([] { return TesseraWindow() != nullptr; }, kPatience));

  TWizardProcess& second = Start();
  const TMessageBoxInfo box =
      ExpectMessageBox(second, u"Tessera is running, you first need to close it.", false);
  EXPECT_FALSE(second.HasWizardWindow());
  second.PressMessageBoxButton(box, u"OK");
  EXPECT_EQ(second.WaitForExit(), 0u);
}

TEST_F(InstallTest, FinishUncheckedLaunchesNothingAndGivesUpOnASilentServerAfterNineSeconds) {
  Server().Reset(false);
  TWizardProcess& setup = InstallTo(u"C:\\TesseraSilent");
  ASSERT_TRUE(Server().WaitForRequest(kPatience));
  setup.Click(u"chkRunOnExit");
  const DWORD elapsed = FinishAndTime(setup);
  EXPECT_GE(elapsed, kReportWait - kPause);  // the clock ticks coarsely
  EXPECT_LT(elapsed, kReportWait + kEndMargin);
  EXPECT_FALSE(TesseraProcessRuns());
}

// The wizard hides while Finish waits for the report; the program's taskbar
// entry, the application window that owns the wizard, stays until it ends.
TEST_F(InstallTest, WhileFinishWaitsTheTaskbarEntryStays) {
  Server().Reset(false);
  TWizardProcess& setup = InstallTo(u"C:\\TesseraWaiting");
  ASSERT_TRUE(Server().WaitForRequest(10000));
  setup.Click(u"chkRunOnExit");
  const HWND entry = GetWindow(setup.Form(), GW_OWNER);
  ASSERT_NE(entry, nullptr);
  setup.Press(u"btnNext");
  ASSERT_TRUE(Eventually([&] { return !IsWindowVisible(setup.Form()); }, 5000));
  EXPECT_TRUE(setup.Running());
  EXPECT_TRUE(IsWindowVisible(entry));
  EXPECT_EQ(testing_windows::WindowText(entry), u"Setup");
  EXPECT_EQ(setup.WaitForExit(20000), 0u);
}

// Unlike Finish, the close box neither launches nor waits for the report.
TEST_F(InstallTest, TheCloseBoxOnTheLastPageEndsAtOnce) {
  Server().Reset(false);
  TWizardProcess& setup = InstallTo(u"C:\\TesseraClosed");
  ASSERT_TRUE(Server().WaitForRequest(kPatience));
  const DWORD start = GetTickCount();
  setup.CloseBox();
  EXPECT_EQ(setup.WaitForExit(), 0u);
  EXPECT_LT(GetTickCount() - start, kReportWait);
  // A launch would have started the process before the setup ended.
  EXPECT_FALSE(TesseraProcessRuns());
}

TEST_F(InstallTest, WithoutTheDesktopBoxNoShortcutIsMadeButTheEntryIs) {
  TWizardProcess& setup = LaunchAtFolderPage();
  ASSERT_FALSE(setup.Visible(u"chkSCOnQuick"));
  setup.Click(u"chkSCOnDesktop");
  setup.Type(u"editSetupDir", Made(u"C:\\TesseraNoLink"));
  InstallAndWait(setup);
  EXPECT_FALSE(Exists(TesseraLink(fkDesktop)));
  EXPECT_FALSE(Exists(TesseraLink(fkQuickLaunch)));
  ExpectUninstallEntry(u"C:\\TesseraNoLink\\");
  setup.CloseBox();
  EXPECT_EQ(setup.WaitForExit(), 0u);
}

// ---------------------------------------------------------------------------
// The destination folder

struct TFolderCase {
  const char16_t* text;
  bool accepted;
};

TEST_F(InstallTest, OnlyAFolderOnAFixedDriveEnablesInstall) {
  ASSERT_EQ(GetDriveTypeW(L"Q:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
  const TFolderCase cases[] = {
      {u"C:\\Program Files\\Tessera", true},
      {u"", false},
      {u"c:\\tools", true},
      {u"C:", false},
      {u"C:\\", true},
      {u"C:/tools", false},
      {u"\\\\server\\share\\Tessera", false},
      {u"Q:\\Tessera", false},
  };
  TWizardProcess& setup = LaunchAtFolderPage();
  for (const TFolderCase& c : cases) {
    SCOPED_TRACE("typed \"" + Narrow(c.text) + "\"");
    setup.Type(u"editSetupDir", c.text);
    EXPECT_EQ(setup.Text(u"editSetupDir"), c.text);
    EXPECT_EQ(setup.Visible(u"lblFreeSize"), c.accepted);
    EXPECT_EQ(setup.Enabled(u"btnNext"), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(setup.Text(u"lblFreeSize"),
                u"Space available: " + FormatSize(DriveFreeSpace(u'C')));
    }
  }
}

TEST_F(InstallTest, BrowseThenCancelChangesNothing) {
  TWizardProcess& setup = LaunchAtFolderPage();
  setup.Type(u"editSetupDir", u"C:");
  setup.Click(u"btnBrowse");
  std::vector<HWND> dialogs;
  ASSERT_TRUE(Eventually(
      [&] {
        return !(dialogs = testing_windows::TopLevelWindows(setup.ProcessId(), u"#32770")).empty();
      },
      kPatience));
  PostMessageW(dialogs.front(), WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(Eventually([&] { return !IsWindow(dialogs.front()); }, kPatience));
  setup.Settle();
  EXPECT_EQ(setup.Text(u"editSetupDir"), u"C:");
  EXPECT_FALSE(setup.Visible(u"lblFreeSize"));
  EXPECT_FALSE(setup.Enabled(u"btnNext"));
}

// The start-up lookup raises: the error box, then the wizard with no folder.
TEST_F(InstallTest, AShellFolderValueOfAnotherTypeLeavesTheFolderEmpty) {
  const TSavedRegValue saved(HKEY_CURRENT_USER, kShellFolders, L"AppData");
  const DWORD number = 1;
  SetRawRegValue(HKEY_CURRENT_USER, kShellFolders, L"AppData", REG_DWORD, &number, sizeof number);
  TWizardProcess& setup = Start();
  const TMessageBoxInfo box = ExpectMessageBox(setup, u"Invalid data type for 'AppData'", true);
  setup.PressMessageBoxButton(box, u"OK");
  setup.WaitForWizard();
  setup.Click(u"btnNext");
  setup.Click(u"btnNext");
  ASSERT_EQ(setup.VisiblePage(), 3);
  EXPECT_EQ(setup.Text(u"editSetupDir"), u"");
  EXPECT_FALSE(setup.Visible(u"lblFreeSize"));
  EXPECT_FALSE(setup.Enabled(u"btnNext"));
}

struct TEarlierCase {
  const char* name;
  std::vector<std::pair<TFolderKind, std::u16string>> shortcuts;  // to a Tessera.exe
  std::u16string proposed;
  bool accepted;
};

void PrintTo(const TEarlierCase& c, std::ostream* out) { *out << c.name; }

class EarlierInstallTest : public InstallTest, public testing::WithParamInterface<TEarlierCase> {};

// The folder of an earlier installation is proposed again.
TEST_P(EarlierInstallTest, ProposesTheFolderOfTheShortcut) {
  fs::create_directories(fs::path(GetShellFolder(fkQuickLaunch)));
  for (const auto& [kind, target] : GetParam().shortcuts) {
    fs::create_directories(fs::path(target).parent_path());
    std::ofstream(fs::path(Made(target))).put('M');
    CreateShortcut(target, u"Tessera", kind, u"");
    ASSERT_TRUE(Exists(TesseraLink(kind)));
  }
  TWizardProcess& setup = LaunchAtFolderPage();
  EXPECT_EQ(setup.Text(u"editSetupDir"), GetParam().proposed);
  EXPECT_EQ(setup.Visible(u"lblFreeSize"), GetParam().accepted);
  EXPECT_EQ(setup.Enabled(u"btnNext"), GetParam().accepted);
  // Also where Install is disabled under it, the focus stays where keys work.
  const std::u16string focus = setup.FocusName();
  ASSERT_FALSE(focus.empty());
  EXPECT_TRUE(setup.Visible(focus) && setup.Enabled(focus)) << Narrow(focus);
}

INSTANTIATE_TEST_SUITE_P(
    Shortcuts, EarlierInstallTest,
    testing::Values(TEarlierCase{"QuickLaunchBeforeDesktop",
                                 {{fkDesktop, u"C:\\TesseraOnDesktop\\Tessera.exe"},
                                  {fkQuickLaunch, u"C:\\TesseraQuick\\Tessera.exe"}},
                                 u"C:\\TesseraQuick",
                                 true},
                    TEarlierCase{"Desktop",
                                 {{fkDesktop, u"C:\\TesseraOnDesktop\\Tessera.exe"}},
                                 u"C:\\TesseraOnDesktop",
                                 true},
                    TEarlierCase{"DriveRoot", {{fkDesktop, u"C:\\Tessera.exe"}}, u"C:", false}),
    [](const testing::TestParamInfo<TEarlierCase>& info) { return info.param.name; });

struct TNormaliseCase {
  const char* name;
  const char16_t* typed;
  const char16_t* folder;  // what the uninstall entry names
};

void PrintTo(const TNormaliseCase& c, std::ostream* out) { *out << c.name; }

class NormaliseTest : public InstallTest, public testing::WithParamInterface<TNormaliseCase> {};

// Spaces around the text go before the one backslash is added.
TEST_P(NormaliseTest, TheFolderEndsInOneBackslash) {
  // Only the folder made is removed: a path with trailing spaces would name
  // it too, and the removal would not end.
  const std::u16string folder = Made(GetParam().folder);
  TWizardProcess& setup = LaunchAtFolderPage();
  setup.Type(u"editSetupDir", GetParam().typed);
  InstallAndWait(setup);
  EXPECT_TRUE(Exists(folder + u"Tessera.exe"));
  EXPECT_EQ(UninstallValues()["DisplayIcon"], Narrow(folder + u"Tessera.exe"));
  setup.CloseBox();
  EXPECT_EQ(setup.WaitForExit(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NormaliseTest,
    testing::Values(
        TNormaliseCase{"Plain", u"C:\\TesseraNorm", u"C:\\TesseraNorm\\"},
        TNormaliseCase{"EndingInBackslash", u"C:\\TesseraNorm\\", u"C:\\TesseraNorm\\"},
        TNormaliseCase{"TrailingSpacesTrimmed", u"C:\\TesseraNorm  ", u"C:\\TesseraNorm\\"},
        TNormaliseCase{"SpaceAfterBackslash", u"C:\\TesseraNorm\\ ", u"C:\\TesseraNorm\\"}),
    [](const testing::TestParamInfo<TNormaliseCase>& info) { return info.param.name; });

struct TLengthCase {
  const char* name;
  std::size_t length;  // of the destination with its final backslash
  std::size_t parts;   // folders below C:\TesseraLong that make it up
};

void PrintTo(const TLengthCase& c, std::ostream* out) { *out << c.name; }

class FolderLengthTest : public InstallTest, public testing::WithParamInterface<TLengthCase> {};

// Every destination that the file system can hold installs whole, also where
// the files' paths pass 260 characters and where the folder's own does.
TEST_P(FolderLengthTest, InstallsEveryFile) {
  std::u16string folder = Made(u"C:\\TesseraLong\\");
  const std::size_t room = GetParam().length - folder.size();
  for (std::size_t part = 0; part < GetParam().parts; ++part) {
    const std::size_t size = room / GetParam().parts + (part < room % GetParam().parts ? 1 : 0);
    folder += std::u16string(size - 1, static_cast<char16_t>(u'a' + part)) + u'\\';
  }
  ASSERT_EQ(folder.size(), GetParam().length);
  TWizardProcess& setup = LaunchAtFolderPage();
  setup.Type(u"editSetupDir", folder);
  InstallAndWait(setup);
  ExpectPayloadIn(folder);
  ExpectUninstallEntry(folder);
  setup.CloseBox();
  EXPECT_EQ(setup.WaitForExit(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Lengths, FolderLengthTest,
                         testing::Values(TLengthCase{"Of240", 240, 1}, TLengthCase{"Of248", 248, 1},
                                         TLengthCase{"Of255", 255, 1}, TLengthCase{"Of263", 263, 1},
                                         TLengthCase{"Of264", 264, 1}, TLengthCase{"Of270", 270, 2},
                                         TLengthCase{"Of300InFiveFolders", 300, 5}),
                         [](const testing::TestParamInfo<TLengthCase>& info) {
                           return info.param.name;
                         });

// ---------------------------------------------------------------------------
// Failures

struct TBlockedCase {
  const char* name;
  const char16_t* typed;  // with the file C:\TesseraBlocker in the way
};

void PrintTo(const TBlockedCase& c, std::ostream* out) { *out << c.name; }

class BlockedFolderTest : public InstallTest, public testing::WithParamInterface<TBlockedCase> {};

TEST_P(BlockedFolderTest, KeepsThePageForAnotherTry) {
  std::ofstream(fs::path(Made(u"C:\\TesseraBlocker"))).put('x');
  TWizardProcess& setup = LaunchAtFolderPage();
  setup.Type(u"editSetupDir", GetParam().typed);
  setup.Click(u"btnNext");
  const TMessageBoxInfo box = ExpectMessageBox(setup, kCannotCreate, false);
  setup.PressMessageBoxButton(box, u"OK");
  setup.Settle();
  EXPECT_EQ(setup.VisiblePage(), 3);
  for (const char16_t* name : {u"btnPrev", u"btnNext", u"btnClose", u"btnBrowse"}) {
    SCOPED_TRACE(Narrow(name));
    EXPECT_TRUE(setup.Visible(name) && setup.Enabled(name));
  }
  EXPECT_EQ(setup.Text(u"btnNext"), u"&Install");

  setup.Type(u"editSetupDir", Made(u"C:\\TesseraRetry\\Deep\\Folder"));
  InstallAndWait(setup);
  ExpectPayloadIn(u"C:\\TesseraRetry\\Deep\\Folder\\");
  setup.CloseBox();
  EXPECT_EQ(setup.WaitForExit(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, BlockedFolderTest,
    testing::Values(TBlockedCase{"AFileAsParent", u"C:\\TesseraBlocker\\Tessera"},
                    TBlockedCase{"AFileOfThatName", u"C:\\TesseraBlocker"}),
    [](const testing::TestParamInfo<TBlockedCase>& info) { return info.param.name; });

BOOL CALLBACK TakeLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR found) {
  *reinterpret_cast<WORD*>(found) = language;
  return FALSE;
}

// A copy of the setup whose package has a broken first member.
std::u16string DamagedSetup(const std::u16string& copy) {
  if (!CopyFileW(win::Wide(SetupPath()), win::Wide(copy), FALSE)) return {};
  std::string package;
  WORD language = 0;
  {
    const HMODULE module = LoadLibraryExW(win::Wide(copy), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    const HRSRC resource = FindResourceW(module, L"SetupPackage", L"StpFile");
    if (!resource) return {};
    EnumResourceLanguagesW(module, L"StpFile", L"SetupPackage", TakeLanguage,
                           reinterpret_cast<LONG_PTR>(&language));
    package.assign(static_cast<const char*>(LockResource(LoadResource(module, resource))),
                   SizeofResource(module, resource));
    FreeLibrary(module);
  }
  // A final block of the reserved type: zlib refuses it.
  std::fill(package.begin() + 2, package.begin() + 40, '\xFF');
  const HANDLE update = BeginUpdateResourceW(win::Wide(copy), FALSE);
  // The resource compiler stores the names upper-cased.
  if (!update ||
      !UpdateResourceW(update, L"STPFILE", L"SETUPPACKAGE", language, package.data(),
                       static_cast<DWORD>(package.size())) ||
      !EndUpdateResourceW(update, FALSE)) {
    return {};
  }
  return copy;
}

TEST_F(InstallTest, ADamagedPackageEndsTheSetupAndLeavesNoEntry) {
  const std::u16string exe = DamagedSetup(Made(ExecutableFolder() + u"TesseraSetupDamaged.exe"));
  ASSERT_FALSE(exe.empty()) << "the test copy could not be made";
  TWizardProcess& setup = LaunchAtFolderPage(exe);
  setup.Type(u"editSetupDir", Made(u"C:\\TesseraDamaged"));
  setup.Click(u"btnNext");
  const TMessageBoxInfo box = ExpectMessageBox(setup, kExtractError, true);
  setup.PressMessageBoxButton(box, u"OK");
  EXPECT_EQ(setup.WaitForExit(), 0u);
  EXPECT_TRUE(Exists(u"C:\\TesseraDamaged\\Tessera.stp"));
  EXPECT_FALSE(UninstallKeyExists());
  EXPECT_FALSE(Exists(TesseraLink(fkDesktop)));
}

// ---------------------------------------------------------------------------
// Upgrades: each file whole or not at all

// A folder C:\\TesseraSmall that is a small tmpfs of the machine that Wine runs
// on, so that the disk fills at a byte count that the test chooses.
class TSmallDisk {
 public:
  explicit TSmallDisk(int kilobytes) {
    // Wine names C:\\ by its drive link, ".../dosdevices/c:/".
    std::string prefix = testing_windows::UnixPath(u"C:\\");
    prefix.resize(prefix.rfind("/dosdevices/"));
    fMount = prefix + "/drive_c/TesseraSmall";
    testing_windows::RunUnix({"/bin/sh", "-c",
                              "mkdir -p " + fMount +
                                  " && mount -t tmpfs -o size=" + std::to_string(kilobytes) +
                                  "k tmpfs " + fMount + " && touch " + fMount + "/ready"});
    fReady = Eventually([] { return Exists(std::u16string(kFolder) + u"ready"); }, kPatience);
  }
  ~TSmallDisk() {
    testing_windows::RunUnix({"/bin/sh", "-c", "umount " + fMount + " && rmdir " + fMount});
    EXPECT_TRUE(Eventually([] { return !Exists(kFolder); }, kPatience))
        << "the small disk stays mounted";
  }
  bool Ready() const { return fReady; }

  // Fills the disk up to room bytes.
  static void LeaveRoom(std::uint64_t room) {
    ULARGE_INTEGER free{};
    ASSERT_TRUE(GetDiskFreeSpaceExW(win::Wide(kFolder), &free, nullptr, nullptr));
    ASSERT_GT(free.QuadPart, room);
    std::ofstream filler(fs::path(std::u16string(kFolder) + u"filler"), std::ios::binary);
    const std::string block(4096, '\0');
    for (std::uint64_t left = free.QuadPart - room; left > 0; left -= block.size()) {
      filler.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  }

  static constexpr char16_t kFolder[] = u"C:\\TesseraSmall\\";

 private:
  std::string fMount;
  bool fReady = false;
};

// The size of the package that the setup writes before it extracts.
std::uint64_t EmbeddedPackageSize() {
  const HMODULE module = LoadLibraryExW(win::Wide(SetupPath()), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  const HRSRC resource = FindResourceW(module, L"SetupPackage", L"StpFile");
  const std::uint64_t size = resource ? SizeofResource(module, resource) : 0;
  FreeLibrary(module);
  return size;
}

// Gives every file of the installation in folder, outside the system
// directory, bytes of its own, as an earlier version and a readme that the
// user edited would be; gives them by path.
std::map<std::u16string, std::string> WriteEarlierVersion(const std::u16string& folder) {
  std::map<std::u16string, std::string> earlier;
  for (const TPayloadFile& file : PayloadFiles()) {
    if (file.inSystemDir) continue;
    const std::u16string path = InstalledPath(file, folder);
    earlier[path] = "the earlier version of " + Narrow(file.relative);
    std::ofstream(fs::path(path), std::ios::binary) << earlier[path];
  }
  return earlier;
}

void ExpectNoPartFileIn(const std::u16string& folder) {
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(folder))) {
    EXPECT_NE(entry.path().extension(), ".part~") << entry.path().string();
  }
}

// The disk fills while the setup writes Tessera.exe over an earlier
// installation: the extraction fails, and every file of the earlier version,
// the user's edited readme among them, is still whole; no part file is left.
TEST_F(InstallTest, AFullDiskDuringAnUpgradeLeavesEveryEarlierFileWhole) {
  TSmallDisk disk(1024);
  ASSERT_TRUE(disk.Ready()) << "no small disk";
  const std::u16string folder = std::u16string(TSmallDisk::kFolder) + u"Tessera\\";
  {
    TWizardProcess& first = InstallTo(folder);
    first.CloseBox();
    ASSERT_EQ(first.WaitForExit(), 0u);
  }
  const std::map<std::u16string, std::string> earlier = WriteEarlierVersion(folder);
  // Room for the package file and two pages of the new Tessera.exe.
  constexpr std::uint64_t kPage = 4096;
  TSmallDisk::LeaveRoom((EmbeddedPackageSize() + kPage - 1) / kPage * kPage + 2 * kPage);

  TWizardProcess& setup = LaunchAtFolderPage();
  setup.Type(u"editSetupDir", folder);
  setup.Click(u"btnNext");
  const TMessageBoxInfo box = ExpectMessageBox(setup, kExtractError, true);
  setup.PressMessageBoxButton(box, u"OK");
  EXPECT_EQ(setup.WaitForExit(), 0u);
  for (const auto& [path, bytes] : earlier)
    EXPECT_EQ(FileBytes(fs::path(path)), bytes) << Narrow(path);
  ExpectNoPartFileIn(folder);
  EXPECT_TRUE(Exists(folder + u"Tessera.stp"));
}

// The setup stopped, as abruptly as a kill, in the middle of the new content
// of an installed file (count bytes of its part file written): that file
// holds its earlier version whole; every other file is its earlier or its new
// version whole; the shortcut and the entry still lead to the installation;
// and the next setup completes the upgrade.
struct TStopCase {
  const char* name;
  const char16_t* relative;  // below the installation
};

void PrintTo(const TStopCase& c, std::ostream* out) { *out << c.name; }

class StoppedUpgradeTest : public InstallTest, public testing::WithParamInterface<TStopCase> {};

TEST_P(StoppedUpgradeTest, LeavesEveryEarlierFileWhole) {
  const std::u16string folder = Made(u"C:\\TesseraStopped\\");
  {
    TWizardProcess& first = InstallTo(folder);
    first.CloseBox();
    ASSERT_EQ(first.WaitForExit(), 0u);
  }
  const std::map<std::u16string, std::string> earlier = WriteEarlierVersion(folder);
  const std::u16string relative = GetParam().relative;
  const auto files = PayloadFiles();
  const auto file = std::find_if(files.begin(), files.end(), [&](const TPayloadFile& f) {
    return !f.inSystemDir && f.relative == relative;
  });
  ASSERT_NE(file, files.end()) << "not a file of the product";
  const std::string newer = FileBytes(file->source);
  const std::uint64_t count = newer.size() / 2;
  ASSERT_GT(count, 0u);
  const std::u16string part = relative + fileaccess::TFolderTree::kPartSuffix;
  {
    const testing_windows::TEnvironmentVariable stopFile(testing_windows::kStopFileVariable,
                                                         part.substr(part.rfind(u'\\') + 1));
    const testing_windows::TEnvironmentVariable stopCount(testing_windows::kStopCountVariable,
                                                          IntToStr(count));
    TWizardProcess& setup = LaunchAtFolderPage(StoppingSetupPath());
    setup.Type(u"editSetupDir", folder);
    setup.Press(u"btnNext");
    ASSERT_EQ(setup.WaitForExit(), testing_windows::kStoppedExitCode)
        << "the setup did not stop in the middle of the file";
  }
  // Stopped after count bytes of the new content, which never took the
  // earlier file's place.
  EXPECT_EQ(FileBytes(fs::path(folder + part)), newer.substr(0, count));
  EXPECT_EQ(FileBytes(fs::path(folder + relative)), earlier.at(folder + relative));
  for (const TPayloadFile& other : files) {
    if (other.inSystemDir) continue;
    const std::u16string path = InstalledPath(other, folder);
    const std::string bytes = FileBytes(fs::path(path));
    EXPECT_TRUE(bytes == earlier.at(path) || bytes == FileBytes(other.source))
        << Narrow(path) << " is neither version whole";
  }
  EXPECT_EQ(Narrow(ResolveShortcut(TesseraLink(fkDesktop))), Narrow(folder + u"Tessera.exe"));
  ExpectUninstallEntry(folder);

  TWizardProcess& again = InstallTo(folder);
  ExpectPayloadIn(folder);
  ExpectNoPartFileIn(folder);
  again.CloseBox();
  EXPECT_EQ(again.WaitForExit(), 0u);
}

INSTANTIATE_TEST_SUITE_P(PartFiles, StoppedUpgradeTest,
                         testing::Values(TStopCase{"TesseraExe", u"Tessera.exe"},
                                         TStopCase{"EditedReadme", u"docs\\readme.txt"}),
                         [](const testing::TestParamInfo<TStopCase>& info) {
                           return info.param.name;
                         });

// ---------------------------------------------------------------------------
// The uninstaller removes what the setup made, and only that

constexpr wchar_t kUninstallerCopy[] = L"TesseraUninst.exe";
constexpr char16_t kOtherBytes[] = u"another product's copy";
constexpr char16_t kTesseraRunning[] = u"Tessera is running, you first need to close it.";
constexpr char16_t kRemoved[] = u"Brindle Tessera was removed.";

// Waits for a message box of the process, with the uninstaller's caption.
TMessageBoxInfo ExpectUninstallerBox(DWORD processId, const std::u16string& text) {
  TMessageBoxInfo box;
  const bool shown = Eventually(
      [&] { return (box = testing_windows::FindMessageBox(processId)).handle != nullptr; },
      kPatience);
  EXPECT_TRUE(shown) << "no message box";
  EXPECT_EQ(box.caption, u"Brindle Tessera");
  EXPECT_EQ(Narrow(box.text), Narrow(text));
  return box;
}

class UninstallTest : public InstallTest {
 protected:
  void TearDown() override {
    EndCopies();
    InstallTest::TearDown();
  }

  // Installs into folder with the default choices and closes the setup.
  void InstallAndClose(const std::u16string& folder) {
    TWizardProcess& setup = InstallTo(folder);
    setup.CloseBox();
    ASSERT_EQ(setup.WaitForExit(), 0u);
    ASSERT_TRUE(UninstallKeyExists());
  }

  // The uninstaller of the installation in folder, the build's under test.
  static std::u16string UninstallerIn(const std::u16string& folder) {
    EXPECT_TRUE(UseUninstallerUnderTest(folder));
    return folder + u"Uninst.exe";
  }

  // Starts a program of the test: the uninstaller, a copy of it, Tessera.
  TWizardProcess& StartProgram(const std::u16string& exe, const std::u16string& arguments) {
    fSetups.push_back(std::make_unique<TWizardProcess>(exe, arguments));
    return *fSetups.back();
  }

  // The copy that the uninstaller hands its work to, once it runs.
  static DWORD CopyProcessId() {
    DWORD id = 0;
    EXPECT_TRUE(
        Eventually([&] { return (id = RunningProcessId(kUninstallerCopy)) != 0; }, kPatience))
        << "the uninstaller's copy did not start";
    return id;
  }

  // Waits for the end of the program and of every copy that it started: the
  // copy is started before the program ends. Gives the program's exit code.
  static DWORD WaitForTheUninstallation(TWizardProcess& uninstaller) {
    const DWORD code = uninstaller.WaitForExit();
    EXPECT_TRUE(Eventually([] { return RunningProcessId(kUninstallerCopy) == 0; }, kPatience))
        << "the uninstaller's copy did not end";
    return code;
  }

  DWORD UninstallSilently(const std::u16string& folder) {
    return WaitForTheUninstallation(StartProgram(UninstallerIn(folder), u"/S"));
  }

  // Confirms the uninstallation and gives the copy that does the work.
  DWORD UninstallAsked(const std::u16string& folder) {
    TWizardProcess& uninstaller = StartProgram(UninstallerIn(folder), u"");
    const TMessageBoxInfo box = ExpectUninstallerBox(
        uninstaller.ProcessId(), u"Remove Brindle Tessera and all of its components?");
    EXPECT_TRUE(testing_windows::PressMessageBoxButton(box, u"&Yes"));
    EXPECT_EQ(uninstaller.WaitForExit(), 0u);
    return CopyProcessId();
  }

  // Starts the uninstaller in folder (ending in "\"), or a copy of it on
  // folder, as the uninstaller starts its copy.
  TWizardProcess& StartUninstallerOn(const std::u16string& folder, bool startTheCopy, bool silent) {
    const std::u16string options = silent ? u" /S" : u"";
    if (!startTheCopy) return StartProgram(UninstallerIn(folder), options);
    return StartProgram(UninstallerCopyOf(UninstallerIn(folder)),
                        u"/from \"" + folder.substr(0, folder.size() - 1) + u"\"" + options);
  }

  // A copy of the uninstaller in a folder of its own in the temporary folder,
  // as the uninstaller makes it.
  std::u16string UninstallerCopyOf(const std::u16string& uninstaller) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::u16string folder = Made(win::FromWide(temp) + u"TesseraUninstTest\\");
    fs::create_directories(fs::path(folder));
    const std::u16string copy = folder + win::FromWide(kUninstallerCopy);
    EXPECT_TRUE(CopyFileW(win::Wide(uninstaller), win::Wide(copy), FALSE));
    return copy;
  }

  // Every payload file, the entry and the desktop shortcut of folder are in
  // place.
  void ExpectInstallationIn(const std::u16string& folder) {
    ExpectPayloadIn(folder);
    ExpectUninstallEntry(folder);
    ASSERT_TRUE(Exists(TesseraLink(fkDesktop)));
    EXPECT_EQ(Narrow(ResolveShortcut(TesseraLink(fkDesktop))), Narrow(folder + u"Tessera.exe"));
  }

  static void ExpectNothingOf(const std::u16string& folder) {
    EXPECT_FALSE(Exists(folder)) << Narrow(folder);
    EXPECT_FALSE(Exists(TesseraLink(fkDesktop)));
    EXPECT_FALSE(UninstallKeyExists());
  }

  // A test that failed may leave a copy waiting at its box.
  static void EndCopies() {
    while (const DWORD id = RunningProcessId(kUninstallerCopy)) {
      const HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
      if (!process) return;
      TerminateProcess(process, 1);
      WaitForSingleObject(process, kPatience);
      CloseHandle(process);
    }
  }
};

TEST_F(UninstallTest, RemovesTheInstallationAndLeavesTheSharedSystemFiles) {
  ReportWindowsXp();
  fs::create_directories(fs::path(GetShellFolder(fkQuickLaunch)));
  const std::u16string folder = Made(u"C:\\TesseraUninstall\\");
  InstallAndClose(folder);
  ASSERT_TRUE(Exists(TesseraLink(fkQuickLaunch)));

  EXPECT_EQ(UninstallSilently(folder), 0u);
  ExpectNothingOf(folder);
  EXPECT_FALSE(Exists(TesseraLink(fkQuickLaunch)));
  for (const TPayloadFile& file : PayloadFiles()) {
    SCOPED_TRACE(Narrow(file.relative));
    EXPECT_EQ(Exists(InstalledPath(file, folder)), file.inSystemDir);
  }
}

// The setup keeps a system file that another product put there; so does the
// uninstaller.
TEST_F(UninstallTest, ASystemFileThatWasThereBeforeSurvives) {
  std::vector<std::u16string> systemFiles;
  for (const TPayloadFile& file : PayloadFiles()) {
    if (!file.inSystemDir) continue;
    systemFiles.push_back(InstalledPath(file, u""));
    std::ofstream(fs::path(systemFiles.back()), std::ios::binary) << Narrow(kOtherBytes);
  }
  ASSERT_FALSE(systemFiles.empty()) << "the payload has no system file";
  const std::u16string folder = Made(u"C:\\TesseraShared\\");
  InstallAndClose(folder);
  EXPECT_EQ(UninstallSilently(folder), 0u);
  ExpectNothingOf(folder);
  for (const std::u16string& file : systemFiles) {
    EXPECT_EQ(FileBytes(fs::path(file)), Narrow(kOtherBytes)) << Narrow(file);
  }
}

// The second installation took over the entry and the shortcut: uninstalling
// the first removes its files and leaves the second whole.
TEST_F(UninstallTest, OfTwoInstallationsTheOtherStays) {
  const std::u16string first = Made(win::FromWide(_wgetenv(L"PROGRAMFILES")) + u"\\Tessera\\");
  const std::u16string second = Made(u"C:\\B\\Tessera\\");
  Made(u"C:\\B\\");
  InstallAndClose(first);
  InstallAndClose(second);

  EXPECT_EQ(UninstallSilently(first), 0u);
  EXPECT_FALSE(Exists(first));
  ExpectInstallationIn(second);
}

struct TEntryCase {
  const char* name;
  const char16_t* uninstallString;  // written over the entry of C:\TesseraEntry
  bool ours;
};

void PrintTo(const TEntryCase& c, std::ostream* out) { *out << c.name; }

class EntryTest : public UninstallTest, public testing::WithParamInterface<TEntryCase> {};

// The entry goes only when it names this installation's uninstaller, however
// it writes the path; the files go in every case.
TEST_P(EntryTest, GoesOnlyWhenItNamesThisInstallation) {
  const std::u16string folder = Made(u"C:\\TesseraEntry\\");
  InstallAndClose(folder);
  SetRegText(HKEY_LOCAL_MACHINE, win::Wide(kUninstallKey), L"UninstallString",
             win::Wide(GetParam().uninstallString));
  EXPECT_EQ(UninstallSilently(folder), 0u);
  EXPECT_FALSE(Exists(folder));
  EXPECT_EQ(UninstallKeyExists(), !GetParam().ours);
}

INSTANTIATE_TEST_SUITE_P(
    UninstallStrings, EntryTest,
    testing::Values(TEntryCase{"AsTheSetupWritesIt", u"C:\\TesseraEntry\\Uninst.exe", true},
                    TEntryCase{"Quoted", u"\"C:\\TesseraEntry\\Uninst.exe\"", true},
                    TEntryCase{"QuotedWithAnArgument", u"\"C:\\TesseraEntry\\Uninst.exe\" /S",
                               true},
                    TEntryCase{"InOtherCase", u"c:\\tesseraentry\\UNINST.EXE", true},
                    TEntryCase{"WithSlashesAndDots", u"C:/TesseraEntry/docs/../Uninst.exe", true},
                    TEntryCase{"AnotherFolder", u"C:\\TesseraEntryOld\\Uninst.exe", false},
                    TEntryCase{"Empty", u"", false}),
    [](const testing::TestParamInfo<TEntryCase>& info) { return info.param.name; });

struct TStrayCase {
  const char* name;
  bool startTheCopy;  // the copy itself on the folder, not the program there
  bool silent;
  const char16_t* box;  // what the user is told, or null
};

void PrintTo(const TStrayCase& c, std::ostream* out) { *out << c.name; }

class StrayUninstallerTest : public UninstallTest,
                             public testing::WithParamInterface<TStrayCase> {};

// A copy of the uninstaller in a folder of the user's: neither the user's
// files nor the real installation's are touched.
TEST_P(StrayUninstallerTest, RemovesNothing) {
  const std::u16string real = Made(u"C:\\TesseraReal\\");
  InstallAndClose(real);
  const std::u16string tools = Made(u"C:\\Tools\\");
  fs::create_directories(fs::path(tools + u"docs"));
  std::ofstream(fs::path(tools + u"docs\\readme.txt")) << "the user's own notes";
  ASSERT_TRUE(CopyFileW(win::Wide(real + u"Uninst.exe"), win::Wide(tools + u"Uninst.exe"), FALSE));

  TWizardProcess& uninstaller =
      StartUninstallerOn(tools, GetParam().startTheCopy, GetParam().silent);
  if (GetParam().box) {
    const TMessageBoxInfo box = ExpectUninstallerBox(uninstaller.ProcessId(), GetParam().box);
    EXPECT_TRUE(testing_windows::PressMessageBoxButton(box, u"OK"));
  }
  EXPECT_EQ(WaitForTheUninstallation(uninstaller), 1u);

  EXPECT_EQ(FileBytes(fs::path(tools + u"docs\\readme.txt")), "the user's own notes");
  EXPECT_TRUE(Exists(tools + u"Uninst.exe"));
  ExpectInstallationIn(real);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, StrayUninstallerTest,
    testing::Values(TStrayCase{"Silent", false, true, nullptr},
                    TStrayCase{
                        "Asking", false, false,
                        u"Brindle Tessera is not installed in this folder:\n\nC:\\Tools\\\n\n"
                        u"Nothing was removed."},
                    TStrayCase{"ItsCopyOnTheFolder", true, true, nullptr}),
    [](const testing::TestParamInfo<TStrayCase>& info) { return info.param.name; });

struct TRunningCase {
  const char* name;
  bool startTheCopy;
  bool silent;
};

void PrintTo(const TRunningCase& c, std::ostream* out) { *out << c.name; }

class RunningTesseraTest : public UninstallTest,
                           public testing::WithParamInterface<TRunningCase> {};

TEST_P(RunningTesseraTest, ShowsTheMessageAndChangesNothing) {
  const std::u16string folder = Made(u"C:\\TesseraBusy\\");
  InstallAndClose(folder);
  StartProgram(folder + u"Tessera.exe", u"");
  ASSERT_TRUE(Eventually([] { return TesseraWindow() != nullptr; }, kPatience));

  TWizardProcess& uninstaller =
      StartUninstallerOn(folder, GetParam().startTheCopy, GetParam().silent);
  if (!GetParam().silent) {
    const TMessageBoxInfo box = ExpectUninstallerBox(uninstaller.ProcessId(), kTesseraRunning);
    EXPECT_FALSE(box.hasIcon);
    EXPECT_TRUE(testing_windows::PressMessageBoxButton(box, u"OK"));
  }
  EXPECT_EQ(WaitForTheUninstallation(uninstaller), 1u);
  ExpectInstallationIn(folder);
}

INSTANTIATE_TEST_SUITE_P(Starts, RunningTesseraTest,
                         testing::Values(TRunningCase{"Asking", false, false},
                                         TRunningCase{"Silent", false, true},
                                         TRunningCase{"ItsCopyOnTheFolder", true, false}),
                         [](const testing::TestParamInfo<TRunningCase>& info) {
                           return info.param.name;
                         });

struct THeldCase {
  const char* name;
  const char16_t* held;  // below the installation folder
};

void PrintTo(const THeldCase& c, std::ostream* out) { *out << c.name; }

class HeldFileTest : public UninstallTest, public testing::WithParamInterface<THeldCase> {};

// The file stays, the user is told which, and the entry stays with the
// uninstaller, which removes the rest once the file is free.
TEST_P(HeldFileTest, IsNamedAndTheRestCanStillBeUninstalled) {
  const std::u16string folder = Made(u"C:\\TesseraHeld\\");
  InstallAndClose(folder);
  const std::u16string held = folder + GetParam().held;
  {
    const HANDLE handle = CreateFileW(win::Wide(held), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    const win::TKernelHandle holder(handle);
    const DWORD copy = UninstallAsked(folder);
    const TMessageBoxInfo box = ExpectUninstallerBox(
        copy,
        u"Brindle Tessera was not removed completely. These files are in use or cannot be "
        u"deleted:\n\n" +
            held + u"\n\nClose the programs that use them, then run the uninstaller again.");
    EXPECT_TRUE(testing_windows::PressMessageBoxButton(box, u"OK"));
    ASSERT_TRUE(Eventually([] { return RunningProcessId(kUninstallerCopy) == 0; }, kPatience));
    EXPECT_TRUE(Exists(held));
    EXPECT_TRUE(Exists(folder + u"Uninst.exe"));
    ExpectUninstallEntry(folder);
    EXPECT_TRUE(Exists(TesseraLink(fkDesktop)));
  }

  const DWORD copy = UninstallAsked(folder);
  const TMessageBoxInfo box = ExpectUninstallerBox(copy, kRemoved);
  EXPECT_TRUE(testing_windows::PressMessageBoxButton(box, u"OK"));
  ASSERT_TRUE(Eventually([] { return RunningProcessId(kUninstallerCopy) == 0; }, kPatience));
  ExpectNothingOf(folder);
}

INSTANTIATE_TEST_SUITE_P(Files, HeldFileTest,
                         testing::Values(THeldCase{"Readme", u"docs\\readme.txt"},
                                         THeldCase{"Program", u"Tessera.exe"}),
                         [](const testing::TestParamInfo<THeldCase>& info) {
                           return info.param.name;
                         });

}  // namespace
