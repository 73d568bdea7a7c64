// The viewer's printing through Qt's print support (Qt's offscreen
// platform): the print dialog printing into a PDF file, the printer set-up
// kept for the next print, and the preview. The files are read back with
// poppler's pdfinfo and pdftoppm.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>

#include <deque>
#include <functional>
#include <string>

#include "qt_viewer.h"

namespace {

struct PdfPages {
  int count = -1;
  QString size;      // "595 x 842 pts (A4)"
  bool blank = false;  // every page white all over
};

QString Run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(30000) || p.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
    return {};
  }
  return QString::fromUtf8(p.readAllStandardOutput());
}

// What the PDF file holds, as poppler reads it.
PdfPages ReadPdf(const std::string& path, const std::string& pictures) {
  PdfPages out;
  const QString info = Run("pdfinfo", {QString::fromStdString(path)});
  const QRegularExpressionMatch pages = QRegularExpression("Pages:\\s+(\\d+)").match(info);
  if (pages.hasMatch()) out.count = pages.captured(1).toInt();
  const QRegularExpressionMatch size = QRegularExpression("Page size:\\s+([^\\n]+)").match(info);
  if (size.hasMatch()) out.size = size.captured(1).trimmed();
  Run("pdftoppm", {"-r", "20", "-gray", QString::fromStdString(path), QString::fromStdString(pictures)});
  out.blank = out.count > 0;
  for (int page = 1; page <= out.count; ++page) {
    QImage image;
    // pdftoppm numbers the pictures with as many digits as the last page needs.
    for (const QString& name : {QString("%1-%2.pgm").arg(QString::fromStdString(pictures)).arg(page),
                                QString("%1-0%2.pgm").arg(QString::fromStdString(pictures)).arg(page)}) {
      if (image.load(name)) break;
    }
    if (image.isNull()) {
      ADD_FAILURE() << "page " << page << " was not rendered";
      out.blank = false;
      continue;
    }
    for (int y = 0; y < image.height() && out.blank; ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (qGray(image.pixel(x, y)) != 255) {
          out.blank = false;
          break;
        }
      }
    }
  }
  return out;
}

class ViewerPrinting : public QtViewer {
 protected:
  void SetUp() override {
    QtViewer::SetUp();
    if (HasFatalFailure()) return;
    Flush();
  }
  void TearDown() override {
    backend->dialogShown = nullptr;
    QtViewer::TearDown();
  }

  // Sends the command; each dialog it shows is handed to the next step in
  // turn, from Qt's own loop as a person's action comes.
  void WithDialogs(afx::UINT command, std::vector<std::function<void(QDialog*)>> steps) {
    std::deque<std::function<void(QDialog*)>> next(steps.begin(), steps.end());
    backend->dialogShown = [&](QWidget* shown) {
      auto* dialog = qobject_cast<QDialog*>(shown);
      ASSERT_TRUE(dialog);
      if (next.empty()) {
        ADD_FAILURE() << "unexpected dialog " << dialog->windowTitle().toStdString();
        QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
        return;
      }
      auto step = std::move(next.front());
      next.pop_front();
      QTimer::singleShot(0, dialog, [step, dialog] { step(dialog); });
    };
    frame->SendMessage(afx::WM_COMMAND, command);
    backend->dialogShown = nullptr;
    EXPECT_TRUE(next.empty()) << next.size() << " dialog(s) never shown";
  }

  // In the print dialog: print into this PDF file.
  static void ChooseFile(QDialog* dialog, const std::string& path) {
    auto* printers = dialog->findChild<QComboBox*>("printers");
    ASSERT_TRUE(printers);
    const int file = printers->findText("PDF", Qt::MatchContains);
    ASSERT_GE(file, 0) << "the dialog offers no file to print into";
    printers->setCurrentIndex(file);
    auto* name = dialog->findChild<QLineEdit*>("filename");
    ASSERT_TRUE(name);
    name->setText(QString::fromStdString(path));
  }

  static bool MachineHasPrinter() { return !QPrinterInfo::defaultPrinter().isNull(); }
};

