// The windows of the frame/document/view façade as widgets: a frame with
// its menu bar and accelerators, tool bars and status bars. What a person
// does goes back through the façade's input path (afx::person), so the
// core decides everything: command states, what a command does, layout.

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>

#include <map>

#include "gui/frame_rendering.h"
#include "painted_caption.h"
#include "dialog_views.h"
#include "frame_input.h"
#include "lock_keys.h"
#include "pictures.h"
#include "platform/afx/bars.h"
#include "platform/afx/gdi.h"
#include "window_view.h"

namespace gui {

namespace {

namespace person = afx::person;

// A bare top-level window that passes its close, resize and move events to callbacks set by
// FrameView.
class FrameWidget : public QWidget {
 public:
  FrameWidget() : QWidget(nullptr, Qt::Window) {}
  // Empty until FrameView sets them and reset by Detach; each one is checked before it is called.
  std::function<void()> onClose, onResize, onMove;

 protected:
  // The window manager may close any window: the frame decides.
  void closeEvent(QCloseEvent* e) override {
    // Ignoring the event keeps Qt from hiding the window. It goes away only when the core makes it
    // invisible and SyncVisibility applies that.
    e->ignore();
    if (onClose) onClose();
  }
  void resizeEvent(QResizeEvent* e) override {
    // The base handler runs first, so the callback sees the new size already in place.
    QWidget::resizeEvent(e);
    if (onResize) onResize();
  }
  void moveEvent(QMoveEvent* e) override {
    QWidget::moveEvent(e);
    if (onMove) onMove();
  }
};

// An accelerator's key as Qt names it; empty for a key Qt has no name for.
QKeySequence AcceleratorKeys(const afx::AccelEntry& a) {
  // Letters, digits, F1 to F24, Backspace, Delete and Insert are named; any other key gives an
  // empty sequence, which BuildShortcuts skips. Example: key 'S' with FCONTROL gives Ctrl+S.
  int key = 0;
  if (a.key >= 'A' && a.key <= 'Z') key = Qt::Key_A + (a.key - 'A');
  else if (a.key >= '0' && a.key <= '9') key = Qt::Key_0 + (a.key - '0');
  else if (a.key >= afx::VK_F1 && a.key < afx::VK_F1 + 24) key = Qt::Key_F1 + (a.key - afx::VK_F1);
  else if (a.key == afx::VK_BACK) key = Qt::Key_Backspace;
  else if (a.key == afx::VK_DELETE) key = Qt::Key_Delete;
  else if (a.key == afx::VK_INSERT) key = Qt::Key_Insert;
  if (key == 0) return {};
  Qt::KeyboardModifiers mods;
  if (a.fVirt & afx::FCONTROL) mods |= Qt::ControlModifier;
  if (a.fVirt & afx::FSHIFT) mods |= Qt::ShiftModifier;
  if (a.fVirt & afx::FALT) mods |= Qt::AltModifier;
  return QKeySequence(QKeyCombination(mods, static_cast<Qt::Key>(key)));
}

// ---------------------------------------------------------------- frames
class FrameView : public TypedView<FrameWidget> {
 public:
  // client_ carries the frame's tag, so input on the client area is found as this component. The
  // close callback captures only the backend and id, while the resize and move callbacks capture
  // this, which is why Detach clears them.
  FrameView(QtBackend& b, Component& c) : TypedView(b, c, new FrameWidget) {
    client_ = new QWidget(Get());
    TagWidget(client_, id_);
    bar_ = new QMenuBar(Get());
    const std::uint64_t id = id_;
    QtBackend* backend = &backend_;
    Get()->onClose = [backend, id] { Act<afx::CWnd>(*backend, id, [](afx::CWnd* w) { person::Close(w); }); };
    Get()->onResize = [this] { Resized(); };
    Get()->onMove = [this] { Moved(); };
    caption_ = new PaintedCaption(b, id_, Get());
    input_ = std::make_unique<FrameInput>(b, id_, Get(), client_);
  }

