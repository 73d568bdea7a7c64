// The viewer's frame and its options sheet on a whole screen (an X server of
// the test's own, with a window manager): each shows the caption the program
// painted - the gradient from black to 0xFF8000 and the title - instead of
// the window manager's decoration, judged by a picture of the root window;
// and that caption answers the server's own pointer as a title bar does.

#include <QMouseEvent>
#include <QTimer>

#include <functional>
#include <optional>

#include "gui/frame_rendering.h"
#include "lorvex/lorvex_app.h"
#include "lorvex/main_frame.h"
#include "lorvex/option_dialogs.h"
#include "lorvex/resource.h"
#include "platform/afx/bars.h"
#include "platform/registry.h"
#include "pictures.h"
#include "qt_support.h"
#include "qt_viewer.h"
#include "temp_dir.h"
#include "screen_viewer.h"
#include "whole_screen.h"

namespace {

using gui::testing::PaintedOnScreen;
using gui::testing::RealMouse;
using gui::testing::WholeScreen;

QRgb Rgb(afx::COLORREF c) { return qRgb(afx::GetRValue(c), afx::GetGValue(c), afx::GetBValue(c)); }

class ViewerOnTheScreen : public ViewerFrameOnTheScreen {
 protected:
  // What the screen shows of a window's painted caption: its two ends, the
  // middle, and how many pixels of the title's colour lie in the text's room.
  struct Caption {
    QRgb left, middle, right;
    int titlePixels;
  };
  Caption Look(afx::CWnd& window, CPaintTitle& painter, afx::COLORREF textColour) {
    QWidget* top = WidgetOf(&window);
    EXPECT_TRUE(top);
    if (!top) return {};
    EXPECT_TRUE(top->windowFlags() & Qt::FramelessWindowHint) << "the window manager's decoration is shown";
    PaintedOnScreen({top});
    const QImage screen = WholeScreen();
    const QPoint at = top->geometry().topLeft();
    const afx::RECT c = painter.GetCaptionRect();
    const int y = at.y() + c.top + c.Height() / 2;
    Caption out{screen.pixel(at.x() + c.left, y), screen.pixel(at.x() + c.left + c.Width() / 2, c.top + at.y() + 2),
                screen.pixel(at.x() + c.right - 1, y), 0};
    for (int x = c.left + 4; x < c.left + c.Width() / 2; ++x) {
      for (int yy = c.top; yy < c.bottom; ++yy) {
        if (screen.pixel(at.x() + x, at.y() + yy) == Rgb(textColour)) ++out.titlePixels;
      }
    }
    return out;
  }

  // Turns the loops until `done` holds (false when it never did): what the
  // server's pointer causes reaches the program through the window manager.
  template <class Done>
  bool Until(Done done) {
    return QTest::qWaitFor(
        [&] {
          Flush();
          return done();
        },
        10000);
  }

  // The middle of the caption's stretch that the frame answers with `hit`,
  // on the screen (the right-most such stretch).
  QPoint OnScreen(afx::LRESULT hit) {
    QWidget* top = WidgetOf(frame);
    const afx::RECT c = frame->PaintTitle().GetCaptionRect();
    const int y = c.top + c.Height() / 2;
    int right = -1, left = -1;
    for (int x = c.right - 1; x >= c.left; --x) {
      const bool is = frame->SendMessage(afx::WM_NCHITTEST, 0, afx::MakeLParam(frame->Left + x, frame->Top + y)) == hit;
      if (is && right < 0) right = x;
      if (!is && right >= 0) {
        left = x + 1;
        break;
      }
    }
    EXPECT_GE(right, 0) << "nothing in the caption answers " << hit;
    return top->mapToGlobal(QPoint((left + right) / 2, y));
  }

