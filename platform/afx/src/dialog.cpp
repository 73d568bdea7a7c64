/*
 * Builds dialogs from templates registered by id, with positions in dialog units that are scaled
 * to pixels through base units taken from the template's font size, and runs them modally on the
 * application loop. CDialog creates its window and controls from a template, runs WM_INITDIALOG
 * and OnInitDialog through the loop's dispatcher, and moves member data to and from controls with
 * the DDX functions inside UpdateData. CPropertySheet sizes itself to its largest page, lays out a
 * tab strip and buttons, creates each page when it is first activated, and lets the active page
 * refuse to be left. The colour and file dialogs forward to the loop's requests. The person
 * functions act like a user only after checking that the target control can be reached, and they
 * report why when it cannot.
 */
#include "platform/afx/dialog.h"

#include <algorithm>
#include <map>

#include "platform/afx/app.h"
#include "platform/ascii.h"

namespace afx {

namespace {
plat::Application* Loop() { return plat::Application::Current(); }

std::map<UINT, DialogTemplate>& Templates() {
  // Allocated once and never deleted, so the map stays usable until the very end of the program.
  static auto* templates = new std::map<UINT, DialogTemplate>;
  return *templates;
}

// Multiplies in 64 bits so a large a*b cannot overflow int, then truncates toward zero: MulDiv(6,
// 10, 8) is 60/8, which is 7.
int MulDiv(int a, int b, int c) { return static_cast<int>(static_cast<long long>(a) * b / c); }

// Nominal sizes of what the window manager adds around a dialog.
// A dialog's frame and caption as the system metrics have them (a painted
// caption covers exactly that room).
int DialogBorder() { return GetSystemMetrics(SM_CXDLGFRAME); }
// A child window, such as a page, has no frame.
int DialogFrameWidth(std::uint32_t style) { return (style & WS_CHILD) ? 0 : 2 * DialogBorder(); }
int DialogFrameHeight(std::uint32_t style) {
  if (style & WS_CHILD) return 0;
  // Caption height is added only when every bit of WS_CAPTION is set.
  return 2 * DialogBorder() + ((style & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0);
}

// A control made from a template goes with its dialog's window.
template <class C>
class TemplateControl : public C {
 protected:
  // Once the window is destroyed the control calls Free on itself; nothing else keeps these
  // controls.
  void PostNcDestroy() override { this->Free(); }
};

CWnd* MakeControl(const DialogItemTemplate& item) {
  // Class names are compared without case. An unknown class gets a plain CWnd, so casts to CButton
  // and the like fail for it, and DDX_Check then leaves its value alone.
  if (plat::SameText(item.windowClass, WC_BUTTON)) return new TemplateControl<CButton>;
  if (plat::SameText(item.windowClass, WC_EDIT)) return new TemplateControl<CEdit>;
  if (plat::SameText(item.windowClass, WC_STATIC)) return new TemplateControl<CStatic>;
  if (plat::SameText(item.windowClass, WC_LISTBOX)) return new TemplateControl<CListBox>;
  if (plat::SameText(item.windowClass, PROGRESS_CLASS)) return new TemplateControl<CProgressCtrl>;
  return new TemplateControl<CWnd>;
}

void CopyFont(plat::TFont& to, const std::string& name, int points) {
  to.Name = name;
  to.Size = points;
}

// Why a person cannot reach the window now (empty when they can).
std::string Unreachable(const CWnd* w) {
  // Held input is reported first, even before a null control.
  if (plat::Application* loop = plat::Application::Current(); loop && loop->InputHeld()) {
    return "the program holds a person's input back";
  }
  if (!w) return "there is no such control";
  if (!w->IsWindowCreated()) return "the control is not a window";
  if (!w->IsWindowVisible()) return "control " + std::to_string(w->GetDlgCtrlID()) + " is not shown";
  if (!w->EffectivelyEnabled()) return "control " + std::to_string(w->GetDlgCtrlID()) + " is disabled";
  // An empty answer means the control can be reached.
  return {};
}

// Runs a person's action like every event: an escaping exception ends in the box.
template <class F>
void AsPerson(F f) {
  // Marks a person in control, so that AfxOleUnlockApp no longer closes the main window when the
  // last automation lock goes.
  AfxOleSetUserCtrl(TRUE);
  // Runs through the loop's dispatcher so an exception is handled as for any event; with no loop,
  // it runs directly.
  if (plat::Application* loop = Loop()) loop->Dispatch(f);
  else f();
}

// The key a dialog or sheet takes for itself: Escape, Enter, F1.
bool DialogKey(CWnd& dialog, const MSG* msg, UINT defaultId) {
  // Only key-down messages are taken.
  if (!msg || msg->message != WM_KEYDOWN) return false;
  if (msg->wParam == VK_ESCAPE) {
    // Escape goes through command routing as IDCANCEL, so OnCancel decides.
    dialog.SendMessage(WM_COMMAND, IDCANCEL);
    return true;
  }
  if (msg->wParam == VK_RETURN) {
    // Enter clicks a visible, enabled default button. A hidden or disabled default button makes
    // Enter do nothing, and only a missing one falls back to IDOK.
    CWnd* button = defaultId ? dialog.GetDlgItem(defaultId) : nullptr;
    if (button && button->IsWindowVisible() && button->EffectivelyEnabled()) {
      NotifyParent(*button, BN_CLICKED);
    } else if (!button) {
      dialog.SendMessage(WM_COMMAND, IDOK);
    }
    return true;
  }
  if (msg->wParam == VK_F1) {
    auto* target = dynamic_cast<plat::Window*>(msg->hwnd);
    (target ? target : &dialog)->SendMessage(WM_HELP);
    return true;
  }
  return false;
}

// Turns the loop for a modal window until ended (or the window is gone).
void ModalLoop(CWnd& w, const bool& ended) {
  plat::Application* loop = Loop();
  if (!loop) return;
  // Handlers may destroy the window during the loop; the id lets FromId tell whether it still
  // exists.
  const std::uint64_t id = w.Id();
  loop->BeginModal(w);
  w.ShowWindow(SW_SHOW);
  w.UpdateWindow();
  // Ends on EndDialog, on the object vanishing, or on its window being destroyed.
  loop->RunLoopUntil([&] { return ended || !plat::Component::FromId(id) || !w.IsWindowCreated(); });
  // Once the object is gone, nothing more is done with it.
  if (plat::Component::FromId(id)) {
    w.ShowWindow(SW_HIDE);
    loop->EndModal(w);
  }
}

// A made modal window, marked modal while its loop turns: the result it was
// ended with (IDCANCEL when it went another way), and the window gone.
int RunModal(CWnd& w, bool& modal, const bool& ended, const int& result) {
  modal = true;
  // Announces the state change so that observers see the modal flag.
  w.Changed(plat::dfState);
  // A dialog already ended during initialisation never enters the loop.
  if (!ended) ModalLoop(w, ended);
  modal = false;
  // A window closed without EndDialog gives IDCANCEL.
  const int outcome = ended ? result : IDCANCEL;
  // The window is always destroyed, so DoModal, which refuses an existing window, can run again.
  if (w.IsWindowCreated()) w.DestroyWindow();
  return outcome;
}

// A visible control of the parent, in the rectangle r of its client area.
CREATESTRUCT ChildControl(CWnd* parent, const std::string& cls, const std::string& text, UINT id, DWORD style,
                          const RECT& r) {
  CREATESTRUCT cs;
  cs.lpszClass = cls;
  cs.lpszName = text;
  // Always a visible child, whatever style is passed in.
  cs.style = style | WS_CHILD | WS_VISIBLE;
  cs.x = r.left;
  cs.y = r.top;
  cs.cx = r.Width();
  cs.cy = r.Height();
  cs.hwndParent = parent;
  cs.id = id;
  return cs;
}

void CenterOn(CWnd& w, const CWnd* owner) {
  if (owner && owner->IsWindowVisible()) {
    // Centres the window over a visible owner.
    w.Left = owner->Left + (owner->Width - w.Width) / 2;
    w.Top = owner->Top + (owner->Height - w.Height) / 2;
    // Over a small owner near the screen's edge it stays on the screen, as dialogs do.
    if (plat::Application* loop = Loop()) {
      // With an owner at Left 10 and width 200, a 400-pixel dialog gets 10 + (200 - 400) / 2 =
      // -90, which is clamped to 0.
      const int right = loop->GetScreen()->Width - w.Width, bottom = loop->GetScreen()->Height - w.Height;
      w.Left = std::max(0, std::min(w.Left.Get(), right));
      w.Top = std::max(0, std::min(w.Top.Get(), bottom));
    }
  } else {
    // Without a visible owner, the window is centred by CenterWindow.
    w.CenterWindow();
  }
}
}  // namespace

// ---------------------------------------------------------------- templates
void AfxRegisterDialog(UINT id, DialogTemplate dialog) { Templates()[id] = std::move(dialog); }

const DialogTemplate* AfxFindDialog(UINT id) {
  auto it = Templates().find(id);
  // Null for an unregistered id.
  return it == Templates().end() ? nullptr : &it->second;
}

DialogItemTemplate Control(std::string text, UINT id, std::string windowClass, DWORD style, int x, int y, int cx,
                           int cy, DWORD exStyle) {
  return DialogItemTemplate{std::move(windowClass), std::move(text), id, style, exStyle, x, y, cx, cy};
}

DialogItemTemplate LText(std::string text, UINT id, int x, int y, int cx, int cy, DWORD style) {
  // Static text also starts a tab group.
  return Control(std::move(text), id, WC_STATIC, SS_LEFT | WS_GROUP | style, x, y, cx, cy);
}

DialogItemTemplate PushButton(std::string text, UINT id, int x, int y, int cx, int cy, DWORD style) {
  return Control(std::move(text), id, WC_BUTTON, BS_PUSHBUTTON | style, x, y, cx, cy);
}

DialogItemTemplate DefPushButton(std::string text, UINT id, int x, int y, int cx, int cy, DWORD style) {
  return Control(std::move(text), id, WC_BUTTON, BS_DEFPUSHBUTTON | style, x, y, cx, cy);
}

DialogItemTemplate AutoCheckBox(std::string text, UINT id, int x, int y, int cx, int cy, DWORD style) {
  return Control(std::move(text), id, WC_BUTTON, BS_AUTOCHECKBOX | style, x, y, cx, cy);
}

DialogItemTemplate GroupBox(std::string text, UINT id, int x, int y, int cx, int cy, DWORD style) {
  return Control(std::move(text), id, WC_BUTTON, BS_GROUPBOX | style, x, y, cx, cy);
}

DialogItemTemplate EditText(UINT id, int x, int y, int cx, int cy, DWORD style) {
  // Edits always get a border.
  return Control({}, id, WC_EDIT, ES_LEFT | WS_BORDER | style, x, y, cx, cy);
}

DialogItemTemplate ListBox(UINT id, int x, int y, int cx, int cy, DWORD style) {
  return Control({}, id, WC_LISTBOX, WS_BORDER | style, x, y, cx, cy);
}

DialogItemTemplate Picture(std::string picture, UINT id, int x, int y, int cx, int cy, DWORD style) {
  // The picture name travels in the text field.
  return Control(std::move(picture), id, WC_STATIC, SS_BITMAP | style, x, y, cx, cy);
}

DialogBaseUnits BaseUnitsFor(const std::string&, int pointSize) {
  // The classic face at 8 points is 6 by 13 pixels; other sizes scale with it.
  if (pointSize <= 0 || pointSize == 8) return {};
  return {MulDiv(6, pointSize, 8), MulDiv(13, pointSize, 8)};
}

// ---------------------------------------------------------------- data exchange
CWnd* CDataExchange::PrepareCtrl(UINT id) {
  CWnd* control = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(id) : nullptr;
  // A missing control marks the exchange failed, so UpdateData returns FALSE and OnOK keeps the
  // dialog open.
  if (!control) failed_ = true;
  return control;
}

void DDX_Control(CDataExchange* dx, UINT id, CWnd& control) {
  // A control already attached is skipped, so repeated UpdateData calls do not subclass it twice.
  if (control.IsWindowCreated()) return;
  if (!dx->PrepareCtrl(id)) return;
  control.SubclassDlgItem(id, dx->m_pDlgWnd);
}

void DDX_Check(CDataExchange* dx, UINT id, int& value) {
  // A control that is not a button changes nothing and is not counted as a failure.
  auto* button = dynamic_cast<CButton*>(dx->PrepareCtrl(id));
  if (!button) return;
  if (dx->m_bSaveAndValidate) value = button->GetCheck();
  else button->SetCheck(value);
}

void DDX_Text(CDataExchange* dx, UINT id, std::string& value) {
  CWnd* control = dx->PrepareCtrl(id);
  if (!control) return;
  if (dx->m_bSaveAndValidate) value = control->GetWindowText();
  else control->SetWindowText(value);
}

// ---------------------------------------------------------------- CDialog
CDialog::CDialog(UINT templateId, CWnd* parent) : templateId_(templateId), owner_(parent ? parent->Id() : 0) {}

CDialog::~CDialog() {
  // Destroys the window if it still exists when the object goes away.
  if (IsWindowCreated()) DestroyWindow();
}

const MessageMap* CDialog::GetMessageMap() const {
  // OK, Cancel and closing all go to the dialog's handlers; everything else is looked up in CWnd's
  // map.
  static const MessageMap map{CWnd::GetMessageMap(),
                              {afx::OnCommand(IDOK, &CDialog::OnOKCommand),
                               afx::OnCommand(IDCANCEL, &CDialog::OnCancelCommand),
                               OnMessage(WM_CLOSE, &CDialog::OnCloseMessage)}};
  return &map;
}

// The owner is kept as an id, so an owner destroyed in the meantime gives null instead of a stale
// pointer.
CWnd* CDialog::GetOwnerWnd() const { return dynamic_cast<CWnd*>(plat::Component::FromId(owner_)); }

int CDialog::FrameWidth() const { return DialogFrameWidth(Style); }
int CDialog::FrameHeight() const { return DialogFrameHeight(Style); }

void CDialog::MapDialogRect(RECT& rect) const {
  // X is in quarters of the base width, Y in eighths of the base height. With units (6, 13), x 100
  // becomes 150 and y 80 becomes 130.
  rect.left = MulDiv(rect.left, units_.x, 4);
  rect.right = MulDiv(rect.right, units_.x, 4);
  rect.top = MulDiv(rect.top, units_.y, 8);
  rect.bottom = MulDiv(rect.bottom, units_.y, 8);
}

BOOL CDialog::CreateFromTemplate(CWnd* owner) {
  const DialogTemplate* t = AfxFindDialog(templateId_);
  if (!t) return FALSE;
  const DialogTemplate tmpl = *t;  // a handler may register templates anew
  units_ = BaseUnitsFor(tmpl.fontName, tmpl.pointSize);
  // Reset so that a reused object does not start out already ended; a dialog closed any other way
  // gives IDCANCEL.
  ended_ = false;
  result_ = IDCANCEL;
  RECT client{tmpl.x, tmpl.y, tmpl.x + tmpl.cx, tmpl.y + tmpl.cy};
  MapDialogRect(client);
  CREATESTRUCT cs;
  cs.lpszClass = "#32770";
  cs.lpszName = tmpl.caption;
  // Created hidden, and shown only after initialisation if the template asks for WS_VISIBLE.
  cs.style = tmpl.style & ~WS_VISIBLE;
  cs.dwExStyle = tmpl.exStyle;
  cs.x = client.left;
  cs.y = client.top;
  // The template gives the client area; the frame is added on top of it.
  cs.cx = client.Width() + DialogFrameWidth(tmpl.style);
  cs.cy = client.Height() + DialogFrameHeight(tmpl.style);
  cs.hwndParent = owner;
  CopyFont(*Font, tmpl.fontName, tmpl.pointSize);
  if (!CreateEx(cs)) return FALSE;
  // Initialisation may destroy the dialog; the id is used to detect that.
  const std::uint64_t self = Id();
  for (const DialogItemTemplate& item : tmpl.items) {
    RECT r{item.x, item.y, item.x + item.cx, item.y + item.cy};
    MapDialogRect(r);
    CWnd* control = MakeControl(item);
    CopyFont(*control->Font, tmpl.fontName, tmpl.pointSize);
    CREATESTRUCT ccs = ChildControl(this, item.windowClass, item.text, item.id, item.style, r);
    ccs.dwExStyle = item.exStyle;
    control->CreateEx(ccs);
  }
  // A child template, such as a page, keeps its position.
  if (!(tmpl.style & WS_CHILD)) CenterOn(*this, owner);
  BOOL ok = TRUE;
  auto init = [&] {
    SendMessage(WM_INITDIALOG);
    OnInitDialog();
  };
  if (plat::Application* loop = Loop()) loop->Dispatch(init);
  else init();
  // A dialog destroyed by its own initialisation counts as not created.
  if (!plat::Component::FromId(self)) ok = FALSE;
  if ((tmpl.style & WS_VISIBLE) && ok) ShowWindow(SW_SHOW);
  return ok;
}

INT_PTR CDialog::DoModal() {
  // Returns -1 when a window already exists, the template is missing, or creation fails.
  if (IsWindowCreated()) return -1;
  CWnd* owner = GetOwnerWnd();
  // Without a living owner, the main window owns the dialog.
  if (!owner) owner = AfxGetMainWnd();
  if (!CreateFromTemplate(owner)) return -1;
  return RunModal(*this, modal_, ended_, result_);
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  // Makes a modeless dialog; it returns FALSE if the window already exists.
  if (IsWindowCreated()) return FALSE;
  templateId_ = templateId;
  owner_ = parent ? parent->Id() : 0;
  return CreateFromTemplate(parent ? parent : AfxGetMainWnd());
}

void CDialog::EndDialog(int result) {
  result_ = result;
  ended_ = true;
  // A modeless dialog is only hidden and keeps its window; for a modal one, ModalLoop hides it.
  if (!modal_) ShowWindow(SW_HIDE);
}

BOOL CDialog::OnInitDialog() {
  // Fills the controls from the members.
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // If saving or validation fails, the dialog stays open.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  DoDataExchange(&dx);
  return dx.Failed() ? FALSE : TRUE;
}

void CDialog::CheckDlgButton(UINT id, UINT check) {
  if (auto* button = dynamic_cast<CButton*>(GetDlgItem(id))) button->SetCheck(static_cast<int>(check));
}

UINT CDialog::IsDlgButtonChecked(UINT id) const {
  auto* button = dynamic_cast<CButton*>(GetDlgItem(id));
  return button ? static_cast<UINT>(button->GetCheck()) : 0;
}

void CDialog::SetDlgItemText(UINT id, const std::string& text) {
  if (CWnd* control = GetDlgItem(id)) control->SetWindowText(text);
}

std::string CDialog::GetDlgItemText(UINT id) const {
  CWnd* control = GetDlgItem(id);
  return control ? control->GetWindowText() : std::string();
}

UINT CDialog::GetDefID() const {
  // The first created default button gives the id; 0 when there is none, and Enter then sends
  // IDOK.
  for (int i = 0; i < GetControlCount(); ++i) {
    auto* button = dynamic_cast<CButton*>(Controls(i));
    if (button && button->IsWindowCreated() && button->IsDefault()) return button->GetDlgCtrlID();
  }
  return 0;
}

BOOL CDialog::PreTranslateMessage(MSG* msg) {
  // A page leaves its keys to its sheet.
  if (Style & WS_CHILD) return FALSE;
  return DialogKey(*this, msg, GetDefID()) ? TRUE : FALSE;
}

BOOL CDialog::OnCmdMsg(UINT id, CmdCode code, CCmdUI* ui, bool probe) {
  // Commands the dialog does not handle go on to the application.
  if (CWnd::OnCmdMsg(id, code, ui, probe)) return TRUE;
  CWinApp* app = AfxGetApp();
  return app ? app->OnCmdMsg(id, code, ui, probe) : FALSE;
}

// ---------------------------------------------------------------- CPropertyPage
CPropertyPage::CPropertyPage(UINT templateId, UINT captionId) : CDialog(templateId, nullptr), captionId_(captionId) {}

std::string CPropertyPage::GetCaption() const {
  // The caption string comes first, then the template's caption, then an empty string.
  if (captionId_ != 0) {
    if (std::optional<std::string> s = AfxFindString(captionId_)) return *s;
  }
  const DialogTemplate* t = AfxFindDialog(templateId_);
  return t ? t->caption : std::string();
}

CPropertySheet* CPropertyPage::GetParentSheet() const { return dynamic_cast<CPropertySheet*>(GetParent()); }

BOOL CPropertyPage::CreatePage(CPropertySheet* sheet, const RECT& area) {
  if (!CreateFromTemplate(sheet)) return FALSE;
  // The page's caption is its tab's; the page itself shows none.
  ModifyStyle(WS_CAPTION, 0);
  // Places the page inside the sheet's page area.
  MoveWindow(area.left, area.top, area.Width(), area.Height());
  return TRUE;
}

BOOL CPropertyPage::OnSetActive() {
  // The first activation comes right after creation, when OnInitDialog has already filled the
  // controls.
  if (firstActive_) {
    firstActive_ = false;
    return TRUE;
  }
  return UpdateData(FALSE);
}

// Leaving the page saves and validates it; FALSE keeps the page active in SetActivePage.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

BOOL CPropertyPage::OnApply() {
  // Applying runs the page's OnOK and always reports success.
  OnOK();
  return TRUE;
}

void CPropertyPage::SetModified(BOOL changed) {
  CPropertySheet* sheet = GetParentSheet();
  // The sheet's Apply button is enabled only while a page reports changes.
  if (CWnd* apply = sheet ? sheet->GetDlgItem(ID_APPLY_NOW) : nullptr) apply->EnableWindow(changed);
}

// ---------------------------------------------------------------- CPropertySheet
namespace {
// The sheet's buttons and tab strip, in pixels.
constexpr int kSheetMargin = 7, kButtonWidth = 75, kButtonHeight = 23, kButtonGap = 6;
}  // namespace

CPropertySheet::CPropertySheet(std::string caption, CWnd* parent, UINT selectPage)
    : caption_(std::move(caption)), owner_(parent ? parent->Id() : 0), startPage_(selectPage) {}

CPropertySheet::~CPropertySheet() {
  if (IsWindowCreated()) DestroyWindow();
}

const MessageMap* CPropertySheet::GetMessageMap() const {
  static const MessageMap map{CWnd::GetMessageMap(),
                              {OnMessage(WM_CREATE, &CPropertySheet::OnCreate),
                               afx::OnCommand(IDOK, &CPropertySheet::OnOkButton),
                               afx::OnCommand(IDCANCEL, &CPropertySheet::OnCancelButton),
                               afx::OnCommand(ID_APPLY_NOW, &CPropertySheet::OnApplyButton),
                               afx::OnCommand(IDHELP, &CPropertySheet::OnHelpButton),
                               OnMessage(WM_CLOSE, &CPropertySheet::OnCloseMessage),
                               OnControl(TCN_SELCHANGE, AFX_IDC_TAB_CONTROL, &CPropertySheet::OnTabChanged)}};
  return &map;
}

void CPropertySheet::AddPage(CPropertyPage* page) {
  if (page) pages_.push_back(page);
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
  // Returns null for any index outside the pages, including -1 before the first activation.
  if (index < 0 || index >= GetPageCount()) return nullptr;
  return pages_[static_cast<std::size_t>(index)];
}

CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(active_); }

CTabCtrl* CPropertySheet::GetTabControl() const { return dynamic_cast<CTabCtrl*>(GetDlgItem(AFX_IDC_TAB_CONTROL)); }

bool CPropertySheet::HasHelpButton() const {
  CWinApp* app = AfxGetApp();
  // A probe only asks whether the application handles ID_HELP, without running it; the Help button
  // exists only then.
  return app && app->OnCmdMsg(ID_HELP, CmdCode::kCommand, nullptr, true);
}

int CPropertySheet::FrameWidth() const { return DialogFrameWidth(Style); }
int CPropertySheet::FrameHeight() const { return DialogFrameHeight(Style); }

RECT CPropertySheet::PageArea() const {
  // The page sits 2 pixels inside the tab strip, below its row of tabs.
  const int left = kSheetMargin + 2, top = kSheetMargin + CTabCtrl::kTabHeight + 2;
  return RECT{left, top, left + pageWidth_, top + pageHeight_};
}

int CPropertySheet::OnCreate(CREATESTRUCT*) {
  // The largest page decides the size.
  pageWidth_ = pageHeight_ = 0;
  for (CPropertyPage* page : pages_) {
    const DialogTemplate* t = AfxFindDialog(page->GetTemplateId());
    // A page without a template makes creation fail.
    if (!t) return -1;
    const DialogBaseUnits units = BaseUnitsFor(t->fontName, t->pointSize);
    // Each page's template size is converted with its own units, and the largest width and height
    // win.
    pageWidth_ = std::max(pageWidth_, MulDiv(t->cx, units.x, 4));
    pageHeight_ = std::max(pageHeight_, MulDiv(t->cy, units.y, 8));
    // The sheet and its controls use the first page's font.
    if (page == pages_.front()) CopyFont(*Font, t->fontName, t->pointSize);
  }
  // Pages of 300 by 200 pixels with tab height T give a tab strip of 304 by 204+T, a client width
  // of 318, buttons at 218+T, and a client height of 248+T.
  const int tabWidth = pageWidth_ + 4, tabHeight = pageHeight_ + CTabCtrl::kTabHeight + 4;
  const int clientWidth = 2 * kSheetMargin + tabWidth;
  const int buttonsTop = kSheetMargin + tabHeight + kSheetMargin;
  const int clientHeight = buttonsTop + kButtonHeight + kSheetMargin;
  Width = clientWidth + FrameWidth();
  Height = clientHeight + FrameHeight();

  auto make = [this](CWnd* w, const char* cls, const std::string& text, UINT id, DWORD style, int x, int y, int cx,
                     int cy) {
    w->Font->Assign(*Font);
    w->CreateEx(ChildControl(this, cls, text, id, style, RECT{x, y, x + cx, y + cy}));
  };
  auto* tab = new TemplateControl<CTabCtrl>;
  make(tab, WC_TABCONTROL, "", AFX_IDC_TAB_CONTROL, WS_TABSTOP, kSheetMargin, kSheetMargin, tabWidth, tabHeight);
  for (int i = 0; i < GetPageCount(); ++i) tab->InsertItem(i, GetPage(i)->GetCaption());

  // OK, Abbrechen, Übernehmen and Hilfe from the right, as the platform places them.
  struct ButtonSpec {
    const char* text;
    UINT id;
    DWORD style;
  };
  std::vector<ButtonSpec> buttons = {{"OK", static_cast<UINT>(IDOK), BS_DEFPUSHBUTTON | WS_TABSTOP},
                                     {"Abbrechen", static_cast<UINT>(IDCANCEL), WS_TABSTOP},
                                     {"\xc3\x9c" "&bernehmen", ID_APPLY_NOW, WS_TABSTOP | WS_DISABLED}};
  if (HasHelpButton()) buttons.push_back({"Hilfe", static_cast<UINT>(IDHELP), WS_TABSTOP});
  // Right-aligns the row: with three buttons, x starts at clientWidth - 244, and the last button
  // ends 7 pixels from the right edge.
  int x = clientWidth - kSheetMargin - static_cast<int>(buttons.size()) * (kButtonWidth + kButtonGap) + kButtonGap;
  for (const ButtonSpec& b : buttons) {
    make(new TemplateControl<CButton>, WC_BUTTON, b.text, b.id, b.style, x, buttonsTop, kButtonWidth, kButtonHeight);
    x += kButtonWidth + kButtonGap;
  }
  return 0;
}

BOOL CPropertySheet::SetActivePage(int index) {
  CPropertyPage* next = GetPage(index);
  if (!next) return FALSE;
  // Choosing the active page again does nothing, and no page is asked to leave.
  if (index == active_) return TRUE;
  CPropertyPage* current = GetActivePage();
  if (current && current->IsWindowCreated()) {
    // A page that refuses to be left stays shown.
    if (!current->OnKillActive()) return FALSE;
    current->ShowWindow(SW_HIDE);
  }
  // A page is created the first time it is shown.
  if (!next->IsWindowCreated() && !next->CreatePage(this, PageArea())) return FALSE;
  active_ = index;
  if (CTabCtrl* tab = GetTabControl()) tab->SetCurSel(index);
  next->OnSetActive();
  next->ShowWindow(SW_SHOW);
  next->InvalidateRect(nullptr);
  next->UpdateWindow();
  return TRUE;
}

INT_PTR CPropertySheet::DoModal() {
  if (IsWindowCreated() || pages_.empty()) return -1;
  for (CPropertyPage* page : pages_) {
    // Every template is checked before any window is made.
    if (!AfxFindDialog(page->GetTemplateId())) return -1;
  }
  CWnd* owner = dynamic_cast<CWnd*>(plat::Component::FromId(owner_));
  if (!owner) owner = AfxGetMainWnd();
  ended_ = false;
  result_ = IDCANCEL;
  // With no page active, the first SetActivePage cannot take the same-index shortcut.
  active_ = -1;
  CREATESTRUCT cs;
  cs.lpszClass = "#32770";
  cs.lpszName = caption_;
  cs.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK;
  cs.hwndParent = owner;
  cs.x = cs.y = 0;
  cs.cx = cs.cy = 100;  // OnCreate gives the size the pages need
  if (!CreateEx(cs)) return -1;
  CenterOn(*this, owner);
  // An out-of-range start page falls back to the first page.
  const UINT start = startPage_ < static_cast<UINT>(GetPageCount()) ? startPage_ : 0;
  if (!SetActivePage(static_cast<int>(start))) {
    DestroyWindow();
    return -1;
  }
  return RunModal(*this, modal_, ended_, result_);
}

void CPropertySheet::EndDialog(int result) {
  result_ = result;
  // Only marks the end; RunModal hides and destroys the sheet.
  ended_ = true;
}

void CPropertySheet::OnOkButton() {
  // The active page must accept being left. Then every page that was ever created gets OnOK, and
  // pages never shown are skipped.
  if (CPropertyPage* page = GetActivePage(); page && !page->OnKillActive()) return;
  for (CPropertyPage* page : pages_) {
    if (page->IsWindowCreated()) page->OnOK();
  }
  EndDialog(IDOK);
}

void CPropertySheet::OnCancelButton() {
  for (CPropertyPage* page : pages_) {
    if (page->IsWindowCreated()) page->OnCancel();
  }
  EndDialog(IDCANCEL);
}

void CPropertySheet::OnApplyButton() {
  if (CPropertyPage* page = GetActivePage(); page && !page->OnKillActive()) return;
  for (CPropertyPage* page : pages_) {
    if (page->IsWindowCreated()) page->OnApply();
  }
  // Apply goes back to disabled until a page reports new changes.
  if (CWnd* apply = GetDlgItem(ID_APPLY_NOW)) apply->EnableWindow(FALSE);
}

void CPropertySheet::OnHelpButton() {
  // Help is handled by the active page, as ID_HELP.
  if (CPropertyPage* page = GetActivePage()) page->SendMessage(WM_COMMAND, ID_HELP);
}

void CPropertySheet::OnTabChanged() {
  CTabCtrl* tab = GetTabControl();
  if (!tab) return;
  const int wanted = tab->GetCurSel();
  // A page that refuses to be left keeps its tab.
  if (!SetActivePage(wanted)) tab->SetCurSel(active_);
}

// Enter always means IDOK, the sheet's default button.
BOOL CPropertySheet::PreTranslateMessage(MSG* msg) { return DialogKey(*this, msg, IDOK) ? TRUE : FALSE; }

// ---------------------------------------------------------------- common dialogs
INT_PTR CColorDialog::DoModal() {
  plat::Application* loop = Loop();
  if (!loop) return IDCANCEL;
  plat::ColorDialogRequest request;
  // An owner destroyed in the meantime gives a null dialog parent.
  request.dialog = plat::Component::FromId(parent_);
  request.dialogName = "CColorDialog";
  // A colour reference is its three bytes; above them stands no colour code.
  request.color = color_ & 0x00FFFFFFu;
  const std::optional<plat::TColor> chosen = loop->RunColorDialog(request);
  if (!chosen) return IDCANCEL;
  color_ = *chosen & 0x00FFFFFFu;
  return IDOK;
}

CFileDialog::CFileDialog(BOOL openFileDialog, std::string defaultExt, std::string fileName, DWORD flags,
                         std::string filter, CWnd* parent)
    : open_(openFileDialog),
      defaultExt_(std::move(defaultExt)),
      fileName_(std::move(fileName)),
      filter_(std::move(filter)),
      initial_(fileName_),
      flags_(flags),
      parent_(parent ? parent->Id() : 0) {
  // The classic filter ends with "||"; the request wants pairs only.
  while (!filter_.empty() && filter_.back() == '|') filter_.pop_back();
}

INT_PTR CFileDialog::DoModal() {
  plat::Application* loop = Loop();
  if (!loop) return IDCANCEL;
  plat::FileDialogRequest request;
  request.kind = open_ ? plat::FileDialogKind::Open : plat::FileDialogKind::Save;
  request.dialog = plat::Component::FromId(parent_);
  request.dialogName = "CFileDialog";
  request.filter = filter_;
  request.defaultExt = defaultExt_;
  // Each run starts from the name given at construction, not from the last choice.
  request.fileName = initial_;
  if (flags_ & OFN_OVERWRITEPROMPT) request.options.Include(plat::ofOverwritePrompt);
  if (flags_ & OFN_HIDEREADONLY) request.options.Include(plat::ofHideReadOnly);
  if (flags_ & OFN_PATHMUSTEXIST) request.options.Include(plat::ofPathMustExist);
  if (flags_ & OFN_FILEMUSTEXIST) request.options.Include(plat::ofFileMustExist);
  const std::optional<std::string> chosen = loop->RunFileDialog(request);
  if (!chosen) return IDCANCEL;
  path_ = *chosen;
  return IDOK;
}

std::string CFileDialog::GetFileName() const {
  // Takes the text after the last '/': "/home/x/a.txt" gives "a.txt".
  const std::size_t slash = path_.find_last_of('/');
  return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

// ---------------------------------------------------------------- what a person does
namespace person {

std::string Click(CWnd* control) {
  if (std::string why = Unreachable(control); !why.empty()) return why;
  // Presses in the middle of the control's client area.
  const int x = control->ClientWidth / 2, y = control->ClientHeight / 2;
  const std::uint64_t id = control->Id();
  Mouse(control, WM_LBUTTONDOWN, x, y);
  // The press may have ended the dialog and the control with it.
  if (auto* w = dynamic_cast<CWnd*>(plat::Component::FromId(id))) Mouse(w, WM_LBUTTONUP, x, y);
  return {};
}

std::string Mouse(CWnd* control, UINT message, int x, int y) {
  if (std::string why = Unreachable(control); !why.empty()) return why;
  const WPARAM buttons = message == WM_LBUTTONDOWN ? 1 : 0;  // MK_LBUTTON while pressed
  // Before a move the window says which cursor shows over it.
  if (message == WM_MOUSEMOVE) control->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(control), HTCLIENT);
  DispatchQueuedMessage(MSG{control, message, buttons, MakeLParam(x, y)});
  return {};
}

std::string Type(CEdit* edit, const std::string& text) {
  if (std::string why = Unreachable(edit); !why.empty()) return why;
  AsPerson([&] {
    // Text that already matches causes no change and no EN_CHANGE.
    if (edit->GetWindowText() == text) return;
    edit->SetWindowText(text);
    NotifyParent(*edit, EN_CHANGE);
  });
  return {};
}

std::string Select(CListBox* list, int index) {
  if (std::string why = Unreachable(list); !why.empty()) return why;
  // An index outside the list is reported, not clamped.
  if (index < 0 || index >= list->GetCount()) return "list " + std::to_string(list->GetDlgCtrlID()) + " has no item " + std::to_string(index);
  AsPerson([&] {
    if (list->GetCurSel() == index) return;
    list->SetCurSel(index);
    // The parent hears of the change only when the list has LBS_NOTIFY.
    if (list->Style & LBS_NOTIFY) NotifyParent(*list, LBN_SELCHANGE);
  });
  return {};
}

std::string ToggleCheck(CCheckListBox* list, int index) {
  // Toggling selects the item first, as a person's click does, and stops with that reason if
  // selecting fails.
  if (std::string why = Select(list, index); !why.empty()) return why;
  AsPerson([&] {
    const int before = list->GetCheck(index);
    int after = before == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    if (list->GetCheckStyle() == BS_CHECKBOX) after = before;  // a manual box changes only by the program
    list->SetCheck(index, after);
    // The parent is notified even when a manual box kept its state.
    NotifyParent(*list, CLBN_CHKCHANGE);
  });
  return {};
}

std::string ChooseTab(CPropertySheet* sheet, int index) {
  // A null sheet leaves no tab control, which Unreachable reports.
  CTabCtrl* tab = sheet ? sheet->GetTabControl() : nullptr;
  if (std::string why = Unreachable(tab); !why.empty()) return why;
  if (index < 0 || index >= tab->GetItemCount()) return "the sheet has no tab " + std::to_string(index);
  AsPerson([&] {
    if (tab->GetCurSel() == index) return;
    tab->SetCurSel(index);
    // The notification reaches OnTabChanged, which may move the tab back when the active page
    // refuses to be left.
    NotifyParent(*tab, TCN_SELCHANGE);
  });
  return {};
}

}  // namespace person

}  // namespace afx