  // Child windows go into client_: below the menu bar, or inside the painted frame.
  QWidget* ChildContainer() const override { return client_; }

  // The callbacks are cleared first, so widget events that still arrive cannot call into a
  // detached view. Shortcuts and frame input are released before the base class lets go of the
  // widget.
  void Detach() override {
    if (Get()) {
      Get()->onClose = nullptr;
      Get()->onResize = nullptr;
      Get()->onMove = nullptr;
    }
    shortcuts_.clear();
    input_.reset();
    TypedView::Detach();
  }

 protected:
  // Only marks the window as placed; the position itself is set in SyncGeometry.
  void Place(plat::Window&) override { placed_ = true; }
  // Input to the frame stays with it while a box is up (the box is modal).
  void SyncEnabled(plat::Window&) override {}

  // The caption is synced before ApplySize because Wanted depends on whether it is on and on its
  // frame delta. The window is moved only where CanPlaceWindows allows it.
  void SyncGeometry(plat::Window& w) override {
    client_size_ = ToQtWindowSize(w.ClientWidth.Get(), w.ClientHeight.Get());
    caption_->Sync(static_cast<afx::CWnd&>(w));
    ApplySize();
    if (CanPlaceWindows()) Get()->move(ToQtWindowPosition(w.Left, w.Top));
  }

  void SyncOwn(plat::Window& w, std::uint32_t flags) override {
    auto& frame = static_cast<afx::CFrameWnd&>(w);
    if (flags & (dfCreated | dfText)) {
      Get()->setWindowTitle(ToQString(w.Text));
      Get()->setObjectName(QString::fromLatin1(w.ClassName()));
    }
    if (flags & dfCreated) {
      // The window class's icon is the one the desktop shows for the window
      // (task bar, window list, switcher).
      QIcon icon;
      // The large class icon is tried first, then the small one. The first with a picture is
      // rendered at 16 and 32 pixels; with neither, the window gets an empty icon.
      for (const int index : {afx::GCL_HICON, afx::GCL_HICONSM}) {
        const auto* classIcon = reinterpret_cast<afx::HICON>(afx::GetClassLongA(&frame, index));
        if (!classIcon || classIcon->picture.empty()) continue;
        for (const int side : {16, 32}) icon.addPixmap(RenderPicture(classIcon->picture, QSize(side, side)));
        break;
      }
      Get()->setWindowIcon(icon);
    }
    // The menu is built before the size is applied, because the menu bar's height is part of the
    // outer size.
    if (flags & (dfCreated | dfStructure)) {
      BuildMenu(frame);
      BuildShortcuts(frame);
      ApplySize();
    }
    // Runs after BuildMenu, so new actions take the command states at once.
    if (flags & (dfCreated | dfStructure | dfState)) UpdateActions(frame);
    if (flags & (dfCreated | dfAppearance | dfContent | dfState)) {
      // Turning the painted caption on or off changes the outer size; a re-sync that leaves it as
      // it was does not resize the window.
      const bool was = caption_->On();
      if (caption_->Sync(frame) != was) ApplySize();
    }
  }

  // raise is skipped on the offscreen platform; the window is still shown and activated.
  void SyncVisibility(plat::Window& w) override {
    FrameWidget* q = Get();
    if (w.Visible && !q->isVisible()) {
      q->show();
      if (QGuiApplication::platformName() != "offscreen") q->raise();
      q->activateWindow();
    } else if (!w.Visible && q->isVisible()) {
      q->hide();
    }
  }

 private:
  // 0 when there are no menus, so the client area then fills the window.
  int MenuHeight() const { return bar_->actions().isEmpty() ? 0 : bar_->sizeHint().height(); }

  // The outer size the core's client size makes. A painted caption: the
  // widget is the whole window, frame and all.
  QSize Wanted() const {
    // Example without a painted caption: a 640x480 client and a 22-pixel menu bar give 640x502.
    return caption_->On() ? client_size_ + caption_->FrameDelta()
                          : QSize(client_size_.width(), client_size_.height() + MenuHeight());
  }

