/*
 * Picks Qt or the headless backend for a program, and gives a scripted person Qt-only helpers:
 * translations, pictures of a window or of the screen, and answers to colour dialogs and message
 * boxes. Each helper finds the Qt backend by casting the current application's backend. When the
 * program is not shown by Qt, each helper returns false or nothing, or does nothing. Pictures
 * first flush what changed in the core, and create the target folder when it is missing.
 */
#include "gui/backend_choice.h"

#include <QColorDialog>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "convert.h"
#include "platform/ui/application.h"
#include "qt_backend.h"

namespace gui {

namespace {
// True only for a variable that is set and non-empty, so "DISPLAY=" counts as unset.
bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}
}  // namespace

void InstallBackend(plat::Application& app, int& argc, char** argv) {
  // Strip the switch so the program's own parsing never sees it.
  bool headless = false;
  // Compacts argv in place: "prog --headless a" becomes "prog a" with out at 2. Since entries are
  // only ever removed, argv[out] stays inside the original array.
  int out = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--headless") == 0) headless = true;
    else argv[out++] = argv[i];
  }
  // With argc 0 the loop never runs and out stays 1; writing argv[1] would then go past the
  // terminating null.
  if (argc > 0) {
    argc = out;
    argv[argc] = nullptr;
  }
  if (headless || !(Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM"))) {
    app.SetBackend(std::make_shared<plat::HeadlessBackend>());
    return;
  }
  auto backend = std::make_shared<QtBackend>(app, argc, argv);
  if (Set(kScreenshotFolderVariable)) backend->SetScreenshotFolder(std::getenv(kScreenshotFolderVariable));
  app.SetBackend(backend);
}

namespace {
// Null when no application exists or when its backend is not Qt's (the headless one).
QtBackend* CurrentQtBackend() {
  plat::Application* app = plat::Application::Current();
  return app ? dynamic_cast<QtBackend*>(&app->GetBackend()) : nullptr;
}
}  // namespace

bool UseQtTranslations(const std::string& language) {
  if (!CurrentQtBackend() || !QCoreApplication::instance()) return false;
  // Owned by the application, which it serves for the rest of its life.
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(QString::fromStdString("qtbase_" + language),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return false;
  }
  return true;
}

bool ShownByQt() { return CurrentQtBackend() != nullptr; }

bool SaveScreenshot(plat::Window& window, const std::string& path) {
  QtBackend* backend = CurrentQtBackend();
  if (!backend) return false;
  // Mirrors pending core changes first; otherwise the picture would miss them.
  plat::Application::Current()->Flush();
  QWidget* w = backend->WidgetOf(&window);
  if (!w || !w->isVisible()) return false;
  const QString file = QString::fromStdString(path);
  QDir().mkpath(QFileInfo(file).absolutePath());
  return w->grab().save(file, "PNG");
}

void AnswerNextColorDialog(std::uint32_t color, const std::string& path) {
  QtBackend* backend = CurrentQtBackend();
  if (!backend) return;
  // The copies below are taken before the hook is cleared, because clearing it destroys this
  // lambda and its captures.
  backend->dialogShown = [backend, color, path](QWidget* shown) {
    // Answers once: the seam goes (and this function with it) before anything else.
    const std::uint32_t colour = color;
    const std::string picture = path;
    backend->dialogShown = nullptr;
    auto* dialog = qobject_cast<QColorDialog*>(shown);
    if (!dialog) return;
    // The dialog may close during the 500 ms wait; the guard then reads null and the answer is
    // skipped.
    QPointer<QColorDialog> guard(dialog);
    QTimer::singleShot(500, [guard, colour, picture] {
      if (!guard) return;
      guard->setCurrentColor(ToQColor(colour));
      if (!picture.empty() && SaveScreenPicture(picture)) std::printf("%s\n", picture.c_str());
      guard->accept();
    });
  };
}

std::optional<std::string> OpenBoxText() {
  QtBackend* backend = CurrentQtBackend();
  QMessageBox* box = backend ? backend->OpenBox() : nullptr;
  if (!box) return std::nullopt;
  return box->text().toStdString();
}

bool PressOpenBoxDefault() {
  QtBackend* backend = CurrentQtBackend();
  QMessageBox* box = backend ? backend->OpenBox() : nullptr;
  // A box without a default button is treated like no box.
  if (!box || !box->defaultButton()) return false;
  box->defaultButton()->click();
  return true;
}

bool SaveScreenPicture(const std::string& path) {
  if (!CurrentQtBackend()) return false;
  plat::Application::Current()->Flush();
  // What was just mirrored is painted now, not on the loop's next turn (which
  // could run the program's own events here).
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible()) w->repaint();
  }
  QScreen* screen = QGuiApplication::primaryScreen();
  // A null pixmap, as on platforms that give no picture of the screen, yields false.
  const QPixmap picture = screen ? screen->grabWindow(0) : QPixmap();
  if (picture.isNull()) return false;
  const QString file = QString::fromStdString(path);
  QDir().mkpath(QFileInfo(file).absolutePath());
  return picture.save(file, "PNG");
}

}  // namespace gui
