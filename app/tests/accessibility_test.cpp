// What a screen reader learns of the wizard, read as a reader reads it: from
// another process, through Microsoft Active Accessibility (oleacc) and the
// events that the wizard raises.
#include <windows.h>
// After windows.h.
#include <oleacc.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>
#include <vector>

#include "app/tests/WizardTest.h"
#include "support/Text.h"
#include "support/Win32.h"
#include "toolkit/testing/WindowQueries.h"

namespace {

// What oleacc gives for one object of a window.
struct TAccessibleFacts {
  // True whenever an IAccessible object was obtained, even if all three queries on it then fail;
  // only the window overload below returns it false, which CheckControl asserts against.
  bool found = false;
  std::u16string name;
  long role = 0;
  long state = 0;
};

// Asks the object for the name, role and state of one child, passed as a VT_I4 VARIANT;
// CHILDID_SELF means the object itself. A name is taken only on S_OK with a non-null BSTR. A role
// or state is kept only when it comes back as VT_I4; anything else leaves 0, which RoleText prints
// as "no role".
TAccessibleFacts FactsOf(IAccessible& object, long child = CHILDID_SELF) {
  TAccessibleFacts facts;
  facts.found = true;
  VARIANT id{};
  id.vt = VT_I4;
  id.lVal = child;
  BSTR name = nullptr;
  if (object.get_accName(id, &name) == S_OK && name) {
    facts.name = win::FromWide(name, SysStringLen(name));
  }
  // Runs on every path, including when the call failed and name is still null, which SysFreeString
  // accepts.
  SysFreeString(name);
  VARIANT value{};
  if (SUCCEEDED(object.get_accRole(id, &value)) && value.vt == VT_I4) facts.role = value.lVal;
  // Cleared between the two reads so that the one VARIANT can be reused for the state without
  // leaking the role's value.
  VariantClear(&value);
  if (SUCCEEDED(object.get_accState(id, &value)) && value.vt == VT_I4) facts.state = value.lVal;
  VariantClear(&value);
  return facts;
}

// objectId is OBJID_CLIENT or OBJID_WINDOW here. A failed call or a null object gives default
// facts with found false.
TAccessibleFacts FactsOf(HWND window, LONG objectId) {
  win::TComPtr<IAccessible> object;
  if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(objectId), __uuidof(IAccessible),
                                        object.PutVoid())) ||
      !object.Get()) {
    return {};
  }
  return FactsOf(*object.Get());
}

// On one line, for the table that the test prints.
std::string OneLine(const std::u16string& text) {
  // Line ends collapse to one space: "a\r\nb" has its '\n' replaced, then its '\r' erased, giving
  // "a b".
  std::string line = Narrow(text);
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::erase(line, '\r');
  return line;
}

// Roles are compared as GetRoleTextA's text rather than as numbers, so a failure prints role
// words; 0 keeps "no role" without asking the system.
std::string RoleText(long role) {
  char text[64] = "no role";
  if (role != 0) GetRoleTextA(static_cast<DWORD>(role), text, sizeof text);
  return text;
}

// A caption as readers say it: without the ampersand that marks its mnemonic.
std::u16string WithoutMnemonic(const std::u16string& caption) {
  // An ampersand followed by another character is dropped and that character kept without being
  // looked at again: "&Install" gives "Install" and "&&" gives "&". A lone trailing '&' is kept.
  std::u16string said;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
    said += caption[i];
  }
  return said;
}

enum TKind {
  tkControl,     // named and with its role, announced
  tkDecoration,  // shown, but hidden from readers
};

// One row of the reader's table for a designer name; role and name are unused for decorations.
struct TExpected {
  const char16_t* control;
  TKind kind;
  long role;
  const char16_t* name;  // null: the control's own text, as readers say it
};

constexpr char16_t kLicenseHeader[] = u"License Agreement";
constexpr char16_t kFolderHeader[] = u"Select Destination Location";