  void ApplySize() {
    // asked_ records the request, so Resized can tell a size cut down to the screens from a resize
    // made by a person.
    asked_ = WithinScreens(Wanted());
    Get()->resize(asked_);
    Layout();
  }

  // With a painted caption the bar sits in the caption's menu area and the client starts at
  // ClientArea, sized as the widget minus FrameDelta. Without one, the bar takes the top
  // MenuHeight pixels and the client takes the rest.
  void Layout() {
    FrameWidget* q = Get();
    if (caption_->On()) {
      const QRect menu = caption_->MenuArea();
      bar_->setVisible(!bar_->actions().isEmpty() && menu.height() > 0);
      bar_->setGeometry(menu);
      const QSize delta = caption_->FrameDelta();
      const QRect client = caption_->ClientArea();
      client_->setGeometry(client.x(), client.y(), std::max(0, q->width() - delta.width()),
                           std::max(0, q->height() - delta.height()));
      return;
    }
    const int mh = MenuHeight();
    bar_->setVisible(mh > 0);
    bar_->setGeometry(0, 0, q->width(), mh);
    client_->setGeometry(0, mh, q->width(), std::max(0, q->height() - mh));
  }

  // A person (or the window manager) gave the window another size.
  void Resized() {
    // Layout runs first, so the children follow the new size even when the core is not told.
    Layout();
    const QSize client = caption_->On() ? (Get()->size() - caption_->FrameDelta()).expandedTo(QSize(0, 0))
                                        : QSize(Get()->width(), std::max(0, Get()->height() - MenuHeight()));
    // Same-size resizes, including the one ApplySize itself causes, send nothing back.
    if (client == client_size_) return;
    // Cut down to the screens when it was asked for: the core's size stands.
    if (Get()->size() == asked_ && asked_ != Wanted()) return;
    client_size_ = client;
    Act<afx::CWnd>(backend_, id_, [client](afx::CWnd* w) { person::Resize(w, client.width(), client.height()); });
  }

  void Moved() {
    // Moves are not reported while the backend is mirroring.
    if (!CanPlaceWindows() || backend_.Mirroring()) return;
    const QPoint at = Get()->pos();
    Act<afx::CWnd>(backend_, id_, [at](afx::CWnd* w) {
      // Compared inside Act, so a position the core already has sends no Move.
      if (w->Left != at.x() || w->Top != at.y()) person::Move(w, at.x(), at.y());
    });
  }

  // Rebuilds the whole bar from the core's menu. Each popup asks the frame for its item states as
  // it opens, and reports a cleared selection as it closes. Each item reports its command when
  // chosen and when hovered.
  void BuildMenu(afx::CFrameWnd& frame) {
    bar_->clear();
    actions_.clear();
    for (QMenu* m : menus_) {
      if (m) m->deleteLater();  // one of its actions may be running
    }
    menus_.clear();
    const std::uint64_t id = id_;
    QtBackend* b = &backend_;
    const auto& popups = frame.GetMenu().Items();
    for (std::size_t i = 0; i < popups.size(); ++i) {
      const afx::CMenu::Item& popup = popups[i];
      QMenu* menu = bar_->addMenu(ToQString(popup.text));
      menus_.emplace_back(menu);
      const int index = static_cast<int>(i);
      // The items take their command states as the menu opens.
      QObject::connect(menu, &QMenu::aboutToShow, [b, id, index] {
        Act<afx::CFrameWnd>(*b, id, [index](afx::CFrameWnd* f) { f->OnInitMenuPopup(index); });
        // The view is looked up by id when the menu opens rather than captured, so a view that was
        // replaced or removed is not touched.
        auto* view = dynamic_cast<FrameView*>(b->FindView(id));
        if (auto* f = Live<afx::CFrameWnd>(id); f && view) view->UpdateActions(*f);
      });
      QObject::connect(menu, &QMenu::aboutToHide, [b, id] {
        Act<afx::CFrameWnd>(*b, id, [](afx::CFrameWnd* f) { f->OnMenuSelect(0); });
      });
      for (const afx::CMenu::Item& item : popup.items) {
        if (item.separator) {
          menu->addSeparator();
          continue;
        }
        QAction* action = menu->addAction(ToQString(item.text));
        const afx::UINT command = item.id;
        QObject::connect(action, &QAction::triggered, [b, id, command] {
          Act<afx::CFrameWnd>(*b, id, [command](afx::CFrameWnd* f) { person::ChooseCommand(f, command); });
        });
        QObject::connect(action, &QAction::hovered, [b, id, command] {
          Act<afx::CFrameWnd>(*b, id, [command](afx::CFrameWnd* f) { f->OnMenuSelect(command); });
        });
        // QPointer turns an action deleted along with its menu into null, and UpdateActions then
        // skips it. Separators are not recorded here.
        actions_.emplace_back(command, action);
      }
    }
  }

