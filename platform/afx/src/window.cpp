/*
 * Builds framework windows on the platform window layer: creating and destroying them with their
 * messages, showing, sizing, painting, timers, posted messages and dispatch through message maps.
 * Posted messages, timer ticks and simulated input all go through DispatchQueuedMessage, which
 * drops a person's input while input is held, lets the application pre-translate, and finds the
 * window again by id because it may be gone by then. Windows are often kept as component ids
 * rather than pointers across calls that can destroy them, with a FromId check after the call.
 * Frames route commands from the view to the frame to the application, lay out control bars around
 * the active view and translate accelerators. The person namespace acts out a person's commands,
 * key presses, resizes and closes through the same paths.
 */
#include "platform/afx/window.h"

#include "platform/afx/dialog_controls.h"

#include <algorithm>
#include <utility>

#include "platform/afx/app.h"
#include "platform/afx/bars.h"
#include "platform/afx/document.h"

namespace afx {

// Which framework windows exist (window_procedure.cpp).
void WindowCreated(CWnd* w);
void WindowDestroyed(CWnd* w);

namespace {
plat::Application* Loop() { return plat::Application::Current(); }

// Only key-downs and button-downs, in the client or non-client area, count as taking control;
// moves, key-ups and characters pass IsPersonMessage but not this.
bool IsInputMessage(UINT m) {
  switch (m) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
      return true;
    default:
      return false;
  }
}

// What a person does with keys and mouse, on a window or its frame.
bool IsPersonMessage(UINT m) {
  return (m >= 0x0100 && m <= 0x0109) ||  // WM_KEYDOWN ... WM_UNICHAR
         (m >= 0x0200 && m <= 0x020E) ||  // WM_MOUSEMOVE ... WM_MOUSEHWHEEL
         (m >= 0x00A0 && m <= 0x00AD);    // WM_NCMOUSEMOVE ... WM_NCXBUTTONDBLCLK
}

// While the program holds a person's input back (it waits for work outside),
// no key, click or close of a person reaches a window.
bool PersonInputHeld() {
  plat::Application* loop = Loop();
  return loop && loop->InputHeld();
}

constexpr std::uint32_t kDisabledStyle = 0x08000000;  // WS_DISABLED

// The modifier keys of the key message being dispatched.
std::uint8_t gKeyModifiers = 0;

// Runs the command unless its state says disabled; answers whether it ran.
bool SendEnabledCommand(CFrameWnd* frame, UINT id, bool queued) {
  // Command id 0 never runs. Queued, the command goes through DispatchQueuedMessage, so held input
  // and pre-translation apply and the result says whether it was delivered. Sent directly, wParam
  // carries the id with 1 in the high word and lParam stays 0, which OnCommand still routes as a
  // command; the result is then always true.
  if (!frame || id == 0 || !frame->UpdateCommandState(id).enabled) return false;
  if (queued) return DispatchQueuedMessage(MSG{frame, WM_COMMAND, id, 0});
  frame->SendMessage(WM_COMMAND, static_cast<WPARAM>(id) | (WPARAM{1} << 16));
  return true;
}

// The child windows of w that are afx windows, by id (a destroyed one is skipped later).
std::vector<std::uint64_t> ChildWindowIds(const plat::Window& w) {
  // The ids are collected before any child is destroyed, because destroying one changes the
  // control list being walked.
  std::vector<std::uint64_t> ids;
  for (int i = 0; i < w.GetControlCount(); ++i) {
    if (dynamic_cast<CWnd*>(w.Controls(i))) ids.push_back(w.Controls(i)->Id());
  }
  return ids;
}
}  // namespace

// Returns false when there is no window, when a person's message arrives while input is held, when
// the application consumes the message, or when the window no longer exists; true only after
// delivery.
bool DispatchQueuedMessage(const MSG& msg) {
  if (!msg.hwnd) return false;
  if (IsPersonMessage(msg.message) && PersonInputHeld()) return false;
  // The id is read before pre-translation, which can run commands that destroy the window, and the
  // window is found again by this id afterwards.
  const std::uint64_t id = msg.hwnd->Id();
  // A person using a window takes the application over from its clients.
  if (IsInputMessage(msg.message)) AfxOleSetUserCtrl(TRUE);
  // Pre-translation gets a copy it may change, and the copy is what gets delivered.
  MSG copy = msg;
  if (CWinApp* app = AfxGetApp(); app && app->PreTranslateMessage(&copy)) return false;
  auto* w = dynamic_cast<plat::Window*>(plat::Component::FromId(id));
  if (!w) return false;
  w->SendMessage(copy.message, copy.wParam, copy.lParam);
  return true;
}

namespace {
// A function-local static, so the source exists on first use whatever the order of static
// initialisation.
LockKeySource& LockKeys() {
  static LockKeySource source;
  return source;
}
}  // namespace

// Hands back the previous source, so a caller can put it back later.
LockKeySource SetLockKeySource(LockKeySource source) { return std::exchange(LockKeys(), std::move(source)); }

