// The frame's menu, accelerators and control bars, the rebar's bands, the
// list view with its reflected custom draw, what a person does to a frame,
// and global atoms.
#include <gtest/gtest.h>

#include <set>

#include "platform/afx/atom.h"
#include "platform/afx/bars.h"
#include "platform/afx/list_view.h"
#include "platform/ui/testing.h"
#include "temp_dir.h"

#include "bars_program.h"

namespace {

using namespace afx_test;

// Each test gets its own config directory, UI session and application, and a frame measured
// against a 600 x 400 client area.
class FrameBars : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log is cleared both before and after start-up, so each test sees only what its own steps
    // log.
    Log().clear();
    app.SetCommandLine({"tester"});
    ASSERT_TRUE(app.InitInstance());
    frame = app.Bars();
    ASSERT_NE(frame, nullptr);
    // The window is 8 pixels wider than its client area; Resize later shows the same difference,
    // 308 for 300.
    frame->MoveWindow(0, 0, 608, 451);  // a client area of 600 x 400
    Log().clear();
  }
  // This turns a window's position and size into edges, for example Left 0 and Width 600 give
  // right 600.
  static afx::RECT Rect(const plat::Window* w) { return {w->Left, w->Top, w->Left + w->Width, w->Top + w->Height}; }
  // All four edges are compared, so a rectangle that is only shifted does not match.
  static bool Same(const afx::RECT& a, const afx::RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  }

  // Members are built in declaration order: dir comes before config, which takes its path, and the
  // UI session comes before the application, which needs it.
  test_support::TempDir dir;
  test_support::ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() + "/config").c_str()};
  plat::testing::CoreSession ui;
  BarsApp app;
  BarsFrame* frame = nullptr;
};

TEST_F(FrameBars, TheMenuComesFromTheResourceAndTakesItsStatesWhenItOpens) {
  // The menu's structure comes straight from the registered resource: two popups, the first with
  // four items, its second a separator.
  const auto& items = frame->GetMenu().Items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].text, "&Datei");
  ASSERT_EQ(items[0].items.size(), 4u);
  EXPECT_TRUE(items[0].items[1].separator);
  // Before any popup opens, each item keeps the state the resource gave it.
  EXPECT_EQ(frame->GetMenu().GetMenuState(kDocCmd), afx::MF_GRAYED) << "as the resource has it";
  // An ID that is not in the menu answers kNoMenuItem instead of a state.
  EXPECT_EQ(frame->GetMenu().GetMenuState(4711), afx::kNoMenuItem);
  EXPECT_EQ(frame->ClientHeight, 400) << "the menu bar takes its part of the window";

  // Opening popup 0 runs the update handlers of its items, which replace the states from the
  // resource.
  frame->OnInitMenuPopup(0);
  EXPECT_EQ(frame->GetMenu().GetMenuState(kViewCmd), afx::MF_GRAYED) << "its update handler disables it";
  EXPECT_EQ(frame->GetMenu().GetMenuState(kDocCmd), afx::MF_ENABLED) << "handled, though greyed in the resource";
  EXPECT_EQ(frame->GetMenu().GetMenuState(kUnhandledCmd), afx::MF_GRAYED) << "nothing would run it";
  frame->OnInitMenuPopup(1);
  EXPECT_EQ(frame->GetMenu().GetMenuState(afx::AFX_IDW_TOOLBAR), afx::MF_CHECKED) << "the tool bar shows";
  // An index past the last popup is ignored, and no handler runs.
  frame->OnInitMenuPopup(7);  // no such popup: nothing happens
  EXPECT_TRUE(Log().empty()) << "opening a menu ran a command";
}