  // Example: MF_GRAYED or MF_DISABLED disables an action, and MF_CHECKED makes it checkable and
  // checked. An unchecked item is made not checkable, so it shows no check mark.
  void UpdateActions(afx::CFrameWnd& frame) {
    for (auto& [command, action] : actions_) {
      if (!action) continue;
      const afx::UINT state = frame.GetMenu().GetMenuState(command);
      action->setEnabled((state & (afx::MF_GRAYED | afx::MF_DISABLED)) == 0);
      action->setCheckable((state & afx::MF_CHECKED) != 0);
      action->setChecked((state & afx::MF_CHECKED) != 0);
    }
  }

  // The accelerators as shortcuts of the window; the key goes to the view
  // (where it would land) as a key press, and the frame translates it.
  void BuildShortcuts(afx::CFrameWnd& frame) {
    // Releasing the unique pointers deletes the previous QShortcut objects, so a rebuild leaves no
    // stale keys.
    shortcuts_.clear();
    const std::uint64_t id = id_;
    QtBackend* b = &backend_;
    for (const afx::AccelEntry& a : frame.Accelerators()) {
      const QKeySequence keys = AcceleratorKeys(a);
      if (keys.isEmpty()) continue;
      auto shortcut = std::make_unique<QShortcut>(keys, Get());
      // Fires while any widget in the frame's window has focus, not only the frame itself.
      shortcut->setContext(Qt::WindowShortcut);
      const std::uint16_t key = a.key;
      // Only the modifier bits of fVirt travel with the key.
      const std::uint8_t modifiers = a.fVirt & (afx::FSHIFT | afx::FCONTROL | afx::FALT);
      QObject::connect(shortcut.get(), &QShortcut::activated, [b, id, key, modifiers] {
        Act<afx::CFrameWnd>(*b, id, [key, modifiers](afx::CFrameWnd* f) {
          // Goes to the active view when there is one, and to the frame otherwise.
          afx::CWnd* target = f->GetActiveView() ? static_cast<afx::CWnd*>(f->GetActiveView()) : f;
          person::PressKey(target, key, modifiers);
        });
      });
      shortcuts_.push_back(std::move(shortcut));
    }
  }

  QWidget* client_ = nullptr;
  QMenuBar* bar_ = nullptr;
  PaintedCaption* caption_ = nullptr;  // owned by the widget
  QSize client_size_;
  // Compared with the current size in Resized.
  QSize asked_;  // the outer size the window system was last asked for
  // Command ids paired with their menu actions in menu order; the pointers become null once Qt
  // deletes the action.
  std::vector<std::pair<afx::UINT, QPointer<QAction>>> actions_;
  std::vector<QPointer<QMenu>> menus_;
  std::vector<std::unique_ptr<QShortcut>> shortcuts_;
  std::unique_ptr<FrameInput> input_;
};

// ---------------------------------------------------------------- tool bars
// The pointer leaves the tool bar: the status bar's prompt gives way.
class LeaveFilter : public QObject {
 public:
  // The callback runs on every Leave event of the watched object.
  explicit LeaveFilter(std::function<void()> onLeave) : onLeave_(std::move(onLeave)) {}

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    // Returns the base result, so the Leave event still reaches the tool bar.
    if (e->type() == QEvent::Leave) onLeave_();
    return QObject::eventFilter(o, e);
  }

