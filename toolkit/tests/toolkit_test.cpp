// The toolkit in this process: alignment, events, the message loop with its
// error box and hand-overs, focus, labels, memos, pictures and what readers
// are told of a control.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h.
#include <oleacc.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <ostream>
#include <thread>
#include <vector>

#include "support/Errors.h"
#include "support/Synchronize.h"
#include "support/Text.h"
#include "support/Win32.h"
#include "toolkit/Accessible.h"
#include "toolkit/Toolkit.h"
#include "toolkit/testing/WindowQueries.h"

// gtest calls this to print TBounds in failure messages as {left, top, width, height}.
void PrintTo(const TBounds& bounds, std::ostream* out) {
  *out << "{" << bounds.left << ", " << bounds.top << ", " << bounds.width << ", " << bounds.height
       << "}";
}

namespace {

// A 420 x 300 form with a panel, three buttons in a row and a group box holding an edit, so the
// edit is the one control nested one level deeper.
class TTestForm : public TForm {
 public:
  TTestForm() : TForm(u"TToolkitTestForm", u"TestForm") { SetSize(420, 300); }

  TPanel panel{*this, u"panel", {10, 10, 200, 100}};
  TButton first{*this, u"first", {10, 150, 60, 22}};
  TButton second{*this, u"second", {80, 150, 60, 22}};
  TButton third{*this, u"third", {150, 150, 60, 22}};
  TGroupBox group{*this, u"group", {220, 10, 150, 60}};
  TEdit edit{group, u"edit", {10, 24, 120, 21}};
};

constexpr char16_t kNameProperty[] = u"ToolkitTestName";
using testing_windows::kPatience;

// Set only by the watchdog, so RunLoop can tell a loop that ended by itself from one that was
// ended for it.
std::atomic<bool> gWatchdogFired{false};

void CALLBACK Watchdog(HWND, UINT, UINT_PTR, DWORD) {
  gWatchdogFired = true;
  Application().Terminate();
}

// Answers the next message box of this process with OK and keeps what it
// showed. Timers run in the box's own loop too.
class TMessageBoxAnswer {
 public:
  // A thread timer with no window: its WM_TIMER is handled by whatever loop runs on this thread,
  // including the modal loop of a message box, which is how a blocking box gets answered.
  TMessageBoxAnswer() : fTimer(SetTimer(nullptr, 0, 50, &Tick)) { gAnswer = this; }
  TMessageBoxAnswer(const TMessageBoxAnswer&) = delete;
  TMessageBoxAnswer& operator=(const TMessageBoxAnswer&) = delete;
  ~TMessageBoxAnswer() {
    KillTimer(nullptr, fTimer);
    gAnswer = nullptr;
  }

  testing_windows::TMessageBoxInfo shown;

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    // Only the first box is answered; once shown holds a handle, later ticks do nothing.
    if (!gAnswer || gAnswer->shown.handle) return;
    const auto box = testing_windows::FindMessageBox(GetCurrentProcessId());
    // shown is set only when the press succeeds, so a box found before its button exists is tried
    // again on the next tick.
    if (box.handle && testing_windows::PressMessageBoxButton(box, u"OK")) gAnswer->shown = box;
  }
  static inline TMessageBoxAnswer* gAnswer = nullptr;
  UINT_PTR fTimer;
};

class ToolkitTest : public testing::Test {
 protected:
  // Each test gets a fresh application; the first form created becomes the main form that Run
  // shows.
  ToolkitTest() {
    fApplication.Initialize();
    fApplication.SetTitle(u"Toolkit test");
    fApplication.SetNameProperty(kNameProperty);
    fForm = &fApplication.CreateForm<TTestForm>();
  }

  // Runs the loop until the test's handlers close the main form; a watchdog
  // ends a loop that hangs.
  void RunLoop() {
    gWatchdogFired = false;
    const UINT_PTR watchdog = SetTimer(nullptr, 0, kPatience, &Watchdog);
    fApplication.Run();
    KillTimer(nullptr, watchdog);
    EXPECT_FALSE(gWatchdogFired) << "the message loop did not end by itself";
  }

  // Posted rather than sent, so the click is handled only once a loop runs, whether Run or
  // ProcessMessages.
  static void Click(const TButton& button) { PostMessageW(button.Handle(), BM_CLICK, 0, 0); }

  TApplication fApplication;
  TTestForm* fForm;
};