  // What of the server's pointer reached the frame's window: presses, and
  // moves with the button held.
  struct Seen : QObject {
    int presses = 0, drags = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::MouseButtonPress) ++presses;
      if (e->type() == QEvent::MouseMove && static_cast<QMouseEvent*>(e)->buttons() != Qt::NoButton) ++drags;
      return false;
    }
  };

  // A drag with the button held from `from` by `by`, as a hand does it: the
  // button goes down, a first step of a pixel (once the window has the
  // press), then on in steps, the loops turning between them; then the
  // button goes up. The window manager takes over the move or size once the
  // window asks it to (on the press for an edge, on the first step for the
  // caption). True once `arrived` holds.
  template <class Arrived>
  bool Drag(const QPoint& from, const QPoint& by, bool onPress, Arrived arrived) {
    QWidget* top = WidgetOf(frame);
    Seen seen;
    top->installEventFilter(&seen);
    EXPECT_TRUE(RealMouse::Free());
    RealMouse::MoveTo(from);
    RealMouse::Press();
    EXPECT_TRUE(Until([&] { return seen.presses > 0; })) << "the press never came";
    RealMouse::MoveTo(from + QPoint(by.x() > 0 ? 1 : by.x() < 0 ? -1 : 0, by.y() > 0 ? 1 : by.y() < 0 ? -1 : 0));
    if (!onPress) {
      EXPECT_TRUE(Until([&] { return seen.drags > 0; })) << "the first step never came";
    }
    top->removeEventFilter(&seen);
    for (int step = 1; step <= 10; ++step) {
      (void)QTest::qWaitFor([] { return false; }, 30);
      Flush();
      RealMouse::MoveTo(from + by * step / 10);
    }
    (void)QTest::qWaitFor([] { return false; }, 100);
    RealMouse::MoveTo(from + by + QPoint(1, 1));
    RealMouse::MoveTo(from + by);
    RealMouse::Release();
    EXPECT_TRUE(RealMouse::Free());
    return Until(arrived);
  }

  // A click, or two in quick succession, at `at` once the pointer is free.
  // Some 40 ms of a hand's time, the loops turning.
  void Pace() {
    (void)QTest::qWaitFor([] { return false; }, 40);
    Flush();
  }

  // Once the frame is on the screen where the program has it (the window
  // manager has done what it was asked) and the pointer is free.
  void Settled() {
    QWidget* top = WidgetOf(frame);
    EXPECT_TRUE(Until([&] { return gui::testing::ServerGeometry(top) == top->geometry(); }))
        << "the frame never came to rest on the screen";
    ASSERT_TRUE(RealMouse::Free());
  }

  // A click on the caption's part `hit` once the frame has settled, at a hand's pace.
  void Click(afx::LRESULT hit) {
    Settled();
    RealMouse::MoveTo(OnScreen(hit));
    Pace();
    RealMouse::Press();
    Pace();
    RealMouse::Release();
    Pace();
    EXPECT_TRUE(RealMouse::Free());
  }

  // A double click of a quick hand: each time the button goes down and up at
  // once (before the program has seen the press), some 40 ms between the two
  // clicks, well within a double click's time.
  void DoubleClick(afx::LRESULT hit) {
    Settled();
    RealMouse::MoveTo(OnScreen(hit));
    Pace();
    for (int i = 0; i < 2; ++i) {
      RealMouse::Press();
      RealMouse::Release();
      Pace();
    }
    EXPECT_TRUE(RealMouse::Free());
  }

  // Whether two places or sizes differ by a pixel or two at most: where the
  // window manager takes the pointer over depends on how far the first step
  // had gone when it did.
  static bool Near(const QPoint& a, const QPoint& b) { return (a - b).manhattanLength() <= 3; }

};

TEST_F(ViewerOnTheScreen, TheFrameAndTheOptionsSheetShowTheGradientCaptionWithTheTitle) {
  ASSERT_TRUE(frame->CaptionPaintedByProgram());
  const Caption main = Look(*frame, frame->PaintTitle(), 0xFFFFFF);
  EXPECT_EQ(main.left, qRgb(0, 0, 0));
  EXPECT_EQ(main.right, qRgb(0, 128, 255));
  EXPECT_NE(main.middle, main.left);
  EXPECT_NE(main.middle, main.right);
  EXPECT_GT(main.titlePixels, 20) << "no title in the caption";

  bool looked = false;
  backend->beforeBlocking = [&] {
    auto* sheet = dynamic_cast<COptionenSheet*>(ui.App().ModalWindow());
    if (!sheet || looked) return;
    looked = true;
    const Caption options = Look(*sheet, sheet->Painter, 0xFFFFFF);
    EXPECT_EQ(options.left, qRgb(0, 0, 0));
    EXPECT_EQ(options.right, qRgb(0, 128, 255));
    EXPECT_GT(options.titlePixels, 20) << "no title in the sheet's caption";
    // The frame under it is inactive: black to the system's inactive caption colour.
    const Caption behind = Look(*frame, frame->PaintTitle(), afx::GetSysColor(afx::COLOR_INACTIVECAPTIONTEXT));
    EXPECT_EQ(behind.right, Rgb(afx::GetSysColor(afx::COLOR_INACTIVECAPTION)));
    QTimer::singleShot(0, [sheet] { afx::person::Close(sheet); });
  };
  frame->SendMessage(afx::WM_COMMAND, ID_OPTIONS);
  backend->beforeBlocking = nullptr;
  EXPECT_TRUE(looked) << "the sheet never showed";
  // Back to the frame: active again.
  EXPECT_TRUE(frame->PaintTitle().IsActive());
}