// Lock keys answer 1 in the low bit when the source reports them on, and 0 when there is no
// source. Shift, Ctrl and Alt answer 0x8000, which callers test with a sign check, only while
// gKeyModifiers holds their bit; that happens during person::PressKey. Any other key answers 0.
short GetKeyState(int virtualKey) {
  if (virtualKey == VK_CAPITAL || virtualKey == VK_NUMLOCK || virtualKey == VK_SCROLL) {
    return LockKeys() && LockKeys()(virtualKey) ? static_cast<short>(1) : static_cast<short>(0);
  }
  // Any other key gets bit 0, so the test below can never succeed for it.
  const std::uint8_t bit = virtualKey == VK_SHIFT ? FSHIFT : virtualKey == VK_CONTROL ? FCONTROL
                           : virtualKey == VK_MENU  ? FALT
                                                    : 0;
  return (gKeyModifiers & bit) != 0 ? static_cast<short>(0x8000) : static_cast<short>(0);
}

// ---------------------------------------------------------------- CWnd
CWnd::CWnd() : plat::Window(nullptr) {
  // A window stays hidden until ShowWindow or a WS_VISIBLE create shows it.
  Visible.Init(false);
  // The window hears of being enabled or disabled (a modal window's owner).
  Enabled.SetHook([this] {
    // Only a created window that is not being destroyed is told; CreateEx sets Enabled before
    // created_, so the starting state sends nothing.
    if (created_ && !destroying_) SendMessage(WM_ENABLE, Enabled ? TRUE : FALSE, 0);
  });
}

// Timers go first so no tick arrives in a half-destroyed window. A window still created is marked
// as destroying and its child windows are destroyed, but it sends itself neither WM_DESTROY nor
// WM_NCDESTROY here; only DestroyWindow does that.
CWnd::~CWnd() {
  timers_.clear();
  WindowDestroyed(this);
  if (created_ && !destroying_) {
    destroying_ = true;
    for (std::uint64_t id : ChildWindowIds(*this)) {
      if (auto* child = dynamic_cast<CWnd*>(plat::Component::FromId(id))) child->DestroyWindow();
    }
  }
  if (topLevel_) {
    if (plat::Application* loop = Loop()) loop->RemoveTopLevel(*this);
  }
  if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
}

const MessageMap* CWnd::GetMessageMap() const { return CCmdTarget::GetMessageMap(); }

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

// Stores the create fields, replaces CW_USEDEFAULT with position 0,0 and size 640 by 480, and
// attaches a child to its parent or registers any other window with the application as top level.
// WM_CREATE answering -1 destroys the window and fails the create.
BOOL CWnd::CreateEx(CREATESTRUCT cs) {
  if (!PreCreateWindow(cs)) {
    // After FALSE the caller must not touch the object: PostNcDestroy of views and frames calls
    // Free.
    PostNcDestroy();
    return FALSE;
  }
  windowClass_ = cs.lpszClass;
  ctrlId_ = cs.id;
  Style = cs.style;
  ExStyle = cs.dwExStyle;
  Text = cs.lpszName;
  SetBounds(cs.x == CW_USEDEFAULT ? 0 : cs.x, cs.y == CW_USEDEFAULT ? 0 : cs.y,
            cs.cx == CW_USEDEFAULT ? 640 : cs.cx, cs.cy == CW_USEDEFAULT ? 480 : cs.cy);
  // A window with a parent but without WS_CHILD is made top level, not a child.
  if (cs.hwndParent && (cs.style & WS_CHILD)) {
    SetParent(cs.hwndParent);
  } else if (plat::Application* loop = Loop()) {
    topLevel_ = true;
    loop->AddTopLevel(*this);
  }
  if (cs.style & kDisabledStyle) Enabled = false;
  created_ = true;
  WindowCreated(this);
  // The first UpdateWindow paints the new window.
  needsPaint_ = true;
  if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow();
    return FALSE;
  }
  // Shown only once WM_CREATE has succeeded, so a failed create never shows.
  if (cs.style & WS_VISIBLE) ShowWindow(SW_SHOW);
  return TRUE;
}

// Runs at most once per creation. The order is WM_DESTROY, then the children, then WM_NCDESTROY,
// then hiding and unregistering. Activation and the application's main window pointer are released
// before PostNcDestroy, since nothing may touch members after it.
BOOL CWnd::DestroyWindow() {
  if (!created_ || destroying_) return FALSE;
  destroying_ = true;
  // Timers are dropped first so no WM_TIMER reaches a window in the middle of its destruction.
  timers_.clear();
  SendMessage(WM_DESTROY);
  for (std::uint64_t id : ChildWindowIds(*this)) {
    if (auto* child = dynamic_cast<CWnd*>(plat::Component::FromId(id))) child->DestroyWindow();
  }
  SendMessage(WM_NCDESTROY);
  Visible = false;
  created_ = false;
  WindowDestroyed(this);
  if (topLevel_) {
    topLevel_ = false;
    if (plat::Application* loop = Loop()) loop->RemoveTopLevel(*this);
  }
  if (GetActiveWindow() == this) ActivateMainWindowInstead();
  if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
  PostNcDestroy();  // may delete this
  return TRUE;
}

void CWnd::GetWindowRect(RECT& rect) const {
  rect.left = Left;
  rect.top = Top;
  rect.right = RECT::WrappedSum(Left, Width);
  rect.bottom = RECT::WrappedSum(Top, Height);
}