 private:
  std::function<void()> onLeave_;
};

class ToolBarView : public TypedView<QToolBar> {
 public:
  // The leave filter clears the parent frame's menu-select prompt. The bar is fixed in place and
  // has no margins or spacing, so the buttons sit tight.
  ToolBarView(QtBackend& b, Component& c) : TypedView(b, c, new QToolBar) {
    const std::uint64_t id = id_;
    QtBackend* backend = &backend_;
    leave_ = std::make_unique<LeaveFilter>([backend, id] {
      Act<afx::CToolBar>(*backend, id, [](afx::CToolBar* t) {
        if (afx::CFrameWnd* f = t->GetParentFrame()) f->OnMenuSelect(0);
      });
    });
    Get()->installEventFilter(leave_.get());
    Get()->setMovable(false);
    Get()->setFloatable(false);
    Get()->setContentsMargins(0, 0, 0, 0);
    Get()->layout()->setContentsMargins(0, 0, 0, 0);
    Get()->layout()->setSpacing(0);
  }

 protected:
  bool FillsBackground(const plat::Window&) const override { return false; }

  void SyncOwn(plat::Window& w, std::uint32_t flags) override {
    auto& bar = static_cast<afx::CToolBar&>(w);
    // Appearance and content changes rebuild the buttons; a state change alone only refreshes
    // enabled and checked.
    if (flags & (dfCreated | dfContent | dfAppearance)) Build(bar);
    if (flags & (dfCreated | dfContent | dfAppearance | dfState)) UpdateStates(bar);
  }

 private:
  // Button faces are cut from one horizontal strip. Example: a 16x15 image and image index 3 take
  // x 48, 16 wide. Without a bitmap each button gets no icon.
  void Build(afx::CToolBar& bar) {
    QToolBar* q = Get();
    q->clear();
    actions_.clear();
    const afx::CSize image = bar.ImageSize();
    q->setIconSize(QSize(image.cx, image.cy));
    const QPixmap strip = bar.Bitmap().empty() ? QPixmap() : RenderPicture(bar.Bitmap());
    const bool tips = (bar.GetBarStyle() & afx::CBRS_TOOLTIPS) != 0;
    const std::uint64_t id = id_;
    QtBackend* b = &backend_;
    for (const afx::ToolButton& button : bar.Buttons()) {
      if (button.separator()) {
        q->addSeparator();
        continue;
      }
      const QPixmap face = strip.isNull() ? QPixmap() : strip.copy(button.image * image.cx, 0, image.cx, image.cy);
      QAction* action = q->addAction(face.isNull() ? QIcon() : QIcon(face), QString());
      // Tool tips are set only when the bar style has CBRS_TOOLTIPS.
      if (tips) action->setToolTip(ToQString(afx::CommandToolTip(button.id)));
      const afx::UINT command = button.id;
      QObject::connect(action, &QAction::triggered, [b, id, command] {
        Act<afx::CToolBar>(*b, id, [command](afx::CToolBar* t) { person::ChooseCommand(t->GetParentFrame(), command); });
      });
      // Pointing at a button shows its prompt, as pointing at a menu item does.
      QObject::connect(action, &QAction::hovered, [b, id, command] {
        Act<afx::CToolBar>(*b, id, [command](afx::CToolBar* t) {
          if (afx::CFrameWnd* f = t->GetParentFrame()) f->OnMenuSelect(command);
        });
      });
      actions_.emplace_back(command, action);
    }
  }