TEST_F(FrameBars, BarsDockAtTheirEdgesAndTheViewTakesTheRest) {
  afx::CToolBar* tools = frame->Tools();
  afx::CStatusBar* status = frame->Status();
  ASSERT_TRUE(tools && status);
  // The tool bar is exactly one button tall; the status bar is kHeight tall at the bottom, and the
  // view fills what lies between them.
  const int toolHeight = tools->ButtonSize().cy;
  EXPECT_TRUE(Same(Rect(tools), {0, 0, 600, toolHeight}));
  EXPECT_TRUE(Same(Rect(status), {0, 400 - afx::CStatusBar::kHeight, 600, 400}));
  EXPECT_TRUE(Same(Rect(app.View()), {0, toolHeight, 600, 400 - afx::CStatusBar::kHeight}));

  // "Symbolleiste" hides the bar and the view grows; its check mark follows.
  frame->SendMessage(afx::WM_COMMAND, afx::AFX_IDW_TOOLBAR);
  EXPECT_FALSE(tools->Visible());
  // The bar's check mark is asked through the command's update state, so it follows the bar being
  // hidden.
  EXPECT_EQ(frame->UpdateCommandState(afx::AFX_IDW_TOOLBAR).checked, 0);
  EXPECT_TRUE(Same(Rect(app.View()), {0, 0, 600, 400 - afx::CStatusBar::kHeight}));
  frame->SendMessage(afx::WM_COMMAND, afx::AFX_IDW_STATUS_BAR);
  // With both bars hidden, the view takes the whole client area.
  EXPECT_TRUE(Same(Rect(app.View()), {0, 0, 600, 400}));
  frame->SendMessage(afx::WM_COMMAND, afx::AFX_IDW_TOOLBAR);
  EXPECT_EQ(frame->UpdateCommandState(afx::AFX_IDW_TOOLBAR).checked, 1);
  EXPECT_TRUE(Same(Rect(app.View()), {0, toolHeight, 600, 400}));

  // The person makes the window smaller: everything follows.
  afx::person::Resize(frame, 300, 200);
  EXPECT_EQ(frame->ClientWidth, 300);
  EXPECT_EQ(frame->Width, 308);
  EXPECT_TRUE(Same(Rect(tools), {0, 0, 300, toolHeight}));
  EXPECT_TRUE(Same(Rect(app.View()), {0, toolHeight, 300, 200}));
}

TEST_F(FrameBars, ToolButtonsAndIndicatorsShowTheirCommandsStatesOnIdle) {
  afx::CToolBar* tools = frame->Tools();
  // Each button holds its command, its image index (-1 for the separator), whether it is enabled,
  // and a last field of 0.
  const std::vector<afx::ToolButton> loaded{
      {kAppCmd, 0, true, 0}, {afx::ID_SEPARATOR, -1, true, 0}, {kViewCmd, 1, true, 0}, {kUnhandledCmd, 2, true, 0}};
  EXPECT_EQ(tools->Buttons(), loaded);
  EXPECT_EQ(tools->Bitmap(), "TestStrip");
  // In the horizontal layout the width is three buttons plus one separator width, and the height
  // is one button.
  EXPECT_EQ(tools->CalcDynamicLayout(-1, afx::LM_HORZ),
            (afx::CSize{3 * tools->ButtonSize().cx + afx::CToolBar::kSeparatorWidth, tools->ButtonSize().cy}));
  // The dirty flags are cleared first, so DirtyFlags shows only what this idle pass changed.
  tools->ClearDirty();
  app.OnIdle(0);
  const std::vector<afx::ToolButton> updated{
      {kAppCmd, 0, true, 0}, {afx::ID_SEPARATOR, -1, true, 0}, {kViewCmd, 1, false, 0}, {kUnhandledCmd, 2, false, 0}};
  // After the idle pass, kViewCmd is disabled by its update handler and kUnhandledCmd is disabled
  // because nothing would run it.
  EXPECT_EQ(tools->Buttons(), updated);
  EXPECT_EQ(tools->DirtyFlags(), plat::dfState);
  tools->ClearDirty();
  app.OnIdle(0);
  EXPECT_EQ(tools->DirtyFlags(), 0u) << "nothing changed, nothing to show";

  // No window system tells of a lock: the indicators show nothing.
  EXPECT_EQ(frame->Status()->Panes()[1], (afx::StatusPane{afx::ID_INDICATOR_CAPS, "UF", false}));
  EXPECT_TRUE(Log().empty());
}

// Each lock pane shows while its key's lock is on, as the window system's
// keyboard has it when the frame next updates its bars.
TEST_F(FrameBars, EachLockPaneShowsWhileItsLockIsOn) {
  std::set<int> on;
  // The lambda reads on, so each case only has to assign on; the source that was there before is
  // saved and put back after the loop.
  const afx::LockKeySource before = afx::SetLockKeySource([&on](int key) { return on.count(key) > 0; });
  const struct {
    std::set<int> locks;
    bool caps, num, scroll;
  } cases[] = {
      {{}, false, false, false},
      {{afx::VK_CAPITAL}, true, false, false},
      {{afx::VK_NUMLOCK}, false, true, false},
      {{afx::VK_SCROLL}, false, false, true},
      {{afx::VK_CAPITAL, afx::VK_NUMLOCK, afx::VK_SCROLL}, true, true, true},
      {{afx::VK_NUMLOCK}, false, true, false},
  };
  for (const auto& c : cases) {
    on = c.locks;
    app.OnIdle(0);
    const std::vector<afx::StatusPane>& panes = frame->Status()->Panes();
    ASSERT_EQ(panes.size(), 4u);
    // A failure message carries the number of locks, to name the case.
    EXPECT_EQ(panes[1], (afx::StatusPane{afx::ID_INDICATOR_CAPS, "UF", c.caps})) << on.size();
    EXPECT_EQ(panes[2], (afx::StatusPane{afx::ID_INDICATOR_NUM, "NUM", c.num})) << on.size();
    EXPECT_EQ(panes[3], (afx::StatusPane{afx::ID_INDICATOR_SCRL, "RF", c.scroll})) << on.size();
    // The low bit of GetKeyState is the lock's toggle state; 0x8000 would mean the key is held
    // down.
    EXPECT_EQ(afx::GetKeyState(afx::VK_CAPITAL) & 1, c.caps ? 1 : 0);
    EXPECT_EQ(afx::GetKeyState(afx::VK_CAPITAL) & 0x8000, 0) << "a lock is not a key held down";
  }
  afx::SetLockKeySource(before);
}