// WM_SIZE is sent only for a created window whose size changed; a move alone sends nothing. The
// size kind follows the show state, so a maximised window reports SIZE_MAXIMIZED.
void CWnd::MoveWindow(int x, int y, int width, int height) {
  const bool resized = width != Width || height != Height;
  SetBounds(x, y, width, height);
  if (!resized || !created_) return;
  const WPARAM kind = showState_ == SW_MINIMIZE ? SIZE_MINIMIZED : showState_ == SW_MAXIMIZE ? SIZE_MAXIMIZED : SIZE_RESTORED;
  const std::uint64_t self = Id();
  SendMessage(WM_SIZE, kind, MakeLParam(ClientWidth, ClientHeight));
  // The WM_SIZE handler may destroy the window, so it is looked up again before the frame is
  // repainted.
  if (plat::Component::FromId(self) && created_ && Visible) SendMessage(WM_NCPAINT, NCPAINT_WHOLE_WINDOW, 0);
}

// Minimise, maximise, restore and show-normal change the show state first; every command but
// SW_HIDE then makes the window visible, SW_MINIMIZE included. The result is the visibility before
// the call.
BOOL CWnd::ShowWindow(int cmd) {
  const bool was = Visible;
  const std::uint64_t self = Id();
  const bool topLevel = !(Style & WS_CHILD);
  if (cmd == SW_MINIMIZE || cmd == SW_MAXIMIZE || cmd == SW_RESTORE || cmd == SW_SHOWNORMAL) {
    const int want = cmd == SW_RESTORE ? SW_SHOWNORMAL : cmd;
    if (want != showState_) {
      const int before = showState_;
      // The normal bounds are saved on leaving the normal state. For example, a window at 10,10
      // sized 300 by 200 is maximised to the screen and later restored to exactly 10,10 and 300 by
      // 200.
      if (before == SW_SHOWNORMAL) GetWindowRect(normalRect_);
      showState_ = want;
      Changed(plat::dfState);
      if (want == SW_MAXIMIZE && Loop()) {
        MoveWindow(0, 0, Loop()->GetScreen()->Width, Loop()->GetScreen()->Height);
      } else if (want == SW_SHOWNORMAL && before == SW_MAXIMIZE && normalRect_.Width() > 0) {
        MoveWindow(normalRect_.left, normalRect_.top, normalRect_.Width(), normalRect_.Height());
      }
      // MoveWindow's WM_SIZE may have destroyed the window.
      if (!plat::Component::FromId(self)) return was ? TRUE : FALSE;
    }
  }
  Visible = cmd != SW_HIDE;
  if (!plat::Component::FromId(self) || !created_) return was ? TRUE : FALSE;
  // Only a visible top-level window with a full caption gets its frame painted and takes
  // activation; hiding the active window hands activation to the main window.
  if (Visible && topLevel && (Style & WS_CAPTION) == WS_CAPTION) {
    if (!was) SendMessage(WM_NCPAINT, NCPAINT_WHOLE_WINDOW, 0);
    // A window that shows (and is not minimised) becomes the active one.
    if (plat::Component::FromId(self) && showState_ != SW_MINIMIZE && GetActiveWindow() != this) SetActiveWindow(this);
  } else if (!Visible && GetActiveWindow() == this) {
    ActivateMainWindowInstead();
  }
  return was ? TRUE : FALSE;
}

// Sets the position directly, with no WM_SIZE or painting. On a 1024-wide screen a 640-wide window
// gets left (1024 - 640) / 2 = 192; a window wider than the screen gets a negative left.
void CWnd::CenterWindow() {
  plat::Application* loop = Loop();
  if (!loop) return;
  Left = (loop->GetScreen()->Width - Width) / 2;
  Top = (loop->GetScreen()->Height - Height) / 2;
}

BOOL CWnd::EnableWindow(BOOL enable) {
  const bool was = Enabled;
  // Assigning Enabled runs the constructor's hook, which sends WM_ENABLE to a created window.
  Enabled = enable != FALSE;
  return was ? FALSE : TRUE;  // nonzero: it was disabled
}

// The rectangle is ignored; the whole window is marked for painting.
void CWnd::InvalidateRect(const RECT*, BOOL) {
  needsPaint_ = true;
  Invalidate();
}

// WM_PAINT is sent once per invalidation and only to a created window; Update runs every time.
void CWnd::UpdateWindow() {
  if (needsPaint_ && created_) {
    needsPaint_ = false;
    SendMessage(WM_PAINT);
  }
  Update();
}

void CWnd::GetClientRect(RECT& rect) const {
  // A negative client size is reported as 0.
  rect = RECT{0, 0, std::max(0, ClientWidth.Get()), std::max(0, ClientHeight.Get())};
}

CWnd* CWnd::GetDlgItem(UINT id) const {
  for (int i = 0; i < GetControlCount(); ++i) {
    auto* child = dynamic_cast<CWnd*>(Controls(i));
    // Only a created child matches, so a destroyed control with the same id is skipped; the first
    // match wins.
    if (child && child->created_ && child->ctrlId_ == id) return child;
  }
  return nullptr;
}