TEST_F(ViewerPrinting, ThePrintDialogPrintsTheViewsBlankPageIntoAPdfFile) {
  const std::string pdf = dir.File("trace.pdf");
  if (!MachineHasPrinter()) {
    // No printer: a direct print asks where to print, and cancelled prints nothing.
    WithDialogs(afx::ID_FILE_PRINT_DIRECT, {[](QDialog* d) {
                  EXPECT_TRUE(qobject_cast<QPrintDialog*>(d));
                  d->reject();
                }});
    EXPECT_EQ(ui.App().OpenBoxes(), 0);
  }
  WithDialogs(afx::ID_FILE_PRINT, {[&](QDialog* d) { d->reject(); }});
  EXPECT_FALSE(QFile::exists(QString::fromStdString(pdf))) << "a cancelled dialog printed";

  WithDialogs(afx::ID_FILE_PRINT, {[&](QDialog* d) {
                ASSERT_TRUE(qobject_cast<QPrintDialog*>(d));
                ChooseFile(d, pdf);
                d->accept();
              }});
  const PdfPages read = ReadPdf(pdf, dir.File("page"));
  EXPECT_EQ(read.count, 1);
  EXPECT_TRUE(read.blank);
  EXPECT_TRUE(read.size.startsWith("595 x 842")) << read.size.toStdString();
  ASSERT_TRUE(app->KeptPrinter());
  EXPECT_EQ(app->KeptPrinter()->outputFile, pdf);
}

TEST_F(ViewerPrinting, ThePrinterSetUpIsKeptForTheDirectPrintThatFollows) {
  const std::string pdf = dir.File("setup.pdf");
  WithDialogs(afx::ID_FILE_PRINT_SETUP, {[&](QDialog* d) {
                ASSERT_TRUE(qobject_cast<QPrintDialog*>(d));
                EXPECT_EQ(d->windowTitle(), "Print Setup");
                ChooseFile(d, pdf);
                // The sheet turned in the printer's properties, as a person does it.
                auto* properties = d->findChild<QPushButton*>("properties");
                ASSERT_TRUE(properties);
                QTimer::singleShot(0, [] {
                  QWidget* sheet = QApplication::activeModalWidget();
                  auto* landscape = sheet ? sheet->findChild<QRadioButton*>("landscape") : nullptr;
                  EXPECT_TRUE(landscape);
                  if (landscape) landscape->click();
                  if (auto* dialog = qobject_cast<QDialog*>(sheet)) dialog->accept();
                });
                properties->click();
                QPushButton* ok = nullptr;
                for (QPushButton* b : d->findChildren<QPushButton*>()) {
                  if (b->isVisible() && b->text() == "OK") ok = b;
                }
                ASSERT_TRUE(ok) << "the set-up has no OK button";
                ok->click();
              }});
  EXPECT_FALSE(QFile::exists(QString::fromStdString(pdf))) << "the set-up printed";
  ASSERT_TRUE(app->KeptPrinter());
  EXPECT_TRUE(app->KeptPrinter()->landscape);

  // The direct print takes the kept printer and sheet: no dialog.
  WithDialogs(afx::ID_FILE_PRINT_DIRECT, {});
  const PdfPages read = ReadPdf(pdf, dir.File("page"));
  EXPECT_EQ(read.count, 1);
  EXPECT_TRUE(read.blank);
  EXPECT_TRUE(read.size.startsWith("842 x 595")) << read.size.toStdString();
}

TEST_F(ViewerPrinting, ThePreviewShowsTheBlankPageAndClosesByItsButtonOrTheWindowsClose) {
  const std::string pdf = dir.File("preview.pdf");
  auto preview = [](bool byButton) {
    return [byButton](QDialog* d) {
      auto* pages = d->findChild<QPrintPreviewWidget*>("pages");
      ASSERT_TRUE(pages);
      EXPECT_EQ(pages->pageCount(), 1);
      auto* close = d->findChild<QPushButton*>("closePreview");
      ASSERT_TRUE(close);
      EXPECT_EQ(close->text(), QString::fromUtf8("S&chlie\xc3\x9f" "en"));
      if (byButton) close->click();
      else d->close();
    };
  };
  std::vector<std::function<void(QDialog*)>> first;
  if (!MachineHasPrinter()) {
    // Without a printer the preview first asks for one, as a print does.
    first.push_back([&](QDialog* d) {
      ChooseFile(d, pdf);
      d->accept();
    });
  }
  first.push_back(preview(true));
  WithDialogs(afx::ID_FILE_PRINT_PREVIEW, first);
  WithDialogs(afx::ID_FILE_PRINT_PREVIEW, {preview(false)});
  EXPECT_FALSE(QFile::exists(QString::fromStdString(pdf))) << "the preview printed";
  EXPECT_TRUE(frame->IsWindowVisible()) << "closing the preview closed the viewer";
  EXPECT_FALSE(ui.App().Terminated());
}

}  // namespace
