// The framework's printing: the view's path from the print dialog to the
// pages, the direct print, the preview and the printer the application
// keeps, with scripted dialogs and printer.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/afx/print.h"
#include "platform/ui/testing.h"
#include "temp_dir.h"
#include "test_classes.h"

namespace {

using afx_test::Log;

// A view that records its way through a print and draws a mark on each page.
class PrintView : public afx::CView {
 public:
  // This is shared by every PrintView, and each test's SetUp resets it to 0.
  static inline afx::UINT pages = 0;  // the document's length; 0: not known
  // The normal print and the direct print both go to OnFilePrint, which tells them apart by the
  // command.
  const afx::MessageMap* GetMessageMap() const override {
    static const afx::MessageMap map{CView::GetMessageMap(),
                                     {afx::OnCommand(afx::ID_FILE_PRINT, &CView::OnFilePrint),
                                      afx::OnCommand(afx::ID_FILE_PRINT_DIRECT, &CView::OnFilePrint),
                                      afx::OnCommand(afx::ID_FILE_PRINT_PREVIEW, &CView::OnFilePrintPreview)}};
    return &map;
  }
  afx::BOOL OnPreparePrinting(afx::CPrintInfo* info) override {
    // The preview flag is checked first, then the direct flag.
    Log().push_back(info->m_bPreview ? "prepare preview" : info->m_bDirect ? "prepare direct" : "prepare");
    // With no length the maximum stays open, so the base OnPrepareDC ends the print: page 2 comes
    // past the end and is not drawn.
    if (pages) info->SetMaxPage(pages);
    // DoPreparePrinting's result decides whether printing goes on; after a cancelled dialog only
    // "prepare" is logged.
    return DoPreparePrinting(info);
  }
  void OnBeginPrinting(afx::CDC* dc, afx::CPrintInfo*) override {
    Log().push_back(dc->IsPrinting() ? "begin on a printer" : "begin on a screen");
  }
  void OnPrepareDC(afx::CDC* dc, afx::CPrintInfo* info) override {
    CView::OnPrepareDC(dc, info);
    Log().push_back("page " + std::to_string(info->m_nCurPage) + (info->m_bContinuePrinting ? "" : " past the end"));
  }
  void OnDraw(afx::CDC* dc) override {
    Log().push_back("draw");
    // Each page gets exactly one fill, which the tests look for as a single FillRect op.
    dc->FillSolidRect(afx::RECT{10, 20, 30, 40}, afx::RGB(255, 0, 0));
  }
  void OnEndPrinting(afx::CDC*, afx::CPrintInfo*) override { Log().push_back("end"); }
};

class PrintApp : public afx::CWinApp {
 public:
  // The name given here is the caption of the print-failure message box.
  PrintApp() : afx::CWinApp("Drucktest") {}
  const afx::MessageMap* GetMessageMap() const override {
    static const afx::MessageMap map{CWinApp::GetMessageMap(),
                                     {afx::OnCommand(afx::ID_FILE_PRINT_SETUP, &CWinApp::OnFilePrintSetup)}};
    return &map;
  }
  afx::BOOL InitInstance() override {
    AddDocTemplate(new afx::CSingleDocTemplate(128, afx_test::kDocString, afx::RuntimeClass<afx_test::TestDoc>("TestDoc"),
                                               afx::RuntimeClass<afx_test::TestFrame>("TestFrame"),
                                               afx::RuntimeClass<PrintView>("PrintView")));
    afx::CCommandLineInfo info;
    // The command line is never parsed, so the default info is used.
    return ProcessShellCommand(info);
  }
};

// This is a setup with no printer name and an output file; a setup without a printer name does not
// count as a printer.
plat::PrinterSetup PdfFile(const std::string& path) {
  plat::PrinterSetup s;
  s.printer.clear();
  s.outputFile = path;
  return s;
}

// The answer is an accepted dialog with the given setup and pages 1 to 0xFFFF.
plat::PrintDialogAnswer Answer(const plat::PrinterSetup& setup) { return {setup, true, 1, 0xFFFF}; }

// These are Letter sizes in points; a landscape sheet swaps them to 792 x 612, as a later test
// checks.
plat::PrinterSetup Laser() {
  plat::PrinterSetup s;
  s.printer = "Laser";
  s.paper = "Letter";
  s.paperWidth = 612;
  s.paperHeight = 792;
  return s;
}

class Printing : public ::testing::Test {
 protected:
  void SetUp() override {
    // The page count is reset before start-up, so no length is left over from another test.
    PrintView::pages = 0;
    ASSERT_TRUE(app.InitInstance());
    Log().clear();
  }
  void TearDown() override {
    // The main window is destroyed while the UI session and the application still exist.
    if (app.m_pMainWnd) app.m_pMainWnd->DestroyWindow();
  }
  // The command is sent to the main frame, which routes it to the view or to the application.
  void Command(afx::UINT id) { app.m_pMainWnd->SendMessage(afx::WM_COMMAND, id); }
  std::vector<plat::testing::DialogRecord> DialogsOf(plat::testing::DialogKind kind) const {
    std::vector<plat::testing::DialogRecord> out;
    for (const auto& d : ui.Dialogs()) {
      if (d.kind == kind) out.push_back(d);
    }
    return out;
  }