// Puts this uncreated window in place of the parent's existing control with the given id: it
// copies class, id, style, text, bounds, enabled state and font, takes the old position among the
// siblings, and then destroys the old control. Fails when there is no such control, when it is
// this window, or when this window is already created.
BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  CWnd* old = parent ? parent->GetDlgItem(id) : nullptr;
  if (!old || old == this || created_) return FALSE;
  // Where the control stands among its siblings (tab order, stacking).
  std::vector<plat::Window*> after;
  bool found = false;
  for (int i = 0; i < parent->GetControlCount(); ++i) {
    plat::Window* w = parent->Controls(i);
    if (found) after.push_back(w);
    if (w == old) found = true;
  }
  windowClass_ = old->windowClass_;
  ctrlId_ = old->ctrlId_;
  Style = old->Style.Get();
  ExStyle = old->ExStyle.Get();
  Text = old->Text.Get();
  SetBounds(old->Left, old->Top, old->Width, old->Height);
  Enabled = old->Enabled.Get();
  Font->Assign(*old->Font);
  TakeOver(*old);
  // Bound to this dialog before (an earlier run): it takes the new place.
  if (GetParent() == parent) SetParent(nullptr);
  SetParent(parent);
  // Each sibling that followed the old control is detached and attached again in its old order,
  // after this window has been attached.
  for (plat::Window* w : after) {
    w->SetParent(nullptr);
    w->SetParent(parent);
  }
  created_ = true;
  WindowCreated(this);
  needsPaint_ = true;
  // Visibility is copied from the old control before that control is destroyed, and
  // PreSubclassWindow runs last, on a fully set up window.
  Visible = old->Visible.Get();
  old->DestroyWindow();
  PreSubclassWindow();
  return TRUE;
}

plat::TCanvas* CWnd::Surface() {
  // The backing bitmap is created on first use and resized whenever the window's size changed; a
  // negative size becomes 0.
  if (!surface_) surface_ = std::make_unique<plat::TBitmap>(this);
  if (surface_->Width != Width || surface_->Height != Height) surface_->SetSize(std::max(0, Width.Get()), std::max(0, Height.Get()));
  return surface_->Canvas;
}

void CWnd::WinHelp(std::uintptr_t data, UINT cmd) {
  if (CWinApp* app = AfxGetApp()) app->WinHelp(data, cmd);
}

void CWnd::ActivateMainWindowInstead() {
  // The main window takes the activation back from a window that goes.
  CWnd* main = AfxGetMainWnd();
  // Nobody becomes active when the main window is this window, is missing, is not created or is
  // hidden.
  SetActiveWindow(main && main != this && main->IsWindowCreated() && main->Visible ? main : nullptr);
}

CWnd* CWnd::GetParentWnd() const { return dynamic_cast<CWnd*>(GetParent()); }

// Setting an id that already exists replaces its timer, because the map assignment drops the old
// one. Each tick looks the window up by id, so a tick after the window has gone does nothing, and
// it passes through DispatchQueuedMessage like any queued message.
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT ms) {
  auto timer = std::make_unique<plat::Timer>();
  timer->SetInterval(ms);
  const std::uint64_t self = Id();
  timer->SetHandler([self, id] {
    if (auto* w = dynamic_cast<plat::Window*>(plat::Component::FromId(self))) {
      DispatchQueuedMessage(MSG{w, WM_TIMER, id, 0});
    }
  });
  timer->SetEnabled(true);
  timers_[id] = std::move(timer);
  return id;
}

// TRUE only when a timer with that id existed.
BOOL CWnd::KillTimer(UINT_PTR id) { return timers_.erase(id) > 0 ? TRUE : FALSE; }

// Without an application the message is dropped. Otherwise it runs later, and only if the window
// still exists by then.
void CWnd::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  plat::Application* loop = Loop();
  if (!loop) return;
  const std::uint64_t self = Id();
  loop->Post([self, msg, wParam, lParam] {
    if (auto* w = dynamic_cast<plat::Window*>(plat::Component::FromId(self))) {
      DispatchQueuedMessage(MSG{w, msg, wParam, lParam});
    }
  });
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// The low word of wParam is the id and the high word the notification code. For example, wParam
// 0x00010064 with lParam 0 gives id 100 and code 1 and is routed as a command; that is what
// SendEnabledCommand sends. A control's click, with code 0, is routed as a command too.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  const auto id = static_cast<UINT>(wParam & 0xFFFF);
  const auto code = static_cast<UINT>((wParam >> 16) & 0xFFFF);
  // A control's notification other than a click goes to the parent's control entry only.
  if (lParam != 0 && code != 0) {
    const MessageMapEntry* e = GetMessageMap()->FindControl(code, id);
    if (!e) return FALSE;
    auto call = [&] { e->call(*this, wParam, lParam, nullptr); };
    if (plat::Application* loop = Loop()) loop->Dispatch(call);
    else call();
    return TRUE;
  }
  return OnCmdMsg(id, CmdCode::kCommand, nullptr);
}

void CWnd::DefaultHandler(plat::Message& m) {
  // A procedure set on the window replaces the framework's handling entirely, message map and
  // Default included.
  if (procedure_) {
    m.result = procedure_(this, m.msg, m.wParam, m.lParam);
    return;
  }
  WindowProcedure(m);
}

void CWnd::WindowProcedure(plat::Message& m) {
  if (m.msg == WM_COMMAND) {
    // WM_COMMAND answers 0 when a handler took it and 1 when none did.
    m.result = OnCommand(m.wParam, m.lParam) ? 0 : 1;
    return;
  }
  // A message-map entry for the message wins over Default.
  if (const MessageMapEntry* e = GetMessageMap()->Find(EntryKind::kMessage, m.msg)) {
    LRESULT result = 0;
    auto call = [&] { result = e->call(*this, m.wParam, m.lParam, nullptr); };
    if (plat::Application* loop = Loop()) loop->Dispatch(call);
    else call();
    m.result = result;
    return;
  }
  m.result = Default(m);
}