TEST_F(ViewerOnTheScreen, TheCaptionButtonsMaximiseRestoreAndClose) {
  QWidget* top = WidgetOf(frame);
  ASSERT_TRUE(top);
  PaintedOnScreen({top});
  const QSize before = top->size();
  // Where a caption button is now: so many pixels left of the caption's end.
  auto button = [&](int fromRight) {
    const afx::RECT c = frame->PaintTitle().GetCaptionRect();
    return QPoint(c.right - fromRight, c.top + c.Height() / 2);
  };
  // The maximise button sits 2 pixels left of the close button.
  QTest::mouseClick(top, Qt::LeftButton, {}, button(21 + 10));
  Flush();
  EXPECT_TRUE(afx::IsZoomed(frame));
  EXPECT_EQ(top->size(), QSize(frame->Width, frame->Height));
  QTest::mouseClick(top, Qt::LeftButton, {}, button(21 + 10));
  Flush();
  EXPECT_FALSE(afx::IsZoomed(frame));
  EXPECT_EQ(top->size(), before);
  const std::uint64_t id = frame->Id();
  QTest::mouseClick(top, Qt::LeftButton, {}, button(8));
  Flush();
  EXPECT_EQ(plat::Component::FromId(id), nullptr) << "the close button left the frame";
}

// A dialog without a caption of its own (the display selection) shows under
// the window manager's title bar, with its title, as on a desktop.
TEST_F(ViewerOnTheScreen, ADialogHasTheWindowManagersTitleBar) {
  bool looked = false;
  backend->beforeBlocking = [&] {
    auto* dialog = dynamic_cast<CDlgAnzeige*>(ui.App().ModalWindow());
    if (!dialog || looked) return;
    looked = true;
    QWidget* top = WidgetOf(dialog);
    ASSERT_TRUE(top);
    PaintedOnScreen({top});
    EXPECT_FALSE(top->windowFlags() & Qt::FramelessWindowHint);
    QMargins extents;
    (void)QTest::qWaitFor([&] { return (extents = gui::testing::FrameExtents(top)).top() > 0; }, 5000);
    EXPECT_GT(extents.top(), 10) << "no title bar over the dialog";
    EXPECT_EQ(top->windowTitle().toStdString(), "Ausgabe von...");
    // The screen shows the bar: above the dialog lies something other than the frame behind it.
    const QImage screen = WholeScreen();
    const QPoint above = top->geometry().topLeft() + QPoint(top->width() / 2, -extents.top() / 2);
    const QImage behind = WidgetOf(frame)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint onFrame = above - WidgetOf(frame)->geometry().topLeft();
    if (behind.rect().contains(onFrame)) {
      EXPECT_NE(screen.pixel(above), behind.pixel(onFrame));
    }
    QTimer::singleShot(0, [dialog] { afx::person::Close(dialog); });
  };
  frame->SendMessage(afx::WM_COMMAND, ID_DISPLAY_SELECTION);
  backend->beforeBlocking = nullptr;
  EXPECT_TRUE(looked) << "the display selection never showed";
}