// Every visible control the test meets must have a row here, or CheckControl fails for it. The
// page panels and the group panels on them are named after the page header rather than after their
// own text.
constexpr TExpected kExpected[] = {
    {u"Form1", tkControl, ROLE_SYSTEM_DIALOG, nullptr},
    {u"pnlStep1", tkControl, ROLE_SYSTEM_PROPERTYPAGE,
     u"Welcome to the Brindle Tessera 4.25 Setup Wizard"},
    {u"Image1", tkDecoration, 0, nullptr},
    {u"lblWelcome", tkControl, ROLE_SYSTEM_STATICTEXT, nullptr},
    {u"lblWillInstall", tkControl, ROLE_SYSTEM_STATICTEXT, nullptr},
    {u"pnlStep2", tkControl, ROLE_SYSTEM_PROPERTYPAGE, kLicenseHeader},
    {u"Panel3", tkControl, ROLE_SYSTEM_GROUPING, kLicenseHeader},
    {u"lblLicense", tkControl, ROLE_SYSTEM_STATICTEXT, nullptr},
    {u"lblLicenseTip", tkControl, ROLE_SYSTEM_STATICTEXT, nullptr},
    {u"Image2", tkDecoration, 0, nullptr},
    {u"Bevel2", tkDecoration, 0, nullptr},
    {u"Memo2", tkControl, ROLE_SYSTEM_TEXT, kLicenseHeader},
    {u"lblAgreement", tkControl, ROLE_SYSTEM_STATICTEXT, nullptr},
    {u"pnlStep3", tkControl, ROLE_SYSTEM_PROPERTYPAGE, kFolderHeader},
    {u"Panel4", tkControl, ROLE_SYSTEM_GROUPING, kFolderHeader},
    {u"lblFolder", tkControl, ROLE_SYSTEM_STATICTEXT, nullptr},
    {u"lblFolderTip", tkControl, ROLE_SYSTEM_STATICTEXT, nullptr},
    {u"Image3", tkDecoration, 0, nullptr},
    {u"Bevel3", tkDecoration, 0, nullptr},
    {u"lblSetupToFolder", tkControl, ROLE_SYSTEM_STATICTEXT, nullptr},
    {u"gbFolder", tkControl, ROLE_SYSTEM_GROUPING, nullptr},
    {u"editSetupDir", tkControl, ROLE_SYSTEM_TEXT, u"Destination Folder"},
    {u"btnBrowse", tkControl, ROLE_SYSTEM_PUSHBUTTON, nullptr},
    {u"lblNeedSize", tkControl, ROLE_SYSTEM_STATICTEXT, nullptr},
    {u"lblFreeSize", tkControl, ROLE_SYSTEM_STATICTEXT, nullptr},
    {u"chkSCOnDesktop", tkControl, ROLE_SYSTEM_CHECKBUTTON, nullptr},
    {u"chkSCOnQuick", tkControl, ROLE_SYSTEM_CHECKBUTTON, nullptr},
    {u"pnlStep4", tkControl, ROLE_SYSTEM_PROPERTYPAGE,
     u"Completing the Brindle Tessera Setup Wizard"},
    {u"lblComplete", tkControl, ROLE_SYSTEM_STATICTEXT, nullptr},
    {u"lblClose", tkControl, ROLE_SYSTEM_STATICTEXT, nullptr},
    {u"chkRunOnExit", tkControl, ROLE_SYSTEM_CHECKBUTTON, nullptr},
    {u"Bevel1", tkDecoration, 0, nullptr},
    {u"ProgressBar1", tkControl, ROLE_SYSTEM_PROGRESSBAR, u"Installation progress"},
    {u"btnPrev", tkControl, ROLE_SYSTEM_PUSHBUTTON, nullptr},
    {u"btnNext", tkControl, ROLE_SYSTEM_PUSHBUTTON, nullptr},
    {u"btnClose", tkControl, ROLE_SYSTEM_PUSHBUTTON, nullptr},
};

// Linear search by designer name; null for a control without a row.
const TExpected* ExpectedFor(const std::u16string& control) {
  for (const TExpected& expected : kExpected) {
    if (control == expected.control) return &expected;
  }
  return nullptr;
}

