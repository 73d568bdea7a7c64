/*
 * Forms keep track of their own Visible transitions and turn each one into Place, OnShow or
 * OnHide. They also compare the tab sheets showing before and after, firing the sheets' own OnShow
 * and OnHide. Closing runs CloseQuery, then OnClose's action; a modal form only sets ModalResult,
 * and ShowModal's nested loop does the asking and the hiding. The main form, forms waiting for
 * Release and the drag session are held by component id and looked up again with FromId, so one
 * freed in between is skipped rather than used. Each person function checks that its target is
 * reachable, fires the handler, then lets Done run the loop's turn under virtual time.
 */
#include "platform/vcl/forms.h"

#include <algorithm>

#include "platform/exception.h"

namespace vcl {

// Set by the TApplication constructor and cleared by its destructor, so both are null outside an
// application's lifetime; Close and Place check them before use.
TApplication* Application = nullptr;
TScreen* Screen = nullptr;

TForm* GetParentForm(plat::Window* w) {
  // Null both for a null window and for a top level that is not a TForm.
  return w ? dynamic_cast<TForm*>(w->TopLevel()) : nullptr;
}

// ---------------------------------------------------------------- forms
TForm::TForm(TComponent* owner) : TControl(owner) {
  // wasVisible_ also starts false, so the first Show counts as a change in VisibleChanged.
  Visible.Init(false);
  // The destructor removes the form under the same condition, so a form made without an
  // application is never registered.
  if (plat::Application* app = plat::Application::Current()) app->AddTopLevel(*this);
}

TForm::~TForm() {
  if (plat::Application* app = plat::Application::Current()) {
    // A form freed inside its own ShowModal ends the modal state first, so the application does
    // not keep the other windows disabled for a form that is gone.
    if (modal_) app->EndModal(*this);
    app->RemoveTopLevel(*this);
  }
  DestroyComponents();
}

void TForm::AfterConstruction() {
  // The guard makes a second call, such as CreateForm after a call by hand, do nothing.
  if (created_) return;
  created_ = true;
  if (OnCreate) Fire([this] { OnCreate(this); });
}

void TForm::BeforeDestruction() {
  if (OnDestroy) Fire([this] { OnDestroy(this); });
}

// Any border but bsNone adds one kFormBorder on each side: 2 * 4 = 8.
int TForm::FrameWidth() const { return BorderStyle == bsNone ? 0 : 2 * kFormBorder; }

// The menu bar counts only for a menu with at least one item. For example, bsSizeable with such a
// menu gives 8 + 23 + 20 = 51, and bsToolWindow without a menu gives 8 + 17 = 25.
int TForm::FrameHeight() const {
  if (BorderStyle == bsNone) return 0;
  int h = 2 * kFormBorder;
  h += (BorderStyle == bsToolWindow || BorderStyle == bsSizeToolWin) ? kToolCaption : kFormCaption;
  if (TMainMenu* menu = Menu; menu && menu->Items->GetCount() > 0) h += kFormMenuBar;
  return h;
}

void TForm::Place() {
  // All four centring positions use the screen here; every other position leaves Left and Top as
  // they are. Width and Height include the frame, so on a 1920 x 1080 screen a form 400 wide gets
  // Left = 760.
  switch (Position.Get()) {
    case poScreenCenter:
    case poDesktopCenter:
    case poMainFormCenter:
    case poOwnerFormCenter:
      if (plat::Screen* screen = Screen) {
        Left = (screen->Width - Width) / 2;
        Top = (screen->Height - Height) / 2;
      }
      break;
    default:
      break;
  }
}

void TForm::Show() {
  // Place, OnShow and the sheet notifications all come from VisibleChanged once the property
  // changes.
  Visible = true;
}

void TForm::Hide() { Visible = false; }

void TForm::VisibleChanged() {
  const bool now = Visible;
  // Repeated calls without a real change return here, so OnShow and OnHide fire once per
  // transition.
  if (now == wasVisible_) return;
  wasVisible_ = now;
  if (now) {
    // Placing comes before OnShow, so the handler already sees the final Left and Top.
    Place();
    if (OnShow) {
      // The window appears once its handler is done; the backend is told again then.
      inShowHandler_ = true;
      Fire([this] { OnShow(this); });
      inShowHandler_ = false;
      Changed(plat::dfVisibility);
    }
  } else if (OnHide) {
    Fire([this] { OnHide(this); });
  }
  // The sheets' OnShow and OnHide come after the form's own handler.
  ShowingMayHaveChanged();
}

namespace {
// Depth-first and in child order. A child that is not showing is skipped together with its whole
// subtree, so a sheet inside a hidden panel is never collected. Ids are kept rather than pointers,
// because handlers may free sheets.
void CollectShowingSheets(plat::Window* w, std::vector<std::uint64_t>& out) {
  for (int i = 0; i < w->GetControlCount(); ++i) {
    plat::Window* child = w->Controls(i);
    if (!child->Showing()) continue;
    if (dynamic_cast<TTabSheet*>(child)) out.push_back(child->Id());
    CollectShowingSheets(child, out);
  }
}
}  // namespace

void TForm::ShowingMayHaveChanged() {
  // A handler fired below can change what is showing and land here again; the nested call only
  // asks the running pass to repeat, so no sheet is notified from two passes at once.
  if (updatingSheets_) {
    sheetsAgain_ = true;
    return;
  }
  updatingSheets_ = true;
  do {
    sheetsAgain_ = false;
    std::vector<std::uint64_t> now;
    // For a hidden form the list stays empty, so every sheet that was showing gets OnHide.
    if (Visible) CollectShowingSheets(this, now);
    const std::vector<std::uint64_t> before = showingSheets_;
    // The new set is stored before any handler runs, so a repeated pass compares against it rather
    // than against the stale one.
    showingSheets_ = now;
    // OnHide for the sheets that left goes before OnShow for those that came. For example,
    // switching from the configuration page to the IO page gives OnHide for the first, then OnShow
    // for the second.
    for (std::uint64_t id : before) {
      if (std::find(now.begin(), now.end(), id) != now.end()) continue;
      // Looking the sheet up by id skips a sheet freed by an earlier handler in this pass.
      if (auto* sheet = dynamic_cast<TTabSheet*>(plat::Component::FromId(id)); sheet && sheet->OnHide) {
        Fire([sheet] { sheet->OnHide(sheet); });
      }
    }
    for (std::uint64_t id : now) {
      if (std::find(before.begin(), before.end(), id) != before.end()) continue;
      if (auto* sheet = dynamic_cast<TTabSheet*>(plat::Component::FromId(id)); sheet && sheet->OnShow) {
        Fire([sheet] { sheet->OnShow(sheet); });
      }
    }
  } while (sheetsAgain_);
  updatingSheets_ = false;
}

bool TForm::CloseQuery() {
  // Closing is allowed unless an OnCloseQuery handler says otherwise.
  bool can = true;
  if (OnCloseQuery) OnCloseQuery(this, can);
  return can;
}

void TForm::Close() {
  // CloseQuery is not run here; ShowModal's loop runs it once it sees the result.
  if (modal_) {
    ModalResult = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  // OnClose may change the action: caNone stops the close, caFree hides and releases, and
  // caMinimize and caHide both only hide.
  TCloseAction action = caHide;
  if (OnClose) OnClose(this, action);
  if (action == caNone) return;
  // For the main form every action but caNone terminates the application, and caFree does not
  // release it.
  if (Application && Application->MainForm == this) {
    Application->Terminate();
    Hide();
    return;
  }
  switch (action) {
    case caFree:
      Hide();
      Release();
      break;
    default:
      Hide();
      break;
  }
}

void TForm::Release() {
  // Without an application nothing is posted and the form stays.
  plat::Application* app = plat::Application::Current();
  if (!app) return;
  const std::uint64_t id = Id();
  // The form is found again by id when the posted call runs, so a form already freed by then is
  // not freed twice.
  app->Post([id] {
    if (auto* form = dynamic_cast<TForm*>(plat::Component::FromId(id))) form->Free();
  });
}

void TForm::ForceEndModal(TModalResult result) {
  // forced_ makes ShowModal's loop stop without asking CloseQuery or OnClose.
  forced_ = true;
  ModalResult = result;
}

int TForm::ShowModal() {
  plat::Application* app = plat::Application::Current();
  if (!app) throw plat::Exception("Cannot show a modal form without an application");
  // A form already shown modeless, or already in a modal loop, is refused.
  if (Visible || modal_) throw plat::Exception("Cannot make a visible window modal");
  // Clearing a result left over from an earlier run keeps the loop below from ending at once.
  ModalResult = mrNone;
  modal_ = true;
  forced_ = false;
  Changed(plat::dfState);
  app->BeginModal(*this);
  Show();
  TCloseAction action = caHide;
  for (;;) {
    app->RunLoopUntil([this] { return ModalResult != mrNone || !Visible; });
    // Termination or hiding ends the loop without asking the form; a result still unset becomes
    // mrCancel.
    if (app->Terminated() || !Visible) {
      if (ModalResult == mrNone) ModalResult = mrCancel;
      break;
    }
    if (forced_) break;
    // The form is asked here. When it refuses, or OnClose answers caNone, the result goes back to
    // mrNone and the loop resumes. For example, a button sets mrOk, OnCloseQuery answers false,
    // and the dialog stays open.
    bool can = false;
    action = caHide;
    Fire([&] {
      can = CloseQuery();
      if (can && OnClose) OnClose(this, action);
    });
    if (can && action != caNone) break;
    ModalResult = mrNone;
  }
  // The result is read before Hide, so an OnHide handler cannot change what is returned.
  const int result = ModalResult;
  modal_ = false;
  Hide();
  app->EndModal(*this);
  Changed(plat::dfState);
  // caFree only posts the freeing, so the form is still valid while this call returns.
  if (action == caFree) Release();
  return result;
}

void TForm::DefaultHandler(plat::Message& m) {
  // The window manager's close arrives here, by way of CloseByWindowManager, and takes the same
  // path as Close.
  if (m.msg == plat::WM_CLOSE) {
    Close();
    m.result = 0;
    return;
  }
  TControl::DefaultHandler(m);
}

// ---------------------------------------------------------------- application
TApplication::TApplication() {
  person::CancelDrag();  // a drag left over from an application before does not carry over
  // Every Application and Screen use in this file goes through these globals.
  vcl::Application = this;
  vcl::Screen = GetScreen();
}

TApplication::~TApplication() {
  // The order matters. The owned forms are freed first while the form globals still point at them,
  // then those globals are cleared, then the application globals are cleared last.
  Terminate();
  DestroyComponents();
  for (auto& clear : clearRefs_) clear();
  vcl::Application = nullptr;
  vcl::Screen = nullptr;
}

// Looked up by id, so once the main form is freed this yields null instead of a dangling pointer.
TForm* TApplication::GetMainForm() const { return dynamic_cast<TForm*>(plat::Component::FromId(mainForm_)); }

void TApplication::Run() {
  TForm* main = GetMainForm();
  // Without a main form there is no loop to run.
  if (!main) return;
  Fire([main] { main->Show(); });
  // The predicate never holds, so only termination ends the loop.
  RunLoopUntil([] { return false; });
}

// ---------------------------------------------------------------- what a person does
namespace person {
namespace {
std::string NameOf(const TComponent* c) {
  // Names an unnamed component by its class, and a null one as "(none)".
  if (!c) return "(none)";
  const std::string n = c->Name;
  return n.empty() ? std::string(c->ClassName()) : n;
}

// While the program holds a person's input back, nothing a person does
// reaches a window.
std::string InputHeldBack() {
  plat::Application* app = plat::Application::Current();
  return app && app->InputHeld() ? "the program holds a person's input back" : "";
}

std::string Reachable(plat::Window* w) {
  // Held input is checked first, so it is the reason given even for a null or hidden control. The
  // enabled check uses EffectivelyEnabled, so a disabled parent refuses as well.
  if (std::string why = InputHeldBack(); !why.empty()) return why;
  if (!w) return "no control";
  if (!w->Showing()) return NameOf(w) + " is not visible";
  if (!w->EffectivelyEnabled()) return NameOf(w) + " is disabled";
  return "";
}

// With virtual time the loop's turn after an event is run here; a real
// backend's loop does it itself.
void Done() {
  plat::Application* app = plat::Application::Current();
  // Under a real clock nothing happens here.
  if (app && plat::CurrentClock().IsVirtual()) app->Idle();
}

// The one drag that can run at a time. The source and target are kept as ids, so a control freed
// during the drag yields null from DragSource and DragTarget.
struct DragSession {
  bool active = false;
  std::uint64_t source = 0;
  std::uint64_t target = 0;
  bool accepted = false;
};
DragSession gDrag;

TControl* DragSource() { return dynamic_cast<TControl*>(plat::Component::FromId(gDrag.source)); }
TControl* DragTarget() { return dynamic_cast<TControl*>(plat::Component::FromId(gDrag.target)); }

bool AskDragOver(TControl* target, int x, int y, TDragState state) {
  // A target without OnDragOver refuses. With a handler the answer starts as accepted, so a
  // handler that leaves accept untouched accepts the drop.
  bool accept = false;
  if (target->OnDragOver) {
    accept = true;
    TControl* source = DragSource();
    Fire([&] { target->OnDragOver(target, source, x, y, state, accept); });
  }
  return accept;
}

void LeaveTarget(int x, int y) {
  // The leave notice goes only to a target that still exists, but the target is cleared in every
  // case.
  if (TControl* t = DragTarget()) AskDragOver(t, x, y, dsDragLeave);
  gDrag.target = 0;
}

void EndDrag(TControl* target, int x, int y) {
  TControl* source = DragSource();
  // The session is cleared before OnEndDrag, so that handler sees no drag running and may begin a
  // new one.
  gDrag = DragSession{};
  if (source && source->OnEndDrag) Fire([&] { source->OnEndDrag(source, target, x, y); });
}

TMenuItem* RootOf(TMenuItem* item) {
  while (item->GetParentItem()) item = item->GetParentItem();
  return item;
}

// Finds the visible or hidden form whose main menu has this item's root as its Items. Null when
// there is no application, or when the item belongs to no main menu.
TForm* FormOfMenu(TMenuItem* item) {
  TMenuItem* root = RootOf(item);
  plat::Application* app = plat::Application::Current();
  if (!app) return nullptr;
  for (plat::Window* w : app->TopLevelWindows()) {
    auto* form = dynamic_cast<TForm*>(w);
    if (form && form->Menu.Get() && form->Menu->Items == root) return form;
  }
  return nullptr;
}

// Depth-first in child order, checking each button before its children, so the first matching
// button wins; a button must also be showing and enabled.
TButton* FindDialogButton(plat::Window* w, bool cancel) {
  for (int i = 0; i < w->GetControlCount(); ++i) {
    plat::Window* child = w->Controls(i);
    if (auto* b = dynamic_cast<TButton*>(child)) {
      if ((cancel ? b->Cancel.Get() : b->Default.Get()) && b->Showing() && b->EffectivelyEnabled()) return b;
    }
    if (TButton* found = FindDialogButton(child, cancel)) return found;
  }
  return nullptr;
}
}  // namespace

std::string Click(TComponent* c) {
  // Menu items and tab sheets go to their own functions and their checks, so Click on them behaves
  // like ChooseMenu and ShowPage.
  if (auto* item = dynamic_cast<TMenuItem*>(c)) return ChooseMenu(item);
  if (auto* sheet = dynamic_cast<TTabSheet*>(c)) return ShowPage(sheet->PageControl, sheet);
  auto* control = dynamic_cast<TControl*>(c);
  if (!control) return NameOf(c) + " cannot be clicked";
  if (std::string why = Reachable(control); !why.empty()) return why;
  Fire([control] { control->Click(); });
  Done();
  return "";
}

std::string Type(TControl* c, const std::string& text) {
  if (std::string why = Reachable(c); !why.empty()) return why;
  if (auto* edit = dynamic_cast<TEdit*>(c)) {
    if (edit->ReadOnly) return NameOf(c) + " is read-only";
    std::string t = text;
    // MaxLength limits only typing: with MaxLength 3, "12345" becomes "123". A MaxLength of 0
    // means no limit.
    if (edit->MaxLength > 0 && static_cast<int>(t.size()) > edit->MaxLength) t.resize(static_cast<std::size_t>(edit->MaxLength.Get()));
    edit->Text = t;
  } else if (auto* memo = dynamic_cast<TMemo*>(c)) {
    if (memo->ReadOnly) return NameOf(c) + " is read-only";
    memo->Text = text;
  } else if (auto* combo = dynamic_cast<TComboBox*>(c)) {
    if (combo->Style == csDropDownList) return NameOf(c) + " takes no typing";
    combo->Text = text;
    // Only the combo box gets OnChange fired here.
    if (combo->OnChange) Fire([combo] { combo->OnChange(combo); });
  } else {
    return NameOf(c) + " takes no text";
  }
  Done();
  return "";
}

std::string Select(TComboBox* combo, int index) {
  if (std::string why = Reachable(combo); !why.empty()) return why;
  // Both a negative index and one past the end are refused before anything changes.
  if (index < 0 || index >= combo->Items->GetCount()) {
    return NameOf(combo) + " has no item " + std::to_string(index);
  }
  combo->ItemIndex = index;
  if (combo->OnChange) Fire([combo] { combo->OnChange(combo); });
  Done();
  return "";
}

std::string ChooseMenu(TMenuItem* item) {
  if (!item) return "no menu item";
  // Every item from this one up to, but not including, the root must be visible and enabled; the
  // root itself has no parent and is not checked.
  for (TMenuItem* i = item; i && i->GetParentItem(); i = i->GetParentItem()) {
    if (!i->Visible) return NameOf(i) + " is not visible";
    if (!i->Enabled) return NameOf(i) + " is disabled";
  }
  TForm* form = FormOfMenu(item);
  if (!form) return NameOf(item) + " is on no form's menu";
  if (std::string why = Reachable(form); !why.empty()) return why;
  Fire([item] { item->Click(); });
  Done();
  return "";
}

std::string PressKeys(TForm* form, std::string_view keys) {
  const TShortCut sc = TextToShortCut(keys);
  // TextToShortCut answers 0 for text it cannot read.
  if (sc == 0) return "no such key: " + std::string(keys);
  if (std::string why = Reachable(form); !why.empty()) return why;
  if (TMainMenu* menu = form->Menu) {
    // A shortcut found on the menu ends the search even when its item is disabled. The item is
    // then not clicked, and Esc and Enter are not tried on buttons.
    if (TMenuItem* item = menu->Items->FindShortCut(sc)) {
      if (item->Enabled) Fire([item] { item->Click(); });
      Done();
      return "";
    }
  }
  if (sc == VK_ESCAPE || sc == VK_RETURN) {
    if (TButton* b = FindDialogButton(form, sc == VK_ESCAPE)) Fire([b] { b->Click(); });
  }
  Done();
  return "";
}

std::string CloseByWindowManager(TForm* form) {
  if (std::string why = InputHeldBack(); !why.empty()) return why;
  // The form is a top level, so its own Visible and Enabled are what count.
  if (!form || !form->Visible) return NameOf(form) + " is not shown";
  if (!form->Enabled) return NameOf(form) + " is disabled";
  // Sending WM_CLOSE, rather than calling Close, lets a handler the form installs for that message
  // see it before DefaultHandler does.
  Fire([form] { form->SendMessage(plat::WM_CLOSE); });
  Done();
  return "";
}

std::string ClickNode(TTreeView* tree, TTreeNode* node) {
  if (std::string why = Reachable(tree); !why.empty()) return why;
  if (!tree->Items->Contains(node)) return "the node is not in " + NameOf(tree);
  // The node is selected before OnClick, so the handler sees it as Selected.
  tree->Selected = node;
  if (tree->OnClick) Fire([tree] { tree->OnClick(tree); });
  Done();
  return "";
}

std::string ShowPage(TPageControl* pc, TTabSheet* sheet) {
  if (std::string why = Reachable(pc); !why.empty()) return why;
  if (!sheet || sheet->PageControl != pc) return NameOf(sheet) + " is not a page of " + NameOf(pc);
  if (!sheet->TabVisible || !sheet->Visible) return NameOf(sheet) + " has no visible tab";
  // Setting ActivePage is what brings the sheets' OnHide and OnShow, as the pages test shows.
  pc->ActivePage = sheet;
  Done();
  return "";
}

std::string MouseMove(TControl* c, int x, int y) {
  if (std::string why = InputHeldBack(); !why.empty()) return why;
  // Only visibility is checked, so a disabled control still receives moves.
  if (!c || !c->Showing()) return NameOf(c) + " is not visible";
  if (c->OnMouseMove) Fire([&] { c->OnMouseMove(c, TShiftState(), x, y); });
  Done();
  return "";
}

std::string EditLabel(TTreeView* tree, TTreeNode* node, const std::string& text) {
  if (std::string why = Reachable(tree); !why.empty()) return why;
  if (!tree->EditLabel(node, text)) return NameOf(tree) + " does not let labels be edited";
  Done();
  return "";
}

std::string BeginDrag(TControl* source) {
  // Only one drag at a time; it starts with no target and nothing accepted.
  if (gDrag.active) return "a drag is already running";
  if (std::string why = Reachable(source); !why.empty()) return why;
  gDrag = DragSession{true, source->Id(), 0, false};
  if (source->OnStartDrag) Fire([source] { source->OnStartDrag(source); });
  Done();
  return "";
}

std::string DragOver(TControl* target, int x, int y) {
  if (!gDrag.active) return "no drag is running";
  // A null target means the pointer is over nothing droppable. A hidden target is refused and
  // leaves the session unchanged.
  if (target && !target->Showing()) return NameOf(target) + " is not visible";
  // A new target gets leave for the old one, then enter for itself; the same target gets move. For
  // example, the sequence target, target, null gives enter, move, leave.
  if (target != DragTarget()) {
    LeaveTarget(x, y);
    gDrag.accepted = false;
    if (target) {
      gDrag.target = target->Id();
      gDrag.accepted = AskDragOver(target, x, y, dsDragEnter);
    }
  } else if (target) {
    gDrag.accepted = AskDragOver(target, x, y, dsDragMove);
  }
  Done();
  return "";
}

std::string Drop(int x, int y) {
  if (!gDrag.active) return "no drag is running";
  TControl* target = DragTarget();
  // Taken before LeaveTarget, which clears the target. The drop then goes to the last target only
  // if its last answer was an acceptance.
  const bool accepted = gDrag.accepted && target;
  LeaveTarget(x, y);
  TControl* source = DragSource();
  if (accepted && target->OnDragDrop) Fire([&] { target->OnDragDrop(target, source, x, y); });
  // The source learns the target only when it accepted the drop, and learns none otherwise.
  EndDrag(accepted ? target : nullptr, x, y);
  Done();
  return "";
}

void CancelDrag() {
  if (!gDrag.active) return;
  // A cancel has no pointer position, so 0, 0 is passed to both handlers.
  LeaveTarget(0, 0);
  EndDrag(nullptr, 0, 0);
  Done();
}

bool Dragging() { return gDrag.active; }
}  // namespace person

}  // namespace vcl
