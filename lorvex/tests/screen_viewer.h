#pragma once
// The viewer's frame on a whole screen (an X server of the test's own, with a
// window manager), put at (60, 40) in 900 x 640 and at rest there before a
// test begins.

#include <QRect>
#include <QTest>
#include <QWidget>

#include <optional>

#include "gui/frame_rendering.h"
#include "lorvex/lorvex_app.h"
#include "lorvex/main_frame.h"
#include "qt_support.h"
#include "qt_viewer.h"
#include "temp_dir.h"
#include "whole_screen.h"

class ViewerFrameOnTheScreen : public PrivateViewerFolders, public gui::testing::QtFrameFixture {
 protected:
  ViewerFrameOnTheScreen() { gui::UseFrameRenderings(); }
  void SetUp() override {
    ASSERT_EQ(gui::testing::XServerOfTheTest::Failure(), "");
    ASSERT_NE(gui::testing::WindowManagerName(), "") << "no window manager on the screen";
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    app.emplace();
    app->SetCommandLine({"lorvex", "/Automation"});  // no splash in the way
    ASSERT_TRUE(app->InitInstance());
    frame = dynamic_cast<CMainFrame*>(app->m_pMainWnd);
    ASSERT_TRUE(frame);
    // Room for a sheet or a dialog over it, on the screen.
    const QRect put(60, 40, 900, 640);
    frame->MoveWindow(put.x(), put.y(), put.width(), put.height());
    frame->ShowWindow(afx::SW_SHOW);
    Flush();
    // The window manager answers on its own time: the frame is where it was put
    // once the server has it there and the program has heard of it.
    QWidget* top = WidgetOf(frame);
    ASSERT_TRUE(top);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          Flush();
          return gui::testing::ServerGeometry(top) == put && top->geometry() == put &&
                 QRect(frame->Left, frame->Top, frame->Width, frame->Height) == put;
        },
        10000))
        << "the frame never came to rest where it was put";
  }
  void TearDown() override {
    backend->beforeBlocking = nullptr;
    backend->dialogShown = nullptr;
    if (app && app->m_pMainWnd) app->m_pMainWnd->DestroyWindow();
    if (app) app->ExitInstance();
    app.reset();
  }

  std::optional<CLorvexApp> app;
  CMainFrame* frame = nullptr;
};