// ---------------------------------------------------------------------------
// Layout

struct TExpectedBounds {
  const TControl* control;
  TBounds bounds;
};

void ExpectBounds(std::initializer_list<TExpectedBounds> expected) {
  for (const TExpectedBounds& e : expected) {
    EXPECT_EQ(e.control->Bounds(), e.bounds) << Utf16ToUtf8(e.control->Name());
  }
}

// Panel 200 x 100. top keeps its height 10 across the full width; hiddenTop is hidden and takes
// nothing; left and right fill the remaining 90 below, right at 200 - 40 = 160; loose has no
// alignment and stays put.
TEST_F(ToolkitTest, AlignedControlsFillTheParentFromItsEdgesAndHiddenOnesTakeNoRoom) {
  TPanel& parent = fForm->panel;  // 200 x 100
  TPanel top(parent, u"top", {5, 5, 50, 10});
  TPanel hiddenTop(parent, u"hiddenTop", {0, 0, 50, 20});
  TPanel left(parent, u"left", {50, 50, 30, 5});
  TPanel right(parent, u"right", {0, 0, 40, 5});
  TPanel loose(parent, u"loose", {100, 40, 10, 10});
  hiddenTop.SetVisible(false);
  // Aligned in reverse of creation order; the layout still follows creation order on each edge, so
  // top stays above hiddenTop.
  right.SetAlign(alRight);
  left.SetAlign(alLeft);
  hiddenTop.SetAlign(alTop);
  top.SetAlign(alTop);
  ExpectBounds({{&top, {0, 0, 200, 10}},
                {&left, {0, 10, 30, 90}},
                {&right, {160, 10, 40, 90}},
                {&loose, {100, 40, 10, 10}}});

  hiddenTop.SetVisible(true);
  // Shown again, hiddenTop takes rows 10 to 30, leaving 100 - 30 = 70 for the sides.
  ExpectBounds({{&top, {0, 0, 200, 10}},
                {&hiddenTop, {0, 10, 200, 20}},
                {&left, {0, 30, 30, 70}},
                {&right, {160, 30, 40, 70}}});

  parent.SetSize(300, 120);
  // At 300 x 120, right moves to 300 - 40 = 260 and the sides grow to 120 - 30 = 90.
  ExpectBounds({{&top, {0, 0, 300, 10}}, {&left, {0, 30, 30, 90}}, {&right, {260, 30, 40, 90}}});

  // Moved to another parent, a control leaves its room to the others.
  top.SetParent(fForm->group);
  RECT groupArea;
  GetClientRect(fForm->group.Handle(), &groupArea);
  // With top gone, hiddenTop moves to row 0 and left starts at 20 with 120 - 20 = 100; top takes
  // the group box's client width.
  ExpectBounds({{&top, {0, 0, groupArea.right, 10}},
                {&hiddenTop, {0, 0, 300, 20}},
                {&left, {0, 20, 30, 100}}});
}

TEST_F(ToolkitTest, LabelSizesItselfToItsTextAndFontUnlessItWraps) {
  // A zero-sized label that does not wrap grows to fit its text.
  TLabel sized(*fForm, u"sized", {5, 200, 0, 0});
  TLabel wrapped(*fForm, u"wrapped", {5, 230, 80, 30}, true);
  sized.SetText(u"Space required: 15 MB");
  const TBounds regular = sized.Bounds();
  EXPECT_EQ(regular.left, 5);
  EXPECT_EQ(regular.top, 200);
  EXPECT_GT(regular.width, 0);
  EXPECT_GT(regular.height, 0);

  sized.SetFont({u"Tahoma", 8, true});
  EXPECT_GT(sized.Bounds().width, regular.width);
  sized.SetText(u"Space required: 15 MB\nSpace available: 2 GB");
  // Two lines of the same font must be exactly twice the height of one.
  EXPECT_EQ(sized.Bounds().height, 2 * regular.height);

  wrapped.SetText(u"a text much longer than the eighty pixels of its box");
  wrapped.SetFont({u"Tahoma", 12, true});
  // A wrapping label keeps its box whatever its text or font.
  EXPECT_EQ(wrapped.Bounds(), (TBounds{5, 230, 80, 30}));
}