class AccessibilityTest : public WizardTest {
 protected:
  // Opens a single-threaded COM apartment on the test thread for the oleacc calls the tests make.
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  }
  void TearDown() override {
    // The setup is ended and the installation removed before COM is closed on this thread.
    WizardTest::TearDown();
    CoUninitialize();
  }

  // Reads the control's objects, prints them as a row of the page's table and
  // checks them against what is expected of the control.
  void CheckControl(int page, HWND window) {
    const std::u16string control = NameOf(window);
    const TAccessibleFacts client = FactsOf(window, OBJID_CLIENT);
    const TAccessibleFacts frame = FactsOf(window, OBJID_WINDOW);
    // Printed before any assertion, so the table also shows the row of a control that then fails.
    std::printf("page %d | %-16s | %-16s | \"%s\"%s\n", page, Narrow(control).c_str(),
                RoleText(client.role).c_str(), OneLine(client.name).c_str(),
                (client.state & STATE_SYSTEM_INVISIBLE) != 0 ? " | hidden" : "");
    SCOPED_TRACE(testing::Message() << "page " << page << ", " << Narrow(control));
    const TExpected* expected = ExpectedFor(control);
    // An ASSERT in this void helper returns only from the helper, so the test goes on with the
    // next control.
    ASSERT_NE(expected, nullptr) << "a shown control that no reader was thought of for";
    ASSERT_TRUE(client.found && frame.found) << "oleacc gives no object";
    // A decoration must be hidden both as the client object and as the window's frame object; its
    // name and role are not checked.
    if (expected->kind == tkDecoration) {
      EXPECT_NE(client.state & STATE_SYSTEM_INVISIBLE, 0) << "decoration is announced";
      EXPECT_NE(frame.state & STATE_SYSTEM_INVISIBLE, 0) << "decoration's window is announced";
      return;
    }
    // Without a name in the row, the control's window text is used as a reader would say it, e.g.
    // "&Install" on btnNext is expected as "Install".
    const std::u16string name =
        expected->name ? expected->name : WithoutMnemonic(testing_windows::WindowText(window));
    EXPECT_FALSE(client.name.empty()) << "no name";
    EXPECT_EQ(Narrow(client.name), Narrow(name));
    EXPECT_EQ(RoleText(client.role), RoleText(expected->role));
    // Controls checked while hidden, the page 0 rows, may read as hidden; only visible ones are
    // held to this.
    if (IsWindowVisible(window)) {
      EXPECT_EQ(client.state & STATE_SYSTEM_INVISIBLE, 0) << "a shown control reads as hidden";
    }
  }
};

TEST_F(AccessibilityTest, EveryShownControlHasItsNameAndRoleAndDecorationIsHidden) {
  TWizardProcess& setup = Launch();
  // The form is checked once, as a row of page 1.
  CheckControl(1, setup.Form());
  for (int page = 1; page <= 4; ++page) {
    // In the first round this only asserts that page 1 is showing; later rounds click Next once.
    GoToPage(page);
    for (const HWND window : testing_windows::ChildWindows(setup.Form())) {
      if (IsWindowVisible(window)) CheckControl(page, window);
    }
  }
  // Shown only while the files are written, or on older Windows.
  for (const char16_t* hidden : {u"ProgressBar1", u"chkSCOnQuick"}) {
    CheckControl(0, setup.Control(hidden));
  }
}

// A DLL that Wine refuses to load into the setup while the object lives.
class TDisabledDll {
 public:
  explicit TDisabledDll(const wchar_t* dll) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kOverrides, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) == ERROR_SUCCESS) {
      // Writes an empty string value named after the DLL under the setup's DllOverrides key; the
      // size counts only the terminating null. Set reports whether this write succeeded.
      fSet = RegSetValueExW(key, dll, 0, REG_SZ, reinterpret_cast<const BYTE*>(L""),
                            sizeof(wchar_t)) == ERROR_SUCCESS;
      RegCloseKey(key);
    }
  }
  TDisabledDll(const TDisabledDll&) = delete;
  TDisabledDll& operator=(const TDisabledDll&) = delete;
  // Deletes the whole AppDefaults subtree of the setup, not only the value that was written.
  ~TDisabledDll() { RegDeleteTreeW(HKEY_CURRENT_USER, kAppDefaults); }
  bool Set() const { return fSet; }

 private:
  static constexpr wchar_t kAppDefaults[] = L"Software\\Wine\\AppDefaults\\TesseraSetup.exe";
  static constexpr wchar_t kOverrides[] =
      L"Software\\Wine\\AppDefaults\\TesseraSetup.exe\\DllOverrides";
  bool fSet = false;
};

