// The framework's printing: print dialog, printer set-up, and the view's
// print and preview.

#include "platform/afx/print.h"

#include <algorithm>

#include "platform/afx/app.h"
#include "platform/afx/document.h"
#include "platform/format.h"

namespace afx {

// ---------------------------------------------------------------- the dialog
CPrintDialog::CPrintDialog(BOOL printSetupOnly, DWORD flags, CWnd* parent)
    : m_bPrintSetupOnly(printSetupOnly), m_dwFlags(flags | (printSetupOnly ? PD_PRINTSETUP : 0)),
      m_pParentWnd(parent) {}

// Without a running application the result is cancel. The kept setup and page range seed the
// request. Only an answer that names a printer or an output file is taken; its setup replaces the
// kept one. A setup-only dialog ignores the answer's pages.
int CPrintDialog::DoModal() {
  plat::Application* loop = plat::Application::Current();
  if (!loop) return plat::IDCANCEL;
  plat::PrintDialogRequest request;
  // Without a parent the main window owns the dialog.
  request.owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
  request.setup = m_setup;
  request.setupOnly = m_bPrintSetupOnly != FALSE;
  request.minPage = static_cast<int>(m_nMinPage);
  request.maxPage = static_cast<int>(m_nMaxPage);
  request.fromPage = static_cast<int>(m_nFromPage);
  request.toPage = static_cast<int>(m_nToPage);
  const std::optional<plat::PrintDialogAnswer> answer = loop->RunPrintDialog(request);
  // A dialog that names no printer and no file chose nothing to print on.
  if (!answer || (answer->setup.printer.empty() && answer->setup.outputFile.empty())) return plat::IDCANCEL;
  m_setup = answer->setup;
  // A copy count below one becomes one; 0 gives 1.
  m_setup.copies = std::max(1, m_setup.copies);
  if (!m_bPrintSetupOnly) {
    m_bAllPages = answer->allPages;
    // Negative page numbers become 0 before the unsigned cast, so they cannot wrap to a huge
    // value.
    m_nFromPage = static_cast<UINT>(std::max(0, answer->fromPage));
    m_nToPage = static_cast<UINT>(std::max(0, answer->toPage));
  }
  return plat::IDOK;
}

// Each print info owns a full print dialog, not a setup-only one, whose fields hold the job's
// printer and page range.
CPrintInfo::CPrintInfo() : m_pPD(std::make_unique<CPrintDialog>(FALSE)) {}

// With all pages chosen the range starts at the minimum page. The upper bound is max(min, max), so
// clamp always gets lo <= hi: with min 1, max 0 and a chosen from-page of 5 the result is 1.
UINT CPrintInfo::GetFromPage() const {
  const UINT from = m_pPD->m_bAllPages ? GetMinPage() : m_pPD->m_nFromPage;
  return std::clamp(from, GetMinPage(), std::max(GetMinPage(), GetMaxPage()));
}

UINT CPrintInfo::GetToPage() const {
  // Clamped like the start; with min 1, max 10 and a chosen to-page of 0 the result is 1.
  const UINT to = m_pPD->m_bAllPages ? GetMaxPage() : m_pPD->m_nToPage;
  return std::clamp(to, GetMinPage(), std::max(GetMinPage(), GetMaxPage()));
}

std::string PrintFailedText(const plat::PrinterSetup& setup) {
  return plat::Format("Der Druckauftrag konnte nicht gestartet werden.\n\nDrucker: %s", setup.Destination());
}

// ---------------------------------------------------------------- the application's printer
BOOL CWinApp::GetPrinterDeviceDefaults(plat::PrinterSetup* setup) {
  // The kept printer wins over the system's. A null setup only asks whether a printer exists.
  if (printer_) {
    if (setup) *setup = *printer_;
    return TRUE;
  }
  plat::Application* loop = plat::Application::Current();
  const std::optional<plat::PrinterSetup> system = loop ? loop->DefaultPrinter() : std::nullopt;
  // A system default without a printer name counts as no printer.
  if (!system || system->printer.empty()) return FALSE;
  if (setup) *setup = *system;
  return TRUE;
}

// The chosen setup is kept as the application's printer only on OK, and later jobs start from it.
// A null dialog answers cancel.
int CWinApp::DoPrintDialog(CPrintDialog* dialog) {
  if (!dialog) return plat::IDCANCEL;
  // The dialog starts at the printer kept, else the system's default.
  plat::PrinterSetup start;
  if (GetPrinterDeviceDefaults(&start)) dialog->m_setup = start;
  const int answer = dialog->DoModal();
  if (answer == plat::IDOK) printer_ = dialog->m_setup;
  return answer;
}

void CWinApp::OnFilePrintSetup() {
  CPrintDialog dialog(TRUE);
  DoPrintDialog(&dialog);
}

// ---------------------------------------------------------------- the view
BOOL CView::DoPreparePrinting(CPrintInfo* info) {
  CWinApp* app = AfxGetApp();
  if (!info || !app) return FALSE;
  CPrintDialog& dialog = *info->m_pPD;
  if (info->m_bPreview || info->m_bDirect) {
    if (!dialog.HasPrinter()) {
      // No printer known to the program or the system: the person is asked
      // for one (the print dialog offers what there is, a file at least).
      plat::PrinterSetup setup;
      if (app->GetPrinterDeviceDefaults(&setup)) dialog.m_setup = setup;
      else if (app->DoPrintDialog(&dialog) != plat::IDOK) return FALSE;
    }
    dialog.m_bAllPages = true;
    dialog.m_nFromPage = info->GetMinPage();
    dialog.m_nToPage = info->GetMaxPage();
  } else {
    dialog.m_nFromPage = info->GetMinPage();
    dialog.m_nToPage = info->GetMaxPage();
    if (app->DoPrintDialog(&dialog) != plat::IDOK) return FALSE;
  }
  return dialog.HasPrinter();
}

void CView::OnPrepareDC(CDC*, CPrintInfo* info) {
  // When the maximum page is not 0xFFFF every page continues; when it is, only page 1 does, so
  // PrintPages stops after one page.
  if (info) info->m_bContinuePrinting = (info->GetMaxPage() != 0xFFFF || info->m_nCurPage == 1) ? TRUE : FALSE;
}

// Printing draws the view as it is drawn on screen.
void CView::OnPrint(CDC* dc, CPrintInfo*) { OnDraw(dc); }

std::string CView::PrintTitle() const {
  // The document's title, else the application's name, else empty.
  if (m_pDocument && !m_pDocument->GetTitle().empty()) return m_pDocument->GetTitle();
  CWinApp* app = AfxGetApp();
  return app ? app->AppName() : std::string();
}

void CView::PrintPages(CDC& dc, CPrintInfo& info, plat::PrintJob& job) {
  const UINT from = info.GetFromPage(), to = info.GetToPage();
  // Each page gets a new page sized by the setup, attached to the DC only while OnPrint draws it,
  // with the draw rectangle covering it all. The job owns the finished pages. OnPrepareDC may stop
  // the loop before a page.
  for (info.m_nCurPage = from; info.m_nCurPage <= to; ++info.m_nCurPage) {
    OnPrepareDC(&dc, &info);
    if (!info.m_bContinuePrinting) break;
    auto page = std::make_unique<plat::PrintedPage>(job.setup.PageWidth(), job.setup.PageHeight());
    dc.AttachPage(page.get());
    info.m_rectDraw = RECT{0, 0, page->Width(), page->Height()};
    OnPrint(&dc, &info);
    // Detached before the job takes the page, so later drawing through the DC cannot reach it.
    dc.AttachPage(nullptr);
    job.pages.push_back(std::move(page));
    // Stops before the increment would wrap the counter to 0, which with to at the largest value
    // would never end the loop.
    if (info.m_nCurPage == 0xFFFFFFFFu) break;
  }
}

bool CView::BeginPrintJob(CPrintInfo& info, CDC& dc, plat::PrintJob& job) {
  // The id is read before the dialog runs, because the view may be destroyed while it is open.
  // Only failed preparation or a vanished view returns false; OnEndPrinting is left to the caller.
  const std::uint64_t self = Id();
  if (!OnPreparePrinting(&info)) return false;
  // The program may have ended while the dialog was open.
  if (plat::Component::FromId(self) != this) return false;
  job.setup = info.m_pPD->m_setup;
  job.title = PrintTitle();
  dc.m_bPrinting = TRUE;
  OnBeginPrinting(&dc, &info);
  PrintPages(dc, info, job);
  return true;
}

void CView::OnFilePrint() {
  CPrintInfo info;
  // Direct printing depends on which command CView::OnCmdMsg is running.
  info.m_bDirect = command_ == ID_FILE_PRINT_DIRECT ? TRUE : FALSE;
  CDC dc(nullptr);
  plat::PrintJob job;
  if (!BeginPrintJob(info, dc, job)) return;
  // OnEndPrinting runs once the pages are made, before the job is sent.
  OnEndPrinting(&dc, &info);
  // A document without a page to print sends nothing to the printer.
  if (job.pages.empty()) return;
  plat::Application* loop = plat::Application::Current();
  if (loop && loop->Print(job)) return;
  // Without an application, or when the platform refuses the job, the person is told.
  AfxMessageBox(PrintFailedText(job.setup), plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

void CView::OnFilePrintPreview() {
  CPrintInfo info;
  info.m_bPreview = TRUE;
  CDC dc(nullptr);
  plat::PrintJob job;
  if (!BeginPrintJob(info, dc, job)) return;
  const std::uint64_t self = Id();
  plat::PrintPreviewRequest request;
  CWnd* main = AfxGetMainWnd();
  // Without a main window the view owns the preview, and the caption comes from the owner's
  // top-level window.
  request.owner = main ? main : this;
  request.caption = std::string(request.owner->TopLevel()->Text);
  request.closeText = kPreviewCloseText;
  // The request points at the local job, which lives until this method returns.
  request.job = &job;
  if (plat::Application* loop = plat::Application::Current()) loop->RunPrintPreview(request);
  // The view may have gone while the preview showed (the program ended).
  if (plat::Component::FromId(self) == this) OnEndPrinting(&dc, &info);
}

}  // namespace afx
