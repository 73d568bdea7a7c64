// Boxes and dialogs: shown by Qt, answered by the person, while the core
// keeps running.
#include <QAbstractButton>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <fstream>
#include <optional>

#include "gui/backend_choice.h"
#include "qt_forms_support.h"

namespace {

using namespace vcl;
using gui::testing::QtFixture;

// Each test sets the backend's dialogShown hook, which receives the dialog Qt is showing, and
// answers it from a zero-delay timer so the answer runs inside that dialog's own event loop.
class DialogTest : public QtFixture {};

// How the person answers a box.
enum class Press { First, Second, Escape, Close };

// Returns the box's n-th button in a fixed role order (Ok, Yes, Abort, Retry, Ignore, No, Cancel),
// not Qt's on-screen order, or null when n is past the buttons present; for a Yes/No/Cancel box,
// n=1 gives No, which is why the Second press there answers IDNO.
QAbstractButton* NthButton(QMessageBox* mb, int n) {
  QList<QAbstractButton*> buttons = mb->buttons();
  // Qt lays the buttons out by role; the core's order is what they were added in.
  std::vector<QAbstractButton*> ordered;
  for (QMessageBox::StandardButton sb : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::Abort, QMessageBox::Retry,
                                         QMessageBox::Ignore, QMessageBox::No, QMessageBox::Cancel}) {
    if (QAbstractButton* b = mb->button(sb)) ordered.push_back(b);
  }
  return n < static_cast<int>(ordered.size()) ? ordered[static_cast<std::size_t>(n)] : nullptr;
}

TEST_F(DialogTest, MessageBoxesShowTheirButtonsAndAnswerThePressedOne) {
  // Each case pairs the core's flags with the icon and button count Qt must show, the press to
  // make and the answer MessageBox must return; Escape and Close give the box's escape answer,
  // e.g. IDNO for Yes/No, IDCANCEL for Ok/Cancel and IDABORT for Abort/Retry/Ignore.
  struct Case {
    unsigned flags;
    QMessageBox::Icon icon;
    int buttons;
    Press press;
    int answer;
  };
  const Case cases[] = {
      {MB_OK | MB_ICONERROR, QMessageBox::Critical, 1, Press::First, IDOK},
      {MB_OK, QMessageBox::NoIcon, 1, Press::Escape, IDOK},
      {MB_YESNO | MB_ICONINFORMATION | MB_TOPMOST, QMessageBox::Information, 2, Press::First, IDYES},
      {MB_YESNO | MB_ICONQUESTION, QMessageBox::Question, 2, Press::Escape, IDNO},
      {MB_OKCANCEL | MB_ICONWARNING, QMessageBox::Warning, 2, Press::Close, IDCANCEL},
      {MB_YESNOCANCEL, QMessageBox::NoIcon, 3, Press::Second, IDNO},
      {MB_ABORTRETRYIGNORE, QMessageBox::NoIcon, 3, Press::Escape, IDABORT},
      {MB_RETRYCANCEL, QMessageBox::NoIcon, 2, Press::First, IDRETRY},
  };
  // What the hook reads off the open box, kept so it can be checked after MessageBox has returned.
  struct Seen {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    QString title, text;
    bool modal = false, topmost = false;
  };
  for (const Case& c : cases) {
    // Reset for each case, so a box that never shows fails the assertion below instead of passing
    // on the previous case's values.
    std::optional<Seen> seen;
    bool posted = false;
    // The hook captures c, seen and posted by reference; they stay alive because MessageBox blocks
    // until the timer's press answers the box.
    backend->dialogShown = [&](QWidget* d) {
      auto* mb = qobject_cast<QMessageBox*>(d);
      ASSERT_TRUE(mb);
      seen = Seen{mb->icon(), static_cast<int>(mb->buttons().size()), mb->windowTitle(), mb->text(), mb->isModal(),
                  static_cast<bool>(mb->windowFlags() & Qt::WindowStaysOnTopHint)};
      // Posted work runs while the box is open: the core's loop turns under it.
      ui.App().Post([&posted] { posted = true; });
      // The press waits for a zero-delay timer so it runs from the box's own loop after the hook
      // returns; by then the posted task must have run, showing the core kept turning while the
      // box was modal.
      QTimer::singleShot(0, [&, mb] {
        EXPECT_TRUE(posted) << "the core stood still under the box";
        switch (c.press) {
          case Press::First: NthButton(mb, 0)->click(); break;
          case Press::Second: NthButton(mb, 1)->click(); break;
          case Press::Escape: QTest::keyClick(mb, Qt::Key_Escape); break;
          case Press::Close: mb->close(); break;
        }
      });
    };
    // Blocks until the box is answered; the hook runs during this call.
    const int answer = MessageBox(nullptr, "Please Active Board First", "Kestrum", c.flags);
    // The flags are printed in hex so a failure names its case.
    ASSERT_TRUE(seen) << std::hex << c.flags;
    EXPECT_EQ(answer, c.answer) << std::hex << c.flags;
    EXPECT_EQ(seen->icon, c.icon) << std::hex << c.flags;
    EXPECT_EQ(seen->buttons, c.buttons) << std::hex << c.flags;
    EXPECT_EQ(seen->title, "Kestrum");
    EXPECT_EQ(seen->text, "Please Active Board First");
    EXPECT_TRUE(seen->modal);
    // Only MB_TOPMOST may add Qt's stay-on-top hint; of all the cases, only the third sets it.
    EXPECT_EQ(seen->topmost, (c.flags & MB_TOPMOST) != 0);
  }
}