TEST_F(FrameBars, TheMessagePaneShowsTheIdleTextAndThePromptOfWhatThePersonPointsAt) {
  EXPECT_EQ(frame->GetMessageText(), "Bereit");
  const struct {
    afx::UINT id;
    const char* text;
  } cases[] = {{kAppCmd, "Runs the application's command."}, {kViewCmd, "The view's."}, {kUnhandledCmd, ""}, {0, "Bereit"}};
  for (const auto& c : cases) {
    frame->OnMenuSelect(c.id);
    EXPECT_EQ(frame->GetMessageText(), c.text) << c.id;
  }
  // The tool tip is the part after the newline, so kViewCmd, whose string has none, gets an empty
  // tip.
  EXPECT_EQ(afx::CommandToolTip(kAppCmd), "App");
  EXPECT_EQ(afx::CommandToolTip(kViewCmd), "");
  afx::CStatusBar bar;
  // 4712 has no registered string, so the whole list is refused and the bar keeps no panes.
  const afx::UINT unknown[] = {afx::ID_SEPARATOR, 4712};
  EXPECT_FALSE(bar.SetIndicators(unknown, 2)) << "an indicator without its string";
  EXPECT_EQ(bar.GetCount(), 0);
}

TEST_F(FrameBars, APersonsCommandRunsOnlyWhileItsStateSaysEnabled) {
  const struct {
    afx::UINT id;
    bool runs;
    std::vector<std::string> log;
  } cases[] = {
      {kAppCmd, true, {"app"}},
      {kDocCmd, true, {"doc"}},
      {kViewCmd, false, {}},  // the bar may still show it enabled: the state asked now wins
      {kUnhandledCmd, false, {}},
  };
  for (const auto& c : cases) {
    Log().clear();
    // ChooseCommand asks the command's state at that moment and answers whether the command ran.
    EXPECT_EQ(afx::person::ChooseCommand(frame, c.id), c.runs) << c.id;
    EXPECT_EQ(Log(), c.log) << c.id;
  }
}

TEST_F(FrameBars, AcceleratorsTurnKeysIntoCommandsBeforeTheViewSeesThem) {
  const struct {
    std::uint16_t key;
    std::uint8_t modifiers;
    std::vector<std::string> log;
    bool delivered;
  } cases[] = {
      {afx::VK_F6, 0, {"app"}, false},
      {afx::VK_F6, afx::FSHIFT, {"key 117"}, true},  // Shift+F6 is not in the table
      {'Q', afx::FCONTROL, {}, false},               // the accelerator's, though its command is disabled
      {'Q', 0, {"key 81"}, true},
  };
  for (const auto& c : cases) {
    Log().clear();
    // PressKey answers whether the key reached the view; the view logs unhandled keys as "key"
    // with the key code, for example F6 gives 117.
    EXPECT_EQ(afx::person::PressKey(app.View(), c.key, c.modifiers), c.delivered) << c.key;
    EXPECT_EQ(Log(), c.log) << c.key;
  }
  // After each press the modifiers are released again.
  EXPECT_EQ(afx::GetKeyState(afx::VK_CONTROL), 0) << "the modifiers outlived their key";
  // TranslateAccelerator maps a key and its modifiers straight to the table's command ID.
  EXPECT_EQ(frame->TranslateAccelerator('N', afx::FCONTROL), afx::ID_FILE_NEW);
}

TEST_F(FrameBars, TheWindowManagersCloseAndMoveReachTheFrame) {
  // Coordinates off the screen are kept as given.
  afx::person::Move(frame, -30, 2000);
  afx::RECT r;
  frame->GetWindowRect(r);
  EXPECT_EQ(r.left, -30);
  EXPECT_EQ(r.top, 2000);
  // Closing destroys the frame, and the application then no longer has a main window.
  afx::person::Close(frame);
  EXPECT_EQ(app.m_pMainWnd, nullptr);
}