// The status bar's lock panes light while the server's keyboard has the lock
// on: Caps Lock pressed once lights "UF", pressed again puts it out.
TEST_F(ViewerOnTheScreen, TheLockPanesFollowTheKeyboardsLocks) {
  auto* status = dynamic_cast<afx::CStatusBar*>(frame->GetControlBar(afx::AFX_IDW_STATUS_BAR));
  ASSERT_TRUE(status);
  auto lit = [&](int pane) {
    app->OnIdle(0);
    return status->Panes()[static_cast<std::size_t>(pane)].enabled;
  };
  EXPECT_FALSE(lit(1));
  EXPECT_FALSE(lit(2));
  EXPECT_FALSE(lit(3));
  const struct {
    unsigned long key;
    int pane;
  } locks[] = {{0xffe5 /* Caps_Lock */, 1}, {0xff7f /* Num_Lock */, 2}};
  for (const auto& l : locks) {
    gui::testing::RealKeyboard::Tap(l.key);
    EXPECT_TRUE(Until([&] { return lit(l.pane); })) << "pane " << l.pane << " stays dark with its lock on";
    gui::testing::RealKeyboard::Tap(l.key);
    EXPECT_TRUE(Until([&] { return !lit(l.pane); })) << "pane " << l.pane << " stays lit with its lock off";
  }
}

// The frame's icon is icon 128, wherever it shows: in the painted caption on
// the screen and as the window's icon for the desktop.
TEST_F(ViewerOnTheScreen, TheFrameShowsIcon128) {
  QWidget* top = WidgetOf(frame);
  ASSERT_TRUE(top);
  PaintedOnScreen({top});
  const QImage screen = WholeScreen();
  const afx::RECT c = frame->PaintTitle().GetCaptionRect();
  // Where the caption draws the small icon: at (2, 1) of the caption, a button's size less 2.
  const QSize side(afx::GetSystemMetrics(afx::SM_CXSIZE) - 2, afx::GetSystemMetrics(afx::SM_CYSIZE) - 2);
  const QImage icon = gui::RenderPicture(kFrameIcon, side).toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_FALSE(icon.isNull());
  const QPoint at = top->geometry().topLeft() + QPoint(c.left + 2, c.top + 1);
  int opaque = 0, shown = 0;
  for (int y = 0; y < icon.height(); ++y) {
    for (int x = 0; x < icon.width(); ++x) {
      const QRgb pixel = icon.pixel(x, y);
      if (qAlpha(pixel) != 255) continue;
      ++opaque;
      if (screen.pixel(at + QPoint(x, y)) == (pixel | 0xFF000000u)) ++shown;
    }
  }
  ASSERT_GT(opaque, side.width() * side.height() / 2) << "icon 128 is hardly there";
  EXPECT_GE(shown, opaque * 9 / 10) << "the caption does not show icon 128";
  const QImage windowIcon = top->windowIcon().pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(windowIcon, gui::RenderPicture(kFrameIcon, QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32))
      << "the window's icon is not icon 128";
}

// A stored size of 0x7FFFFFFF (with or without a stored position) is kept as
// it is, but the window system is asked for no window it cannot hold: Qt
// paints the window without complaint, and the size is stored back unchanged.
TEST_F(ViewerOnTheScreen, AStoredSizeBeyondTheScreenAsksTheWindowSystemForNoMore) {
  static QStringList complaints;
  complaints.clear();
  const QtMessageHandler before = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
    if (type != QtDebugMsg && type != QtInfoMsg) complaints << m;
  });
  const char* key = "Software\\TRACE\\Lorvex\\General";
  for (const bool withPosition : {false, true}) {
    SCOPED_TRACE(withPosition ? "with a position" : "without a position");
    TearDown();
    plat::Registry().WriteInteger(key, "SizeX", 0x7FFFFFFF);
    plat::Registry().WriteInteger(key, "SizeY", 0x7FFFFFFF);
    if (withPosition) {
      plat::Registry().WriteInteger(key, "PositionX", 30);
      plat::Registry().WriteInteger(key, "PositionY", 20);
    }
    app.emplace();
    app->SetCommandLine({"lorvex", "/Automation"});
    ASSERT_TRUE(app->InitInstance());
    frame = dynamic_cast<CMainFrame*>(app->m_pMainWnd);
    ASSERT_TRUE(frame);
    frame->ShowWindow(afx::SW_SHOW);
    Flush();
    QWidget* top = WidgetOf(frame);
    ASSERT_TRUE(top);
    PaintedOnScreen({top});
    // The whole window on the screen, its caption buttons too.
    const QSize desktop = QGuiApplication::primaryScreen()->virtualSize();
    EXPECT_LE(top->width(), desktop.width());
    EXPECT_LE(top->height(), desktop.height());
    EXPECT_EQ(frame->Width, 0x7FFFFFFF) << "the viewer keeps the size it was given";
    EXPECT_FALSE(WholeScreen().isNull());
    TearDown();
    EXPECT_EQ(plat::Registry().ReadInteger(key, "SizeX"), 0x7FFFFFFFu);
    EXPECT_EQ(plat::Registry().ReadInteger(key, "SizeY"), 0x7FFFFFFFu);
  }
  qInstallMessageHandler(before);
  EXPECT_TRUE(complaints.isEmpty()) << complaints.join("\n").toStdString();
}