// Where the system has no oleacc the wizard leaves readers to the system's
// own objects, and works on.
TEST_F(AccessibilityTest, WithoutOleaccTheSystemAnswersAndTheWizardWorksOn) {
  // Made before Launch, so that the setup process starts with the override in place.
  const TDisabledDll noOleacc(L"oleacc");
  ASSERT_TRUE(noOleacc.Set());
  TWizardProcess& setup = Launch();
  GoToPage(3);
  for (const HWND window : testing_windows::ChildWindows(setup.Form())) {
    if (!IsWindowVisible(window)) continue;
    SCOPED_TRACE(Narrow(NameOf(window)));
    win::TComPtr<IAccessible> own;
    // The system's standard object, made in this process, gives the name and role the setup's
    // answer must match; states are not compared.
    ASSERT_TRUE(SUCCEEDED(
        CreateStdAccessibleObject(window, OBJID_CLIENT, __uuidof(IAccessible), own.PutVoid())));
    const TAccessibleFacts expected = FactsOf(*own.Get());
    const TAccessibleFacts told = FactsOf(window, OBJID_CLIENT);
    EXPECT_EQ(Narrow(told.name), Narrow(expected.name));
    EXPECT_EQ(RoleText(told.role), RoleText(expected.role));
  }
  // Next on page 3 is Install, so this runs the installation and waits for page 4.
  Next();
  EXPECT_EQ(setup.VisiblePage(), 4);
}

// ---------------------------------------------------------------------------
// Events

// The events of one kind that the setup raises, as an out-of-context hook of
// this thread receives them while it looks at its queue.
class TEventRecorder {
 public:
  // The hook covers one event kind, only from the setup's process, on all of its threads. Being
  // out of context, its callbacks reach this thread only while it pumps messages.
  TEventRecorder(DWORD event, DWORD processId)
      : fHook(
            SetWinEventHook(event, event, nullptr, &Record, processId, 0, WINEVENT_OUTOFCONTEXT)) {
    // The callback gets no pointer to its recorder, so it finds it through this static; a second
    // recorder would take over the callbacks until either is destroyed.
    gRecorder = this;
  }
  TEventRecorder(const TEventRecorder&) = delete;
  TEventRecorder& operator=(const TEventRecorder&) = delete;
  ~TEventRecorder() {
    UnhookWinEvent(fHook);
    gRecorder = nullptr;
  }
  bool Hooked() const { return fHook != nullptr; }

  struct TEvent {
    HWND window;
    LONG objectId;
    LONG childId;
  };
  // Takes what has come in so far.
  std::vector<TEvent> Take() {
    // Pumping for 200 ms delivers the events queued so far; any raised later go to the next Take.
    PumpFor(200);
    // Leaves the list empty, so each Take returns only events that came after the previous one.
    return std::exchange(fEvents, {});
  }

 private:
  // The event kind is not looked at, since the hook covers a single kind.
  static void CALLBACK Record(HWINEVENTHOOK, DWORD, HWND window, LONG objectId, LONG childId, DWORD,
                              DWORD) {
    if (gRecorder) gRecorder->fEvents.push_back({window, objectId, childId});
  }
  static void PumpFor(DWORD milliseconds) {
    // The unsigned subtraction still measures correctly when GetTickCount wraps round.
    for (const DWORD start = GetTickCount(); GetTickCount() - start < milliseconds; Sleep(10)) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
  }

  static inline TEventRecorder* gRecorder = nullptr;
  HWINEVENTHOOK fHook;
  std::vector<TEvent> fEvents;
};

// Gets the object behind the event, and the child id it names, from the setup; a failure gives an
// empty name, which the comparison with the expected name then reports.
std::u16string NameFromEvent(const TEventRecorder::TEvent& event) {
  win::TComPtr<IAccessible> object;
  VARIANT child{};
  if (FAILED(AccessibleObjectFromEvent(
          event.window, static_cast<DWORD>(event.objectId), static_cast<DWORD>(event.childId),
          reinterpret_cast<IAccessible**>(object.PutVoid()), &child))) {
    return {};
  }
  TAccessibleFacts facts = FactsOf(*object.Get(), child.lVal);
  VariantClear(&child);
  return facts.name;
}

