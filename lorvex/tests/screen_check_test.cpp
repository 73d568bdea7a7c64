// The version check on a whole screen (an X server of the test's own, with a
// window manager): the
// progress window shows its bar and its stage while the server keeps the
// viewer waiting, what a trace client sends meanwhile is filed, and a
// person's clicks and keys reach no window; a window the program asks to
// paint now is on the screen before the program goes on. Judged by pictures
// of the root window.

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>

#include "gui/frame_rendering.h"
#include "http_server.h"
#include "lorvex/lorvex_app.h"
#include "lorvex/main_frame.h"
#include "lorvex/resource.h"
#include "lorvex/update_check.h"
#include "lorvex/web_update_agent.h"
#include "platform/ipc/socket_directory.h"
#include "platform/ipc/trace_sender.h"
#include "qt_support.h"
#include "qt_viewer.h"
#include "temp_dir.h"
#include "screen_viewer.h"
#include "whole_screen.h"

namespace {

using gui::testing::FrameExtents;
using gui::testing::PaintedOnScreen;
using gui::testing::RealMouse;
using gui::testing::ShareShown;
using gui::testing::WholeScreen;
using test_support::HttpReply;
using test_support::HttpServer;
using test_support::ScopedEnv;

class CheckOnTheScreen : public ViewerFrameOnTheScreen {
 protected:
  // The share of what the window draws in `area` (its own picture now, all
  // but the area's background) that the screen shows at the window's place;
  // 0 when the window draws nothing there.
  static double DrawnShareOnScreen(QWidget* top, const QRect& area, int* drawn = nullptr) {
    const QImage own = top->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb background = own.pixel(area.topLeft());
    int count = 0;
    auto counts = [&](QPoint, QRgb pixel) {
      if (pixel == background) return false;
      ++count;
      return true;
    };
    const double share = ShareShown(WholeScreen(), top, own, area, counts);
    if (drawn) *drawn = count;
    return share;
  }
  // Where a control of the dialog lies in its top-level widget, and that widget.
  QRect AreaOf(afx::CWnd& dialog, afx::UINT control, QWidget** top) {
    QWidget* w = WidgetOf(dialog.GetDlgItem(control));
    *top = w ? w->window() : nullptr;
    return w ? QRect(w->mapTo(*top, QPoint(0, 0)), w->size()) : QRect();
  }

};

TEST_F(CheckOnTheScreen, UpdateWindowPutsTheWindowsNewLookOnTheScreenBeforeTheProgramGoesOn) {
  CDlgUpdateProgress dlg(frame);
  ASSERT_TRUE(dlg.Create(IDD_UPDATE_PROGRESS, frame));
  dlg.ShowWindow(afx::SW_SHOW);
  dlg.m_ctlProgress.SetRange32(0, 3);
  Flush();
  QWidget* top = nullptr;
  const QRect text = AreaOf(dlg, IDC_UPDATE_STATUS, &top);
  const QRect bar = AreaOf(dlg, IDC_UPDATE_PROGRESS, &top);
  ASSERT_TRUE(top);
  PaintedOnScreen({top});

  // The program changes the window and asks for it to be painted, and
  // looks at the screen before Qt's loop turns again.
  dlg.m_strStatus = "Retrieving data from server...";
  dlg.UpdateData(afx::FALSE);
  dlg.m_ctlProgress.SetPos(2);
  dlg.UpdateWindow();
  int textPixels = 0, barPixels = 0;
  EXPECT_GT(DrawnShareOnScreen(top, text, &textPixels), 0.95) << "the new text is not on the screen";
  EXPECT_GT(DrawnShareOnScreen(top, bar.adjusted(2, 2, -2, -2), &barPixels), 0.95) << "the bar is not on the screen";
  EXPECT_GT(textPixels, 50);
  EXPECT_GT(barPixels, 50);
  dlg.DestroyWindow();
}

TEST_F(CheckOnTheScreen, AgainstAServerThatNeverAnswersTheProgressWindowShowsItsBarAndTextAndTracesAreFiled) {
  constexpr std::size_t kRecords = 500;
  std::atomic<bool> asked{false};
  HttpReply silent;
  silent.silent = true;
  silent.onRequest = [&asked] { asked = true; };
  std::optional<HttpServer> server(std::in_place, silent);
  ScopedEnv serverEnv(kUpdateServerVariable, server->Base().c_str());
  ScopedEnv noProxy("http_proxy", nullptr), noProxyUpper("HTTP_PROXY", nullptr), noAll("all_proxy", nullptr);

  struct Seen {
    bool progressShown = false;
    double text = 0, bar = 0;
    int textPixels = 0, barPixels = 0;
    bool tracesSent = false;
    std::size_t filed = 0;
    bool menuOpened = false;
    bool progressStayed = false;
    int titleBar = 0;
    int phase = 0;
    bool done = false;
  } seen;
  const auto begin = std::chrono::steady_clock::now();
  // What the test does while the check runs, on the window thread, each
  // time Qt's loop turns a timer tick.
  QTimer look;
  look.setInterval(50);
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (seen.done) return;
    CDlgUpdateProgress* progress = nullptr;
    for (plat::Window* w : ui.App().TopLevelWindows()) {
      if (auto* p = dynamic_cast<CDlgUpdateProgress*>(w)) progress = p;
    }
    const bool late = std::chrono::steady_clock::now() - begin > std::chrono::seconds(20);
    if (!progress || !asked) {
      if (late) seen.done = true;
      return;
    }
    seen.progressShown = true;
    if (!seen.tracesSent) {
      plat::ipc::TraceSender client(dir.path() + "/sock/" + plat::ipc::kSocketFileName);
      for (std::size_t i = 0; i < kRecords; ++i) {
        client.Send(plat::ipc::TraceMessage::kString, 3, 0, "cli#~d#~t#~record " + std::to_string(i));
      }
      seen.tracesSent = true;
      return;
    }
    QWidget* top = nullptr;
    const QRect text = AreaOf(*progress, IDC_UPDATE_STATUS, &top);
    const QRect bar = AreaOf(*progress, IDC_UPDATE_PROGRESS, &top);
    seen.text = DrawnShareOnScreen(top, text, &seen.textPixels);
    seen.bar = DrawnShareOnScreen(top, bar.adjusted(2, 2, -2, -2), &seen.barPixels);
    seen.filed = app->TraceEntries.size();
    seen.titleBar = FrameExtents(top).top();
    const bool painted = seen.text > 0.95 && seen.bar > 0.95;
    if ((!painted || seen.filed < kRecords) && !late) return;

    // A person clicks the menu bar with the server's pointer and presses
    // the key of "open"; at the next tick, clicks the progress window's close
    // box; at the one after, looks: nothing opened, nothing closed.
    QWidget* main = WidgetOf(frame);
    switch (seen.phase++) {
      case 0:
        if (auto* menuBar = main ? main->findChild<QMenuBar*>() : nullptr) {
          RealMouse::MoveTo(menuBar->mapToGlobal(menuBar->actionGeometry(menuBar->actions().value(0)).center()));
          RealMouse::Click();
          RealMouse::Free();
        }
        QTest::keyClick(main, Qt::Key_O, Qt::ControlModifier);
        return;
      case 1:
        seen.menuOpened = QApplication::activePopupWidget() != nullptr;
        if (seen.titleBar > 0) {
          // The close box lies at the title bar's right end.
          const QRect outer = top->frameGeometry();
          RealMouse::MoveTo(QPoint(outer.right() - seen.titleBar / 2, outer.top() + seen.titleBar / 2));
          RealMouse::Click();
          RealMouse::Free();
        }
        return;
      default:
        seen.progressStayed = progress->IsWindowVisible() != 0;
        break;
    }
    seen.done = true;
    // The server goes: the transfer fails, and the check ends with its box.
    server.reset();
  });
  std::string boxText;
  int otherDialogs = 0;
  backend->dialogShown = [&](QWidget* d) {
    auto* box = qobject_cast<QMessageBox*>(d);
    if (!box) {
      ++otherDialogs;
      QTimer::singleShot(0, [d] { d->close(); });
      return;
    }
    boxText = box->text().toStdString();
    QTimer::singleShot(0, [box] { box->button(QMessageBox::Ok)->click(); });
  };
  look.start();
  EXPECT_TRUE(afx::person::ChooseCommand(frame, ID_CHECK_VERSION));
  look.stop();

  EXPECT_TRUE(seen.progressShown) << "the check showed no progress window while the server was silent";
  EXPECT_GT(seen.text, 0.95) << "the stage text is not on the screen";
  EXPECT_GT(seen.bar, 0.95) << "the bar is not on the screen";
  EXPECT_GT(seen.textPixels, 50);
  EXPECT_GT(seen.barPixels, 50);
  EXPECT_EQ(seen.filed, kRecords) << "traces filed during the check";
  EXPECT_GT(seen.titleBar, 0) << "the progress window has no title bar";
  EXPECT_FALSE(seen.menuOpened);
  EXPECT_TRUE(seen.progressStayed) << "the close box closed the progress window during the check";
  EXPECT_EQ(otherDialogs, 0) << "the file dialog opened";
  EXPECT_EQ(boxText,
            "An error occured while checking version or while attempting to go online. Please go online manually and "
            "try again.");
}