LRESULT CWnd::ReflectNotify(NMHDR& notification) {
  // Looks in this window's own map for a reflected entry with the notification's code; without one
  // the result is 0.
  const MessageMapEntry* e = GetMessageMap()->Find(EntryKind::kNotifyReflect, notification.code);
  if (!e) return 0;
  LRESULT result = 0;
  auto call = [&] { result = e->call(*this, 0, reinterpret_cast<LPARAM>(&notification), nullptr); };
  if (plat::Application* loop = Loop()) loop->Dispatch(call);
  else call();
  return result;
}

// WM_CLOSE destroys the window, WM_SETFONT applies the font and repaints only when lParam is
// nonzero, and WM_HELP goes up to the parent or to the main window. Everything else goes to
// DefWindowProcA.
LRESULT CWnd::Default(plat::Message& m) {
  if (m.msg == WM_CLOSE) {
    DestroyWindow();
    return 0;
  }
  if (m.msg == WM_SETFONT) {
    // The window takes the font object's face, size and style.
    if (const auto* font = reinterpret_cast<const CFont*>(m.wParam)) font->ApplyTo(*Font);
    if (m.lParam) InvalidateRect(nullptr);
    return 0;
  }
  if (m.msg == WM_HELP) {
    // A child passes the request on; a top-level window asks the main
    // window for the application's help, unless a modifier key is held.
    if (CWnd* parent = GetParentWnd(); parent && (Style & WS_CHILD)) return parent->SendMessage(WM_HELP, m.wParam, m.lParam);
    // A negative key state means the key is held; that is only the case while person::PressKey
    // dispatches with those modifiers.
    if (GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0) {
      if (CWnd* main = AfxGetMainWnd()) main->SendMessage(WM_COMMAND, ID_HELP);
    }
    return TRUE;
  }
  return DefWindowProcA(this, m.msg, m.wParam, m.lParam);
}

// ---------------------------------------------------------------- CView
CView::~CView() {
  // The view leaves its document's list, so the document keeps no pointer to a destroyed view.
  if (m_pDocument) m_pDocument->RemoveView(this);
}

// The view joins the context's document before CreateEx, so WM_CREATE handlers already see the
// document; when the create fails the view is already gone.
BOOL CView::Create(const std::string& className, const std::string& windowName, std::uint32_t style,
                   const RECT& rect, CWnd* parent, UINT id, CCreateContext* context) {
  if (context && context->m_pCurrentDoc) context->m_pCurrentDoc->AddView(this);
  CREATESTRUCT cs;
  cs.lpszClass = className;
  cs.lpszName = windowName;
  cs.style = style;
  cs.x = rect.left;
  cs.y = rect.top;
  cs.cx = rect.Width();
  cs.cy = rect.Height();
  cs.hwndParent = parent;
  cs.id = id;
  cs.lpCreateParams = context;
  return CreateEx(cs);
}

BOOL CView::OnCmdMsg(UINT id, CmdCode code, CCmdUI* ui, bool probe) {
  // A handler bound to several commands (print, print direct) asks which one runs.
  const UINT outer = command_;
  const std::uint64_t self = Id();
  // Only real commands set command_, never probes or update requests. The outer value is restored
  // afterwards, so a nested command does not change what the outer handler sees.
  if (code == CmdCode::kCommand && !probe) command_ = id;
  const BOOL handled = CWnd::OnCmdMsg(id, code, ui, probe);
  // When the command destroyed the view, its members are not touched again.
  if (plat::Component::FromId(self) != this) return handled;  // the command ended the view
  command_ = outer;
  if (handled) return TRUE;
  // A command the view does not handle falls to its document, if the view has one.
  return m_pDocument ? m_pDocument->OnCmdMsg(id, code, ui, probe) : FALSE;
}

void CView::PostNcDestroy() { Free(); }

// ---------------------------------------------------------------- CFrameWnd
CFrameWnd::CFrameWnd() : menu_(std::make_shared<CMenu>()) { menu_->SetOwner(this); }

const MessageMap* CFrameWnd::GetMessageMap() const {
  // Built once and chained to CWnd's map. The three key indicators share one handler, which tells
  // them apart by the CCmdUI id.
  static const MessageMap map{CWnd::GetMessageMap(),
                              {OnMessage(WM_CREATE, &CFrameWnd::OnCreate), OnMessage(WM_CLOSE, &CFrameWnd::OnClose),
                               OnMessage(WM_SIZE, &CFrameWnd::OnSizeMessage),
                               afx::OnCommand(AFX_IDW_TOOLBAR, &CFrameWnd::OnViewToolBar),
                               afx::OnCommand(AFX_IDW_STATUS_BAR, &CFrameWnd::OnViewStatusBar),
                               OnUpdateCommand(AFX_IDW_TOOLBAR, &CFrameWnd::OnUpdateViewToolBar),
                               OnUpdateCommand(AFX_IDW_STATUS_BAR, &CFrameWnd::OnUpdateViewStatusBar),
                               OnUpdateCommand(ID_INDICATOR_CAPS, &CFrameWnd::OnUpdateKeyIndicator),
                               OnUpdateCommand(ID_INDICATOR_NUM, &CFrameWnd::OnUpdateKeyIndicator),
                               OnUpdateCommand(ID_INDICATOR_SCRL, &CFrameWnd::OnUpdateKeyIndicator)}};
  return &map;
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
  // A frame created without a class gets this default class name.
  if (cs.lpszClass.empty()) cs.lpszClass = "AfxFrameOrView";
  return TRUE;
}