  // Pairs the non-separator buttons with actions_ in order, because Build added one action per
  // such button in the same order. It stops if there are more buttons than actions.
  void UpdateStates(afx::CToolBar& bar) {
    std::size_t i = 0;
    for (const afx::ToolButton& button : bar.Buttons()) {
      if (button.separator()) continue;
      if (i >= actions_.size()) break;
      if (QAction* action = actions_[i++].second) {
        action->setEnabled(button.enabled);
        action->setCheckable(button.checked != 0);
        action->setChecked(button.checked != 0);
      }
    }
  }

  std::vector<std::pair<afx::UINT, QPointer<QAction>>> actions_;
  std::unique_ptr<LeaveFilter> leave_;
};

// ---------------------------------------------------------------- status bars
class StatusBarView : public TypedView<QWidget> {
 public:
  // The panes are labels laid out side by side in this horizontal layout.
  StatusBarView(QtBackend& b, Component& c) : TypedView(b, c, new QWidget) {
    auto* layout = new QHBoxLayout(Get());
    layout->setContentsMargins(2, 2, 2, 1);
    layout->setSpacing(2);
  }

 protected:
  void SyncOwn(plat::Window& w, std::uint32_t flags) override {
    // Returns early for geometry-only or visibility-only syncs.
    if (!(flags & (dfCreated | dfContent | dfState | dfAppearance))) return;
    auto& bar = static_cast<afx::CStatusBar&>(w);
    auto* layout = static_cast<QHBoxLayout*>(Get()->layout());
    const auto& panes = bar.Panes();
    // Labels are recreated only when the pane count changes. Separator panes stretch (factor 1)
    // and the others keep their size (factor 0).
    if (labels_.size() != panes.size()) {
      for (QLabel* l : labels_) delete l;
      labels_.clear();
      for (std::size_t i = 0; i < panes.size(); ++i) {
        auto* label = new QLabel(Get());
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(label, panes[i].id == afx::ID_SEPARATOR ? 1 : 0);
        labels_.push_back(label);
      }
    }
    for (std::size_t i = 0; i < panes.size(); ++i) {
      const afx::StatusPane& pane = panes[i];
      QLabel* label = labels_[i];
      // An indicator is as wide as its text and shows it only while enabled.
      if (pane.id != afx::ID_SEPARATOR) {
        // Sized to the full text plus 10 pixels even while hidden, so the pane keeps its width
        // when it empties.
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(ToQString(pane.text)) + 10);
        label->setAlignment(Qt::AlignCenter);
      }
      // Separator panes always show their text; indicator panes show theirs only while enabled.
      const bool shown = pane.id == afx::ID_SEPARATOR || pane.enabled;
      label->setText(shown ? ToQString(pane.text) : QString());
    }
  }

 private:
  std::vector<QLabel*> labels_;
};

