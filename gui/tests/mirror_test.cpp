// The backend shows every component class, and what the core says about a
// component reaches its widget.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdlib>
#include <optional>

#include "convert.h"
#include "gui/backend_choice.h"
#include "qt_forms_support.h"
#include "views.h"

namespace {

using namespace vcl;
using gui::testing::QtFixture;

// Adds nothing to QtFixture; the fixture's name only groups the registry test.
class MirrorTest : public QtFixture {};

// Walks every entry of ComponentClasses(), so a class added to the registry is covered here with
// no further change.
TEST_F(MirrorTest, EveryClassOfTheRegistryHasItsOwnRendering) {
  auto* host = Create<TForm>(&ui.App(), "Form_Host");
  for (const ComponentClass& cls : ComponentClasses()) {
    // Each component is made on the one host form and freed again before the next class, so no two
    // classes share the form at once.
    TComponent* c = cls.create(host);
    const gui::Rendering* r = gui::RenderingFor(*c);
    // A null rendering stops this test, because the checks below dereference it.
    ASSERT_TRUE(r) << cls.name;
    // A class that falls through to a base's rendering has none of its own.
    EXPECT_STREQ(r->className, cls.name);
    // The view is looked up only after a flush, so the check covers what the core has sent to the
    // backend.
    Flush();
    EXPECT_TRUE(backend->FindView(c->Id())) << cls.name << " was not mirrored";
    // The id is read before Free, because `c` must not be touched once the component is freed.
    const std::uint64_t id = c->Id();
    c->Free();
    Flush();
    // A view still found under the old id means the backend kept a widget for a component that no
    // longer exists.
    EXPECT_FALSE(backend->FindView(id)) << cls.name << " outlived its component";
  }
}

// 0x00BBGGRR, red in the low byte: the order QColor(0xRRGGBB) reads backwards.
TEST(ColourTest, CoreColoursBecomeTheirRgb) {
  struct Case {
    plat::TColor core;
    QColor qt;
  };
  // The clBtnFace case compares against its own resolved colour, so it checks only that the two
  // directions agree, not a fixed RGB.
  const Case cases[] = {
      {plat::clRed, QColor(255, 0, 0)},
      {plat::clBlue, QColor(0, 0, 255)},
      {plat::clTeal, QColor(0, 128, 128)},
      {plat::Rgb(0xFF, 0x80, 0x00), QColor(255, 128, 0)},
      {plat::clMoneyGreen, QColor(192, 220, 192)},
      {plat::clBtnFace, gui::ToQColor(plat::ResolveColor(plat::clBtnFace))},
      {plat::clInfoBk, QColor(255, 255, 225)},
  };
  for (const Case& c : cases) {
    // ToQColor must turn core colours, including system ones, into the plain RGB that QColor
    // holds.
    EXPECT_EQ(gui::ToQColor(c.core), c.qt) << std::hex << c.core;
    // The way back is compared with ResolveColor(core): a system colour such as clBtnFace comes
    // back as its resolved RGB, not as the symbolic value it started from.
    EXPECT_EQ(gui::FromQColor(c.qt), plat::ResolveColor(c.core)) << std::hex << c.core;
  }
}

TEST(ShortcutTest, ShortcutsBecomeKeySequences) {
  struct Case {
    const char* text;
    QKeySequence seq;
  };
  // Covers two modifiers, a function key, a named key with a modifier, a bare named key and a
  // digit.
  const Case cases[] = {
      {"Ctrl+Alt+D", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D)},
      {"F6", QKeySequence(Qt::Key_F6)},
      {"Shift+Del", QKeySequence(Qt::SHIFT | Qt::Key_Delete)},
      {"Esc", QKeySequence(Qt::Key_Escape)},
      {"Ctrl+5", QKeySequence(Qt::CTRL | Qt::Key_5)},
  };
  // The text passes through the core's TextToShortCut first, so the check covers both conversions
  // together.
  for (const Case& c : cases) EXPECT_EQ(gui::ToKeySequence(TextToShortCut(c.text)), c.seq) << c.text;
}

