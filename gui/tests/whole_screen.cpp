// The X server and the window manager of whole_screen.h, and the pointer
// that the XTest extension moves. Xlib stays in here: its macros (None,
// Bool, Status, ...) would clash with the tests' own names.

#include "whole_screen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace gui::testing {

namespace {

// The window a property of `window` names, or 0.
::Window WindowProperty(Display* display, ::Window window, Atom property) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  ::Window out = 0;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
          Success &&
      type == XA_WINDOW && format == 32 && count == 1 && data) {
    out = *reinterpret_cast<::Window*>(data);
  }
  if (data) XFree(data);
  return out;
}

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// The window manager's check window, as the window manager standard has it:
// the root names it, and it names itself (a stale property of a manager that
// ended names a window that is gone or does not name itself).
std::string ManagerOn(Display* display) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  const ::Window root = DefaultRootWindow(display);
  const ::Window w = WindowProperty(display, root, check);
  if (!w || WindowProperty(display, w, check) != w) return {};
  const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::string out = "(unnamed)";
  if (XGetWindowProperty(display, w, name, 0, 64, False, utf8, &type, &format, &count, &after, &data) == Success &&
      type == utf8 && format == 8 && data && count > 0) {
    out.assign(reinterpret_cast<const char*>(data), count);
  }
  if (data) XFree(data);
  return out;
}

// Forks a child that goes with the test program, however that ends.
pid_t Child() {
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);
  }
  return pid;
}

void End(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  pid = -1;
}

// The pointer's own connection to the server, open for the whole program.
Display* PointerConnection() {
  static Display* display = [] {
    Display* d = XOpenDisplay(nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    if (d && !XTestQueryExtension(d, &event, &error, &major, &minor)) {
      XCloseDisplay(d);
      d = nullptr;
    }
    return d;
  }();
  return display;
}

}  // namespace

void XServerOfTheTest::SetUp() {
  int fds[2];
  if (::pipe(fds) != 0) return;
  server_ = Child();
  if (server_ == 0) {
    ::close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  if (server_ < 0) {
    ::close(fds[0]);
    Failure() = "fork failed";
    return;
  }
  // The server writes its display number once it takes connections.
  std::string number;
  for (;;) {
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, 30000) <= 0) break;
    char c;
    if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  ::close(fds[0]);
  if (number.empty()) {
    Failure() = "Xvfb did not start (is the package xvfb installed?)";
    return;
  }
  ::setenv("DISPLAY", (":" + number).c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  ::unsetenv("WAYLAND_DISPLAY");

  manager_ = Child();
  if (manager_ == 0) {
    // Its stock configuration, not one a user of this machine keeps; its
    // chatter (no menu file, ...) is no part of the test's output.
    ::setenv("XDG_CONFIG_HOME", "/nonexistent", 1);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (manager_ < 0) {
    Failure() = "fork failed";
    return;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    Failure() = "no connection to the test's X server";
    return;
  }
  XErrorHandler before = XSetErrorHandler(IgnoreErrors);  // a check window may go while it is read
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::string manager;
  bool ended = false;
  while ((manager = ManagerOn(display)).empty() && std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (::waitpid(manager_, &status, WNOHANG) == manager_) {
      manager_ = -1;
      ended = true;
      break;
    }
    ::poll(nullptr, 0, 10);
  }
  XSetErrorHandler(before);
  XCloseDisplay(display);
  if (manager.empty()) {
    Failure() = ended ? "openbox did not start (is the package openbox installed?)"
                      : "openbox did not manage the screen within 30 s";
    return;
  }
  Failure().clear();
}

void XServerOfTheTest::TearDown() {
  End(manager_);
  End(server_);
}

std::string WindowManagerName() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return {};
  XErrorHandler before = XSetErrorHandler(IgnoreErrors);
  std::string out = ManagerOn(display);
  XSetErrorHandler(before);
  XCloseDisplay(display);
  return out;
}

QMargins FrameExtents(QWidget* window) {
  if (!window || !window->windowHandle()) return {};
  Display* display = PointerConnection();
  if (!display) return {};
  const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  QMargins out;
  XErrorHandler before = XSetErrorHandler(IgnoreErrors);
  if (XGetWindowProperty(display, static_cast<::Window>(window->winId()), extents, 0, 4, False, XA_CARDINAL, &type,
                         &format, &count, &after, &data) == Success &&
      type == XA_CARDINAL && format == 32 && count == 4 && data) {
    // Left, right, top, bottom; Xlib hands 32-bit items as longs.
    const auto* v = reinterpret_cast<const long*>(data);
    out = QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]), static_cast<int>(v[3]));
  }
  if (data) XFree(data);
  XSetErrorHandler(before);
  return out;
}

QRect ServerGeometry(QWidget* window) {
  if (!window || !window->windowHandle()) return {};
  Display* display = PointerConnection();
  if (!display) return {};
  const auto w = static_cast<::Window>(window->winId());
  XErrorHandler before = XSetErrorHandler(IgnoreErrors);
  XWindowAttributes a{};
  int x = 0, y = 0;
  ::Window child = 0;
  QRect out;
  if (XGetWindowAttributes(display, w, &a) && a.map_state == IsViewable &&
      XTranslateCoordinates(display, w, DefaultRootWindow(display), 0, 0, &x, &y, &child)) {
    out = QRect(x, y, a.width, a.height);
  }
  XSetErrorHandler(before);
  return out;
}

void RealMouse::MoveTo(const QPoint& onScreen) {
  Display* d = PointerConnection();
  ASSERT_TRUE(d) << "no XTest on the test's X server";
  XTestFakeMotionEvent(d, -1, onScreen.x(), onScreen.y(), CurrentTime);
  XSync(d, False);
}

void RealMouse::Press() {
  Display* d = PointerConnection();
  ASSERT_TRUE(d) << "no XTest on the test's X server";
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XSync(d, False);
}

void RealMouse::Release() {
  Display* d = PointerConnection();
  ASSERT_TRUE(d) << "no XTest on the test's X server";
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XSync(d, False);
}

void RealMouse::Click() {
  Press();
  Release();
}

namespace {
// Whether another client holds the pointer now (a grab of our own fails).
bool HeldByAnother(Display* d) {
  if (XGrabPointer(d, DefaultRootWindow(d), False, 0, GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime) ==
      GrabSuccess) {
    XUngrabPointer(d, CurrentTime);
    XSync(d, False);
    return false;
  }
  return true;
}

template <class Done>
bool Within10s(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  do {
    if (done()) return true;
    ::poll(nullptr, 0, 10);
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}
}  // namespace

bool RealMouse::Held() {
  Display* d = PointerConnection();
  return d && HeldByAnother(d);
}

bool RealMouse::Free() {
  Display* d = PointerConnection();
  return d && Within10s([d] { return !HeldByAnother(d); });
}

void RealKeyboard::Tap(unsigned long keysym) {
  Display* d = PointerConnection();
  ASSERT_TRUE(d) << "no XTest on the test's X server";
  const KeyCode key = XKeysymToKeycode(d, keysym);
  ASSERT_NE(key, 0) << "no key for " << keysym;
  XTestFakeKeyEvent(d, key, True, CurrentTime);
  XTestFakeKeyEvent(d, key, False, CurrentTime);
  XSync(d, False);
}

}  // namespace gui::testing