// ---------------------------------------------------------------- rebar
class Bands : public afx::CControlBar {
 public:
  const afx::MessageMap* GetMessageMap() const override {
    static const afx::MessageMap map{CControlBar::GetMessageMap(),
                                     {afx::OnNotifyReflect(afx::RBN_HEIGHTCHANGE, &Bands::OnHeightChange)}};
    return &map;
  }
  void OnHeightChange(afx::NMHDR* n, afx::LRESULT* result) {
    heights.push_back(Height);
    // The notification comes from the bar's own control, so hwndFrom is the bar itself.
    EXPECT_EQ(n->hwndFrom, this);
    *result = 0;
  }
  std::vector<int> heights;
};

TEST_F(FrameBars, ARebarHoldsItsBandsAndTellsItselfWhenItsHeightChanges) {
  auto* bar = new Bands;
  afx::CREATESTRUCT cs;
  cs.lpszClass = afx::REBARCLASSNAME;
  cs.style = afx::WS_CHILD | afx::WS_VISIBLE;
  cs.hwndParent = frame;
  // The bar starts with no size; MoveWindow gives it a width of 300 and a height of 0, so its
  // height comes only from its bands.
  cs.x = cs.y = cs.cx = cs.cy = 0;
  ASSERT_TRUE(bar->CreateEx(cs));
  bar->MoveWindow(0, 0, 300, 0);
  auto* child = new afx::CToolBar;
  ASSERT_TRUE(child->Create(frame));
  afx::REBARBANDINFO band;
  // The mask says that the child and its minimum size are filled in.
  band.fMask = afx::RBBIM_CHILD | afx::RBBIM_CHILDSIZE;
  band.hwndChild = child;
  band.cxMinChild = 50;
  band.cyMinChild = 22;
  // An index of -1 appends the band at the end.
  EXPECT_EQ(bar->SendMessage(afx::RB_INSERTBAND, static_cast<afx::WPARAM>(-1), reinterpret_cast<afx::LPARAM>(&band)),
            afx::TRUE);
  EXPECT_EQ(child->GetParent(), bar);
  // The band's child gets a 2-pixel margin on every side: 2..298 across and 22 high from
  // cyMinChild, which makes the bar 26 high.
  EXPECT_TRUE(Same(Rect(child), {2, 2, 298, 24})) << "the last band takes the row";
  EXPECT_EQ(bar->Height, 26);
  // Exactly one height change is reported, with the new height of 26.
  EXPECT_EQ(bar->heights, (std::vector<int>{26}));
  EXPECT_EQ(bar->SendMessage(afx::RB_GETBANDCOUNT), 1);
  afx::REBARBANDINFO empty;
  empty.fMask = afx::RBBIM_CHILD;
  // This band's child was never set, so the insert fails and the count stays at 1.
  EXPECT_EQ(bar->SendMessage(afx::RB_INSERTBAND, 0, reinterpret_cast<afx::LPARAM>(&empty)), afx::FALSE);
  EXPECT_EQ(bar->SendMessage(afx::RB_GETBANDCOUNT), 1);
  // At 500 wide, the child becomes 500 minus 2 + 2 = 496; the height does not change, so no new
  // notification is sent.
  bar->MoveWindow(0, 0, 500, 26);
  EXPECT_EQ(child->Width, 496) << "a wider bar widens its last band";
  EXPECT_EQ(bar->heights.size(), 1u);
}

// ---------------------------------------------------------------- list view
class ColourList : public afx::CListView {
 public:
  const afx::MessageMap* GetMessageMap() const override {
    static const afx::MessageMap map{CListView::GetMessageMap(),
                                     {afx::OnNotifyReflect(afx::NM_CUSTOMDRAW, &ColourList::OnCustomDraw)}};
    return &map;
  }
  void OnCustomDraw(afx::NMHDR* n, afx::LRESULT* result) {
    // The header sits at the start of the list view's custom-draw record, so the whole record is
    // reached from it.
    auto* cd = reinterpret_cast<afx::NMLVCUSTOMDRAW*>(n);
    stages.push_back(cd->nmcd.dwDrawStage);
    if (cd->nmcd.dwDrawStage == afx::CDDS_PREPAINT) {
      *result = afx::CDRF_NOTIFYITEMDRAW;
      return;
    }
    // The item index is cut to 8 bits for the red part: item 2 gives Rgb(2, 0, 0).
    cd->clrText = plat::Rgb(static_cast<std::uint8_t>(cd->nmcd.dwItemSpec), 0, 0);
    *result = afx::CDRF_DODEFAULT;
  }
  std::vector<std::uint32_t> stages;
};