TEST(FilterTest, PatternsMatchTheirExtensionInEitherCase) {
  struct Case {
    const char* filter;
    QStringList want;
  };
  // Each extension becomes a bracket class per letter, so "*.EEP" also matches "x.eep"; "*.*"
  // becomes "*"; an empty filter and a description with no pattern give no entries.
  const Case cases[] = {
      {"EEP File|*.EEP", {"EEP File (*.[Ee][Ee][Pp])"}},
      {"Text|*.txt;*.log|All files|*.*", {"Text (*.[Tt][Xx][Tt] *.[Ll][Oo][Gg])", "All files (*)"}},
      {"", {}},
      {"Dangling description", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(gui::ToNameFilters(c.filter), c.want) << c.filter;
}

// A single "&" is dropped, "&&" becomes one literal "&", and text without marks is left as it is.
TEST(MnemonicTest, LabelsShowNoMnemonicMarks) {
  EXPECT_EQ(gui::WithoutMnemonic("&Board"), "Board");
  EXPECT_EQ(gui::WithoutMnemonic("Save && Exit"), "Save & Exit");
  EXPECT_EQ(gui::WithoutMnemonic("Total Boards : "), "Total Boards : ");
}

// Builds one form holding most control kinds with set properties; the tests show it and read those
// properties back from the Qt widgets.
class DemoTest : public QtFixture {
 protected:
  DemoTest() {
    form = Create<TForm>(&ui.App(), "Form_Demo");
    form->Caption = "Demo V1";
    form->BorderStyle = bsSingle;
    // biSystemMenu is left out, which is why PropertiesReachTheWidgets expects no close button.
    form->BorderIcons = TBorderIcons(biMinimize) | biMaximize;
    form->ClientWidth = 400;
    form->ClientHeight = 300;
    panel = Create<TPanel>(form, "Panel_Info");
    panel->SetBounds(0, 0, 400, 60);
    panel->Color = clTeal;
    panel->Caption = "Devices in EEPROM";
    // The third argument places the label on the panel; the parentWidget check later relies on it.
    label = Create<TLabel>(form, "Label_TotalBoards", panel);
    label->Caption = "Total Boards : ";
    label->SetBounds(8, 8, 80, 16);
    label->Font->Color = clRed;
    edit = Create<TEdit>(form, "Edit_TotalBoard", panel);
    edit->SetBounds(100, 8, 60, 21);
    edit->Text = "*******";
    // Orange given as RGB, matched later as QColor(255, 128, 0) in the edit's Base palette role.
    edit->Color = plat::Rgb(0xFF, 0x80, 0x00);
    combo = Create<TComboBox>(form, "ComboBox_ActiveBoardNo", panel);
    combo->Style = csDropDownList;
    // Sorted, so the items added later show in text order rather than in the order they were
    // added.
    combo->Sorted = true;
    combo->SetBounds(170, 8, 60, 21);
    button = Create<TButton>(form, "Button_Refresh");
    button->Caption = "Refresh";
    button->SetBounds(8, 70, 75, 25);
    speed = Create<TSpeedButton>(form, "SpeedButton_Exit");
    speed->Hint = "Exit the utility";
    speed->SetBounds(90, 70, 40, 40);
    check = Create<TCheckBox>(form, "CheckBox_Demo");
    check->Caption = "Check";
    check->SetBounds(140, 70, 80, 20);
    radio1 = Create<TRadioButton>(form, "Radio_1");
    radio1->SetBounds(230, 70, 60, 20);
    radio2 = Create<TRadioButton>(form, "Radio_2");
    radio2->SetBounds(300, 70, 60, 20);
    memo = Create<TMemo>(form, "Memo_AddMSGID");
    memo->SetBounds(8, 120, 120, 80);
    pages = Create<TPageControl>(form, "PageControl_Main");
    pages->SetBounds(140, 120, 250, 170);
    // Two sheets on one page control; the label on the second sheet shows only once that sheet is
    // active.
    sheet1 = Create<TTabSheet>(form, "TabSheet_Configuration", pages);
    sheet1->Caption = "Remote Devices Configuration";
    sheet2 = Create<TTabSheet>(form, "TabSheet_DeviceIO", pages);
    sheet2->Caption = "Remote Devices I/O Monitor";
    onSheet2 = Create<TLabel>(form, "Label_OnSheet2", sheet2);
    onSheet2->Caption = "on the second page";
  }

  TForm* form;
  TPanel* panel;
  TLabel* label;
  TEdit* edit;
  TComboBox* combo;
  TButton* button;
  TSpeedButton* speed;
  TCheckBox* check;
  TRadioButton* radio1;
  TRadioButton* radio2;
  TMemo* memo;
  TPageControl* pages;
  TTabSheet* sheet1;
  TTabSheet* sheet2;
  TLabel* onSheet2;
};

TEST_F(DemoTest, PropertiesReachTheWidgets) {
  form->Show();
  QWidget* top = WidgetOf(form);
  ASSERT_TRUE(top);
  EXPECT_TRUE(top->isVisible());
  EXPECT_EQ(top->windowTitle(), "Demo V1");
  // The window's size equals ClientWidth by ClientHeight, 400 by 300.
  EXPECT_EQ(top->size(), QSize(400, 300));
  EXPECT_FALSE(top->windowFlags() & Qt::WindowCloseButtonHint) << "no system menu, so no close box";
  EXPECT_TRUE(top->windowFlags() & Qt::WindowMinimizeButtonHint);

  auto* l = WidgetOf<QLabel>(label);
  ASSERT_TRUE(l);
  EXPECT_EQ(l->text(), "Total Boards : ");
  EXPECT_EQ(l->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  // Only the position is checked; width and height are the label's own, so auto-sizing cannot fail
  // this line.
  EXPECT_EQ(l->geometry(), QRect(8, 8, l->width(), l->height())) << "placed on the panel";
  EXPECT_EQ(l->parentWidget(), WidgetOf(panel));

  auto* e = WidgetOf<QLineEdit>(edit);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->text(), "*******");
  EXPECT_EQ(e->palette().color(QPalette::Base), QColor(255, 128, 0));
  EXPECT_EQ(e->geometry(), QRect(100, 8, 60, 21));
  // Teal is (0, 128, 128) in the panel's Window role.
  EXPECT_EQ(WidgetOf(panel)->palette().color(QPalette::Window), QColor(0, 128, 128));

  // Changes after the first show arrive too.
  edit->ReadOnly = true;
  // These changes come after the first show; the single Flush below must carry all of them to the
  // widgets.
  edit->Visible = false;
  button->Enabled = false;
  button->Caption = "Again";
  label->Caption = "Total Ports : ";
  // Added as "2", "10", "1"; sorted as text this gives "1", "10", "2", so item 1 is "10", not "2".
  for (const char* n : {"2", "10", "1"}) combo->Items->Add(n);
  combo->ItemIndex = 0;
  check->Checked = true;
  radio2->Checked = true;
  memo->Lines->Add("10");
  memo->Lines->Add("$20");
  Flush();
  EXPECT_TRUE(e->isReadOnly());
  EXPECT_FALSE(WidgetOf(edit)->isVisible());
  EXPECT_FALSE(WidgetOf(button)->isEnabled());
  EXPECT_EQ(WidgetOf<QPushButton>(button)->text(), "Again");
  EXPECT_EQ(l->text(), "Total Ports : ");
  auto* cb = WidgetOf<QComboBox>(combo);
  ASSERT_TRUE(cb);
  ASSERT_EQ(cb->count(), 3);
  EXPECT_EQ(cb->itemText(0), "1");
  EXPECT_EQ(cb->itemText(1), "10") << "sorted as text, as the core keeps them";
  EXPECT_EQ(cb->currentIndex(), 0);
  // csDropDownList gives a combo box with no editable text.
  EXPECT_FALSE(cb->isEditable());
  EXPECT_TRUE(WidgetOf<QCheckBox>(check)->isChecked());
  EXPECT_TRUE(WidgetOf<QRadioButton>(radio2)->isChecked());
  // Memo lines are joined with "\n", with no trailing newline after the last one.
  EXPECT_EQ(WidgetOf<QPlainTextEdit>(memo)->toPlainText(), "10\n$20");
  EXPECT_EQ(WidgetOf(speed)->toolTip(), "Exit the utility");

  auto* tabs = WidgetOf<QTabWidget>(pages);
  ASSERT_TRUE(tabs);
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(1), "Remote Devices I/O Monitor");
  EXPECT_EQ(tabs->currentIndex(), 0);
  // Switching the active page must change the tab widget's current index and show the second
  // sheet's child.
  pages->ActivePage = sheet2;
  Flush();
  EXPECT_EQ(tabs->currentIndex(), 1);
  EXPECT_TRUE(WidgetOf(onSheet2)->isVisible());
  // Hiding a sheet's tab leaves the tab in the widget (count stays 2) but not visible.
  sheet1->TabVisible = false;
  Flush();
  EXPECT_FALSE(tabs->isTabVisible(0));

  form->Hide();
  Flush();
  EXPECT_FALSE(top->isVisible());
}

// The tabs sit on the side the page control names, and the pages get the
// room beside them: controls placed for tabs on the left fit whole.
TEST_F(DemoTest, TheTabsSitWhereThePageControlSaysAndThePagesBesideThem) {
  form->Show();
  auto* tabs = WidgetOf<QTabWidget>(pages);
  ASSERT_TRUE(tabs);
  // A fresh page control puts its tabs on top.
  EXPECT_EQ(tabs->tabPosition(), QTabWidget::North);
  struct Case {
    TTabPosition side;
    QTabWidget::TabPosition want;
  };
  // The loop ends on tpTop, so it both covers each side and leaves the default in place.
  for (const Case& c : {Case{tpLeft, QTabWidget::West}, Case{tpBottom, QTabWidget::South},
                        Case{tpRight, QTabWidget::East}, Case{tpTop, QTabWidget::North}}) {
    pages->TabPosition = c.side;
    Flush();
    EXPECT_EQ(tabs->tabPosition(), c.want) << c.side;
  }

  pages->TabPosition = tpLeft;
  Flush();
  // The tab widget is polished so its style has been applied before the bar's geometry is read.
  tabs->ensurePolished();
  const QRect bar = tabs->tabBar()->geometry();
  QWidget* sheet = WidgetOf(sheet1);
  ASSERT_TRUE(sheet);
  // The sheet's rectangle is mapped into the tab widget's coordinates so it can be compared with
  // the bar's.
  const QRect page(sheet->mapTo(tabs, QPoint()), sheet->size());
  ASSERT_FALSE(bar.isEmpty());
  EXPECT_LE(bar.right(), page.left()) << "the tabs are left of the page";
  // Left tabs stack vertically, so the bar is taller than it is wide.
  EXPECT_GT(bar.height(), bar.width()) << "one above the other";
  // The control is 170 high; up to 8 pixels may go to its frame, so the page must be at least 162
  // high.
  EXPECT_GE(page.height(), 170 - 8) << "the page has the control's height, less its frame";
}

TEST_F(DemoTest, FormStylesBecomeWindowFlags) {
  struct Case {
    TFormBorderStyle border;
    TFormStyle style;
    Qt::WindowFlags want;
    Qt::WindowFlags never;
  };
  const Case cases[] = {
      {bsNone, fsStayOnTop, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint, Qt::WindowTitleHint},
      {bsSingle, fsNormal, Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint},
      {bsDialog, fsNormal, Qt::WindowTitleHint, Qt::WindowMinimizeButtonHint},
  };
  for (const Case& c : cases) {
    form->BorderStyle = c.border;
    form->FormStyle = c.style;
    form->Show();
    QWidget* top = WidgetOf(form);
    ASSERT_TRUE(top);
    // Masking with `want` and comparing with it requires every wanted flag to be set, not just one
    // of them.
    EXPECT_EQ(top->windowFlags() & c.want, c.want) << c.border;
    // No flag of `never` may be present in any case.
    EXPECT_FALSE(top->windowFlags() & c.never) << c.border;
    // The same form is shown again with new flags each time, and it must stay visible.
    EXPECT_TRUE(top->isVisible()) << "a change of flags keeps the window shown";
  }
}

TEST_F(DemoTest, TheWaitCursorCoversTheScreen) {
  // An hourglass on Screen becomes an application-wide override cursor, and crDefault removes it
  // again.
  Screen->Cursor = crHourGlass;
  Flush();
  ASSERT_TRUE(QGuiApplication::overrideCursor());
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  Screen->Cursor = crDefault;
  Flush();
  EXPECT_FALSE(QGuiApplication::overrideCursor());
}

TEST_F(DemoTest, TreeNodesShowTheirTextsAndPictures) {
  // Both resource names are registered at 32 by 32, matching the image list's size, before
  // AddResource looks them up.
  plat::RegisterPictureResource("TREE_DEVICE", 32, 32);
  plat::RegisterPictureResource("TREE_POLL", 32, 32);
  auto* images = Create<TImageList>(form, "ImageList_Device");
  images->Width = 32;
  images->Height = 32;
  images->AddResource("TREE_DEVICE");
  images->AddResource("TREE_POLL");
  auto* tree = Create<TTreeView>(form, "TreeView_CurrentConfig");
  tree->Images = images;
  TTreeNode* dev = tree->Items->Add(nullptr, "Device 7");
  dev->ImageIndex = 0;
  TTreeNode* poll = tree->Items->AddChild(dev, "Poll ( Input 8 , Output 8 )");
  poll->ImageIndex = 1;
  // The selected node becomes the Qt tree's current item, here the child item.
  tree->Selected = poll;
  form->Show();
  auto* q = WidgetOf<QTreeWidget>(tree);
  ASSERT_TRUE(q);
  ASSERT_EQ(q->topLevelItemCount(), 1);
  QTreeWidgetItem* item = q->topLevelItem(0);
  EXPECT_EQ(item->text(0), "Device 7");
  ASSERT_EQ(item->childCount(), 1);
  EXPECT_EQ(item->child(0)->text(0), "Poll ( Input 8 , Output 8 )");
  EXPECT_FALSE(item->icon(0).isNull());
  EXPECT_EQ(q->currentItem(), item->child(0));
  // The icon size follows the image list's Width and Height.
  EXPECT_EQ(q->iconSize(), QSize(32, 32));

  // Clearing the nodes must also empty the Qt tree after a flush.
  tree->Items->Clear();
  Flush();
  EXPECT_EQ(q->topLevelItemCount(), 0);
}

// Pixels of the key colour are the see-through ones; everything else of the
// window shows.
TEST_F(DemoTest, TheTransparentColourOfAFormIsSeeThroughAndTheRestShows) {
  form->BorderStyle = bsNone;
  form->Color = clBtnFace;
  form->TransparentColor = true;
  // The key colour is the form's own colour, so only the controls drawn over it should stay in the
  // mask.
  form->TransparentColorValue = clBtnFace;
  form->Show();
  QWidget* top = WidgetOf(form);
  ASSERT_TRUE(top);
  const QRegion mask = top->mask();
  ASSERT_FALSE(mask.isEmpty());
  // (300, 30) lies inside the panel, which spans 0..400 by 0..60.
  EXPECT_TRUE(mask.contains(QPoint(300, 30))) << "the teal panel shows";
  EXPECT_TRUE(mask.contains(WidgetOf(label)->geometry().center())) << "the label on it shows";
  // (395, 295) is outside every control, on bare form colour.
  EXPECT_FALSE(mask.contains(QPoint(395, 295))) << "the button face is see-through";

  // A moved panel takes its visible part along.
  panel->Top = 200;
  Flush();
  // With Top set to 200 the panel covers y 200..260, so x 395 is bare form at y 30 and panel at y
  // 230.
  EXPECT_FALSE(top->mask().contains(QPoint(395, 30)));
  EXPECT_TRUE(top->mask().contains(QPoint(395, 230)));
  form->TransparentColor = false;
  Flush();
  // With TransparentColor off the mask is removed completely, not just left as it was.
  EXPECT_TRUE(top->mask().isEmpty()) << "no key colour, no mask";
}

// As on the system the programs come from, the handler runs before the window
// appears: whatever it does first (a modal chooser, say) never has the
// half-made window on screen behind it.
TEST_F(DemoTest, AFormAppearsOnScreenOnlyOnceItsShowHandlerHasRun) {
  std::optional<bool> onScreenInHandler;
  form->OnShow = [&](TObject*) {
    EXPECT_TRUE(form->Visible);
    // Widgets are brought up to date inside the handler; the window must still be off screen at
    // that point.
    Flush();  // what a modal loop inside the handler would do
    onScreenInHandler = WidgetOf(form)->isVisible();
    // A change made in the handler must reach the widget once the form appears.
    edit->Text = "from the handler";
  };
  form->Show();
  Flush();
  ASSERT_TRUE(onScreenInHandler);
  EXPECT_FALSE(*onScreenInHandler);
  EXPECT_TRUE(WidgetOf(form)->isVisible());
  EXPECT_EQ(WidgetOf<QLineEdit>(edit)->text(), "from the handler");

  // A handler that hides its form again keeps it off screen.
  form->Hide();
  // The handler hides the form while it is being shown, and the window never appears.
  form->OnShow = [&](TObject*) { form->Hide(); };
  form->Show();
  Flush();
  EXPECT_FALSE(form->Visible);
  EXPECT_FALSE(WidgetOf(form)->isVisible());
}

TEST_F(DemoTest, MainMenuBecomesAMenuBarWithoutTheHiddenEntry) {
  auto* menu = Create<TMainMenu>(form, "MainMenu");
  auto* board = Create<TMenuItem>(form, "BoardInfo");
  board->Caption = "Board";
  auto* exitItem = Create<TMenuItem>(form, "Menu_Exit");
  exitItem->Caption = "Exit";
  auto* debug = Create<TMenuItem>(form, "Debug_Trace");
  debug->Caption = "Debug";
  debug->Visible = false;
  // A shortcut on a hidden item; the hidden item still has a menu bar action, which is set
  // invisible.
  debug->ShortCut = TextToShortCut("Ctrl+Alt+D");
  menu->Items->Add(board);
  board->Add(exitItem);
  menu->Items->Add(debug);
  form->Menu = menu;
  form->ClientHeight = 300;
  form->Show();
  QWidget* top = WidgetOf(form);
  auto* bar = top->findChild<QMenuBar*>();
  ASSERT_TRUE(bar);
  // Two top-level actions, Board and the hidden Debug; Exit sits under Board, not in the bar.
  ASSERT_EQ(bar->actions().size(), 2);
  EXPECT_EQ(bar->actions()[0]->text(), "Board");
  EXPECT_FALSE(bar->actions()[1]->isVisible());
  // The menu bar is added on top of the client height, so the window is 300 plus the bar's hinted
  // height.
  EXPECT_EQ(top->height(), 300 + bar->sizeHint().height()) << "the client area keeps its size under the bar";
  board->Caption = "&Board";
  Flush();
  // Menu texts keep the ampersand, unlike labels, because Qt menus read it as a mnemonic.
  EXPECT_EQ(bar->actions()[0]->text(), "&Board");
}

}  // namespace