TEST_F(DialogTest, BoxTextsKeepTheirLineBreaks) {
  QString text;
  backend->dialogShown = [&](QWidget* d) {
    text = qobject_cast<QMessageBox*>(d)->text();
    // d is captured by value so the timer can still click Ok after the hook has returned.
    QTimer::singleShot(0, [d] { qobject_cast<QMessageBox*>(d)->button(QMessageBox::Ok)->click(); });
  };
  // The core's text breaks with \r\n; the expectation below wants Qt to receive a lone \n.
  MessageBox(nullptr, "CAN Bus disconnected or firmwre not responding!\r\nPlease check the CAN bus connection first.",
             "Kestrum Error", MB_OK | MB_ICONERROR);
  EXPECT_EQ(text, "CAN Bus disconnected or firmwre not responding!\nPlease check the CAN bus connection first.");
}

TEST_F(DialogTest, AScriptedPersonReadsTheOpenBoxAndPressesItsDefaultButton) {
  // With no box open there is no text to read and nothing to press.
  EXPECT_EQ(gui::OpenBoxText(), std::nullopt);
  EXPECT_FALSE(gui::PressOpenBoxDefault());
  std::optional<std::string> inner;
  // The outer box's hook swaps in the inner box's hook before opening the inner box, so the second
  // dialogShown call reaches the inner handler.
  backend->dialogShown = [&](QWidget*) {
    // A box opened from inside another: the inner one is the open one, and
    // the outer one is open again once the inner one is answered.
    backend->dialogShown = [&](QWidget*) {
      // Read while the inner box is open; checked against "Inner" once everything has returned.
      inner = gui::OpenBoxText();
      QTimer::singleShot(0, [] { EXPECT_TRUE(gui::PressOpenBoxDefault()); });
    };
    // From the outer box's loop: the inner box must answer IDOK, after which the outer box is the
    // open one again, and pressing its default makes the outer MessageBox below return IDYES.
    QTimer::singleShot(0, [&] {
      EXPECT_EQ(MessageBox(nullptr, "Inner", "Kestrum", MB_OK), IDOK);
      EXPECT_EQ(gui::OpenBoxText(), "Outer?");
      EXPECT_TRUE(gui::PressOpenBoxDefault());
    });
  };
  EXPECT_EQ(MessageBox(nullptr, "Outer?", "Kestrum", MB_YESNO | MB_ICONQUESTION), IDYES);
  EXPECT_EQ(inner, "Inner");
  // Once both boxes are answered, no box is open.
  EXPECT_EQ(gui::OpenBoxText(), std::nullopt);
}

TEST_F(DialogTest, TheEepFilterFindsFilesOfEitherCaseAndAddsTheExtension) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Two files match the EEP pattern in different letter cases; the third must not match.
  for (const char* name : {"upper.EEP", "lower.eep", "other.txt"}) std::ofstream(dir.filePath(name).toStdString()) << "x";
  auto* form = Create<TForm>(&ui.App(), "Form_Main");
  auto* save = Create<TSaveDialog>(form, "SaveDialog_EEPROM");
  save->Filter = "EEP File|*.EEP";
  save->DefaultExt = "EEP";
  // ofOverwritePrompt must reach Qt as an overwrite confirmation, i.e. DontConfirmOverwrite
  // cleared.
  save->Options = TOpenOptions(ofOverwritePrompt) | ofHideReadOnly;
  save->InitialDir = dir.path().toStdString();
  QStringList matched;
  bool confirms = false;
  backend->dialogShown = [&](QWidget* d) {
    auto* fd = qobject_cast<QFileDialog*>(d);
    ASSERT_TRUE(fd);
    confirms = !fd->testOption(QFileDialog::DontConfirmOverwrite);
    const QString filter = fd->nameFilters().value(0);
    // Takes the text after the first '(' of the first name filter, minus its last character,
    // splits it at spaces into patterns and lists the directory's files that they match, sorted by
    // name.
    const QString patterns = filter.mid(filter.indexOf('(') + 1).chopped(1);
    matched = QDir(dir.path()).entryList(patterns.split(' '), QDir::Files, QDir::Name);
    QTimer::singleShot(0, [fd, &dir] {
      // The name has no extension, so DefaultExt must append one, giving config.EEP.
      fd->selectFile(dir.filePath("config"));
      static_cast<QDialog*>(fd)->accept();  // as the Save button does
    });
  };
  ASSERT_TRUE(save->Execute());
  EXPECT_EQ(matched, (QStringList{"lower.eep", "upper.EEP"}));
  EXPECT_TRUE(confirms);
  EXPECT_EQ(save->FileName(), dir.filePath("config.EEP").toStdString());

  // Rejecting the dialog counts as cancelling, so Execute returns false.
  backend->dialogShown = [](QWidget* d) { QTimer::singleShot(0, [d] { qobject_cast<QDialog*>(d)->reject(); }); };
  auto* open = Create<TOpenDialog>(form, "OpenDialog_EEPROM");
  EXPECT_FALSE(open->Execute()) << "cancelled";
}