// The caption under the server's own pointer, as a person uses it through
// the window manager: a drag moves the frame, a drag at an edge sizes it, a
// double click maximises and restores, and the three buttons act.
TEST_F(ViewerOnTheScreen, TheCaptionAnswersTheServersPointerUnderTheWindowManager) {
  QWidget* top = WidgetOf(frame);
  ASSERT_TRUE(top);
  PaintedOnScreen({top});
  const QRect start = top->geometry();

  // A drag of the caption.
  const QPoint by(120, 70);
  EXPECT_TRUE(Drag(OnScreen(afx::HTCAPTION), by, false, [&] {
    return Near(top->geometry().topLeft(), start.topLeft() + by) &&
           Near(QPoint(frame->Left, frame->Top), start.topLeft() + by);
  })) << "the frame is at " << top->geometry().x() << "," << top->geometry().y() << ", knows itself at " << frame->Left
      << "," << frame->Top;
  EXPECT_EQ(top->size(), start.size());

  // A drag of the right edge.
  const QPoint edge = top->mapToGlobal(QPoint(top->width() - 2, top->height() / 2));
  ASSERT_EQ(frame->SendMessage(afx::WM_NCHITTEST, 0, afx::MakeLParam(frame->Left + top->width() - 2,
                                                                     frame->Top + top->height() / 2)),
            afx::HTRIGHT);
  EXPECT_TRUE(Drag(edge, QPoint(-150, 0), true, [&] {
    return std::abs(top->width() - (start.width() - 150)) <= 3 && frame->Width == top->width();
  }))
      << "the frame is " << top->width() << " wide, knows itself " << frame->Width << " wide";
  EXPECT_EQ(frame->Height, start.height());
  const QRect normal = top->geometry();

  // A double click maximises, another restores.
  DoubleClick(afx::HTCAPTION);
  EXPECT_TRUE(Until([&] { return afx::IsZoomed(frame) && top->size() == QSize(frame->Width, frame->Height); }))
      << "a double click did not maximise";
  const QSize whole = top->size();
  EXPECT_GT(whole.width(), normal.width());
  DoubleClick(afx::HTCAPTION);
  EXPECT_TRUE(Until([&] { return !afx::IsZoomed(frame) && top->geometry() == normal; }))
      << "a double click did not restore: " << afx::IsZoomed(frame) << " " << top->x() << "," << top->y() << " "
      << top->width() << "x" << top->height() << " for " << normal.x() << "," << normal.y() << " " << normal.width()
      << "x" << normal.height();

  // The buttons: maximise, restore, minimise, close.
  Click(afx::HTMAXBUTTON);
  EXPECT_TRUE(Until([&] { return afx::IsZoomed(frame) && top->size() == whole; })) << "maximise did not";
  Click(afx::HTMAXBUTTON);
  EXPECT_TRUE(Until([&] { return !afx::IsZoomed(frame) && top->geometry() == normal; })) << "restore did not";
  Click(afx::HTMINBUTTON);
  // Minimised: the window manager has taken it off the screen.
  EXPECT_TRUE(Until([&] {
    return afx::IsIconic(frame) && top->isMinimized() && gui::testing::ServerGeometry(top).isEmpty();
  })) << "minimise did not";
  frame->ShowWindow(afx::SW_RESTORE);
  ASSERT_TRUE(Until([&] { return !afx::IsIconic(frame) && top->isVisible() && !top->isMinimized(); }));
  PaintedOnScreen({top});
  const std::uint64_t id = frame->Id();
  Click(afx::HTCLOSE);
  EXPECT_TRUE(Until([&] { return plat::Component::FromId(id) == nullptr; })) << "the close button left the frame";
}

}  // namespace