  test_support::TempDir dir;
  // HOME and XDG_CONFIG_HOME point into the temporary directory while the test runs.
  test_support::ScopedEnv home{"HOME", dir.path().c_str()};
  test_support::ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() + "/config").c_str()};
  plat::testing::CoreSession ui;
  PrintApp app;
};

TEST_F(Printing, APrintRunsTheViewsWayOnAPrinterContextAndSendsItsPages) {
  const struct {
    afx::UINT length;
    std::vector<std::string> log;
    std::size_t pages;
  } cases[] = {
      {0, {"prepare", "begin on a printer", "page 1", "draw", "page 2 past the end", "end"}, 1},
      {3, {"prepare", "begin on a printer", "page 1", "draw", "page 2", "draw", "page 3", "draw", "end"}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    PrintView::pages = c.length;
    Log().clear();
    ui.ClearRecords();
    // The answer is scripted before the command, because the dialog runs inside SendMessage.
    ui.ExpectPrintDialog(Answer(PdfFile(dir.File("out.pdf"))));
    Command(afx::ID_FILE_PRINT);
    EXPECT_EQ(Log(), c.log);
    const auto dialogs = DialogsOf(plat::testing::DialogKind::Print);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].fromPage, 1);
    // When the length is unknown, the dialog's last page is 0xFFFF.
    EXPECT_EQ(dialogs[0].toPage, c.length ? static_cast<int>(c.length) : 0xFFFF);
    // The first dialog starts at no printer (none on the machine), the next at the one chosen.
    EXPECT_EQ(dialogs[0].printer.outputFile, c.length ? dir.File("out.pdf") : std::string());
    ASSERT_EQ(ui.Prints().size(), 1u);
    const plat::testing::PrintRecord& job = ui.Prints()[0];
    EXPECT_FALSE(job.preview);
    EXPECT_EQ(job.setup.outputFile, dir.File("out.pdf"));
    EXPECT_EQ(job.title, "Test") << "the document's title names the job";
    // A length of 0 prints one page, and a length of 3 prints three; a setup without a paper size
    // prints 595 x 842 pages.
    ASSERT_EQ(job.pages.size(), c.pages);
    for (const auto& page : job.pages) {
      EXPECT_EQ(page.width, 595);
      EXPECT_EQ(page.height, 842);
      ASSERT_EQ(page.ops.size(), 1u);
      EXPECT_EQ(page.ops[0].kind, plat::CanvasOp::FillRect);
      EXPECT_EQ(page.ops[0].rect, plat::Rect(10, 20, 30, 40));
    }
  }
}