BOOL CFrameWnd::LoadFrame(UINT resourceId, std::uint32_t style, CWnd* parent, CCreateContext* context) {
  // A resource without menu or accelerators leaves the frame without them.
  menu_->LoadMenu(resourceId);
  if (const std::vector<AccelEntry>* table = AfxFindAccelerators(resourceId)) accelerators_ = *table;
  if (context && context->m_pNewDocTemplate) {
    std::string title;
    context->m_pNewDocTemplate->GetDocString(title, CDocTemplate::windowTitle);
    // The template's window title becomes the frame's base title, used as window text and by
    // OnUpdateFrameTitle.
    title_ = title;
  }
  CREATESTRUCT cs;
  cs.style = style;
  cs.lpszName = title_;
  cs.hwndParent = parent;
  cs.lpCreateParams = context;
  return CreateEx(cs);
}

int CFrameWnd::OnCreate(CREATESTRUCT* cs) {
  auto* context = cs ? static_cast<CCreateContext*>(cs->lpCreateParams) : nullptr;
  // A failed client area answers -1, so CreateEx destroys the frame and fails.
  return OnCreateClient(cs, context) ? 0 : -1;
}

BOOL CFrameWnd::OnCreateClient(CREATESTRUCT*, CCreateContext* context) {
  // Without a view class the frame is created with no view, and that counts as success.
  if (!context || !context->m_pNewViewClass) return TRUE;
  CObject* object = context->m_pNewViewClass->CreateObject();
  auto* view = dynamic_cast<CView*>(object);
  // A created object that is not a view is deleted, and the frame's creation fails.
  if (!view) {
    delete object;
    return FALSE;
  }
  // The view fills the client area under the first pane id and becomes the active view.
  const RECT rect{0, 0, ClientWidth, ClientHeight};
  if (!view->Create("", "", WS_CHILD | WS_VISIBLE | WS_BORDER, rect, this, AFX_IDW_PANE_FIRST, context)) {
    return FALSE;  // the view is gone already
  }
  SetActiveView(view);
  return TRUE;
}

// The active view is kept by id, so a destroyed view reads as null here.
CView* CFrameWnd::GetActiveView() const { return dynamic_cast<CView*>(plat::Component::FromId(activeView_)); }

void CFrameWnd::SetActiveView(CView* view) { activeView_ = view ? view->Id() : 0; }

CDocument* CFrameWnd::GetActiveDocument() const {
  CView* view = GetActiveView();
  return view ? view->GetDocument() : nullptr;
}

void CFrameWnd::OnUpdateFrameTitle(BOOL addToTitle) {
  CDocument* doc = GetActiveDocument();
  // With a titled document the text becomes "Letter - Writer" for document "Letter" and base title
  // "Writer"; otherwise just the base title.
  if (addToTitle && doc && !doc->GetTitle().empty()) {
    SetWindowText(doc->GetTitle() + " - " + title_);
  } else {
    SetWindowText(title_);
  }
}

void CFrameWnd::InitialUpdateFrame(CDocument* doc, BOOL makeVisible) {
  // The view's initial update runs before the title, the layout and the idle text on the status
  // bar, and the frame is shown last.
  if (CView* view = GetActiveView()) view->OnInitialUpdate();
  (void)doc;
  OnUpdateFrameTitle(TRUE);
  RecalcLayout();
  OnMenuSelect(0);
  if (makeVisible) ShowWindow(SW_SHOW);
}

BOOL CFrameWnd::OnCmdMsg(UINT id, CmdCode code, CCmdUI* ui, bool probe) {
  // The first to handle the command wins, in this order: active view (then its document), the
  // frame's own map, the application.
  if (CView* view = GetActiveView(); view && view->OnCmdMsg(id, code, ui, probe)) return TRUE;
  if (CWnd::OnCmdMsg(id, code, ui, probe)) return TRUE;
  CWinApp* app = AfxGetApp();
  return app ? app->OnCmdMsg(id, code, ui, probe) : FALSE;
}

CFrameWnd::CommandState CFrameWnd::UpdateCommandState(UINT id) {
  CCmdUI ui(id);
  ui.DoUpdate(this, TRUE);
  return {ui.IsEnabled(), ui.Checked()};
}

// A cancelled save keeps the window open. A main window whose document a client still holds only
// hides, and a main window with a document closes that document. Any other frame is destroyed.
void CFrameWnd::OnClose() {
  CDocument* doc = GetActiveDocument();
  if (doc && !doc->SaveModified()) return;
  CWinApp* app = AfxGetApp();
  const bool mainWindow = app && app->m_pMainWnd == this;
  if (mainWindow && doc && doc->ExternalRefs() > 0) {
    // A client still holds the document: the window goes out of sight and
    // the application stays until the client lets go.
    ShowWindow(SW_HIDE);
    AfxOleSetUserCtrl(FALSE);
    return;
  }
  if (mainWindow && doc) {
    doc->OnCloseDocument();  // destroys this frame too
    return;
  }
  DestroyWindow();
}