TEST_F(DialogTest, TheColourDialogAnswersInTheCoresByteOrder) {
  auto* dialog = Create<TColorDialog>(&ui.App(), "ColorDialog1");
  // The core's red must reach Qt as pure red (255, 0, 0); the chosen (255, 128, 0) must come back
  // equal to plat::Rgb of the same components.
  dialog->Color = clRed;
  QColor initial;
  backend->dialogShown = [&](QWidget* d) {
    auto* cd = qobject_cast<QColorDialog*>(d);
    initial = cd->currentColor();
    QTimer::singleShot(0, [cd] {
      cd->setCurrentColor(QColor(255, 128, 0));
      static_cast<QDialog*>(cd)->accept();
    });
  };
  ASSERT_TRUE(dialog->Execute());
  EXPECT_EQ(initial, QColor(255, 0, 0));
  EXPECT_EQ(dialog->Color(), plat::Rgb(255, 128, 0));
}

}  // namespace

namespace {

// Qt's own dialogs speak the language the program asks for: the colour
// dialog's title, labels and buttons, the file dialogs' titles and buttons.
TEST_F(DialogTest, QtsOwnDialogsSpeakTheProgramsLanguage) {
  // An unknown language code is refused, and German must load from Qt's installed translations.
  EXPECT_FALSE(gui::UseQtTranslations("xx")) << "no such translation";
  ASSERT_TRUE(gui::UseQtTranslations("de")) << "Qt's German translations (qt6-translations-l10n) are missing";
  struct Seen {
    QString title;
    QStringList texts;  // of the buttons and labels
  };
  // Collects the dialog's title and the texts of every button and label among all its descendants.
  auto look = [](QWidget* d) {
    Seen seen{d->windowTitle(), {}};
    for (auto* b : d->findChildren<QAbstractButton*>()) seen.texts << b->text();
    for (auto* l : d->findChildren<QLabel*>()) seen.texts << l->text();
    return seen;
  };
  // Points the hook at the given Seen and rejects the dialog after reading it, so each Execute
  // below returns false; seen must outlive that Execute.
  auto answer = [&](Seen& seen) {
    backend->dialogShown = [&seen, look](QWidget* d) {
      seen = look(d);
      QTimer::singleShot(0, [d] { qobject_cast<QDialog*>(d)->reject(); });
    };
  };

  Seen colour;
  answer(colour);
  EXPECT_FALSE(Create<TColorDialog>(&ui.App(), "ColorDialog1")->Execute());
  EXPECT_EQ(colour.title, "Farbauswahl");
  // The mnemonic '&' stays in the text, so the match includes it.
  EXPECT_TRUE(colour.texts.contains("Grundfar&ben")) << colour.texts.join('|').toStdString();
  EXPECT_TRUE(colour.texts.contains("Abbrechen")) << colour.texts.join('|').toStdString();
  // The English text must be replaced, not only joined by the German.
  EXPECT_FALSE(colour.texts.contains("Cancel"));

  auto* form = Create<TForm>(&ui.App(), "Form_Main");
  Seen save, open;
  answer(save);
  EXPECT_FALSE(Create<TSaveDialog>(form, "SaveDialog1")->Execute());
  EXPECT_EQ(save.title, "Speichern unter");
  answer(open);
  EXPECT_FALSE(Create<TOpenDialog>(form, "OpenDialog1")->Execute());
  EXPECT_EQ(open.title, "Öffnen");
  EXPECT_TRUE(open.texts.contains("Abbrechen")) << open.texts.join('|').toStdString();

  // The process's other tests see Qt's own English again.
  for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
    QCoreApplication::removeTranslator(t);
    delete t;
  }
}

}  // namespace