TEST_F(Printing, ACancelledDialogPrintsNothingAndDirectPrintsAskOnlyWithoutAPrinter) {
  const struct {
    const char* what;
    afx::UINT command;
    std::optional<plat::PrinterSetup> defaultPrinter;
    bool dialog;  // a print dialog shows (and is cancelled)
    std::vector<std::string> log;
    std::size_t prints;
  } cases[] = {
      {"print, cancelled", afx::ID_FILE_PRINT, Laser(), true, {"prepare"}, 0},
      {"direct, default printer", afx::ID_FILE_PRINT_DIRECT, Laser(), false,
       {"prepare direct", "begin on a printer", "page 1", "draw", "page 2 past the end", "end"}, 1},
      {"direct, no printer: the dialog, cancelled", afx::ID_FILE_PRINT_DIRECT, std::nullopt, true, {"prepare direct"}, 0},
      {"preview, no printer: the dialog, cancelled", afx::ID_FILE_PRINT_PREVIEW, std::nullopt, true, {"prepare preview"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Log().clear();
    ui.ClearRecords();
    // std::nullopt means the machine has no default printer.
    ui.SetDefaultPrinter(c.defaultPrinter);
    // A std::nullopt answer cancels the dialog.
    if (c.dialog) ui.ExpectPrintDialog(std::nullopt);
    Command(c.command);
    EXPECT_EQ(Log(), c.log);
    EXPECT_EQ(DialogsOf(plat::testing::DialogKind::Print).size(), c.dialog ? 1u : 0u);
    ASSERT_EQ(ui.Prints().size(), c.prints);
    if (c.prints) {
      EXPECT_EQ(ui.Prints()[0].setup, Laser());
    }
    EXPECT_TRUE(ui.Boxes().empty());
    // A cancelled dialog chooses nothing, and the direct print uses the default printer without
    // keeping it.
    EXPECT_EQ(app.KeptPrinter(), std::nullopt) << "nothing chosen, nothing kept";
  }
}

TEST_F(Printing, ThePreviewShowsThePagesOfTheSamePathUntilClosed) {
  ui.SetDefaultPrinter(Laser());
  PrintView::pages = 2;
  bool endedWhileShown = true;
  // The callback runs while the preview is shown and notes whether "end" has already been logged.
  ui.ExpectPrintPreview([&](const plat::PrintJob& job) {
    EXPECT_EQ(job.pages.size(), 2u);
    endedWhileShown = !Log().empty() && Log().back() == "end";
  });
  Command(afx::ID_FILE_PRINT_PREVIEW);
  EXPECT_FALSE(endedWhileShown) << "the printing ended before the preview closed";
  // A preview also goes through a printer context, as "begin on a printer" shows.
  EXPECT_EQ(Log(), (std::vector<std::string>{"prepare preview", "begin on a printer", "page 1", "draw", "page 2", "draw",
                                             "end"}));
  ASSERT_EQ(ui.Prints().size(), 1u);
  const plat::testing::PrintRecord& shown = ui.Prints()[0];
  EXPECT_TRUE(shown.preview) << "a preview prints nothing";
  EXPECT_EQ(shown.setup, Laser());
  ASSERT_EQ(shown.pages.size(), 2u);
  EXPECT_EQ(shown.pages[0].width, 612);
  EXPECT_EQ(shown.pages[0].ops.size(), 1u);
  const auto previews = DialogsOf(plat::testing::DialogKind::PrintPreview);
  ASSERT_EQ(previews.size(), 1u);
  // The preview is titled with the main window's text and owned by that window.
  EXPECT_EQ(previews[0].title, app.m_pMainWnd->GetWindowText());
  EXPECT_EQ(previews[0].ownerName, std::string(app.m_pMainWnd->Name));
}

TEST_F(Printing, TheApplicationKeepsThePrinterAndSheetChosenForThePrintsThatFollow) {
  plat::PrinterSetup chosen = Laser();
  chosen.landscape = true;
  // This default has no printer name, so the set-up dialog is the only source of a printer.
  ui.SetDefaultPrinter(PdfFile("ignored"));  // no printer name: not a printer
  ui.ExpectPrinterSetupDialog(chosen);
  Command(afx::ID_FILE_PRINT_SETUP);
  ASSERT_EQ(DialogsOf(plat::testing::DialogKind::PrinterSetup).size(), 1u);
  EXPECT_EQ(app.KeptPrinter(), chosen);

  // A cancelled set-up keeps what was chosen before.
  ui.ExpectPrinterSetupDialog(std::nullopt);
  Command(afx::ID_FILE_PRINT_SETUP);
  // The cancelled dialog started at the kept printer, and the kept printer stays as it was.
  EXPECT_EQ(DialogsOf(plat::testing::DialogKind::PrinterSetup).back().printer, chosen) << "it starts at the kept one";
  EXPECT_EQ(app.KeptPrinter(), chosen);

  // A direct print and a preview take it without a dialog, turned sheet and all.
  Command(afx::ID_FILE_PRINT_DIRECT);
  ui.ExpectPrintPreview();
  Command(afx::ID_FILE_PRINT_PREVIEW);
  ASSERT_EQ(ui.Prints().size(), 2u);
  for (const auto& job : ui.Prints()) {
    EXPECT_EQ(job.setup, chosen);
    ASSERT_EQ(job.pages.size(), 1u);
    // The kept landscape sheet turns Laser's 612 x 792 into 792 x 612 pages.
    EXPECT_EQ(job.pages[0].width, 792);
    EXPECT_EQ(job.pages[0].height, 612);
  }

  // The print dialog starts at it, and what it chooses is kept in turn.
  ui.ExpectPrintDialog(Answer(PdfFile(dir.File("b.pdf"))));
  Command(afx::ID_FILE_PRINT);
  EXPECT_EQ(DialogsOf(plat::testing::DialogKind::Print).back().printer, chosen);
  EXPECT_EQ(app.KeptPrinter(), PdfFile(dir.File("b.pdf")));
  EXPECT_EQ(ui.Prints().back().setup, PdfFile(dir.File("b.pdf")));
}

TEST_F(Printing, APrintThatCannotStartSaysSoAndAPageRangeIsHonoured) {
  PrintView::pages = 5;
  // The answer asks for pages 2 to 3 of 5, so only those two pages are prepared and drawn.
  plat::PrintDialogAnswer pages2to3{PdfFile(dir.File("c.pdf")), false, 2, 3};
  ui.ExpectPrintDialog(pages2to3);
  Command(afx::ID_FILE_PRINT);
  ASSERT_EQ(ui.Prints().size(), 1u);
  EXPECT_EQ(ui.Prints()[0].pages.size(), 2u);
  EXPECT_EQ(Log(), (std::vector<std::string>{"prepare", "begin on a printer", "page 2", "draw", "page 3", "draw", "end"}));

  // While the printer fails, the direct print uses the c.pdf setup chosen just before, shows one
  // message box with the application's name as caption, and records no new job.
  ui.SetPrinterWorks(false);
  ui.ExpectBox(afx::PrintFailedText(PdfFile(dir.File("c.pdf"))))
      .Caption("Drucktest")
      .Flags(plat::MB_OK | plat::MB_ICONEXCLAMATION);
  Command(afx::ID_FILE_PRINT_DIRECT);
  EXPECT_EQ(ui.Prints().size(), 1u);
}

TEST_F(Printing, AViewThatPreparesNoPrintPrintsNothing) {
  ui.SetDefaultPrinter(Laser());
  // TestView's own OnPreparePrinting, called directly, answers FALSE and opens no dialog.
  afx_test::TestView view;
  afx::CPrintInfo info;
  EXPECT_FALSE(view.OnPreparePrinting(&info));
  EXPECT_TRUE(ui.Dialogs().empty());
}

}  // namespace