void CFrameWnd::PostNcDestroy() { Free(); }

// A child frame has no border; a top-level frame has one on each side.
int CFrameWnd::FrameWidth() const { return (Style & WS_CHILD) ? 0 : 2 * GetSystemMetrics(SM_CXFRAME); }

int CFrameWnd::FrameHeight() const {
  if (Style & WS_CHILD) return 0;
  // The menu bar's height counts only when the menu has items.
  return 2 * GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) +
         (menu_->Items().empty() ? 0 : GetSystemMetrics(SM_CYMENU));
}

// Only the Shift, Ctrl and Alt bits must match exactly, and the first matching entry wins. For
// example, an entry for Ctrl+S does not match Ctrl+Shift+S.
UINT CFrameWnd::TranslateAccelerator(std::uint16_t key, std::uint8_t modifiers) const {
  const std::uint8_t mask = FSHIFT | FCONTROL | FALT;
  for (const AccelEntry& a : accelerators_) {
    if (a.key == key && (a.fVirt & mask) == (modifiers & mask)) return a.cmd;
  }
  return 0;
}

BOOL CFrameWnd::PreTranslateMessage(MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  std::uint8_t modifiers = 0;
  // The modifiers come from GetKeyState, that is, from the set person::PressKey is dispatching
  // with.
  if (GetKeyState(VK_SHIFT) < 0) modifiers |= FSHIFT;
  if (GetKeyState(VK_CONTROL) < 0) modifiers |= FCONTROL;
  if (GetKeyState(VK_MENU) < 0) modifiers |= FALT;
  const UINT id = TranslateAccelerator(static_cast<std::uint16_t>(msg->wParam), modifiers);
  if (id == 0) return FALSE;
  // The key is the accelerator's, whether or not its command is enabled now.
  SendEnabledCommand(this, id, false);
  return TRUE;
}

LRESULT CFrameWnd::OnSizeMessage(WPARAM, LPARAM) {
  RecalcLayout();
  return 0;
}

void CFrameWnd::RecalcLayout() {
  // Each visible bar with one of the four alignments, in control order, takes its thickness from
  // the side of what is left, and the active view gets the rest. For example, a client of 800 by
  // 600 with a 28-high top toolbar and a 20-high bottom status bar puts the view at 0,28 sized 800
  // by 552.
  RECT r{0, 0, std::max(0, ClientWidth.Get()), std::max(0, ClientHeight.Get())};
  for (int i = 0; i < GetControlCount(); ++i) {
    auto* bar = dynamic_cast<CControlBar*>(Controls(i));
    if (!bar || !bar->Visible) continue;
    const DWORD align = bar->GetBarStyle() & CBRS_ALIGN_ANY;
    const bool horizontal = align == CBRS_ALIGN_TOP || align == CBRS_ALIGN_BOTTOM;
    if (!horizontal && align != CBRS_ALIGN_LEFT && align != CBRS_ALIGN_RIGHT) continue;
    const CSize size = bar->CalcFixedLayout(TRUE, horizontal ? TRUE : FALSE);
    // A bar keeps the thickness it asks for, even where the client area is
    // thinner (it is cut off there, and what lies below gets nothing): a bar
    // squeezed thinner would take its own height back, tell the frame, and be
    // squeezed again, without end.
    if (horizontal) {
      const int h = std::clamp(size.cy, 0, kStretchLength);
      const int top = align == CBRS_ALIGN_TOP ? r.top : r.bottom - h;
      bar->MoveWindow(r.left, top, r.Width(), h);
      // The edges are clamped so the rectangle left over never turns inside out.
      if (align == CBRS_ALIGN_TOP) r.top = std::min(r.top + h, r.bottom);
      else r.bottom = std::max(r.bottom - h, r.top);
    } else {
      const int w = std::clamp(size.cx, 0, kStretchLength);
      const int left = align == CBRS_ALIGN_LEFT ? r.left : r.right - w;
      bar->MoveWindow(left, r.top, w, r.Height());
      if (align == CBRS_ALIGN_LEFT) r.left = std::min(r.left + w, r.right);
      else r.right = std::max(r.right - w, r.left);
    }
  }
  if (CView* view = GetActiveView()) view->MoveWindow(r.left, r.top, r.Width(), r.Height());
}

// The first bar with the id wins; without one the result is null.
CControlBar* CFrameWnd::GetControlBar(UINT id) const {
  for (int i = 0; i < GetControlCount(); ++i) {
    auto* bar = dynamic_cast<CControlBar*>(Controls(i));
    if (bar && bar->GetDlgCtrlID() == id) return bar;
  }
  return nullptr;
}

void CFrameWnd::ShowControlBar(CControlBar* bar, BOOL show, BOOL) {
  if (!bar) return;
  // The third argument is ignored; the layout is always recomputed.
  bar->ShowWindow(show ? SW_SHOW : SW_HIDE);
  RecalcLayout();
}

void CFrameWnd::ToggleBar(UINT id) {
  if (CControlBar* bar = GetControlBar(id)) ShowControlBar(bar, bar->Visible ? FALSE : TRUE, FALSE);
}

void CFrameWnd::CheckBar(UINT id, CCmdUI* ui) {
  CControlBar* bar = GetControlBar(id);
  // A missing bar shows as disabled and unchecked.
  ui->Enable(bar ? TRUE : FALSE);
  ui->SetCheck(bar && bar->Visible ? 1 : 0);
}