namespace {

// The programs choose the backend with one call; the environment and
// "--headless" decide.
class ChoiceTest : public gui::testing::QtFixture {
 protected:
  // A variable that was unset is held as nullopt, and the destructor unsets it again instead of
  // setting it to an empty string.
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  };
  ChoiceTest() {
    // Saves the three variables that the cases change, so each test leaves the process environment
    // as it found it.
    for (const char* n : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
      const char* v = std::getenv(n);
      saved.push_back({n, v ? std::optional<std::string>(v) : std::nullopt});
    }
  }
  ~ChoiceTest() override {
    for (const Saved& s : saved) {
      if (s.value) setenv(s.name, s.value->c_str(), 1);
      else unsetenv(s.name);
    }
  }
  std::vector<Saved> saved;
};

TEST_F(ChoiceTest, ADisplayMeansQtAndHeadlessOverridesIt) {
  struct Case {
    const char* display;
    const char* platform;
    bool headlessArg;
    bool qt;
  };
  // No display gives no Qt; a display with --headless gives no Qt; the offscreen platform gives Qt
  // with no display; a display alone gives Qt.
  const Case cases[] = {
      {nullptr, nullptr, false, false},
      {":0", nullptr, true, false},
      {nullptr, "offscreen", false, true},
      {":0", nullptr, false, true},
  };
  for (const Case& c : cases) {
    // WAYLAND_DISPLAY is cleared on each pass, so only DISPLAY and QT_QPA_PLATFORM decide.
    unsetenv("WAYLAND_DISPLAY");
    if (c.display) setenv("DISPLAY", c.display, 1);
    else unsetenv("DISPLAY");
    if (c.platform) setenv("QT_QPA_PLATFORM", c.platform, 1);
    else unsetenv("QT_QPA_PLATFORM");
    // Writable arrays, because InstallBackend may rewrite argv and argc.
    char prog[] = "kestrum", headless[] = "--headless", other[] = "-x";
    // For example {prog, "--headless", "-x"} must become {prog, "-x"} with argc 2 and argv[2]
    // null; without the switch, argc stays 3.
    char* argv[] = {prog, c.headlessArg ? headless : other, other, nullptr};
    int argc = 3;
    gui::InstallBackend(ui.App(), argc, argv);
    EXPECT_EQ(dynamic_cast<gui::QtBackend*>(&ui.App().GetBackend()) != nullptr, c.qt) << c.display << c.platform;
    EXPECT_EQ(argc, c.headlessArg ? 2 : 3);
    EXPECT_EQ(argv[argc], nullptr);
    for (int i = 1; i < argc; ++i) EXPECT_STREQ(argv[i], "-x") << "the switch is gone, the rest stays";
  }
  // Each InstallBackend call replaced the application's backend, so the fixture's own backend is
  // put back for teardown.
  ui.App().SetBackend(backend);
}

}  // namespace