TEST_F(FrameBars, AListViewIsItsControlAndTheControlsCustomDrawComesBackToItsClass) {
  auto* view = new ColourList;
  afx::CCreateContext context;
  // 4711 is the control's ID, and an empty create context is enough here.
  ASSERT_TRUE(view->Create("", "", afx::WS_CHILD | afx::WS_VISIBLE | afx::LVS_REPORT, {0, 0, 200, 100}, frame, 4711,
                           &context));
  EXPECT_EQ(view->GetWindowClass(), afx::WC_LISTVIEW);
  afx::CListCtrl& list = view->GetListCtrl();
  EXPECT_EQ(list.GetParent(), view);
  EXPECT_TRUE(list.ReportMode());
  // The list control fills the view and follows the view's size.
  EXPECT_TRUE(Same(Rect(&list), {0, 0, 200, 100}));
  view->MoveWindow(0, 0, 250, 120);
  EXPECT_TRUE(Same(Rect(&list), {0, 0, 250, 120}));

  list.InsertColumn(0, "A");
  for (int i = 0; i < 3; ++i) list.InsertItem(i, "r");
  // Asking for item 2's look within a paint pass sends one prepaint stage and then that item's
  // stage.
  const auto pass = list.BeginPaint();
  EXPECT_EQ(list.ItemLook(pass, 2).text, plat::Rgb(2, 0, 0));
  EXPECT_EQ(view->stages, (std::vector<std::uint32_t>{afx::CDDS_PREPAINT, afx::CDDS_ITEMPREPAINT}));
  // The ID is kept because the control is destroyed together with its view.
  const std::uint64_t listId = list.Id();
  view->DestroyWindow();
  EXPECT_EQ(plat::Component::FromId(listId), nullptr) << "the control outlived its view";
}

// ---------------------------------------------------------------- atoms
TEST(Atoms, ANameLivesWhileAddedAndIsReadBackIntoABufferOfItsSize) {
  const afx::ATOM a = afx::GlobalAddAtomA("proc#~01.02.2024#~12:00#~text");
  ASSERT_NE(a, 0);
  char buffer[255];
  // The answer is the length without the terminator, 29 here.
  EXPECT_EQ(afx::GlobalGetAtomNameA(a, buffer, sizeof buffer), 29u);
  EXPECT_STREQ(buffer, "proc#~01.02.2024#~12:00#~text");
  char small[5] = {'x', 'x', 'x', 'x', 'x'};
  // A 5-byte buffer holds 4 characters plus the terminator, and 4 is what the call answers.
  EXPECT_EQ(afx::GlobalGetAtomNameA(a, small, sizeof small), 4u);
  EXPECT_STREQ(small, "proc");
  // Adding a name that already exists returns the same atom and adds one reference.
  EXPECT_EQ(afx::GlobalAddAtomA("proc#~01.02.2024#~12:00#~text"), a) << "the same name, one more reference";
  const afx::ATOM upper = afx::GlobalAddAtomA("PROC#~01.02.2024#~12:00#~text");
  EXPECT_NE(upper, a) << "names differing in case are two atoms";
  afx::GlobalDeleteAtom(upper);
  afx::GlobalDeleteAtom(a);
  // The name was added twice, so after one delete one reference is left.
  EXPECT_EQ(afx::GlobalGetAtomNameA(a, buffer, sizeof buffer), 29u) << "one reference is left";
  afx::GlobalDeleteAtom(a);
  buffer[0] = '?';
  // Once the atom is gone, the call answers 0 and leaves the buffer as it was.
  EXPECT_EQ(afx::GlobalGetAtomNameA(a, buffer, sizeof buffer), 0u);
  EXPECT_EQ(buffer[0], '?') << "the buffer of a gone atom was touched";

  // An empty name and a 256-character name are refused with 0; 255 characters is the longest
  // accepted.
  EXPECT_EQ(afx::GlobalAddAtomA(""), 0);
  EXPECT_EQ(afx::GlobalAddAtomA(std::string(256, 'x')), 0);
  const afx::ATOM longest = afx::GlobalAddAtomA(std::string(255, 'y'));
  ASSERT_NE(longest, 0);
  // A 255-byte buffer holds 254 characters plus the terminator.
  EXPECT_EQ(afx::GlobalGetAtomNameA(longest, buffer, sizeof buffer), 254u) << "a 255-character buffer holds 254";
  afx::GlobalDeleteAtom(longest);
}

}  // namespace