// A person chooses the check from the "?" menu with the server's pointer:
// while the server keeps the viewer waiting, the menu is gone from the
// screen and the frame shows again where it was.
TEST_F(CheckOnTheScreen, TheMenuTheCheckWasChosenFromIsGoneFromTheScreenWhileTheServerWaits) {
  std::atomic<bool> asked{false};
  HttpReply silent;
  silent.silent = true;
  silent.onRequest = [&asked] { asked = true; };
  std::optional<HttpServer> server(std::in_place, silent);
  ScopedEnv serverEnv(kUpdateServerVariable, server->Base().c_str());
  ScopedEnv noProxy("http_proxy", nullptr), noProxyUpper("HTTP_PROXY", nullptr), noAll("all_proxy", nullptr);

  QWidget* main = WidgetOf(frame);
  ASSERT_TRUE(main);
  PaintedOnScreen({main});
  auto* menuBar = main->findChild<QMenuBar*>();
  ASSERT_TRUE(menuBar);
  QAction* help = nullptr;
  for (QAction* a : menuBar->actions()) {
    if (a->text() == "&?") help = a;
  }
  ASSERT_TRUE(help);
  RealMouse::MoveTo(menuBar->mapToGlobal(menuBar->actionGeometry(help).center()));
  RealMouse::Click();
  RealMouse::Free();
  ASSERT_TRUE(QTest::qWaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }, 5000))
      << "the menu did not open";
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  QAction* item = gui::testing::MenuItem(menu, QString::fromUtf8("Auf neue &Version pr\xc3\xbc" "fen"));
  ASSERT_TRUE(item);
  // Where the menu lies, in the frame's widget.
  const QRect menuArea(main->mapFromGlobal(menu->mapToGlobal(QPoint(0, 0))), menu->size());

  struct Seen {
    bool during = false;
    bool popupOpen = true;
    double frameShown = 0;
    bool done = false;
  } seen;
  const auto begin = std::chrono::steady_clock::now();
  QTimer look;
  look.setInterval(50);
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (seen.done) return;
    bool checking = false;
    for (plat::Window* w : ui.App().TopLevelWindows()) checking |= dynamic_cast<CDlgUpdateProgress*>(w) != nullptr;
    const bool late = std::chrono::steady_clock::now() - begin > std::chrono::seconds(20);
    if (!checking || !asked) {
        seen.done = late;
      return;
    }
    seen.during = true;
    seen.popupOpen = QApplication::activePopupWidget() != nullptr;
    const QImage own = main->grab().toImage().convertToFormat(QImage::Format_RGB32);
    seen.frameShown = ShareShown(WholeScreen(), main, own, menuArea, [](QPoint, QRgb) { return true; });
    if (seen.frameShown < 0.95 && !late) return;
    seen.done = true;
    server.reset();  // the transfer fails, and the check ends with its box
  });
  backend->dialogShown = [](QWidget* d) {
    if (auto* box = qobject_cast<QMessageBox*>(d)) QTimer::singleShot(0, [box] { box->button(QMessageBox::Ok)->click(); });
  };
  look.start();
  // The open menu holds the pointer (as a menu does): the click is not
  // waited for beyond the server's taking it.
  RealMouse::MoveTo(menu->mapToGlobal(menu->actionGeometry(item).center()));
  RealMouse::Click();
  // The click chooses the command as Qt's loop turns: the check runs inside this wait.
  EXPECT_TRUE(QTest::qWaitFor([&] { return seen.done; }, 40000));
  look.stop();

  EXPECT_TRUE(seen.during) << "the check did not run while the server was silent";
  EXPECT_FALSE(seen.popupOpen) << "the menu stayed open during the check";
  EXPECT_GT(seen.frameShown, 0.95) << "the screen still shows the menu where the frame lies";
}

}  // namespace
