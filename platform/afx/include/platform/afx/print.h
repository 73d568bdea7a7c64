#pragma once
// The framework's printing: the print dialog, the printer set-up, and what a
// view's print and print preview pass through.
//
// A print goes the view's way: OnPreparePrinting (which calls
// DoPreparePrinting: the print dialog, or for a direct print or a preview
// the printer the application keeps, else the system's default printer),
// OnBeginPrinting, then for each page OnPrepareDC and OnPrint (OnDraw) on a
// printer device context, and OnEndPrinting. The pages are drawn in points
// on sheets of the chosen paper (platform/ui/print.h) and then handed to the
// print system in one job; a preview shows the same pages. The application
// keeps the printer and sheet last chosen in a print dialog or the printer
// set-up for the prints that follow in its run.

#include <memory>
#include <string>

#include "platform/afx/dialog_controls.h"
#include "platform/afx/window.h"
#include "platform/ui/print.h"

namespace afx {

// The print dialog's options.
constexpr DWORD PD_ALLPAGES = 0x00000000, PD_PAGENUMS = 0x00000002, PD_NOSELECTION = 0x00000004,
                PD_PRINTSETUP = 0x00000040, PD_USEDEVMODECOPIES = 0x00040000;

class CPrintDialog {
 public:
  explicit CPrintDialog(BOOL printSetupOnly,
                        DWORD flags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOSELECTION, CWnd* parent = nullptr);
  virtual ~CPrintDialog() = default;
  CPrintDialog(const CPrintDialog&) = delete;
  CPrintDialog& operator=(const CPrintDialog&) = delete;

  // The dialog (owned by the parent, else the main window), starting at
  // m_setup: IDOK with the person's choice in m_setup and the page range,
  // or IDCANCEL with nothing changed.
  virtual int DoModal();

  // Whether m_setup names where to print (a printer or a file).
  BOOL HasPrinter() const { return m_setup.printer.empty() && m_setup.outputFile.empty() ? FALSE : TRUE; }
  std::string GetDeviceName() const { return m_setup.Destination(); }
  int GetCopies() const { return m_setup.copies; }
  BOOL PrintAll() const { return m_bAllPages ? TRUE : FALSE; }
  BOOL PrintRange() const { return m_bAllPages ? FALSE : TRUE; }

  plat::PrinterSetup m_setup;
  BOOL m_bPrintSetupOnly;
  DWORD m_dwFlags;
  CWnd* m_pParentWnd;
  bool m_bAllPages = true;
  UINT m_nMinPage = 1, m_nMaxPage = 0xFFFF;
  UINT m_nFromPage = 1, m_nToPage = 0xFFFF;
};

// What one print or preview knows while it runs.
struct CPrintInfo {
  CPrintInfo();
  std::unique_ptr<CPrintDialog> m_pPD;
  BOOL m_bDirect = FALSE;   // print without the dialog
  BOOL m_bPreview = FALSE;  // the pages go to the preview
  // Cleared by OnPrepareDC when the page is past the document's end.
  BOOL m_bContinuePrinting = TRUE;
  UINT m_nCurPage = 1;
  // The page's drawing area (points) for OnPrint.
  RECT m_rectDraw;

  void SetMinPage(UINT page) { m_pPD->m_nMinPage = page; }
  void SetMaxPage(UINT page) { m_pPD->m_nMaxPage = page; }
  UINT GetMinPage() const { return m_pPD->m_nMinPage; }
  UINT GetMaxPage() const { return m_pPD->m_nMaxPage; }
  // The pages to print: all of them, or the range the dialog chose, within min and max.
  UINT GetFromPage() const;
  UINT GetToPage() const;
};

// The message a print that could not be started or written shows.
std::string PrintFailedText(const plat::PrinterSetup& setup);
// The print preview's close button.
inline constexpr const char* kPreviewCloseText = "S&chlie\xc3\x9f" "en";

}  // namespace afx