TEST_F(ToolkitTest, MemoTurnsEveryLineBreakIntoCrLf) {
  TMemo memo(*fForm, u"memo", {0, 0, 100, 50});
  // A lone LF, a CR LF kept as it is, a lone CR, breaks at both ends, and "\r\n\n\r", which counts
  // CR LF once and then LF and CR each, giving three breaks.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"one\ntwo", u"one\r\ntwo"},   {u"one\r\ntwo", u"one\r\ntwo"},
      {u"one\rtwo", u"one\r\ntwo"},   {u"\n\nend\n", u"\r\n\r\nend\r\n"},
      {u"\r\n\n\r", u"\r\n\r\n\r\n"},
  };
  for (const auto& [text, shown] : cases) {
    memo.SetText(text);
    EXPECT_EQ(memo.Text(), shown) << Utf16ToUtf8(text);
  }
}

// ---------------------------------------------------------------------------
// Events and the message loop

TEST_F(ToolkitTest, EditReportsEveryChangeOfItsTextTypedOrSet) {
  std::vector<std::u16string> seen;
  fForm->edit.OnChange = [&](TObject* sender) {
    seen.push_back(static_cast<TEdit*>(sender)->Text());
  };
  fForm->edit.SetText(u"C:\\Apps");
  fForm->edit.SetText(u"C:\\Apps");  // unchanged: nothing to report
  // Selecting all and then typing D replaces the whole text, so the typed change reports "D".
  SendMessageW(fForm->edit.Handle(), EM_SETSEL, 0, -1);
  SendMessageW(fForm->edit.Handle(), WM_CHAR, u'D', 1);
  fForm->edit.SetText(u"");
  // Three reports: the first set, the typed character and the clearing; the repeated set adds
  // none.
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"C:\\Apps", u"D", u""}));
}

TEST_F(ToolkitTest, IdleEventRepeatsWithoutMessagesWhileDoneIsFalse) {
  TApplicationEvents events;
  int calls = 0;
  // Were the loop to wait after each pass, only the watchdog would end it.
  events.OnIdle = [&](TObject*, bool& done) {
    // done stays false for 49 calls, so the loop must call again without waiting for a message;
    // the 50th lets it wait and closes the form.
    done = ++calls >= 50;
    if (calls == 50) fForm->Close();
  };
  RunLoop();
  EXPECT_GE(calls, 50);
}

TEST_F(ToolkitTest, ProcessMessagesHandlesWaitingMessagesWithoutTheIdleEvent) {
  TApplicationEvents events;
  int idleCalls = 0;
  events.OnIdle = [&](TObject*, bool&) { ++idleCalls; };
  bool secondClicked = false;
  int idleCallsInside = -1;
  fForm->second.OnClick = [&](TObject*) { secondClicked = true; };
  fForm->first.OnClick = [&](TObject*) {
    // The click on second is only posted, so it is handled inside first's handler only if
    // ProcessMessages dispatches it.
    Click(fForm->second);
    const int before = idleCalls;
    Application().ProcessMessages();
    // A count of zero shows ProcessMessages ran without raising OnIdle.
    idleCallsInside = idleCalls - before;
    EXPECT_TRUE(secondClicked);
    fForm->Close();
  };
  Click(fForm->first);
  RunLoop();
  EXPECT_EQ(idleCallsInside, 0);
}

