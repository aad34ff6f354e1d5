// The real setup program, started and driven from this process.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <vector>

#include "app/tests/WizardTest.h"
#include "support/Text.h"
#include "support/Win32.h"
#include "toolkit/Toolkit.h"

namespace {

// A rectangle held as position and size rather than as four edges, so a failed comparison shows
// widths and heights directly. The defaulted == compares all four fields.
struct TBox {
  long left, top, width, height;
  bool operator==(const TBox&) const = default;
};

// Lets gtest print a TBox as {left, top, width, height} in failed EXPECT_EQ messages instead of
// raw bytes.
std::ostream& operator<<(std::ostream& out, const TBox& box) {
  return out << "{" << box.left << ", " << box.top << ", " << box.width << ", " << box.height
             << "}";
}

// Turns edges into sizes: a RECT of {10, 20, 110, 45} becomes {10, 20, 100, 25}.
TBox BoxOf(const RECT& rect) {
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

// ---------------------------------------------------------------------------
// Page flow

struct TPageState {
  // The expected state of one page: its number, the Next button caption (with & before the
  // accelerator letter), and whether Back and Cancel are visible.
  int page;
  const char16_t* nextCaption;
  bool backShown;
  bool cancelShown;
};

// Pages in the order Next visits them. Only page 4 hides both Back and Cancel, and there Next
// reads &Finish.
constexpr TPageState kPageFlow[] = {
    {1, u"&Next >", false, true},
    {2, u"I &Agree", true, true},
    {3, u"&Install", true, true},
    {4, u"&Finish", false, false},
};

// Walks from page 1 to page 4 with Next and checks each page's state. It then presses Finish,
// which must end the process with exit code 0.
TEST_F(WizardTest, NextLeadsThroughTheFourPagesAndFinishCloses) {
  TWizardProcess& setup = Launch();
  // A client rect always starts at 0,0, so its right edge is the client width.
  const long clientWidth = setup.ClientRect().right;
  for (const TPageState& expected : kPageFlow) {
    SCOPED_TRACE(testing::Message() << "page " << expected.page);
    // The wizard opens on page 1, so Next is pressed only before the second and later entries.
    if (expected.page > 1) Next();
    EXPECT_EQ(setup.VisiblePage(), expected.page);
    // Page panels are named pnlStep plus the page number, e.g. pnlStep3; each must sit at the top
    // left with the full client width.
    EXPECT_EQ(BoxOf(setup.BoundsInParent(u"pnlStep" + IntToStr(expected.page))),
              (TBox{0, 0, clientWidth, 308}));
    EXPECT_EQ(setup.Text(u"btnNext"), expected.nextCaption);
    EXPECT_TRUE(setup.Enabled(u"btnNext"));
    EXPECT_EQ(setup.Visible(u"btnPrev"), expected.backShown);
    EXPECT_EQ(setup.Visible(u"btnClose"), expected.cancelShown);
    // The progress bar stays hidden on all four pages.
    EXPECT_FALSE(setup.Visible(u"ProgressBar1"));
  }
  // On page 4 btnNext carries the Finish caption, so this click closes the program.
  setup.Click(u"btnNext");
  EXPECT_EQ(setup.WaitForExit(), 0u);
}

// From page 3, Back goes to page 2 and then page 1, and each step restores that page's Next
// caption. Next from page 1 must then reach page 2 again.
TEST_F(WizardTest, BackReturnsOnePageWithItsCaption) {
  TWizardProcess& setup = Launch();
  GoToPage(3);
  // Back is still shown on page 2 but hidden on page 1.
  const TPageState kBack[] = {{2, u"I &Agree", true, true}, {1, u"&Next >", false, true}};
  for (const TPageState& expected : kBack) {
    SCOPED_TRACE(testing::Message() << "back to page " << expected.page);
    setup.Click(u"btnPrev");
    EXPECT_EQ(setup.VisiblePage(), expected.page);
    EXPECT_EQ(setup.Text(u"btnNext"), expected.nextCaption);
    EXPECT_EQ(setup.Visible(u"btnPrev"), expected.backShown);
  }
  setup.Click(u"btnNext");
  EXPECT_EQ(setup.VisiblePage(), 2);
  EXPECT_EQ(setup.Text(u"btnNext"), u"I &Agree");
}

// ---------------------------------------------------------------------------
// Closing

enum class TCloseBy { cbCancel, cbCloseBox };

// One way of closing: the page it happens on, and whether it is the Cancel button or the title
// bar's close box.
struct TCloseCase {
  int page;
  TCloseBy by;
};

// gtest calls PrintTo to describe a parameter in its output, e.g. "Cancel on page 2".
void PrintTo(const TCloseCase& c, std::ostream* out) {
  *out << (c.by == TCloseBy::cbCancel ? "Cancel" : "close box") << " on page " << c.page;
}

// Combines WizardTest's Launch and GoToPage with a TCloseCase parameter.
class WizardCloseTest : public WizardTest, public testing::WithParamInterface<TCloseCase> {};

// A question would keep the program running past the wait.
TEST_P(WizardCloseTest, EndsAtOnceWithExitCodeZero) {
  TWizardProcess& setup = Launch();
  // Navigates to the case's page before closing, so each page's close path is exercised.
  GoToPage(GetParam().page);
  if (GetParam().by == TCloseBy::cbCancel) {
    // The Cancel button is the control named btnClose.
    setup.Click(u"btnClose");
  } else {
    setup.CloseBox();
  }
  // WaitForExit returns the exit code; every page and both ways of closing must give 0.
  EXPECT_EQ(setup.WaitForExit(), 0u);
}

// Cancel is tried only on pages 1 to 3, because page 4 hides it. The close box is tried on the
// first and last pages.
INSTANTIATE_TEST_SUITE_P(Pages, WizardCloseTest,
                         testing::Values(TCloseCase{1, TCloseBy::cbCancel},
                                         TCloseCase{2, TCloseBy::cbCancel},
                                         TCloseCase{3, TCloseBy::cbCancel},
                                         TCloseCase{1, TCloseBy::cbCloseBox},
                                         TCloseCase{4, TCloseBy::cbCloseBox}));

// ---------------------------------------------------------------------------
// Running-instance guard and arguments

// A hidden top-level window of this process, standing in for another program's.
class TForeignWindow {
 public:
  // Registers a class whose window procedure is DefWindowProcW and creates a top-level window of
  // that class and title. Without WS_VISIBLE the window stays hidden, yet the setup process can
  // still find it.
  TForeignWindow(const wchar_t* className, const wchar_t* title) {
    WNDCLASSW cls{};
    cls.lpfnWndProc = DefWindowProcW;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = className;
    RegisterClassW(&cls);  // fails harmlessly when an earlier case registered it
    fHandle = CreateWindowExW(0, className, title, WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                              nullptr, cls.hInstance, nullptr);
  }
  // Copying is deleted so that only one object ever destroys the handle.
  TForeignWindow(const TForeignWindow&) = delete;
  TForeignWindow& operator=(const TForeignWindow&) = delete;
  // Destroying the window when the case ends keeps it from blocking the next case's setup.
  ~TForeignWindow() { DestroyWindow(fHandle); }
  HWND Handle() const { return fHandle; }

 private:
  // Null when CreateWindowExW failed; the test asserts on this before going on.
  HWND fHandle;
};

// The foreign window's class and title, and whether the setup must refuse to start because of it.
struct TGuardCase {
  const wchar_t* className;
  const wchar_t* title;
  bool blocks;
};

// Narrows the wide class and title so gtest can show them, e.g. a class followed by its quoted
// title.
void PrintTo(const TGuardCase& c, std::ostream* out) {
  *out << Narrow(win::FromWide(c.className)) << " \"" << Narrow(win::FromWide(c.title)) << "\"";
}

class GuardTest : public testing::TestWithParam<TGuardCase> {};

// Creates the foreign window first, then starts the setup, which either shows a blocking message
// box or opens the wizard.
TEST_P(GuardTest, OnlyTesserasMainWindowStopsTheSetup) {
  const TForeignWindow other(GetParam().className, GetParam().title);
  // Stops the case if the window could not be made, since the result would then prove nothing.
  ASSERT_TRUE(other.Handle());
  // Built straight from the setup path, so the test itself chooses whether to wait for the message
  // box or for the wizard.
  TWizardProcess setup(SetupPath());
  if (GetParam().blocks) {
    // The blocking box must have a fixed text, the caption Setup, no icon and a single OK button.
    // No wizard window may exist while it is up.
    const TMessageBoxInfo box = setup.WaitForMessageBox();
    EXPECT_EQ(box.text, u"Tessera is running, you first need to close it.");
    EXPECT_EQ(box.caption, u"Setup");
    EXPECT_FALSE(box.hasIcon);
    EXPECT_EQ(box.buttons, std::vector<std::u16string>{u"OK"});
    EXPECT_FALSE(setup.HasWizardWindow());
    // Pressing OK lets the setup end, and it must then exit with code 0.
    setup.PressMessageBoxButton(box, u"OK");
  } else {
    setup.WaitForWizard();
    setup.Click(u"btnClose");
  }
  EXPECT_EQ(setup.WaitForExit(), 0u);
}

// Only the case whose class and title both match exactly blocks. A title with extra text, or
// another class with the same title, lets the wizard start.
INSTANTIATE_TEST_SUITE_P(Windows, GuardTest,
                         testing::Values(TGuardCase{L"TfrmMain", L"Tessera", true},
                                         TGuardCase{L"TfrmMain", L"Tessera 4.25", false},
                                         TGuardCase{L"TfrmOther", L"Tessera", false}));

TEST_F(WizardTest, ArgumentsAreIgnored) {
  // Switches shaped like silent-mode, target-folder and help options. The wizard must still open
  // on page 1 and go on to page 2 as usual.
  TWizardProcess& setup = Launch(u"/S /D=C:\\Elsewhere --help");
  EXPECT_EQ(setup.VisiblePage(), 1);
  EXPECT_EQ(setup.Text(u"btnNext"), u"&Next >");
  setup.Click(u"btnNext");
  EXPECT_EQ(setup.VisiblePage(), 2);
  setup.Click(u"btnClose");
  EXPECT_EQ(setup.WaitForExit(), 0u);
}

// ---------------------------------------------------------------------------
// Windows version

constexpr wchar_t kAppDefaults[] = L"Software\\Wine\\AppDefaults\\TesseraSetup.exe";

// The Windows version that Wine reports to the setup alone, for one test.
class TReportedVersion {
 public:
  // An empty version leaves Wine's default in place. fSet records whether a key was written, so
  // the destructor removes only what this object created.
  explicit TReportedVersion(const std::wstring& version) : fSet(!version.empty()) {
    if (!fSet) return;
    HKEY key = nullptr;
    // Creates the per-application key, or opens it if it exists, asking only for the right to set
    // values.
    RegCreateKeyExW(HKEY_CURRENT_USER, kAppDefaults, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                    nullptr);
    // The byte count includes the terminating null: "vista" has 5 characters, so (5 + 1) * 2 = 12
    // bytes with Windows' 2-byte wchar_t.
    RegSetValueExW(key, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version.c_str()),
                   static_cast<DWORD>((version.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  TReportedVersion(const TReportedVersion&) = delete;
  TReportedVersion& operator=(const TReportedVersion&) = delete;
  // Deletes the whole per-application key, so the next case starts again from the default version.
  ~TReportedVersion() {
    if (fSet) RegDeleteKeyW(HKEY_CURRENT_USER, kAppDefaults);
  }

 private:
  bool fSet;
};

struct TVersionCase {
  const wchar_t* version;  // empty: Wine's default, Windows 7
  // The expected outer window height in pixels.
  long height;
  // Whether the Quick Launch check box is shown for this version.
  bool quickLaunchShown;
};

// An empty version string is printed as "default".
void PrintTo(const TVersionCase& c, std::ostream* out) {
  *out << (*c.version ? Narrow(win::FromWide(c.version)) : "default");
}

class VersionTest : public WizardTest, public testing::WithParamInterface<TVersionCase> {};

// Checks that the outer window is always 503 wide, and that its height and the Quick Launch box
// depend on the reported version.
TEST_P(VersionTest, WindowHeightAndQuickLaunchBoxFollowTheMajorVersion) {
  // Must be created before Launch and live past it, so the setup reads the version while it starts
  // and runs.
  const TReportedVersion reported(GetParam().version);
  TWizardProcess& setup = Launch();
  const TBox window = BoxOf(setup.WindowRect());
  EXPECT_EQ(window.width, 503);
  EXPECT_EQ(window.height, GetParam().height);
  // Both shortcut check boxes are on page 3.
  GoToPage(3);
  EXPECT_TRUE(setup.Visible(u"chkSCOnDesktop"));
  EXPECT_EQ(setup.Visible(u"chkSCOnQuick"), GetParam().quickLaunchShown);
}

// The default version and vista give height 398 without Quick Launch. kWindowsXp gives 385 with
// Quick Launch.
INSTANTIATE_TEST_SUITE_P(Versions, VersionTest,
                         testing::Values(TVersionCase{L"", 398, false},
                                         TVersionCase{L"vista", 398, false},
                                         TVersionCase{kWindowsXp, 385, true}));

// ---------------------------------------------------------------------------
// Layout and texts

constexpr long kFull = -1;       // as wide as the parent's client area
constexpr long kRightEdge = -2;  // against the parent's right edge

// A control's expected box in its parent's client coordinates.
struct TLayoutCase {
  int page;
  const char16_t* name;
  TBox box;
};

// kFull is recognised only in width and kRightEdge only in left. A literal -1 in left, as in
// Bevel1's entry, therefore stays a real coordinate.
constexpr TLayoutCase kLayout[] = {
    {1, u"Bevel1", {-1, 308, 555, 2}},           {1, u"ProgressBar1", {35, 328, 185, 12}},
    {1, u"btnPrev", {253, 323, 77, 22}},         {1, u"btnNext", {330, 323, 77, 22}},
    {1, u"btnClose", {417, 323, 62, 22}},        {1, u"Image1", {0, 0, 160, 308}},
    {1, u"lblWelcome", {183, 20, 305, 53}},      {1, u"lblWillInstall", {184, 96, 304, 148}},
    {2, u"Panel3", {0, 0, kFull, 56}},           {2, u"Image2", {kRightEdge, 0, 67, 56}},
    {2, u"Bevel2", {0, 56, kFull, 2}},           {2, u"Memo2", {20, 75, 454, 177}},
    {2, u"lblAgreement", {23, 267, 437, 32}},    {3, u"Panel4", {0, 0, kFull, 56}},
    {3, u"Image3", {kRightEdge, 0, 67, 56}},     {3, u"Bevel3", {0, 56, kFull, 2}},
    {3, u"lblSetupToFolder", {40, 75, 420, 49}}, {3, u"gbFolder", {40, 132, 419, 63}},
    {3, u"editSetupDir", {17, 24, 305, 21}},     {3, u"btnBrowse", {325, 24, 77, 21}},
    {3, u"chkSCOnDesktop", {237, 217, 151, 20}}, {3, u"chkSCOnQuick", {237, 243, 184, 20}},
    {4, u"lblComplete", {183, 20, 305, 53}},     {4, u"lblClose", {184, 89, 302, 65}},
    {4, u"chkRunOnExit", {186, 170, 254, 14}},
};

// Client rects start at 0,0, so right is the width. GA_PARENT gives the parent window, not the
// owner.
long ParentClientWidth(HWND control) {
  RECT parent{};
  GetClientRect(GetAncestor(control, GA_PARENT), &parent);
  return parent.right;
}

// Shows each page in turn and checks only that page's kLayout entries, so every control is
// measured while its page is visible.
TEST_F(WizardTest, ControlsSitWhereTheLayoutPutsThem) {
  TWizardProcess& setup = Launch();
  for (int page = 1; page <= 4; ++page) {
    GoToPage(page);
    for (const TLayoutCase& c : kLayout) {
      if (c.page != page) continue;
      const long parentWidth = ParentClientWidth(setup.Control(c.name));
      TBox expected = c.box;
      // Width is resolved before left so a right-edge entry could also use kFull. For example,
      // with a parent 500 wide, Image2's {kRightEdge, 0, 67, 56} gets left 500 - 67 = 433.
      if (expected.width == kFull) expected.width = parentWidth;
      if (expected.left == kRightEdge) expected.left = parentWidth - expected.width;
      EXPECT_EQ(BoxOf(setup.BoundsInParent(c.name)), expected) << Narrow(c.name);
    }
  }
}

// Labels without word wrap take the size of their text in their font.
struct TAutoSizeCase {
  int page;
  const char16_t* name;
  long left, top;
  // Whether the label's text is measured in the bold weight.
  bool bold;
};

// Titles are measured in bold and tips in normal weight.
constexpr TAutoSizeCase kAutoSized[] = {
    {2, u"lblLicense", 17, 9, true},     {2, u"lblLicenseTip", 36, 28, false},
    {3, u"lblFolder", 17, 9, true},      {3, u"lblFolderTip", 36, 28, false},
    {3, u"lblNeedSize", 41, 221, false},
};

// Measures text in 8-point Tahoma at the screen's DPI. The negative height asks for character
// height: at 96 DPI MulDiv(8, 96, 72) rounds 10.67 to 11, giving -11. DT_CALCRECT fills extent
// from 0,0, so right and bottom are the text's width and height. DT_NOPREFIX counts & as an
// ordinary character.
TBox TextBox(long left, long top, const std::u16string& text, bool bold) {
  const HDC dc = GetDC(nullptr);
  const HFONT font =
      CreateFontW(-MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0,
                  bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
  // The previous font is selected back before DeleteObject, because a font still selected into a
  // DC must not be deleted.
  const HGDIOBJ old = SelectObject(dc, font);
  RECT extent{};
  DrawTextW(dc, win::Wide(text), -1, &extent, DT_CALCRECT | DT_NOPREFIX);
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
  return {left, top, extent.right, extent.bottom};
}

TEST_F(WizardTest, LabelsWithoutWrapFitTheirTextInTheirFont) {
  TWizardProcess& setup = Launch();
  for (const TAutoSizeCase& c : kAutoSized) {
    GoToPage(c.page);
    // The text is read from the running control, so only the size is checked here; the wording is
    // checked by ShowsEveryTextOfTheLayout.
    EXPECT_EQ(BoxOf(setup.BoundsInParent(c.name)),
              TextBox(c.left, c.top, setup.Text(c.name), c.bold))
        << Narrow(c.name);
  }
}

struct TTextCase {
  const char16_t* name;
  const char16_t* text;
};

// Form1's text is the window caption. The other entries span all four pages.
constexpr TTextCase kTexts[] = {
    {u"Form1", u"Setup - Brindle Tessera"},
    {u"btnPrev", u"< &Back"},
    {u"btnNext", u"&Next >"},
    {u"btnClose", u"Cancel"},
    {u"lblWelcome", u"Welcome to the Brindle Tessera 4.25 Setup Wizard"},
    {u"lblWillInstall",
     u"This will install Brindle Tessera 4.25 on your computer.\n\n"
     u"Click Next to continue, or Cancel to exit Setup."},
    {u"lblLicense", u"License Agreement"},
    {u"lblLicenseTip", u"Please read the following important infomation before continuing."},
    {u"lblAgreement",
     u"If you accept the terms of the agreement, click I Agree to continue. You must accept the "
     u"agreement to install Brindle Tessera."},
    {u"lblFolder", u"Select Destination Location"},
    {u"lblFolderTip", u"Where should Brindle Tessera be installed?"},
    {u"lblSetupToFolder",
     u"Setup will install Brindle Tessera 4.25 into the following folder.\n\n"
     u"To continue, click Next. If you would like to select a different folder, click Browse."},
    {u"gbFolder", u"Destination Folder"},
    {u"btnBrowse", u"&Browse..."},
    {u"lblNeedSize", u"Space required: 15 MB"},
    {u"chkSCOnDesktop", u"Create a desktop icon"},
    {u"chkSCOnQuick", u"Create a Quick Launch icon"},
    {u"lblComplete", u"Completing the Brindle Tessera Setup Wizard"},
    {u"lblClose",
     u"Setup has finished installing Brindle Tessera 4.25 on your computer.\n\n"
     u"Click Finish to close this wizard."},
    {u"chkRunOnExit", u"Launch Tessera 4.25"},
};

// Everything is read right after launch on page 1, so controls on hidden pages must already hold
// their texts.
TEST_F(WizardTest, ShowsEveryTextOfTheLayout) {
  TWizardProcess& setup = Launch();
  for (const TTextCase& c : kTexts) EXPECT_EQ(setup.Text(c.name), c.text) << Narrow(c.name);
}

TEST_F(WizardTest, CheckBoxesStartChecked) {
  TWizardProcess& setup = Launch();
  for (const char16_t* name : {u"chkSCOnDesktop", u"chkSCOnQuick", u"chkRunOnExit"}) {
    // Reads each box's state with BM_GETCHECK; all three, including those on hidden pages, must
    // start checked.
    EXPECT_EQ(SendMessageW(setup.Control(name), BM_GETCHECK, 0, 0), BST_CHECKED) << Narrow(name);
  }
}

// Builds the expected memo text from the LICENSE resource converted to UTF-16. Each \n gets a \r
// before it, so "a\nb" becomes "a\r\nb".
TEST_F(WizardTest, LicenceMemoShowsTheLicenceReadOnlyAndWrapped) {
  TWizardProcess& setup = Launch();
  std::u16string expected;
  for (const char16_t c : Utf8ToUtf16(ReadResourceOf(SetupPath(), L"LICENSE"))) {
    if (c == u'\n') expected += u'\r';
    expected += c;
  }
  EXPECT_EQ(setup.Text(u"Memo2"), expected);
  // A vertical scroll bar must be present. Neither horizontal scrolling style may be set, so long
  // lines wrap.
  const LONG style = GetWindowLongW(setup.Control(u"Memo2"), GWL_STYLE);
  EXPECT_NE(style & WS_VSCROLL, 0);
  EXPECT_EQ(style & (ES_AUTOHSCROLL | WS_HSCROLL), 0) << "lines must wrap";
  // Page 2 is shown before typing so the memo can take the keys. Unchanged text afterwards shows
  // it is read-only.
  GoToPage(2);
  setup.Type(u"Memo2", u"changed");
  EXPECT_EQ(setup.Text(u"Memo2"), expected);
}

// ---------------------------------------------------------------------------
// Window and keyboard

TEST_F(WizardTest, WindowIsCentredWithMinimiseButNoMaximiseBox) {
  // Centring uses integer division: on a 1024-pixel-wide screen a 503-wide window must have left
  // (1024 - 503) / 2 = 260.
  TWizardProcess& setup = Launch();
  const LONG style = GetWindowLongW(setup.Form(), GWL_STYLE);
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_NE(style & WS_SYSMENU, 0);
  EXPECT_NE(style & WS_MINIMIZEBOX, 0);
  EXPECT_NE(style & WS_THICKFRAME, 0);
  EXPECT_EQ(style & WS_MAXIMIZEBOX, 0);
  const TBox window = BoxOf(setup.WindowRect());
  EXPECT_EQ(window.left, (GetSystemMetrics(SM_CXSCREEN) - window.width) / 2);
  EXPECT_EQ(window.top, (GetSystemMetrics(SM_CYSCREEN) - window.height) / 2);
}

// The taskbar entry is the application window, titled with the application
// title; it owns the wizard, which therefore has no entry of its own.
TEST_F(WizardTest, ApplicationWindowTitledSetupOwnsTheWizard) {
  TWizardProcess& setup = Launch();
  // The form's owner must be a visible, unowned TApplication window that is not a tool window. The
  // form itself must lack WS_EX_APPWINDOW.
  const HWND entry = GetWindow(setup.Form(), GW_OWNER);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(testing_windows::ClassOf(entry), u"TApplication");
  EXPECT_EQ(testing_windows::WindowText(entry), u"Setup");
  EXPECT_TRUE(IsWindowVisible(entry));
  EXPECT_EQ(GetWindow(entry, GW_OWNER), nullptr);
  EXPECT_EQ(GetWindowLongW(entry, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
  EXPECT_EQ(GetWindowLongW(setup.Form(), GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
}

struct TTabCase {
  int page;
  std::vector<std::u16string> order;
};

// Records the focus on entry and after each Tab. Each list ends with the control it began with, so
// it covers one full cycle; page 1 skips the hidden Back button.
TEST_F(WizardTest, TabMovesThroughTheShownControlsInTabOrder) {
  TWizardProcess& setup = Launch();
  const TTabCase cases[] = {
      {1, {u"btnNext", u"btnClose", u"btnNext"}},
      {2, {u"btnNext", u"Memo2", u"btnPrev", u"btnClose", u"btnNext"}},
      {3,
       {u"btnNext", u"editSetupDir", u"btnBrowse", u"chkSCOnDesktop", u"btnPrev", u"btnClose",
        u"btnNext"}},
      {4, {u"btnNext", u"chkRunOnExit", u"btnNext"}},
  };
  for (const TTabCase& c : cases) {
    GoToPage(c.page);
    std::vector<std::u16string> focused{setup.FocusName()};
    // Starts at 1 because the first entry is the initial focus, so order.size() - 1 Tabs are
    // pressed.
    for (std::size_t i = 1; i < c.order.size(); ++i) {
      setup.PressKey(VK_TAB);
      focused.push_back(setup.FocusName());
    }
    EXPECT_EQ(focused, c.order) << "page " << c.page;
  }
}

struct TFocusCase {
  const char* name;
  int page;
  std::vector<WORD> keys;  // pressed in turn, from the focus that the page starts with
  int pageAfter;
  const char16_t* focusAfter;
};

// Keys that move between pages or through the controls leave the focus on a
// control that can take Tab and Enter.
TEST_F(WizardTest, KeysLeaveTheFocusOnAUsableControl) {
  // BackToTheFirstPage: on page 2 focus starts on btnNext. Two Tabs reach btnPrev (Next, Memo2,
  // Back in the order above), and Enter presses it, landing on page 1.
  const TFocusCase cases[] = {
      {"BackToTheFirstPage", 2, {VK_TAB, VK_TAB, VK_RETURN}, 1, u"btnNext"},
      {"ArrowDownFromNext", 1, {VK_DOWN}, 1, u"btnNext"},
      {"ArrowUpFromNext", 1, {VK_UP}, 1, u"btnNext"},
      {"ArrowRightInTheMemoPage", 2, {VK_RIGHT, VK_RIGHT}, 2, u"btnNext"},
  };
  for (const TFocusCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case launches its own process, so keys pressed in one case cannot affect the next.
    TWizardProcess& setup = Launch();
    GoToPage(c.page);
    for (const WORD key : c.keys) setup.PressKey(key);
    EXPECT_EQ(setup.VisiblePage(), c.pageAfter);
    EXPECT_EQ(setup.FocusName(), c.focusAfter);
    // Clears the fixture's fSetup before the next iteration launches again; the reference setup is
    // not used after this line.
    fSetup.reset();
  }
}

// Focus starts on btnNext, so Enter goes to page 2. Escape there must neither close nor change the
// page. Tab then moves focus to the memo.
TEST_F(WizardTest, EnterPressesTheFocusedButtonAndEscapeDoesNothing) {
  TWizardProcess& setup = Launch();
  setup.PressKey(VK_RETURN);
  EXPECT_EQ(setup.VisiblePage(), 2);
  setup.PressKey(VK_ESCAPE);
  setup.PressKey(VK_TAB);
  ASSERT_EQ(setup.FocusName(), u"Memo2");
  // In the memo too: the edit control would close its parent on Escape.
  setup.PressKey(VK_ESCAPE);
  // Enter in the memo must not press Next either: the page stays 2 and the caption is still I
  // &Agree.
  setup.PressKey(VK_RETURN);
  EXPECT_TRUE(setup.Running());
  EXPECT_EQ(setup.VisiblePage(), 2);
  EXPECT_TRUE(setup.Visible(u"Memo2"));
  EXPECT_EQ(setup.Text(u"btnNext"), u"I &Agree");
}

// ---------------------------------------------------------------------------
// Colours and pictures

enum TExpectedColor {
  ecWhite,
  ecCream,
  ecFace,
  ecWindow,
  ecShadow,
  ecHighlight,
  // A picture has no single colour; it is checked only to be neither white nor the button face
  // colour.
  ecPicture,
  ecTile
};

// White, cream and the tile colour are fixed RGB values. The others are read from the system at
// test time, so expectations follow the current colour scheme. ecPicture yields CLR_INVALID, which
// the pixel test never compares against.
COLORREF ColorOf(TExpectedColor color) {
  switch (color) {
    case ecWhite:
      return RGB(255, 255, 255);
    case ecCream:
      return RGB(255, 251, 240);
    case ecFace:
      return GetSysColor(COLOR_BTNFACE);
    case ecWindow:
      return GetSysColor(COLOR_WINDOW);
    case ecShadow:
      return GetSysColor(COLOR_BTNSHADOW);
    case ecHighlight:
      return GetSysColor(COLOR_BTNHIGHLIGHT);
    case ecTile:
      return RGB(0xE7, 0x6F, 0x51);  // a tile of the licence header bitmap
    case ecPicture:
      break;
  }
  return CLR_INVALID;
}

// A point given from a control's top left, or from its right edge when x is
// negative.
struct TPixelCase {
  // Page, control name, offset and expected colour for one sampled pixel.
  int page;
  const char16_t* control;
  int x, y;
  TExpectedColor color;
};

// For example, {2, Panel3, -80, 5} samples 80 pixels left of Panel3's right edge and 5 below its
// top. Bevel rows 0 and 1 must be shadow and highlight.
constexpr TPixelCase kPixels[] = {
    {1, u"pnlStep1", 300, 290, ecWhite},
    {1, u"lblWillInstall", -2, 2, ecWhite},
    {1, u"Image1", 80, 150, ecPicture},
    {1, u"Form1", 10, 350, ecFace},
    {1, u"Bevel1", 100, 0, ecShadow},
    {1, u"Bevel1", 100, 1, ecHighlight},
    {2, u"Panel3", -80, 5, ecCream},
    {2, u"lblLicenseTip", -1, 0, ecCream},
    {2, u"Image2", 2, 2, ecCream},
    {2, u"Image2", 17 + 18, 12 + 21, ecTile},  // the bitmap centred in its box
    {2, u"Bevel2", 100, 0, ecShadow},
    {2, u"pnlStep2", 10, 150, ecFace},
    {2, u"Memo2", 2, 2, ecWindow},
    {3, u"Panel4", -80, 5, ecCream},
    {3, u"pnlStep3", 10, 150, ecFace},
    {3, u"gbFolder", 10, 55, ecFace},
    {3, u"chkSCOnDesktop", -2, 2, ecFace},
    {4, u"pnlStep4", 300, 290, ecWhite},
    {4, u"Image1", 80, 150, ecPicture},  // moved here by the installation
    {4, u"lblClose", -2, 2, ecWhite},
    {4, u"chkRunOnExit", -2, 2, ecWhite},
};

// Captures the client area once per page after navigating and samples that page's points. Bounds
// come from BoundsInClient so they match the capture's coordinates.
TEST_F(WizardTest, PagesShowTheirColoursAndPictures) {
  TWizardProcess& setup = Launch();
  for (int page = 1; page <= 4; ++page) {
    GoToPage(page);
    const TScreenImage shot = setup.CaptureClient();
    for (const TPixelCase& c : kPixels) {
      if (c.page != page) continue;
      const RECT box = setup.BoundsInClient(c.control);
      // A RECT's right edge is exclusive, so x = -1 is the last column. For example, box.right 487
      // with x = -2 samples column 485.
      const int x = c.x >= 0 ? box.left + c.x : box.right + c.x;
      const COLORREF pixel = shot.Pixel(x, box.top + c.y);
      SCOPED_TRACE(testing::Message() << Narrow(c.control) << " at " << c.x << ", " << c.y << ": "
                                      << std::hex << pixel);
      if (c.color == ecPicture) {
        EXPECT_NE(pixel, ColorOf(ecWhite));
        EXPECT_NE(pixel, ColorOf(ecFace));
      } else {
        EXPECT_EQ(pixel, ColorOf(c.color));
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The program's pictures in the depths that the product asks for

// An icon image's or a bitmap file's header.
BITMAPINFOHEADER InfoHeader(const std::string& bytes, std::size_t offset) {
  // Returns an all-zero header when the data is too short, so the field checks fail instead of
  // reading past the end.
  BITMAPINFOHEADER header{};
  if (bytes.size() >= offset + sizeof header) {
    bytes.copy(reinterpret_cast<char*>(&header), sizeof header, offset);
  }
  return header;
}

#pragma pack(push, 2)
// Packed to 2 so the entry is 14 bytes with id straight after bytes, as in a group icon directory.
// Default packing would pad it to 16.
struct TGroupIconEntry {
  BYTE width, height, colors, reserved;
  WORD planes, bitCount;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

struct TIconCase {
  int size, bitCount;
};

// The main icon: 16x16 at 24 bits and 32x32 at 32 bits whose alpha channel
// makes the grout transparent and the tiles opaque.
TEST(SetupResourcesTest, TheMainIconHasItsTwoImagesInTheirDepths) {
  // The group resource holds a 6-byte header with the image count at offset 4, followed by one
  // 14-byte entry per image.
  const std::string group = ReadResourceOf(SetupPath(), L"MAINICON", RT_GROUP_ICON);
  ASSERT_GE(group.size(), 6u);
  WORD count = 0;
  group.copy(reinterpret_cast<char*>(&count), sizeof count, 4);
  constexpr TIconCase kImages[] = {{16, 24}, {32, 32}};
  ASSERT_EQ(count, std::size(kImages));
  // An exact size, e.g. 6 + 2 * 14 = 34 bytes for two images.
  ASSERT_EQ(group.size(), 6 + count * sizeof(TGroupIconEntry));
  for (std::size_t i = 0; i < std::size(kImages); ++i) {
    TGroupIconEntry entry{};
    group.copy(reinterpret_cast<char*>(&entry), sizeof entry, 6 + i * sizeof entry);
    SCOPED_TRACE(testing::Message() << "image " << kImages[i].size);
    EXPECT_EQ(entry.width, kImages[i].size);
    EXPECT_EQ(entry.bitCount, kImages[i].bitCount);
    // entry.id names the RT_ICON resource that holds the image's bits.
    const std::string image = ReadResourceOf(SetupPath(), MAKEINTRESOURCEW(entry.id), RT_ICON);
    // An RT_ICON image starts directly with its BITMAPINFOHEADER and has no file header, hence
    // offset 0.
    const BITMAPINFOHEADER header = InfoHeader(image, 0);
    EXPECT_EQ(header.biWidth, kImages[i].size);
    EXPECT_EQ(header.biBitCount, kImages[i].bitCount);
    // Only the 32-bit image carries an alpha channel to inspect.
    if (header.biBitCount != 32) continue;
    const int pixels = kImages[i].size * kImages[i].size;
    // 32-bit pixels follow the header at 4 bytes each, so a 32x32 image needs biSize + 4096 bytes.
    ASSERT_GE(image.size(), header.biSize + 4 * pixels);
    std::vector<int> alphas(256);
    for (int p = 0; p < pixels; ++p) {
      // Byte 3 of each pixel is alpha; this counts how many pixels have each alpha value.
      ++alphas[static_cast<unsigned char>(image[header.biSize + 4 * p + 3])];
    }
    // At least one fully transparent and one fully opaque pixel must exist.
    EXPECT_GT(alphas[0], 0) << "no transparent pixel";
    EXPECT_GT(alphas[255], 0) << "no opaque pixel";
  }
}

TEST(SetupResourcesTest, TheHeaderBitmapsHaveTwentyFourBitsAPixel) {
  // These bitmaps are read as whole files, so their info header follows the BITMAPFILEHEADER.
  for (const wchar_t* name : {L"HEADER_LICENSE", L"HEADER_FOLDER"}) {
    const BITMAPINFOHEADER header =
        InfoHeader(ReadResourceOf(SetupPath(), name), sizeof(BITMAPFILEHEADER));
    EXPECT_EQ(header.biWidth, 32) << Narrow(win::FromWide(name));
    EXPECT_EQ(header.biHeight, 32) << Narrow(win::FromWide(name));
    EXPECT_EQ(header.biBitCount, 24) << Narrow(win::FromWide(name));
  }
}

}  // namespace
