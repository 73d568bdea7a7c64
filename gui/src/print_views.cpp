// Printing through Qt's print support: the print dialog, the printer
// set-up, the preview and the printer itself. The core has drawn every page
// in points; here they are replayed onto the printer's own resolution.

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "convert.h"
#include "qt_backend.h"
#include "views.h"

namespace gui {

namespace {

// Turns the setup's size in points into a Qt page size. A size that fuzzily matches a standard one
// takes that standard's id, so 595 by 842 points becomes A4. Any other size keeps its exact points
// under the setup's paper name.
QPageSize PageSizeOf(const plat::PrinterSetup& s) {
  const QSize points(s.paperWidth, s.paperHeight);
  const QPageSize::PageSizeId id = QPageSize::id(points, QPageSize::FuzzyMatch);
  if (id != QPageSize::Custom) return QPageSize(id);
  return QPageSize(points, ToQString(s.paper), QPageSize::ExactMatch);
}

// The printer as the core's setup names it; a setup that names nothing
// leaves the system's default printer and sheet.
void ApplySetup(QPrinter& printer, const plat::PrinterSetup& s) {
  // When a setup names both a printer and a file, the printer wins; the file is used only when no
  // printer is named.
  if (s.printer.empty() && s.outputFile.empty()) return;
  if (!s.printer.empty()) {
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(ToQString(s.printer));
  } else {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(ToQString(s.outputFile));
  }
  printer.setPageSize(PageSizeOf(s));
  printer.setPageOrientation(s.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  // A copy count of zero or below becomes one.
  printer.setCopyCount(std::max(1, s.copies));
}

plat::PrinterSetup SetupOf(const QPrinter& printer) {
  plat::PrinterSetup s;
  // A PDF printer is read back as its file only, and any other printer as its name only.
  if (printer.outputFormat() == QPrinter::PdfFormat) s.outputFile = FromQString(printer.outputFileName());
  else s.printer = FromQString(printer.printerName());
  const QPageLayout layout = printer.pageLayout();
  const QSize points = layout.pageSize().sizePoints();
  s.paper = FromQString(layout.pageSize().name());
  // Min and max keep the narrower side as the width, so a sheet reported as 842 by 595 is stored
  // as 595 by 842. The turn is carried by landscape alone, as ApplySetup expects.
  s.paperWidth = std::min(points.width(), points.height());
  s.paperHeight = std::max(points.width(), points.height());
  s.landscape = layout.orientation() == QPageLayout::Landscape;
  s.copies = std::max(1, printer.copyCount());
  return s;
}

// The pages on the printer's painter, the whole sheet each, one point
// becoming as many of the printer's pixels as its resolution gives.
bool PaintPages(QPainter& painter, QPrinter& printer, const plat::PrintJob& job) {
  for (std::size_t i = 0; i < job.pages.size(); ++i) {
    // The first page is the one the painter's begin opened. Each later page needs newPage first,
    // and a refused page ends the job with false.
    if (i > 0 && !printer.newPage()) return false;
    plat::PrintedPage& page = *job.pages[i];
    // The whole sheet in device pixels, so the scale maps page points onto it; a 595-point page on
    // a sheet 4960 pixels wide scales by about 8.34.
    const QRectF sheet = printer.paperRect(QPrinter::DevicePixel);
    // Save and restore keep each page's scale from compounding onto the next.
    painter.save();
    painter.scale(sheet.width() / page.Width(), sheet.height() / page.Height());
    ReplayCanvas(painter, page.Canvas());
    painter.restore();
  }
  return true;
}

}  // namespace

std::optional<plat::PrinterSetup> QtBackend::DefaultPrinter() {
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  // No default printer, or one without a name, gives no setup.
  if (info.isNull() || info.printerName().isEmpty()) return std::nullopt;
  QPrinter printer(info, QPrinter::HighResolution);
  plat::PrinterSetup s = SetupOf(printer);
  // The name comes from the printer info and the file is cleared, so the setup names the printer
  // whatever format SetupOf saw.
  s.printer = FromQString(info.printerName());
  s.outputFile.clear();
  return s;
}

std::optional<plat::PrintDialogAnswer> QtBackend::RunPrintDialog(const plat::PrintDialogRequest& r) {
  QPrinter printer(QPrinter::HighResolution);
  ApplySetup(printer, r.setup);
  auto d = std::make_unique<QPrintDialog>(&printer, DialogParent(r.owner));
  // The person may choose a file instead of a printer; SetupOf then reads it back as outputFile.
  d->setOption(QAbstractPrintDialog::PrintToFile);
  if (r.setupOnly) {
    // The printer set-up: which printer, and its sheet (its properties);
    // copies and pages belong to a print.
    d->setWindowTitle(QStringLiteral("Print Setup"));
    // In setup-only mode the accept button reads OK, and every button that neither accepts nor
    // rejects is hidden.
    if (auto* buttons = d->findChild<QDialogButtonBox*>()) {
      for (QAbstractButton* b : buttons->buttons()) {
        const QDialogButtonBox::ButtonRole role = buttons->buttonRole(b);
        if (role == QDialogButtonBox::AcceptRole) b->setText(QStringLiteral("OK"));
        else if (role != QDialogButtonBox::RejectRole) b->hide();
      }
    }
  } else {
    d->setOption(QAbstractPrintDialog::PrintPageRange);
    // The lower bound is at least 1 and the upper never below it: minPage 0 and maxPage 0 give
    // pages 1 to 1.
    d->setMinMax(std::max(1, r.minPage), std::max(std::max(1, r.minPage), r.maxPage));
  }
  bool done = false;
  QObject::connect(d.get(), &QDialog::finished, [&done] { done = true; });
  RunDialog(d.get(), [&done] { return done; });
  // Only finished sets done, so a loop that ends before the dialog closes counts as no answer, as
  // does a cancel.
  if (!done || d->result() != QDialog::Accepted) return std::nullopt;
  plat::PrintDialogAnswer answer;
  answer.setup = SetupOf(printer);
  // A setup-only answer always means all pages; otherwise all pages unless a page range was
  // picked.
  answer.allPages = r.setupOnly || printer.printRange() != QPrinter::PageRange;
  answer.fromPage = printer.fromPage();
  answer.toPage = printer.toPage();
  return answer;
}

bool QtBackend::Print(const plat::PrintJob& job) {
  // An empty job succeeds without printing. A setup naming neither printer nor file fails rather
  // than using the default printer.
  if (job.pages.empty()) return true;
  if (job.setup.printer.empty() && job.setup.outputFile.empty()) return false;
  QPrinter printer(QPrinter::HighResolution);
  ApplySetup(printer, job.setup);
  printer.setDocName(ToQString(job.title));
  // Full page puts the origin at the paper's corner, matching the paperRect that PaintPages scales
  // to.
  printer.setFullPage(true);
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  const bool painted = PaintPages(painter, printer, job);
  // The painter is ended even after a failed page, and the result is true only when both painting
  // and ending succeed.
  return painter.end() && painted;
}

void QtBackend::RunPrintPreview(const plat::PrintPreviewRequest& r) {
  if (!r.job) return;
  QPrinter printer(QPrinter::HighResolution);
  ApplySetup(printer, r.job->setup);
  printer.setFullPage(true);
  auto d = std::make_unique<QDialog>(DialogParent(r.owner));
  d->setObjectName(QStringLiteral("printPreview"));
  d->setWindowTitle(ToQString(r.caption));
  auto* layout = new QVBoxLayout(d.get());
  auto* bar = new QHBoxLayout;
  auto* close = new QPushButton(ToQString(r.closeText), d.get());
  close->setObjectName(QStringLiteral("closePreview"));
  close->setAutoDefault(false);
  bar->addWidget(close);
  bar->addStretch(1);
  layout->addLayout(bar);
  auto* pages = new QPrintPreviewWidget(&printer, d.get());
  pages->setObjectName(QStringLiteral("pages"));
  layout->addWidget(pages, 1);
  const plat::PrintJob& job = *r.job;
  // The preview asks for its pages through this signal. The job referenced here stays valid
  // because this method waits in RunDialog until the preview closes.
  QObject::connect(pages, &QPrintPreviewWidget::paintRequested, [&job](QPrinter* target) {
    QPainter painter(target);
    PaintPages(painter, *target, job);
  });
  QObject::connect(close, &QPushButton::clicked, d.get(), &QDialog::accept);
  d->resize(760, 860);
  // Draws the pages once before the dialog is shown.
  pages->updatePreview();
  bool done = false;
  QObject::connect(d.get(), &QDialog::finished, [&done] { done = true; });
  RunDialog(d.get(), [&done] { return done; });
}

}  // namespace gui
