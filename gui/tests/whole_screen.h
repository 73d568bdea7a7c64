#pragma once
// The whole screen as a person sees it. A test program that includes this
// header (and links gui_whole_screen) gets an X server of its own (Xvfb) with
// a window manager on it (openbox), which Qt shows the windows on;
// WholeScreen() is a picture of its root window. The server composes that
// picture from every mapped window in its stacking order, each cut to its
// shape, so it shows what covers what, what a mask cuts away and the title
// bars the window manager puts around the windows, which no grab of a single
// widget can. RealMouse moves and presses the server's own pointer (the XTest
// extension), so the window manager sees the input as it sees a person's.
//
// The server and the window manager are started before the first test (so
// before any QApplication), the first test runs only once the window manager
// manages the screen, and both are ended after the last test; they also end
// should the test program die.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <QGuiApplication>
#include <QImage>
#include <QMargins>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <initializer_list>
#include <string>

namespace gui::testing {

class XServerOfTheTest : public ::testing::Environment {
 public:
  // Empty when the server and its window manager run; else why they do not.
  static std::string& Failure() {
    static std::string failure = "the X server was never started";
    return failure;
  }

  void SetUp() override;
  void TearDown() override;

 private:
  pid_t server_ = -1;
  pid_t manager_ = -1;
};

inline ::testing::Environment* const kXServerOfTheTest =
    ::testing::AddGlobalTestEnvironment(new XServerOfTheTest);

// The name the window manager gives itself on the screen (_NET_WM_NAME of its
// check window); empty while none manages it.
std::string WindowManagerName();

// The room the window manager's frame takes around a top-level window
// (_NET_FRAME_EXTENTS: its title bar is the top); all zero for a window it
// does not decorate or does not manage.
QMargins FrameExtents(QWidget* window);

// The window's place and size as the X server has them now (after the
// window manager has dealt with what the program asked for), in root
// coordinates; empty for a window that is not made or not on the screen.
QRect ServerGeometry(QWidget* window);

// Waits until the server has mapped each window and Qt has painted it.
inline void PaintedOnScreen(std::initializer_list<QWidget*> windows) {
  for (QWidget* w : windows) {
    ASSERT_TRUE(w && w->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w->windowHandle())) << w->objectName().toStdString();
    w->repaint();
  }
  QCoreApplication::processEvents();
}

// The root window as the server shows it now.
inline QImage WholeScreen() {
  return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// The server's pointer and its left button, as a person's hand moves them:
// the events reach whichever client the server gives them to (the window
// manager during a move it runs). Each call returns once the server has
// taken the input; Qt sees it when its loop next turns.
struct RealMouse {
  static void MoveTo(const QPoint& onScreen);
  static void Press();
  static void Release();
  // Press and release where the pointer is.
  static void Click();
  // Waits until no client holds the pointer (the window manager ends a move
  // or size it ran, or a click it looked at first, once the button is up):
  // only then does the next input reach the windows as a hand's would.
  static bool Free();
  // Whether another client holds the pointer now (the window manager while
  // it runs a move or size asked of it).
  static bool Held();
};

// The server's keyboard, pressed as a hand presses it.
struct RealKeyboard {
  // Presses and releases the key of the X key symbol (XK_Caps_Lock, ...).
  static void Tap(unsigned long keysym);
};

// Of the window's own pixels (its grab) within `area` (window coordinates)
// that pass `counts`, the share the screen shows at the window's place.
template <class Counts>
double ShareShown(const QImage& screen, QWidget* window, const QImage& own, const QRect& area, Counts counts) {
  const QPoint at = window->geometry().topLeft();
  int compared = 0;
  int shown = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (!own.rect().contains(x, y) || !screen.rect().contains(at.x() + x, at.y() + y)) continue;
      const QRgb pixel = own.pixel(x, y);
      if (!counts(QPoint(x, y), pixel)) continue;
      ++compared;
      if (screen.pixel(at.x() + x, at.y() + y) == pixel) ++shown;
    }
  }
  return compared == 0 ? 0.0 : static_cast<double>(shown) / compared;
}

}  // namespace gui::testing