// ---------------------------------------------------------------- windows that paint themselves
// A window of a class the program registered itself (a splash window):
// what its painting drew, nothing else. A top-level one is a window of its
// own without the window manager's frame; the mouse and the keys on it go
// back as the queue messages the classic loop makes of them.
class PaintedWidget : public QWidget {
 public:
  // A top-level one is a frameless splash window. Mouse tracking lets moves without a pressed
  // button reach the core.
  PaintedWidget(QtBackend& b, std::uint64_t id, bool topLevel)
      : QWidget(nullptr, topLevel ? Qt::SplashScreen | Qt::FramelessWindowHint : Qt::Widget), backend_(b), id_(id) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    // A pop-up stays above the windows shown after it (its owner among them), as owned windows do.
    if (topLevel) qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    // When another top-level widget is shown while this one is visible, this one is raised on the
    // next turn of the event loop, after that show has finished. Returning false lets every event
    // go on.
    if (e->type() == QEvent::Show && o != this && o->isWidgetType() && static_cast<QWidget*>(o)->isWindow() &&
        isVisible()) {
      QTimer::singleShot(0, this, [this] { raise(); });
    }
    return false;
  }
  // Paints only what the core drew. If the component is gone or nothing was drawn, the widget is
  // left unpainted, since WA_OpaquePaintEvent keeps Qt from clearing it.
  void paintEvent(QPaintEvent*) override {
    auto* w = Live<afx::CWnd>(id_);
    if (!w) return;
    QPainter p(this);
    if (const plat::TCanvas* drawn = w->DrawnSurface()) ReplayCanvas(p, *drawn);
  }
  // Positions are in the widget's own coordinates.
  void mousePressEvent(QMouseEvent* e) override { DeliverMouse(backend_, id_, *e, e->position().toPoint()); }
  void mouseReleaseEvent(QMouseEvent* e) override { DeliverMouse(backend_, id_, *e, e->position().toPoint()); }
  void mouseMoveEvent(QMouseEvent* e) override { DeliverMouse(backend_, id_, *e, e->position().toPoint()); }
  void keyPressEvent(QKeyEvent* e) override { DeliverKey(backend_, id_, *e); }

 private:
  QtBackend& backend_;
  std::uint64_t id_;
};

class PaintedView : public TopLevelView {
 public:
  // Whether the widget is top-level is fixed here from WS_CHILD; it is not rechecked later.
  PaintedView(QtBackend& b, Component& c)
      : TopLevelView(b, c, new PaintedWidget(b, c.Id(), !(static_cast<plat::Window&>(c).Style & afx::WS_CHILD))) {}

 protected:
  bool TopLevel() const override { return widget_ && widget_->isWindow(); }
  // Uses the outer Width and Height, not the client size, because the widget has no window-manager
  // frame; negative values become 0.
  QSize TopLevelSize(plat::Window& w) const override {
    return QSize(std::max(0, w.Width.Get()), std::max(0, w.Height.Get()));
  }
  void SyncOwn(plat::Window&, std::uint32_t flags) override {
    // Only schedules a repaint; the drawing happens in paintEvent.
    if (flags & (dfContent | dfAppearance)) widget_->update();
  }
  void SyncVisibility(plat::Window& w) override {
    if (!TopLevel()) {
      WindowView::SyncVisibility(w);
      return;
    }
    if (w.Visible && !widget_->isVisible()) {
      widget_->show();
      // Raised on every platform, unlike the frame, which skips raise offscreen.
      widget_->raise();
    } else if (!w.Visible && widget_->isVisible()) {
      widget_->hide();
    }
  }
};

// True only for a CWnd whose window class IsAfxRegisteredClass accepts.
bool IsPainted(Component& c) {
  auto* w = dynamic_cast<afx::CWnd*>(&c);
  return w && afx::IsAfxRegisteredClass(w->GetWindowClass());
}

}  // namespace

void UseFrameRenderings() {
  // The static initializer runs once, so later calls add nothing twice.
  static const bool added = [] {
    std::vector<Rendering> renderings = {
        Rendering{"painted window", &IsPainted, &Make<PaintedView>},
        Entry<afx::CFrameWnd, FrameView>("CFrameWnd"),
        Entry<afx::CToolBar, ToolBarView>("CToolBar"),
        Entry<afx::CStatusBar, StatusBarView>("CStatusBar"),
    };
    // The dialog and dialog-control renderings are appended after the frame's own entries.
    for (auto more : {DialogRenderings(), DialogControlRenderings()}) {
      renderings.insert(renderings.end(), more.begin(), more.end());
    }
    AddRenderings(renderings);
    // The framework's beeps ring the desktop's bell.
    afx::SetBeepHook([](afx::UINT) { QApplication::beep(); });
    // The status bar's lock panes light as the keyboard's locks are.
    afx::SetLockKeySource(&LockKeyOn);
    return true;
  }();
  (void)added;
}

}  // namespace gui
