/*
 * Registers everything resource 129 names and defines the frame and application that use it. The
 * resources are a menu, a tool bar strip, accelerators, prompt strings and indicator strings.
 * InitInstance must register them before it builds the single-document template, because the
 * frame's OnCreate loads the tool bar and the indicators from them. BarsFrame's OnCreate puts a
 * tool bar and a status bar on the frame after the base creation. Tools() and Status() later find
 * those bars again by their window IDs. BarsApp reaches the frame and its active view through
 * m_pMainWnd.
 */
#pragma once
// The façade's test program with a menu, accelerators, a tool bar and a
// status bar: the frame of resource 129.

#include "platform/afx/bars.h"
#include "test_classes.h"

namespace afx_test {

// One ID is shared by the menu, tool bar, accelerators and document template, so the frame finds
// all its resources by it.
constexpr afx::UINT kBarsResource = 129;

inline void RegisterBarResources() {
  afx::AfxRegisterMenu(kBarsResource, {
      {"&Datei", 0, 0, {{"&Ansicht", kViewCmd, 0, {}}, afx::MenuSeparator(), {"&Dokument", kDocCmd, afx::MF_GRAYED, {}},
                        {"&Nichts", kUnhandledCmd, 0, {}}}},
      {"&Leisten", 0, 0, {{"&Symbolleiste", afx::AFX_IDW_TOOLBAR, 0, {}}, {"S&tatusleiste", afx::AFX_IDW_STATUS_BAR, 0, {}}}},
  });
  // The separator takes no image: the tests expect images 0, 1 and 2 for the three commands around
  // it.
  afx::AfxRegisterToolBar(kBarsResource, {16, 15, {kAppCmd, afx::ID_SEPARATOR, kViewCmd, kUnhandledCmd}, "TestStrip"});
  afx::AfxRegisterAccelerators(kBarsResource, {{afx::FVIRTKEY | afx::FCONTROL, 'N', afx::ID_FILE_NEW},
                                               {afx::FVIRTKEY, afx::VK_F6, kAppCmd},
                                               {afx::FVIRTKEY | afx::FCONTROL, 'Q', kViewCmd}});
  // The text before the newline is the status-bar prompt and the text after it is the tool tip;
  // kViewCmd has no tip part, so its tool tip is empty.
  afx::AfxRegisterString(kAppCmd, "Runs the application's command.\nApp");
  afx::AfxRegisterString(kViewCmd, "The view's.");
  afx::AfxRegisterString(afx::AFX_IDS_IDLEMESSAGE, "Bereit");
  // Each indicator ID needs its string here, or SetIndicators refuses the list.
  afx::AfxRegisterString(afx::ID_INDICATOR_CAPS, "UF");
  afx::AfxRegisterString(afx::ID_INDICATOR_NUM, "NUM");
  afx::AfxRegisterString(afx::ID_INDICATOR_SCRL, "RF");
}

class BarsFrame : public afx::CFrameWnd {
 public:
  const afx::MessageMap* GetMessageMap() const override {
    static const afx::MessageMap map{CFrameWnd::GetMessageMap(), {afx::OnMessage(afx::WM_CREATE, &BarsFrame::OnCreate)}};
    return &map;
  }
  int OnCreate(afx::CREATESTRUCT* cs) {
    // The base creation comes first; returning -1 stops the window's creation.
    if (CFrameWnd::OnCreate(cs) == -1) return -1;
    auto* tools = new afx::CToolBar;
    if (!tools->Create(this) || !tools->LoadToolBar(kBarsResource)) return -1;
    auto* status = new afx::CStatusBar;
    // The array is static so it outlives this call; pane 0 is the separator, and the lock panes
    // sit at indexes 1 to 3.
    static const afx::UINT indicators[] = {afx::ID_SEPARATOR, afx::ID_INDICATOR_CAPS, afx::ID_INDICATOR_NUM,
                                           afx::ID_INDICATOR_SCRL};
    if (!status->Create(this) || !status->SetIndicators(indicators, 4)) return -1;
    return 0;
  }
  // The result is null when no bar has that ID or the bar is of another type.
  afx::CToolBar* Tools() const { return dynamic_cast<afx::CToolBar*>(GetControlBar(afx::AFX_IDW_TOOLBAR)); }
  afx::CStatusBar* Status() const { return dynamic_cast<afx::CStatusBar*>(GetControlBar(afx::AFX_IDW_STATUS_BAR)); }
};

class BarsApp : public TestApp {
 public:
  afx::BOOL InitInstance() override {
    RegisterBarResources();
    // The three runtime classes give the document, frame and view that the template creates for
    // resource 129.
    tmpl = new afx::CSingleDocTemplate(kBarsResource, kDocString, afx::RuntimeClass<TestDoc>("TestDoc"),
                                       afx::RuntimeClass<BarsFrame>("BarsFrame"),
                                       afx::RuntimeClass<TestView>("TestView"));
    AddDocTemplate(tmpl);
    afx::CCommandLineInfo info;
    ParseCommandLine(info);
    return ProcessShellCommand(info);
  }
  BarsFrame* Bars() const { return dynamic_cast<BarsFrame*>(m_pMainWnd); }
  // This gives null when there is no BarsFrame or its active view is not a TestView.
  TestView* View() const { return Bars() ? dynamic_cast<TestView*>(Bars()->GetActiveView()) : nullptr; }
};

}  // namespace afx_test