void CFrameWnd::OnViewToolBar() { ToggleBar(AFX_IDW_TOOLBAR); }
void CFrameWnd::OnViewStatusBar() { ToggleBar(AFX_IDW_STATUS_BAR); }
void CFrameWnd::OnUpdateViewToolBar(CCmdUI* ui) { CheckBar(AFX_IDW_TOOLBAR, ui); }
void CFrameWnd::OnUpdateViewStatusBar(CCmdUI* ui) { CheckBar(AFX_IDW_STATUS_BAR, ui); }

void CFrameWnd::OnUpdateKeyIndicator(CCmdUI* ui) {
  const int key = ui->m_nID == ID_INDICATOR_CAPS  ? VK_CAPITAL
                  : ui->m_nID == ID_INDICATOR_NUM ? VK_NUMLOCK
                                                  : VK_SCROLL;
  // The indicator is enabled while its lock key is on, which the low bit reports.
  ui->Enable((GetKeyState(key) & 1) != 0 ? TRUE : FALSE);
}

void CFrameWnd::SetMessageText(const std::string& text) {
  auto* status = dynamic_cast<CStatusBar*>(GetControlBar(AFX_IDW_STATUS_BAR));
  // Only a first pane that is a separator takes the text; otherwise nothing changes.
  if (status && status->GetCount() > 0 && status->Panes()[0].id == ID_SEPARATOR) status->SetPaneText(0, text);
}

std::string CFrameWnd::GetMessageText() const {
  auto* status = dynamic_cast<CStatusBar*>(GetControlBar(AFX_IDW_STATUS_BAR));
  // Without a status bar the text is empty.
  return status ? status->GetPaneText(0) : std::string();
}

void CFrameWnd::OnMenuSelect(UINT id) {
  // Id 0 shows the idle message, or nothing when no such string exists.
  SetMessageText(id == 0 ? AfxFindString(AFX_IDS_IDLEMESSAGE).value_or("") : CommandPrompt(id));
}

void CFrameWnd::OnInitMenuPopup(int index) {
  const auto& items = menu_->Items();
  // An index out of range or on a plain item does nothing. Only the popup's direct command items
  // are updated, not separators or nested popups.
  if (index < 0 || index >= static_cast<int>(items.size()) || !items[static_cast<std::size_t>(index)].popup) return;
  // The ids are collected first, so the item list is not walked while update handlers run.
  std::vector<UINT> ids;
  for (const CMenu::Item& item : items[static_cast<std::size_t>(index)].items) {
    if (!item.separator && !item.popup) ids.push_back(item.id);
  }
  for (UINT id : ids) {
    const CommandState state = UpdateCommandState(id);
    menu_->EnableMenuItem(id, MF_BYCOMMAND | (state.enabled ? MF_ENABLED : MF_GRAYED));
    menu_->CheckMenuItem(id, MF_BYCOMMAND | (state.checked ? MF_CHECKED : MF_UNCHECKED));
  }
}

void CFrameWnd::OnIdleUpdateCmdUI() {
  for (int i = 0; i < GetControlCount(); ++i) {
    // Only visible bars update their controls' state.
    if (auto* bar = dynamic_cast<CControlBar*>(Controls(i)); bar && bar->Visible) bar->OnUpdateCmdUI(this, TRUE);
  }
}

// ---------------------------------------------------------------- what a person does
namespace person {

// Refused while input is held. Queued, so pre-translation applies; false when the command is
// disabled or was not delivered.
bool ChooseCommand(CFrameWnd* frame, UINT id) {
  if (!frame || PersonInputHeld()) return false;
  AfxOleSetUserCtrl(TRUE);
  return SendEnabledCommand(frame, id, true);
}

bool PressKey(plat::Window* w, std::uint16_t key, std::uint8_t modifiers) {
  if (!w) return false;
  // The modifiers apply only during this dispatch and are put back afterwards, even when presses
  // nest. Alt sends WM_SYSKEYDOWN.
  const std::uint8_t before = gKeyModifiers;
  gKeyModifiers = modifiers;
  const bool delivered = DispatchQueuedMessage(MSG{w, (modifiers & FALT) ? WM_SYSKEYDOWN : WM_KEYDOWN, key, 0});
  gKeyModifiers = before;
  return delivered;
}

void Resize(CWnd* w, int clientWidth, int clientHeight) {
  if (!w) return;
  // The border is added to the wanted client size. For example, a 660 by 520 window with a 640 by
  // 480 client, asked for 800 by 600, becomes 820 by 640.
  const int width = std::max(0, clientWidth) + (w->Width - w->ClientWidth);
  const int height = std::max(0, clientHeight) + (w->Height - w->ClientHeight);
  // An unchanged size returns early, so no WM_SIZE is sent.
  if (width == w->Width && height == w->Height) return;
  w->MoveWindow(w->Left, w->Top, width, height);
}

void Move(CWnd* w, int left, int top) {
  if (!w) return;
  // Sets the position directly; no message is sent.
  w->Left = left;
  w->Top = top;
}

void Close(CWnd* w) {
  // While input is held the close is ignored; otherwise frames go through OnClose and other
  // windows through Default.
  if (w && !PersonInputHeld()) w->SendMessage(WM_CLOSE);
}

}  // namespace person

}  // namespace afx