TEST_F(ToolkitTest, HandOversFromOtherThreadsRunInTheLoopAndInProcessMessages) {
  std::atomic<bool> handedInside{false};
  fForm->first.OnClick = [&](TObject*) {
    // The worker blocks in Synchronize until this thread runs the hand-over.
    std::thread worker([&] { Synchronize([&] { handedInside = true; }); });
    for (const DWORD start = GetTickCount(); !handedInside && GetTickCount() - start < kPatience;) {
      Application().ProcessMessages();
      // Waits up to 10 ms for input between passes so the wait loop does not spin.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    // Without this, a hand-over that ProcessMessages never ran would leave the worker blocked and
    // join would hang.
    CheckSynchronize();  // releases the worker should ProcessMessages have failed
    worker.join();
  };
  Click(fForm->first);
  // The loop can only end by running this hand-over, since nothing else closes the form.
  std::thread closer([&] { Synchronize([&] { fForm->Close(); }); });
  RunLoop();
  CheckSynchronize();
  closer.join();
  EXPECT_TRUE(handedInside);
}

TEST_F(ToolkitTest, ErrorInAHandlerIsShownInTheErrorBoxAndTheLoopGoesOn) {
  const TMessageBoxAnswer answer;
  TApplicationEvents events;
  events.OnIdle = [&](TObject*, bool&) {
    // The form closes only after the box has been answered, so the test passes only if the loop
    // goes on after the exception.
    if (answer.shown.handle) fForm->Close();
  };
  fForm->first.OnClick = [](TObject*) { throw EConvertError(u"'x' is not a valid integer value"); };
  Click(fForm->first);
  RunLoop();
  EXPECT_EQ(answer.shown.text, u"'x' is not a valid integer value");
  EXPECT_EQ(answer.shown.caption, u"Toolkit test");
  EXPECT_TRUE(answer.shown.hasIcon);
  EXPECT_EQ(answer.shown.buttons, std::vector<std::u16string>{u"OK"});
}

class TFailingForm : public TForm {
 public:
  TFailingForm() : TForm(u"TToolkitFailingForm", u"FailingForm") {
    OnCreate = [this](TObject*) {
      label.SetText(u"before the error");
      throw Exception(u"Cannot read the shortcut");
    };
  }
  TLabel label{*this, u"label", {0, 0, 0, 0}};
};

TEST_F(ToolkitTest, ErrorInOnCreateIsShownAndTheFormStays) {
  const TMessageBoxAnswer answer;
  // OnCreate runs inside CreateForm, and the answer timer presses OK on its error box while
  // CreateForm is still running.
  TFailingForm& form = fApplication.CreateForm<TFailingForm>();
  EXPECT_EQ(answer.shown.text, u"Cannot read the shortcut");
  EXPECT_TRUE(answer.shown.hasIcon);
  EXPECT_NE(form.Handle(), nullptr);
  // What OnCreate did before throwing stays.
  EXPECT_EQ(form.label.Text(), u"before the error");
}

TEST_F(ToolkitTest, PlainMessageHasTheTitleOneOkAndNoIcon) {
  const TMessageBoxAnswer answer;
  // ShowMessage blocks in the box's own loop until the timer presses OK.
  ShowMessage(u"Destination folder can't be created, need to select another folder.");
  EXPECT_EQ(answer.shown.text,
            u"Destination folder can't be created, need to select another folder.");
  EXPECT_EQ(answer.shown.caption, u"Toolkit test");
  EXPECT_FALSE(answer.shown.hasIcon);
  EXPECT_EQ(answer.shown.buttons, std::vector<std::u16string>{u"OK"});
}

TEST_F(ToolkitTest, ClosingTheMainFormEndsTheLoopAndAnotherFormOnlyHides) {
  TTestForm& other = fApplication.CreateForm<TTestForm>();
  other.Show();
  bool loopWentOn = false;
  fForm->first.OnClick = [&](TObject*) {
    // Closing a form that is not the main one only hides it; the click on second then shows that
    // the loop is still running.
    other.Close();
    Click(fForm->second);
  };
  fForm->second.OnClick = [&](TObject*) {
    loopWentOn = true;
    fForm->Close();
  };
  Click(fForm->first);
  RunLoop();
  EXPECT_TRUE(loopWentOn);
  EXPECT_FALSE(other.Visible());
  EXPECT_NE(other.Handle(), nullptr);
  EXPECT_TRUE(fApplication.Terminated());
}

// ---------------------------------------------------------------------------
// Application window

// As the taskbar entry it is unowned and titled with the title; every form is
// owned by it, and it stays shown when the main form hides.
TEST_F(ToolkitTest, ApplicationWindowOwnsTheFormsAndStaysWhenTheMainFormHides) {
  const HWND entry = fApplication.Handle();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(testing_windows::WindowText(entry), u"Toolkit test");
  // No owner, as befits a taskbar entry.
  EXPECT_EQ(GetWindow(entry, GW_OWNER), nullptr);
  TTestForm& other = fApplication.CreateForm<TTestForm>();
  for (const TForm* form : {static_cast<TForm*>(fForm), static_cast<TForm*>(&other)}) {
    EXPECT_EQ(GetWindow(form->Handle(), GW_OWNER), entry);
  }
  EXPECT_FALSE(IsWindowVisible(entry)) << "no entry before the main form shows";
  other.Show();
  EXPECT_FALSE(IsWindowVisible(entry)) << "only the main form shows the entry";
  fForm->Show();
  EXPECT_TRUE(IsWindowVisible(entry));
  fForm->Hide();
  EXPECT_TRUE(IsWindowVisible(entry));
  fApplication.SetTitle(u"Another title");
  EXPECT_EQ(testing_windows::WindowText(entry), u"Another title");
}

// "Close window" on the taskbar entry closes the main form, which ends the loop.
TEST_F(ToolkitTest, ClosingTheApplicationWindowClosesTheMainForm) {
  // The close request goes to the application window, not to the form.
  fForm->first.OnClick = [&](TObject*) { PostMessageW(fApplication.Handle(), WM_CLOSE, 0, 0); };
  Click(fForm->first);
  RunLoop();
  EXPECT_TRUE(fApplication.Terminated());
  // The application window still exists after the loop ends.
  EXPECT_TRUE(IsWindow(fApplication.Handle()));
}

// Each control carries its designer name in the property that the application
// names, as a global atom that other processes can read. (Atoms ignore case:
// a name such as "edit" would read back as the class name "Edit".)
TEST_F(ToolkitTest, ControlsCarryTheirDesignerNamesInTheNamedProperty) {
  for (const TControl* control :
       {static_cast<TControl*>(fForm), static_cast<TControl*>(&fForm->second)}) {
    // The property value is handle-sized and holds the atom in its low bits.
    const auto atom = static_cast<ATOM>(
        reinterpret_cast<ULONG_PTR>(GetPropW(control->Handle(), win::Wide(kNameProperty))));
    wchar_t name[64] = {};
    ASSERT_NE(GlobalGetAtomNameW(atom, name, 64), 0u);
    EXPECT_EQ(win::FromWide(name), control->Name());
  }
}

// ---------------------------------------------------------------------------
// Accessibility

// The object that a reader gets for a told control, in this process, into the
// given place; false when the control leaves the request to the system.
bool GetToldObject(HWND window, LONG objectId, const TAccessibleFacts& facts, void** object) {
  const LRESULT answer = AnswerGetObject(window, 0, static_cast<DWORD>(objectId), facts);
  // A positive answer is a marshalled reference; anything else means the system answers for the
  // window.
  return answer > 0 && SUCCEEDED(ObjectFromLresult(answer, __uuidof(IAccessible), 0, object)) &&
         *object;
}

VARIANT ChildId(long child) {
  VARIANT id{};
  id.vt = VT_I4;
  id.lVal = child;
  return id;
}

std::u16string NameOf(IAccessible& object, long child) {
  BSTR name = nullptr;
  // A failure or a null name gives an empty string, so both sides compare equal when neither has a
  // name.
  if (FAILED(object.get_accName(ChildId(child), &name)) || !name) return {};
  std::u16string text = win::FromWide(name, SysStringLen(name));
  SysFreeString(name);
  return text;
}

long RoleOf(IAccessible& object) {
  VARIANT role{};
  // A role that is not a number, or a failed call, gives 0.
  if (FAILED(object.get_accRole(ChildId(CHILDID_SELF), &role)) || role.vt != VT_I4) return 0;
  return role.lVal;
}

// One object for IUnknown, IDispatch and IAccessible, counted as one; the
// system's object goes with it, and lives on for the interfaces that are its
// own only.
TEST_F(ToolkitTest, ToldObjectIsOneCountedObjectAndHoldsTheSystemsWhileItLives) {
  const HWND window = fForm->panel.Handle();
  IAccessible* object = nullptr;
  ASSERT_TRUE(GetToldObject(window, OBJID_CLIENT, {fForm->first.Handle(), ROLE_SYSTEM_PROPERTYPAGE},
                            reinterpret_cast<void**>(&object)));
  EXPECT_EQ(NameOf(*object, CHILDID_SELF), fForm->first.Text());
  EXPECT_EQ(RoleOf(*object), ROLE_SYSTEM_PROPERTYPAGE);
  for (const IID& iid : {__uuidof(IUnknown), __uuidof(IDispatch), __uuidof(IAccessible)}) {
    void* same = nullptr;
    ASSERT_EQ(object->QueryInterface(iid, &same), S_OK);
    EXPECT_EQ(same, static_cast<void*>(object));
    // The test holds one reference and QueryInterface adds one, so a release back to 1 shows it
    // took exactly one.
    EXPECT_EQ(static_cast<IUnknown*>(same)->Release(), 1u) << "a reference given but not taken";
  }
  IOleWindow* systems = nullptr;
  ASSERT_EQ(object->QueryInterface(__uuidof(IOleWindow), reinterpret_cast<void**>(&systems)), S_OK);
  EXPECT_NE(static_cast<void*>(systems), static_cast<void*>(object));
  // Our object's count reaches 0 here while systems is still held, showing the system's object
  // lives on by itself.
  EXPECT_EQ(object->Release(), 0u);
  HWND told = nullptr;
  EXPECT_EQ(systems->GetWindow(&told), S_OK);
  EXPECT_EQ(told, window);
  EXPECT_EQ(systems->Release(), 0u) << "the system's object outlives ours";
}

// The window's object keeps the system's role, and only the object itself is
// told: its children are named by the system.
TEST_F(ToolkitTest, ToldObjectAnswersForItselfOnlyAndTheWindowKeepsItsRole) {
  const TAccessibleFacts facts{fForm->group.Handle(), ROLE_SYSTEM_GRAPHIC};
  struct TCase {
    HWND window;
    LONG objectId;
  };
  for (const TCase& c :
       {TCase{fForm->edit.Handle(), OBJID_WINDOW}, TCase{fForm->Handle(), OBJID_CLIENT}}) {
    SCOPED_TRACE(testing::Message() << "object " << c.objectId);
    win::TComPtr<IAccessible> told;
    ASSERT_TRUE(GetToldObject(c.window, c.objectId, facts, told.PutVoid()));
    win::TComPtr<IAccessible> systems;
    ASSERT_TRUE(SUCCEEDED(
        CreateStdAccessibleObject(c.window, c.objectId, __uuidof(IAccessible), systems.PutVoid())));
    EXPECT_EQ(NameOf(*told.Get(), CHILDID_SELF), fForm->group.Text());
    // For OBJID_WINDOW the told object keeps the system's role; for OBJID_CLIENT it reports the
    // told one.
    const long role = c.objectId == OBJID_WINDOW ? RoleOf(*systems.Get()) : facts.role;
    EXPECT_EQ(RoleOf(*told.Get()), role);
    // Children 1 to 3 must read the same as the system's object, since only the object itself is
    // told.
    for (long child = 1; child <= 3; ++child) {
      EXPECT_EQ(NameOf(*told.Get(), child), NameOf(*systems.Get(), child)) << "child " << child;
    }
  }
}

// ---------------------------------------------------------------------------
// Focus

TEST_F(ToolkitTest, TabOrderDecidesTheNextControlAndAHiddenControlPassesTheFocusOn) {
  fForm->third.SetTabOrder(0);
  fForm->first.SetTabOrder(1);
  fForm->second.SetTabOrder(2);
  fForm->group.SetTabOrder(3);
  fForm->Show();
  std::vector<HWND> order;
  for (HWND control = nullptr; order.size() < 4;) {
    // Starting from null gives the first tab stop; the group box is not a stop, so after second
    // comes the edit inside it.
    control = GetNextDlgTabItem(fForm->Handle(), control, FALSE);
    order.push_back(control);
  }
  EXPECT_EQ(order, (std::vector<HWND>{fForm->third.Handle(), fForm->first.Handle(),
                                      fForm->second.Handle(), fForm->edit.Handle()}));

  SetFocus(fForm->first.Handle());
  // Hiding the focused control hands the focus to the next one in tab order.
  fForm->first.SetVisible(false);
  EXPECT_EQ(GetFocus(), fForm->second.Handle());
}

// ---------------------------------------------------------------------------
// Pictures

// A 24-bit bitmap file; pixels row by row from the top.
std::string BitmapFile(int width, int height, const std::vector<COLORREF>& pixels) {
  // Rows are padded to a multiple of 4 bytes: width 3 gives 9 bytes, rounded to 12; width 2 gives
  // 6, rounded to 8.
  const int stride = (width * 3 + 3) / 4 * 4;
  std::string rows;
  // A positive biHeight means bottom-up rows, so the last row of pixels is written first.
  for (int y = height - 1; y >= 0; --y) {
    std::string row;
    for (int x = 0; x < width; ++x) {
      const COLORREF pixel = pixels[static_cast<std::size_t>(y * width + x)];
      // Each pixel is stored blue, green, red.
      row += {static_cast<char>(GetBValue(pixel)), static_cast<char>(GetGValue(pixel)),
              static_cast<char>(GetRValue(pixel))};
    }
    row.resize(static_cast<std::size_t>(stride), '\0');
    rows += row;
  }
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  file.bfType = 0x4D42;  // "BM"
  // A 24-bit bitmap has no colour table, so the pixels follow the two headers directly.
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = static_cast<DWORD>(file.bfOffBits + rows.size());
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  return std::string(reinterpret_cast<const char*>(&file), sizeof file) +
         std::string(reinterpret_cast<const char*>(&info), sizeof info) + rows;
}

TEST_F(ToolkitTest, PictureReadsBitmapsAndJpegAndRefusesOtherBytes) {
  TImage image(*fForm, u"image", {0, 0, 20, 20});
  // A 3 x 2 bitmap, all in one colour.
  image.LoadFromBytes(BitmapFile(3, 2, std::vector<COLORREF>(6, RGB(1, 2, 3))));
  EXPECT_EQ(image.PictureSize().cx, 3);
  EXPECT_EQ(image.PictureSize().cy, 2);
  image.LoadFromBytes(ResourceBytes(u"BLUE_JPEG", RT_RCDATA));
  EXPECT_EQ(image.PictureSize().cx, 8);
  EXPECT_EQ(image.PictureSize().cy, 6);
  // Bytes that are no picture fail in OleLoadPicture, which raises EOleError.
  EXPECT_THROW(image.LoadFromBytes("GIF89a, or so it says"), EOleError);
  EXPECT_EQ(image.PictureSize().cx, 8) << "a failed load keeps the picture";
}

TEST_F(ToolkitTest, MissingResourceRaisesWithItsName) {
  try {
    ResourceBytes(u"NO_SUCH_PICTURE", RT_RCDATA);
    FAIL() << "no error";
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), u"Resource NO_SUCH_PICTURE not found");
  }
}