struct TAnnouncementCase {
  const char16_t* button;
  int page;
  const char16_t* said;
};

// A page that appears tells readers its name at once, as an alert does: the
// focus stays on the Next button, which is not on the page.
TEST_F(AccessibilityTest, EachPageThatAppearsIsAnnouncedByItsName) {
  TWizardProcess& setup = Launch();
  TEventRecorder alerts(EVENT_SYSTEM_ALERT, setup.ProcessId());
  ASSERT_TRUE(alerts.Hooked());
  // Forward to page 3, back to page 1, then forward again, the last Next being Install, which ends
  // on page 4.
  const TAnnouncementCase steps[] = {
      {u"btnNext", 2, kLicenseHeader},
      {u"btnNext", 3, kFolderHeader},
      {u"btnPrev", 2, kLicenseHeader},
      {u"btnPrev", 1, u"Welcome to the Brindle Tessera 4.25 Setup Wizard"},
      {u"btnNext", 2, kLicenseHeader},
      {u"btnNext", 3, kFolderHeader},
      {u"btnNext", 4, u"Completing the Brindle Tessera Setup Wizard"},
  };
  for (const TAnnouncementCase& step : steps) {
    SCOPED_TRACE(testing::Message() << Narrow(step.button) << " to page " << step.page);
    // btnNext goes through Next so that the Install step waits for page 4; Previous is a plain
    // click.
    if (std::u16string(step.button) == u"btnNext") {
      Next();
    } else {
      setup.Click(step.button);
    }
    ASSERT_EQ(setup.VisiblePage(), step.page);
    const std::vector<TEventRecorder::TEvent> events = alerts.Take();
    // Exactly one alert, raised by that page's panel: going back to page 2 expects pnlStep2 named
    // "License Agreement".
    ASSERT_EQ(events.size(), 1u) << "one announcement for each page";
    EXPECT_EQ(NameOf(events[0].window), u"pnlStep" + IntToStr(step.page));
    EXPECT_EQ(Narrow(NameFromEvent(events[0])), Narrow(step.said));
  }
}

// ---------------------------------------------------------------------------
// Focus

TEST_F(AccessibilityTest, TabbingIntoTheLicenceSelectsNothingAndKeepsItsTop) {
  TWizardProcess& setup = Launch();
  GoToPage(2);
  // One Tab from page 2's starting focus must land in the licence memo.
  setup.PressKey(VK_TAB);
  ASSERT_EQ(setup.FocusName(), u"Memo2");
  const HWND memo = setup.Control(u"Memo2");
  // EM_GETSEL gives the selection's start in the low word and its end in the high word; equal
  // words mean a caret and no selection, e.g. 0 to 0 passes where 0 to 1200 fails.
  const DWORD selection = static_cast<DWORD>(SendMessageW(memo, EM_GETSEL, 0, 0));
  EXPECT_EQ(LOWORD(selection), HIWORD(selection))
      << "selected from " << LOWORD(selection) << " to " << HIWORD(selection);
  EXPECT_EQ(SendMessageW(memo, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

// Readers say where the focus goes: while the files are written it must not
// rest in the folder edit, where typing would change the folder. Looked at
// from here all through the installation.
TEST_F(AccessibilityTest, WhileInstallingTheFocusStaysOutOfTheFolderEdit) {
  TWizardProcess& setup = Launch();
  GoToPage(3);
  // Press, not Click, so that the focus can be sampled while the wizard works.
  setup.Press(u"btnNext");
  std::set<std::u16string> focused;
  // Samples every 5 ms until page 4 shows with its button enabled, the process ends or patience
  // runs out; the set prints each focused control once.
  for (const DWORD start = GetTickCount();
       GetTickCount() - start < testing_windows::kPatience && setup.Running() &&
       !(setup.VisiblePage() == 4 && setup.Enabled(u"btnNext"));
       Sleep(5)) {
    focused.insert(setup.FocusName());
  }
  // Waits for the wizard to go idle before its final focus is read.
  setup.Settle();
  for (const std::u16string& control : focused) std::printf("focus: %s\n", Narrow(control).c_str());
  EXPECT_EQ(focused.count(u"editSetupDir"), 0u);
  EXPECT_EQ(setup.FocusName(), u"btnNext");
}

}  // namespace
