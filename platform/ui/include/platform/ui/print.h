#pragma once
// What the core hands a backend to print, and what the print dialogs answer.
//
// A printed page is drawn by the program on a canvas in points (1/72 inch),
// as large as the whole sheet, so what it draws is exact in tests and the
// same on every printer; the backend maps the points onto the printer's own
// resolution. A printer is named the way the print system names it; printing
// into a file (a PDF) has no printer name but the file's.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/canvas.h"

namespace plat {

class Window;

// A printer and the sheet it prints on.
struct PrinterSetup {
  std::string printer;     // the print system's name of the printer; empty when printing into outputFile
  std::string outputFile;  // a PDF file to print into (no printer)
  std::string paper = "A4";
  int paperWidth = 595;    // points, the sheet upright
  int paperHeight = 842;
  bool landscape = false;
  int copies = 1;
  friend bool operator==(const PrinterSetup&, const PrinterSetup&) = default;
  // Where the print goes, for people ("Laser 2" or the file's path).
  std::string Destination() const { return printer.empty() ? outputFile : printer; }
  // The page in points as it is printed on (turned when landscape).
  int PageWidth() const { return landscape ? paperHeight : paperWidth; }
  int PageHeight() const { return landscape ? paperWidth : paperHeight; }
};

// A print dialog (printer, sheet, copies, pages) or, with setupOnly, the
// printer set-up (printer and sheet).
struct PrintDialogRequest {
  Window* owner = nullptr;
  PrinterSetup setup;  // what it starts at
  bool setupOnly = false;
  // The pages the program can print; fromPage to toPage is what it offers.
  int minPage = 1, maxPage = 0xFFFF;
  int fromPage = 1, toPage = 0xFFFF;
};

struct PrintDialogAnswer {
  PrinterSetup setup;
  // The pages asked for; all of them when allPages.
  bool allPages = true;
  int fromPage = 1, toPage = 0xFFFF;
};

// One printed sheet: the drawing in points on a canvas of the page's size.
struct PrintedPage {
  explicit PrintedPage(int width, int height);
  PrintedPage(const PrintedPage&) = delete;
  PrintedPage& operator=(const PrintedPage&) = delete;
  int Width() const { return bitmap.GetWidth(); }
  int Height() const { return bitmap.GetHeight(); }
  TCanvas& Canvas() { return *bitmap.GetCanvas(); }
  const std::vector<CanvasOp>& Operations() { return bitmap.GetCanvas()->Operations(); }
  TBitmap bitmap;
};

struct PrintJob {
  PrinterSetup setup;
  std::string title;  // the document's name, as the print queue shows it
  std::vector<std::unique_ptr<PrintedPage>> pages;
};

// The pages shown to the person before printing, until the person closes
// the preview (its own close button, or the window's close).
struct PrintPreviewRequest {
  Window* owner = nullptr;
  std::string caption;
  std::string closeText;  // the close button's caption ("&" marks the mnemonic)
  const PrintJob* job = nullptr;
};

}  // namespace plat