COLORREF ScreenPixel(const TControl& control, int x, int y) {
  POINT point{x, y};
  ClientToScreen(control.Handle(), &point);
  // The colour is read from the screen, so the form must be shown and painted before it means
  // anything.
  const HDC screen = GetDC(nullptr);
  const COLORREF pixel = GetPixel(screen, point.x, point.y);
  ReleaseDC(nullptr, screen);
  return pixel;
}

TEST_F(ToolkitTest, PictureIsDrawnCentredOrAtTheTopLeftOnTheParentsColour) {
  const COLORREF red = RGB(200, 0, 0), green = RGB(0, 200, 0), blue = RGB(0, 0, 200);
  const COLORREF white = RGB(255, 255, 255), band = RGB(255, 251, 240);
  fForm->panel.SetColor(RgbColor(255, 251, 240));
  TImage centred(fForm->panel, u"centred", {0, 0, 10, 10});
  TImage topLeft(fForm->panel, u"topLeft", {20, 0, 10, 10});
  // Top row red and green, bottom row blue and white.
  const std::string picture = BitmapFile(2, 2, {red, green, blue, white});
  centred.LoadFromBytes(picture);
  centred.SetCenter(true);
  topLeft.LoadFromBytes(picture);
  const struct {
    const TImage& image;
    int x, y;
    COLORREF color;
  } pixels[] = {
      {centred, 4, 4, red},   {centred, 5, 4, green}, {centred, 4, 5, blue},
      {centred, 5, 5, white}, {centred, 0, 0, band},  {centred, 9, 9, band},
      {topLeft, 0, 0, red},   {topLeft, 1, 1, white}, {topLeft, 2, 2, band},
  };
  fForm->Show();
  // Wine hands what was painted to the display while the loop runs: wait until
  // the screen shows the pictures, or for long enough to see that it never will.
  const auto shown = [&] {
    return std::all_of(std::begin(pixels), std::end(pixels),
                       [](const auto& p) { return ScreenPixel(p.image, p.x, p.y) == p.color; });
  };
  // Polls the screen, pumping messages and waiting 20 ms per pass, until every pixel matches or
  // kPatience runs out; the checks below then report whichever pixels are still wrong.
  for (const DWORD start = GetTickCount(); !shown() && GetTickCount() - start < kPatience;) {
    Application().ProcessMessages();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  for (const auto& p : pixels) {
    EXPECT_EQ(ScreenPixel(p.image, p.x, p.y), p.color)
        << Utf16ToUtf8(p.image.Name()) << " at " << p.x << ", " << p.y;
  }
}

}  // namespace
