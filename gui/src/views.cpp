/*
 * Mirrors each core component into a Qt widget and carries what a person does with those widgets
 * back to the core. RenderingFor picks a view class for a component from a table, and added
 * renderings are checked before the built-in ones. Each view's SyncOwn copies core properties into
 * its widget for the df flags it is given, blocking the widget's signals or checking Mirroring()
 * so that its own writes are not read back as input. Signals and event overrides send input
 * through Act with the component's id, and often follow it with a Resync so the widget shows what
 * the core kept. Forms also own menu bars, shortcuts, modality and masks, and bitmaps are painted
 * by replaying the core's recorded canvas operations.
 */
#include "views.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBitmap>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <map>
#include <set>

#include "convert.h"
#include "pictures.h"
#include "platform/ui/list_view.h"
#include "qt_backend.h"
#include "window_view.h"

namespace gui {

// The core's names the renderings use come with window_view.h.
namespace person = vcl::person;

View::~View() = default;
// The base view has nothing of its own to let go. FormView overrides this to drop its resize hook,
// menu bar and shortcuts before it calls the base detach.
void View::Detach() {}

namespace {

// Draws `width` nested one-pixel frames, shrinking the rectangle by a pixel on every side after
// each one. Top and left edges take topLeft, bottom and right take bottomRight. For a 10x10 rect
// at 0,0 with width 2, it draws 0..9 and then 1..8. It stops early once the rect has collapsed.
void Frame3D(QPainter& p, QRect r, const QColor& topLeft, const QColor& bottomRight, int width) {
  for (int i = 0; i < width && r.width() > 0 && r.height() > 0; ++i) {
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(r.topRight(), r.bottomRight());
    p.drawLine(r.bottomLeft(), r.bottomRight());
    r.adjust(1, 1, -1, -1);
  }
}

// Only the horizontal part comes from the core. The caller chooses the vertical part: labels pass
// AlignTop and panels pass AlignVCenter. Any value that is not right or centre falls back to left.
Qt::Alignment ToAlignment(vcl::TAlignment a, Qt::Alignment vertical) {
  switch (a) {
    case vcl::taRightJustify: return Qt::AlignRight | vertical;
    case vcl::taCenter: return Qt::AlignHCenter | vertical;
    default: return Qt::AlignLeft | vertical;
  }
}

// psClear maps to NoPen, so nothing is stroked. psSolid and any unlisted style draw a solid line.
Qt::PenStyle ToPenStyle(plat::TPenStyle s) {
  switch (s) {
    case plat::psDash: return Qt::DashLine;
    case plat::psDot: return Qt::DotLine;
    case plat::psDashDot: return Qt::DashDotLine;
    case plat::psDashDotDot: return Qt::DashDotDotLine;
    case plat::psClear: return Qt::NoPen;
    default: return Qt::SolidLine;
  }
}

// bsClear returns an empty brush with no colour at all. Hatch styles keep the core colour as their
// line colour, and an unlisted style fills solid.
QBrush ToQBrush(plat::TColor color, plat::TBrushStyle s) {
  Qt::BrushStyle style = Qt::SolidPattern;
  switch (s) {
    case plat::bsClear: return QBrush(Qt::NoBrush);
    case plat::bsHorizontal: style = Qt::HorPattern; break;
    case plat::bsVertical: style = Qt::VerPattern; break;
    case plat::bsFDiagonal: style = Qt::BDiagPattern; break;  // "/" in the classic naming
    case plat::bsBDiagonal: style = Qt::FDiagPattern; break;
    case plat::bsCross: style = Qt::CrossPattern; break;
    case plat::bsDiagCross: style = Qt::DiagCrossPattern; break;
    default: break;
  }
  return QBrush(ToQColor(color), style);
}

// ---------------------------------------------------------------- widgets
// A widget that tells the core about clicks and mouse moves.
template <class Base>
class Clickable : public Base {
 public:
  // Forwards any extra arguments to the Qt base's constructor. It keeps the backend and the
  // component id so that later events can name the component to the core.
  template <class... A>
  explicit Clickable(QtBackend& b, std::uint64_t id, A&&... a) : Base(std::forward<A>(a)...), backend_(&b), id_(id) {}

 protected:
  // Accepting the press stops it reaching the parent widget. pressed_ records only a left press,
  // so a right press never turns into a click.
  void mousePressEvent(QMouseEvent* e) override {
    Base::mousePressEvent(e);
    if (e->button() == Qt::LeftButton) pressed_ = true;
    e->accept();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // A click needs a left press on this widget followed by a left release inside its rect.
    // Dragging off before letting go cancels the click, as a native button does.
    const bool click = pressed_ && e->button() == Qt::LeftButton && this->rect().contains(e->position().toPoint());
    pressed_ = false;
    Base::mouseReleaseEvent(e);
    // pressed_ is cleared before the base handler runs, so a release the base re-enters with
    // cannot count twice.
    if (click) Act<vcl::TControl>(*backend_, id_, [](vcl::TControl* c) { person::Click(c); });
  }
  // Moves reach the core only while mouse tracking is on. The position is in widget-local pixels,
  // taken from the event's floating point rounded to a QPoint.
  void mouseMoveEvent(QMouseEvent* e) override {
    Base::mouseMoveEvent(e);
    const QPoint at = e->position().toPoint();
    if (this->hasMouseTracking()) {
      Act<vcl::TControl>(*backend_, id_, [at](vcl::TControl* c) { person::MouseMove(c, at.x(), at.y()); });
    }
  }

  QtBackend* backend_;
  std::uint64_t id_;
  bool pressed_ = false;
};

// A parentless top-level Qt::Window. The core's form is named only by id, and every close, key or
// resize is routed through the backend or the onResize hook.
class FormWidget : public QWidget {
 public:
  FormWidget(QtBackend& b, std::uint64_t id) : QWidget(nullptr, Qt::Window), backend_(b), id_(id) {}
  // Set by FormView to re-lay out its menu bar and client area. FormView::Detach clears it, since
  // the hook captures the view.
  std::function<void()> onResize;
  // A disabled form takes no input but keeps its look (behind a modal form,
  // under the wait window), as the classic desktop shows it.
  bool blocked = false;

 protected:
  // The window manager may close any window, close box or not: the core
  // decides what happens, Qt closes nothing by itself.
  void closeEvent(QCloseEvent* e) override {
    // Ignoring the event keeps Qt from closing or hiding the window. Whether the window goes away
    // is decided only by the core's answer to CloseByWindowManager.
    e->ignore();
    Act<vcl::TForm>(backend_, id_, [](vcl::TForm* f) { person::CloseByWindowManager(f); });
  }
  // Escape and Enter are the form's (its Cancel and Default buttons), never
  // a rule of Qt's that closes the window.
  void keyPressEvent(QKeyEvent* e) override {
    const char* key = nullptr;
    if (e->key() == Qt::Key_Escape) key = "Esc";
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) key = "Enter";
    // Any modifier but the keypad one hands the key to Qt, so Shift+Enter is not the form's. The
    // keypad Enter carries KeypadModifier, which is masked out, so it still counts as Enter.
    if (!key || (e->modifiers() & ~Qt::KeypadModifier)) {
      QWidget::keyPressEvent(e);
      return;
    }
    e->accept();
    Act<vcl::TForm>(backend_, id_, [key](vcl::TForm* f) { person::PressKeys(f, key); });
  }
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    // The base resize runs first, so the hook reads the new width and height when it lays out the
    // children.
    if (onResize) onResize();
  }

 private:
  QtBackend& backend_;
  std::uint64_t id_;
};

// Shows one pixmap for an image control, and through Clickable it reports clicks and tracked moves
// to the core.
class PictureWidget : public Clickable<QWidget> {
 public:
  using Clickable::Clickable;
  // Replaces the pixmap and both flags at once, then schedules a repaint.
  void Set(QPixmap pm, bool stretch, bool center) {
    pixmap_ = std::move(pm);
    stretch_ = stretch;
    center_ = center;
    update();
  }
  const QPixmap& Pixmap() const { return pixmap_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    // A null pixmap paints nothing, so whatever lies behind the widget shows through.
    if (pixmap_.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Stretch wins over center. Centring a 40-wide pixmap in a 100-wide widget puts it at x=30,
    // and a pixmap wider than the widget gets a negative offset and loses equal parts on both
    // sides.
    if (stretch_) {
      p.drawPixmap(rect(), pixmap_);
    } else if (center_) {
      p.drawPixmap((width() - pixmap_.width()) / 2, (height() - pixmap_.height()) / 2, pixmap_);
    } else {
      p.drawPixmap(0, 0, pixmap_);
    }
  }

 private:
  QPixmap pixmap_;
  bool stretch_ = false;
  bool center_ = false;
};

// The parts of a core shape that ShapeWidget paints: the kind, the pen and the brush, copied out
// of the core objects so the widget does not hold them.
struct ShapeLook {
  vcl::TShapeType type = vcl::stRectangle;
  plat::PenState pen;
  plat::BrushState brush;
};

class ShapeWidget : public Clickable<QWidget> {
 public:
  using Clickable::Clickable;
  void Set(const ShapeLook& look) {
    look_ = look;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A clear pen has width 0 and strokes nothing. Any other pen is at least 1 wide, so a core
    // width of 0 still draws a one-pixel line.
    const int w = look_.pen.style == plat::psClear ? 0 : std::max(1, look_.pen.width);
    QRectF r = rect();
    // Square, rounded-square and circle use the largest centred square. An 80x40 widget gives a
    // 40x40 square at x=20.
    const bool square = look_.type == vcl::stSquare || look_.type == vcl::stRoundSquare || look_.type == vcl::stCircle;
    if (square) {
      const qreal side = std::min(r.width(), r.height());
      r = QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
    }
    r.adjust(w / 2.0, w / 2.0, -w / 2.0, -w / 2.0);  // the pen stays inside, as the core draws it
    // With no pen the shape is only filled, so the brush reaches the full inset rect.
    if (w > 0) {
      QPen pen(ToQColor(look_.pen.color), w, ToPenStyle(look_.pen.style));
      // Miter joins keep rectangle corners sharp rather than rounded by the pen.
      pen.setJoinStyle(Qt::MiterJoin);
      p.setPen(pen);
    } else {
      p.setPen(Qt::NoPen);
    }
    p.setBrush(ToQBrush(look_.brush.color, look_.brush.style));
    switch (look_.type) {
      case vcl::stEllipse:
      case vcl::stCircle: p.drawEllipse(r); break;
      case vcl::stRoundRect:
      case vcl::stRoundSquare: {
        // The corner radius is a quarter of the shorter side after the pen inset: a 36x36 rect
        // gets radius 9.
        const qreal radius = std::min(r.width(), r.height()) / 4;
        p.drawRoundedRect(r, radius, radius);
        break;
      }
      default: p.drawRect(r); break;
    }
  }

 private:
  ShapeLook look_;
};

// What a panel paints, from the outside in: outer bevel, border gap, inner bevel, then the caption
// in the rect that is left.
struct PanelLook {
  vcl::TBevelCut outer = vcl::bvRaised;
  vcl::TBevelCut inner = vcl::bvNone;
  int bevelWidth = 1;
  int borderWidth = 0;
  Qt::Alignment alignment = Qt::AlignCenter;
  QString caption;
};

// Draws one bevel layer and shrinks r in place, so the next layer and the caption go inside it.
// bvNone neither draws nor shrinks. A raised cut is light on top and left, a lowered one is dark
// there.
void PaintBevelCut(QPainter& p, QRect& r, vcl::TBevelCut cut, int width) {
  const QColor light = ToQColor(plat::clBtnHighlight);
  const QColor dark = ToQColor(plat::clBtnShadow);
  if (cut == vcl::bvRaised) Frame3D(p, r, light, dark, width);
  if (cut == vcl::bvLowered) Frame3D(p, r, dark, light, width);
  if (cut != vcl::bvNone) r.adjust(width, width, -width, -width);
}

// A panel drawn by hand from a PanelLook. Clickable still reports clicks and tracked moves on it.
class PanelWidget : public Clickable<QWidget> {
 public:
  using Clickable::Clickable;
  void Set(PanelLook look) {
    look_ = std::move(look);
    update();
  }

 protected:
  // With bevel width 1, border 2 and a lowered inner cut, a 100x30 rect becomes 98x28 at 1,1, then
  // 94x24 at 3,3, then 92x22 at 4,4. The caption is drawn there with two pixels of room at each
  // side.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QRect r = rect();
    PaintBevelCut(p, r, look_.outer, look_.bevelWidth);
    r.adjust(look_.borderWidth, look_.borderWidth, -look_.borderWidth, -look_.borderWidth);
    PaintBevelCut(p, r, look_.inner, look_.bevelWidth);
    // An empty caption stops after the bevels, so a plain panel is never given a pen or font.
    if (look_.caption.isEmpty()) return;
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    p.drawText(r.adjusted(2, 0, -2, 0), static_cast<int>(look_.alignment), look_.caption);
  }

 private:
  PanelLook look_;
};

// A bevel only decorates. It is transparent for mouse events, so clicks land on whatever lies
// beneath it.
class BevelWidget : public QWidget {
 public:
  BevelWidget() { setAttribute(Qt::WA_TransparentForMouseEvents); }
  void Set(vcl::TBevelShape shape, vcl::TBevelStyle style) {
    shape_ = shape;
    style_ = style;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // Lowered puts the shadow first, on top and left, and the highlight second. Raised swaps the
    // two, so the same switch serves both styles.
    QColor first = ToQColor(plat::clBtnShadow), second = ToQColor(plat::clBtnHighlight);
    if (style_ == vcl::bsRaised) std::swap(first, second);
    const QRect r = rect();
    switch (shape_) {
      case vcl::bsBox: Frame3D(p, r, first, second, 1); break;
      case vcl::bsFrame:
        // A frame is two nested one-pixel boxes with their colours crossed, which gives an etched
        // groove, or a ridge when raised.
        Frame3D(p, r, first, second, 1);
        Frame3D(p, r.adjusted(1, 1, -1, -1), second, first, 1);
        break;
      case vcl::bsTopLine:
        // Each line style draws two adjacent one-pixel lines, the first colour on the outer or
        // upper side. Lines at the bottom and right edges are stepped inward by one pixel so that
        // both lines stay inside the rect.
        p.setPen(first); p.drawLine(r.topLeft(), r.topRight());
        p.setPen(second); p.drawLine(r.topLeft() + QPoint(0, 1), r.topRight() + QPoint(0, 1));
        break;
      case vcl::bsBottomLine:
        p.setPen(first); p.drawLine(r.bottomLeft() - QPoint(0, 1), r.bottomRight() - QPoint(0, 1));
        p.setPen(second); p.drawLine(r.bottomLeft(), r.bottomRight());
        break;
      case vcl::bsLeftLine:
        p.setPen(first); p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(second); p.drawLine(r.topLeft() + QPoint(1, 0), r.bottomLeft() + QPoint(1, 0));
        break;
      case vcl::bsRightLine:
        p.setPen(first); p.drawLine(r.topRight() - QPoint(1, 0), r.bottomRight() - QPoint(1, 0));
        p.setPen(second); p.drawLine(r.topRight(), r.bottomRight());
        break;
      // A spacer only takes room and paints nothing.
      case vcl::bsSpacer: break;
    }
  }

 private:
  vcl::TBevelShape shape_ = vcl::bsBox;
  vcl::TBevelStyle style_ = vcl::bsLowered;
};

// The framework's little search animations: a magnifier that circles over
// a folder while the control is active.
class AnimateWidget : public QWidget {
 public:
  // Every 120 ms the phase advances and the widget repaints. The timer runs only between Set calls
  // that turn it on and off.
  AnimateWidget() {
    timer_.setInterval(120);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
      ++phase_;
      update();
    });
  }
  // start() is called only when the timer is idle, so repeated syncs do not restart the interval.
  // Stopping keeps phase_, so the magnifier resumes where it stopped.
  void Set(vcl::TCommonAVI avi, bool active) {
    avi_ = avi;
    if (active && !timer_.isActive()) timer_.start();
    if (!active) timer_.stop();
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // aviNone shows nothing. Every other value draws the same folder and magnifier.
    if (avi_ == vcl::aviNone) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    p.setPen(QPen(QColor(150, 120, 30), 1));
    p.setBrush(QColor(240, 200, 80));
    // The folder fills 20%..70% of the width and 35%..80% of the height, so the picture scales
    // with the control.
    p.drawRect(QRectF(r.width() * 0.2, r.height() * 0.35, r.width() * 0.5, r.height() * 0.45));
    // Half a radian per tick: one turn takes about 12.6 ticks, roughly 1.5 s at 120 ms.
    const qreal a = phase_ * 0.5;
    // The lens centre circles (45%, 50%) of the widget at 15% of its width and height. The radius
    // is 15% of the shorter side, and the handle runs down-right from 0.7 to 1.8 radii.
    const QPointF c(r.width() * (0.45 + 0.15 * std::cos(a)), r.height() * (0.5 + 0.15 * std::sin(a)));
    const qreal radius = std::min(r.width(), r.height()) * 0.15;
    p.setPen(QPen(QColor(60, 60, 60), 3));
    p.drawLine(c + QPointF(radius * 0.7, radius * 0.7), c + QPointF(radius * 1.8, radius * 1.8));
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(QColor(180, 220, 255, 180));
    p.drawEllipse(c, radius, radius);
  }

 private:
  QTimer timer_;
  int phase_ = 0;
  vcl::TCommonAVI avi_ = vcl::aviNone;
};


class GenericView : public TypedView<QWidget> {
 public:
  // The fallback for core windows without a view of their own: a plain QWidget the base view sizes
  // and colours.
  GenericView(QtBackend& b, Component& c) : TypedView(b, c, new QWidget) {}
};

// ---------------------------------------------------------------- simple controls
class LabelView : public TypedView<QLabel> {
 public:
  // The label is a Clickable, so clicks and tracked moves on a caption reach the core. Plain text
  // keeps angle brackets in a caption from being read as rich text.
  LabelView(QtBackend& b, Component& c) : TypedView(b, c, new Clickable<QLabel>(b, c.Id())) {
    Get()->setTextFormat(Qt::PlainText);
  }
  bool Graphic() const override { return true; }

 protected:
  // The framework's labels take their parent's colour unless given their own.
  bool FillsBackground(const plat::Window& w) const override {
    // A label paints its own background only when it is opaque and has a colour other than
    // clBtnFace. Otherwise the parent's colour shows through.
    const auto& l = static_cast<const vcl::TLabel&>(w);
    return !l.Transparent && l.Color != plat::clBtnFace;
  }
  void SyncOwn(plat::Window& w, std::uint32_t flags) override {
    auto& l = static_cast<vcl::TLabel&>(w);
    // The caption is set without its mnemonic marker, so the marker character never shows on the
    // label.
    if (flags & (dfCreated | dfText)) Get()->setText(WithoutMnemonic(l.Caption));
    if (flags & (dfCreated | dfAppearance)) {
      Get()->setWordWrap(l.WordWrap);
      Get()->setAlignment(ToAlignment(l.Alignment, Qt::AlignTop));
    }
    // AutoSize resizes to the one-line size hint only without word wrap. A wrapping label keeps
    // the size the core's geometry gives it.
    if ((flags & (dfCreated | dfText | dfAppearance | dfGeometry)) && l.AutoSize && !l.WordWrap) {
      Get()->resize(Get()->sizeHint());
    }
  }
};

class EditView : public TypedView<QLineEdit> {
 public:
  EditView(QtBackend& b, Component& c) : TypedView(b, c, new QLineEdit) {
    const auto id = c.Id();
    // textEdited fires only for a person's edits, never for setText, so SyncOwn's writes are not
    // sent back. The whole text goes to the core, then a text resync makes the field show what the
    // core kept of it.
    QObject::connect(Get(), &QLineEdit::textEdited, [&b, id](const QString& text) {
      Act<vcl::TEdit>(b, id, [text](vcl::TEdit* e) { person::Type(e, FromQString(text)); });
      Resync(b, id, dfText);
    });
  }

 protected:
  QPalette::ColorRole BackgroundRole() const override { return QPalette::Base; }
  QPalette::ColorRole TextRole() const override { return QPalette::Text; }
  void SyncOwn(plat::Window& w, std::uint32_t flags) override {
    auto& e = static_cast<vcl::TEdit&>(w);
    // Blocks the line edit's signals while the core's values are written.
    QSignalBlocker block(Get());
    const QString text = ToQString(e.Text);
    if (Get()->text() != text) Get()->setText(text);  // an equal text keeps the cursor where it is
    if (flags & (dfCreated | dfState)) {
      Get()->setReadOnly(e.ReadOnly);
      // MaxLength 0 or below means no limit, mapped to 32767, Qt's default maximum for a line
      // edit.
      Get()->setMaxLength(e.MaxLength > 0 ? e.MaxLength.Get() : 32767);
    }
  }
};

class MemoView : public TypedView<QPlainTextEdit> {
 public:
  MemoView(QtBackend& b, Component& c) : TypedView(b, c, new QPlainTextEdit) {
    const auto id = c.Id();
    QPlainTextEdit* edit = Get();
    // textChanged also fires for setPlainText, so changes made while mirroring are dropped here.
    // Each keystroke sends the whole text, converted once outside the delivered action.
    QObject::connect(edit, &QPlainTextEdit::textChanged, [&b, id, edit] {
      if (b.Mirroring()) return;
      const std::string text = FromQString(edit->toPlainText());
      Act<vcl::TMemo>(b, id, [text](vcl::TMemo* m) { person::Type(m, text); });
    });
  }

 protected:
  QPalette::ColorRole BackgroundRole() const override { return QPalette::Base; }
  QPalette::ColorRole TextRole() const override { return QPalette::Text; }
  void SyncOwn(plat::Window& w, std::uint32_t flags) override {
    auto& m = static_cast<vcl::TMemo&>(w);
    QSignalBlocker block(Get());
    // The core drops the empty line after a final line break: what the
    // person typed stays as typed when it means the same lines.
    plat::TStringList shown;
    // Both sides go through a TStringList before they are compared. Text that differs only in the
    // dropped final empty line leaves the widget untouched, along with its cursor.
    shown.Text = FromQString(Get()->toPlainText());
    if (shown.Text() != m.Text()) {
      plat::TStringList lines;
      lines.Text = m.Text;
      QStringList out;
      // The core's lines are joined with plain newlines, so the widget never shows the core's own
      // line breaks.
      for (const std::string& line : lines) out << ToQString(line);
      Get()->setPlainText(out.join('\n'));
    }
    if (flags & (dfCreated | dfState)) Get()->setReadOnly(m.ReadOnly);
    if (flags & (dfCreated | dfAppearance)) {
      // Scroll bars are always on or always off as the core says, never as needed. WordWrap wraps
      // at the widget's width.
      const vcl::TScrollStyle s = m.ScrollBars;
      const bool v = s == vcl::ssVertical || s == vcl::ssBoth;
      const bool h = s == vcl::ssHorizontal || s == vcl::ssBoth;
      Get()->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
      Get()->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
      Get()->setLineWrapMode(m.WordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    }
  }
};

class ComboView : public TypedView<QComboBox> {
 public:
  ComboView(QtBackend& b, Component& c) : TypedView(b, c, new QComboBox) {
    const auto id = c.Id();
    // activated: a person's choice only, never one made from code.
    QObject::connect(Get(), &QComboBox::activated, [&b, id](int index) {
      Act<vcl::TComboBox>(b, id, [index](vcl::TComboBox* cb) { person::Select(cb, index); });
      Resync(b, id, dfContent | dfState | dfText);
    });
  }

 protected:
  QPalette::ColorRole BackgroundRole() const override { return QPalette::Base; }
  QPalette::ColorRole TextRole() const override { return QPalette::Text; }
  // After the base appearance, a painted colour also goes to the Button role, because a combo box
  // draws its face with that role.
  void SyncAppearance(plat::Window& w) override {
    WindowView::SyncAppearance(w);
    if (!Paints(w.Color)) return;
    QPalette pal = widget_->palette();  // a drop-down list shows its colour on its face
    SetColor(pal, QPalette::Button, ToQColor(w.Color), true);
    widget_->setPalette(pal);
  }
  void SyncOwn(plat::Window& w, std::uint32_t) override {
    auto& cb = static_cast<vcl::TComboBox&>(w);
    QComboBox* q = Get();
    QSignalBlocker block(q);
    // Every style but csDropDownList has an edit field.
    const bool editable = cb.Style != vcl::csDropDownList;
    // The edit field exists only while the combo is editable, so its textEdited hookup is made
    // each time the combo turns editable.
    if (q->isEditable() != editable) {
      q->setEditable(editable);
      if (editable) {
        const auto id = id_;
        QtBackend* b = &backend_;
        // As with EditView, only a person's typing reaches the core, and as text, not as an index.
        QObject::connect(q->lineEdit(), &QLineEdit::textEdited, [b, id](const QString& text) {
          Act<vcl::TComboBox>(*b, id, [text](vcl::TComboBox* c) { person::Type(c, FromQString(text)); });
        });
      }
    }
    QStringList items;
    for (const std::string& s : *cb.Items) items << ToQString(s);
    QStringList shown;
    for (int i = 0; i < q->count(); ++i) shown << q->itemText(i);
    // Items are replaced only when the list differs, so an unchanged list keeps its open popup and
    // its current entry.
    if (items != shown) {
      q->clear();
      q->addItems(items);
    }
    // DropDownCount is clamped to at least one visible row.
    q->setMaxVisibleItems(std::max(1, cb.DropDownCount.Get()));
    // An ItemIndex of -1 makes Qt show no current item.
    q->setCurrentIndex(cb.ItemIndex);
    if (editable) {
      // The line edit has its own signals, so it needs a blocker of its own while the core's text
      // is written.
      QSignalBlocker blockEdit(q->lineEdit());
      const QString text = ToQString(cb.Text);
      // An equal text is not written again, which keeps the cursor and selection where the person
      // left them.
      if (q->currentText() != text) q->setEditText(text);
    }
  }
};

// The stock picture for a button kind, used when the button has no glyph of its own. OK, Help and
// Cancel pictures keep their own size, Close and Retry ones are drawn at 16x16, and any other kind
// has none.
QPixmap KindGlyph(vcl::TBitBtnKind kind) {
  switch (kind) {
    case vcl::bkOK:
    case vcl::bkYes:
    case vcl::bkAll: return RenderPicture("BITBTN_OK");
    case vcl::bkCancel:
    case vcl::bkNo:
    case vcl::bkAbort: return RenderPicture("BITBTN_Cancel");
    case vcl::bkHelp: return RenderPicture("BITBTN_Help");
    case vcl::bkClose: return RenderPicture("TB_EXIT", QSize(16, 16));
    case vcl::bkRetry: return RenderPicture("TOOL_Reset", QSize(16, 16));
    default: return {};
  }
}

class ButtonView : public TypedView<QPushButton> {
 public:
  ButtonView(QtBackend& b, Component& c) : TypedView(b, c, new QPushButton) {
    const auto id = c.Id();
    // autoDefault off keeps Qt from making a focused button the default. Only the core's Default
    // property sets it, in SyncOwn.
    Get()->setAutoDefault(false);
    // clicked covers mouse and keyboard activation alike. No resync follows, since a plain button
    // has no state to show.
    QObject::connect(Get(), &QPushButton::clicked, [&b, id] {
      Act<vcl::TControl>(b, id, [](vcl::TControl* t) { person::Click(t); });
    });
  }

 protected:
  QPalette::ColorRole TextRole() const override { return QPalette::ButtonText; }
  // Buttons draw their own face, so the base never fills them with the control's colour.
  bool FillsBackground(const plat::Window&) const override { return false; }
  void SyncOwn(plat::Window& w, std::uint32_t flags) override {
    auto& b = static_cast<vcl::TButton&>(w);
    if (flags & (dfCreated | dfText)) Get()->setText(ToQString(b.Caption));
    if (flags & (dfCreated | dfState)) Get()->setDefault(b.Default);
    // Only bit buttons carry glyphs. The picture is rebuilt when it is created, its appearance
    // changes or its content changes.
    if (auto* bit = dynamic_cast<vcl::TBitBtn*>(&w); bit && (flags & (dfCreated | dfAppearance | dfContent))) {
      // An empty glyph falls back to the kind's stock picture. Otherwise RenderBitmap renders the
      // glyph strip as one cell.
      QPixmap pm = bit->Glyph->Empty ? KindGlyph(bit->Kind) : RenderBitmap(*bit->Glyph, bit->NumGlyphs);
      // A null picture clears any earlier icon rather than leaving it. The icon size follows the
      // pixmap so Qt does not scale it.
      Get()->setIcon(pm.isNull() ? QIcon() : QIcon(pm));
      if (!pm.isNull()) Get()->setIconSize(pm.size());
    }
  }
};

// Our faces are wider than the one the forms were laid out for: a caption
// that would be cut short beside its picture goes under it, with the picture
// made smaller to leave the room, so that the whole caption shows.
void FitCaptionUnderPicture(QToolButton& q, int width, int height) {
  // Icon 32x32, caption 60 wide, button 80x50, font height 15: 32+4+60+8 = 104 exceeds 80. The
  // side becomes min(32, 50-15-4-8) = 23, and 60+8 fits 80, so the caption goes under a 23x23
  // picture.
  constexpr int kMargins = 8;   // the style's frame and padding, both sides
  constexpr int kSpacing = 4;   // between picture and caption
  const QFontMetrics fm(q.font());
  const int text = fm.horizontalAdvance(q.text());
  const QSize icon = q.iconSize();
  if (icon.width() + kSpacing + text + kMargins <= width) return;
  const int side = std::min(icon.height(), height - fm.height() - kSpacing - kMargins);
  // With fewer than 12 pixels for the picture, or a caption too wide even alone, the button is
  // left beside-style.
  if (side < 12 || text + kMargins > width) return;  // no better way: as it was
  q.setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  // The picture's width is scaled by the same factor as its height, keeping its proportions. The
  // divisor is at least 1 against a zero-height icon.
  q.setIconSize(QSize(side * icon.width() / std::max(1, icon.height()), side));
}

class SpeedButtonView : public TypedView<QToolButton> {
 public:
  SpeedButtonView(QtBackend& b, Component& c) : TypedView(b, c, new QToolButton) {
    const auto id = c.Id();
    // The click goes to the core first. The button is then resynced, because Qt's own toggle may
    // disagree with the core's Down.
    QObject::connect(Get(), &QToolButton::clicked, [&b, id] {
      Act<vcl::TSpeedButton>(b, id, [](vcl::TSpeedButton* s) { person::Click(s); });
      Resync(b, id, dfState);  // Qt toggled the button; the core says whether it is down
    });
  }
  bool Graphic() const override { return true; }

 protected:
  QPalette::ColorRole TextRole() const override { return QPalette::ButtonText; }
  bool FillsBackground(const plat::Window&) const override { return false; }
  // After the base appearance sync, the mouse-transparency flag is set back off.
  void SyncAppearance(plat::Window& w) override {
    WindowView::SyncAppearance(w);
    // A speed button takes clicks whatever handlers it has.
    widget_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  }
  void SyncOwn(plat::Window& w, std::uint32_t flags) override {
    auto& s = static_cast<vcl::TSpeedButton&>(w);
    QToolButton* q = Get();
    // Blocks the button's signals, so setChecked in the state sync does not emit them.
    QSignalBlocker block(q);
    // Caption, picture and layout are all recomputed together, since the button style depends on
    // each of them.
    if (flags & (dfCreated | dfText | dfAppearance | dfContent)) {
      q->setText(ToQString(s.Caption));
      QPixmap pm = s.Glyph->Empty ? QPixmap() : RenderBitmap(*s.Glyph, s.NumGlyphs);
      q->setIcon(pm.isNull() ? QIcon() : QIcon(pm));
      if (!pm.isNull()) q->setIconSize(pm.size());
      const bool text = !s.Caption().empty();
      // No picture gives text only, and no caption gives icon only. Glyph-top and glyph-bottom put
      // the caption under the picture, and any other layout puts it beside.
      if (pm.isNull()) q->setToolButtonStyle(Qt::ToolButtonTextOnly);
      else if (!text) q->setToolButtonStyle(Qt::ToolButtonIconOnly);
      else if (s.Layout == vcl::blGlyphTop || s.Layout == vcl::blGlyphBottom) q->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
      else q->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
      // Only a beside-style button may be refitted, against the core's Width and Height rather
      // than the widget's current size.
      if (q->toolButtonStyle() == Qt::ToolButtonTextBesideIcon) FitCaptionUnderPicture(*q, s.Width, s.Height);
      // A flat speed button is drawn as an auto-raise tool button.
      q->setAutoRaise(s.Flat);
    }
    if (flags & (dfCreated | dfState)) {
      // Only a button in a group (GroupIndex not 0) can stay down. Down sets the check, whatever
      // Qt did on the click.
      q->setCheckable(s.GroupIndex != 0);
      q->setChecked(s.Down);
    }
  }
};

class PanelView : public TypedView<PanelWidget> {
 public:
  PanelView(QtBackend& b, Component& c) : TypedView(b, c, new PanelWidget(b, c.Id())) {}

 protected:
  void SyncOwn(plat::Window& w, std::uint32_t flags) override {
    // Panels repaint only for creation, caption or appearance changes. Other flags leave the look
    // unchanged.
    if (!(flags & (dfCreated | dfText | dfAppearance))) return;
    auto& p = static_cast<vcl::TPanel&>(w);
    // Negative bevel or border widths from the core are clamped to 0 before the look is drawn.
    Get()->Set(PanelLook{p.BevelOuter, p.BevelInner, std::max(0, p.BevelWidth.Get()),
                         std::max(0, p.BorderWidth.Get()), ToAlignment(p.Alignment, Qt::AlignVCenter),
                         WithoutMnemonic(p.Caption)});
  }
};

class GroupBoxView : public TypedView<QGroupBox> {
 public:
  GroupBoxView(QtBackend& b, Component& c) : TypedView(b, c, new QGroupBox) {}

 protected:
  void SyncOwn(plat::Window& w, std::uint32_t flags) override {
    // The group box title gets the caption as it is, through ToQString and not WithoutMnemonic.
    if (flags & (dfCreated | dfText)) Get()->setTitle(ToQString(static_cast<vcl::TGroupBox&>(w).Caption));
  }
};

class BevelView : public TypedView<BevelWidget> {
 public:
  BevelView(QtBackend& b, Component& c) : TypedView(b, c, new BevelWidget) {}
  bool Graphic() const override { return true; }

 protected:
  // A bevel never fills a background, so it stays a thin line or frame over its parent.
  bool FillsBackground(const plat::Window&) const override { return false; }
  void SyncOwn(plat::Window& w, std::uint32_t flags) override {
    auto& bv = static_cast<vcl::TBevel&>(w);
    if (flags & (dfCreated | dfAppearance)) Get()->Set(bv.Shape, bv.Style);
  }
  // Whatever the base appearance sync sets, a bevel stays transparent for mouse input.
  void SyncAppearance(plat::Window& w) override {
    WindowView::SyncAppearance(w);
    widget_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  }
};

template <class Q>
class CheckView : public TypedView<Q> {
 public:
  CheckView(QtBackend& b, Component& c) : TypedView<Q>(b, c, new Q) {
    const auto id = c.Id();
    // Qt's exclusive grouping is off so that a click never unchecks siblings by itself; the core's
    // Checked values rule.
    this->Get()->setAutoExclusive(false);  // the core unchecks the other radio buttons
    // After the click the state is resynced, so the check mark shows the core's Checked.
    QObject::connect(this->Get(), &QAbstractButton::clicked, [&b, id] {
      Act<vcl::TButtonControl>(b, id, [](vcl::TButtonControl* t) { person::Click(t); });
      Resync(b, id, dfState);
    });
  }

 protected:
  // A check or radio box fills its background only when it has a colour other than clBtnFace.
  bool FillsBackground(const plat::Window& w) const override { return w.Color != plat::clBtnFace; }
  void SyncOwn(plat::Window& w, std::uint32_t flags) override {
    auto& bc = static_cast<vcl::TButtonControl&>(w);
    // Blocks the button's signals, so writing Checked from the core does not emit them.
    QSignalBlocker block(this->Get());
    if (flags & (dfCreated | dfText)) this->Get()->setText(ToQString(bc.Caption));
    if (flags & (dfCreated | dfState)) this->Get()->setChecked(bc.Checked);
  }
};

// ---------------------------------------------------------------- pages
class PageControlView : public TypedView<QTabWidget> {
 public:
  PageControlView(QtBackend& b, Component& c) : TypedView(b, c, new QTabWidget) {
    const auto id = c.Id();
    QTabWidget* tabs = Get();
    // currentChanged also fires when tabs are rebuilt during mirroring, so those changes are
    // ignored. The page is named by the id tagged on its widget, or on a parent of it.
    QObject::connect(tabs, &QTabWidget::currentChanged, [&b, id, tabs](int index) {
      if (b.Mirroring()) return;
      const std::uint64_t sheetId = TaggedId(tabs->widget(index));
      Act<vcl::TPageControl>(b, id, [sheetId](vcl::TPageControl* pc) {
        // A sheet gone from the core by the time the action runs is skipped, since Live finds
        // nothing.
        if (auto* sheet = Live<vcl::TTabSheet>(sheetId)) person::ShowPage(pc, sheet);
      });
      Resync(b, id, dfState);  // the core may keep the page it had
    });
  }

  // Rebuilds the tab widget from the core's pages when their widgets or order differ, then sets
  // the tab captions, tab visibility and the active page.
  void SyncTabs(vcl::TPageControl& pc) {
    QTabWidget* tabs = Get();
    // ViewFor can make a sheet's view, and that view's Place calls back here. The flag turns the
    // nested call into nothing.
    if (!tabs || inTabs_) return;  // a sheet made below asks again: this call does it all
    inTabs_ = true;
    QSignalBlocker block(tabs);
    // The wanted page widgets in the core's order. A page without a view gets a null entry, which
    // is skipped when the tabs are added.
    std::vector<QWidget*> want;
    for (int i = 0; i < pc.GetPageCount(); ++i) {
      View* v = backend_.ViewFor(*pc.Pages(i));
      want.push_back(v ? v->Widget() : nullptr);
    }
    bool same = tabs->count() == static_cast<int>(want.size());
    // The tabs count as unchanged only when count and every widget match in order.
    for (int i = 0; same && i < tabs->count(); ++i) same = tabs->widget(i) == want[static_cast<std::size_t>(i)];
    if (!same) {
      while (tabs->count() > 0) tabs->removeTab(0);
      for (std::size_t i = 0; i < want.size(); ++i) {
        if (want[i]) tabs->addTab(want[i], QString());
      }
    }
    for (int i = 0; i < tabs->count(); ++i) {
      vcl::TTabSheet* sheet = pc.Pages(i);
      tabs->setTabText(i, ToQString(sheet->Caption));
      // A tab shows only when its sheet has TabVisible set and is itself Visible.
      tabs->setTabVisible(i, sheet->TabVisible && sheet->Visible);
    }
    const int active = pc.ActivePageIndex;
    // An ActivePageIndex of -1, or one past the tabs, leaves Qt's current tab as it is.
    if (active >= 0 && active < tabs->count()) tabs->setCurrentIndex(active);
    inTabs_ = false;
  }

 protected:
  void SyncOwn(plat::Window& w, std::uint32_t flags) override {
    auto& pc = static_cast<vcl::TPageControl&>(w);
    if (flags & (dfCreated | dfAppearance)) Get()->setTabPosition(TabPositionOf(pc.TabPosition));
    // Structure, state, content or visibility changes can each change the pages, the tabs or the
    // active page, so any of them resyncs all the tabs.
    if (flags & (dfCreated | dfStructure | dfState | dfContent | dfVisibility)) SyncTabs(pc);
  }

 private:
  // The pages get the room the tabs leave: the window's controls were placed
  // for it, so tabs on the wrong side cut the pages' controls off.
  static QTabWidget::TabPosition TabPositionOf(vcl::TTabPosition p) {
    // Each side maps to the Qt position of the same name. tpTop falls out of the switch to North.
    switch (p) {
      case vcl::tpBottom: return QTabWidget::South;
      case vcl::tpLeft: return QTabWidget::West;
      case vcl::tpRight: return QTabWidget::East;
      case vcl::tpTop: break;
    }
    return QTabWidget::North;
  }
  // True only while SyncTabs runs, to turn its nested calls into nothing.
  bool inTabs_ = false;
};

class TabSheetView : public TypedView<QWidget> {
 public:
  // A sheet's widget is only a container. Its page control's tab widget parents it, places it and
  // shows it.
  TabSheetView(QtBackend& b, Component& c) : TypedView(b, c, new QWidget) {}

 protected:
  // A sheet with a page control is placed by resyncing that control's tabs, which adds the sheet's
  // widget. A sheet without one is unparented and stays unplaced.
  void Place(plat::Window& w) override {
    auto& sheet = static_cast<vcl::TTabSheet&>(w);
    vcl::TPageControl* pc = sheet.PageControl;
    placed_ = pc != nullptr;
    if (pc) {
      if (auto* pv = dynamic_cast<PageControlView*>(backend_.ViewFor(*pc))) pv->SyncTabs(*pc);
    } else if (widget_->parentWidget()) {
      widget_->setParent(nullptr);
    }
  }
  // The tab widget places and shows its pages.
  void SyncGeometry(plat::Window&) override {}
  // An unplaced sheet is hidden. A placed one leaves showing to the tab widget, so its visibility
  // goes through its control's tab sync.
  void SyncVisibility(plat::Window& w) override {
    if (!placed_) {
      widget_->hide();
      return;
    }
    auto& sheet = static_cast<vcl::TTabSheet&>(w);
    // FindView here, unlike ViewFor in Place, makes no view for a page control that has none.
    if (auto* pv = dynamic_cast<PageControlView*>(backend_.FindView(sheet.PageControl->Id()))) {
      pv->SyncTabs(*sheet.PageControl);
    }
  }
  void SyncOwn(plat::Window& w, std::uint32_t flags) override {
    // A caption-only change reruns the visibility path, so the tab text follows the sheet's
    // caption.
    if ((flags & dfText) && !(flags & (dfCreated | dfStructure | dfVisibility))) SyncVisibility(w);
  }
};

// ---------------------------------------------------------------- tree view
bool NodeIn(const vcl::TTreeNode* n, const vcl::TTreeNode* wanted) {
  // Depth-first search that compares pointers only. `wanted` itself is never read, so an address
  // from a deleted node is a safe value to test.
  if (n == wanted) return true;
  for (int i = 0; i < n->GetCount(); ++i) {
    if (NodeIn(n->ItemAt(i), wanted)) return true;
  }
  return false;
}

// Whether node (perhaps a stale pointer, never read) is a node of the tree now.
bool TreeHolds(vcl::TTreeView& tree, const vcl::TTreeNode* node) {
  // Checks each root's subtree in turn and stops at the first match.
  for (const auto& root : tree.Items->Roots()) {
    if (NodeIn(root.get(), node)) return true;
  }
  return false;
}

class TreeWidget : public QTreeWidget {
 public:
  // One hidden-header column with single selection. Qt's drag is off so that every drag goes
  // through the core.
  TreeWidget(QtBackend& b, std::uint64_t id) : backend_(b), id_(id) {
    setHeaderHidden(true);
    setColumnCount(1);
    setDragEnabled(false);  // the core runs drags; Qt's own would bypass it
    setSelectionMode(QAbstractItemView::SingleSelection);
  }

  // Items carry their core node as an integer in UserRole. A null item gives null. The node may
  // already be gone, so callers check TreeHolds before using it.
  vcl::TTreeNode* NodeOf(QTreeWidgetItem* item) const {
    return item ? reinterpret_cast<vcl::TTreeNode*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
  }

 protected:
  // The press selects the node (and runs the tree's OnClick) before anything
  // else, a drag included: the drop handlers read what the click chose.
  void mousePressEvent(QMouseEvent* e) override {
    // Every press first drops any earlier drag arming, so only this press can start a drag.
    dragArmed_ = false;
    QTreeWidgetItem* item = itemAt(e->position().toPoint());
    // A press counts as on a node only at or right of the item's visual rect. A press in the
    // indentation, on the expand arrow, neither clicks the node nor arms a drag.
    const bool onNode = item && e->position().toPoint().x() >= visualItemRect(item).left();
    if (e->button() == Qt::LeftButton && onNode) {
      vcl::TTreeNode* node = NodeOf(item);
      Act<vcl::TTreeView>(backend_, id_, [node](vcl::TTreeView* t) {
        if (TreeHolds(*t, node)) person::ClickNode(t, node);
      });
      dragArmed_ = true;
      pressAt_ = e->position().toPoint();
    }
    // Qt's own press handling runs after the core was told, so its selection and expansion follow
    // the core's click.
    QTreeWidget::mousePressEvent(e);
  }

  void mouseMoveEvent(QMouseEvent* e) override {
    // Without a held left button, an armed press, or outside mirroring, the move is Qt's own:
    // hover and rubber band selection.
    if (!(e->buttons() & Qt::LeftButton) || !dragArmed_ || backend_.Mirroring()) {
      QTreeWidget::mouseMoveEvent(e);
      return;
    }
    if (!dragging_) {
      // Movement below Qt's start-drag distance, by Manhattan length, is ignored: no drag, and no
      // base handling either.
      if ((e->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance()) return;
      bool started = false;
      Act<vcl::TTreeView>(backend_, id_, [&started](vcl::TTreeView* t) {
        // A drag starts only for dmAutomatic trees with no drag already running. An empty answer
        // from BeginDrag counts as started.
        if (t->DragMode == vcl::dmAutomatic && !person::Dragging() && person::BeginDrag(t).empty()) started = true;
      });
      // A refused start disarms the press, so later moves of the same press go to Qt as usual.
      dragArmed_ = started;
      dragging_ = started;
      if (!started) return;
    }
    // Moves during a drag go to the backend in screen coordinates, so the drop target can lie in
    // any window.
    backend_.DragMoveTo(e->globalPosition().toPoint());
  }

  void mouseReleaseEvent(QMouseEvent* e) override {
    dragArmed_ = false;
    // A drag's release drops at the screen point and skips Qt's release handling, so Qt never sees
    // the drag's end as a click.
    if (dragging_ && e->button() == Qt::LeftButton) {
      dragging_ = false;
      backend_.DragDropAt(e->globalPosition().toPoint());
      return;
    }
    QTreeWidget::mouseReleaseEvent(e);
  }

  void keyPressEvent(QKeyEvent* e) override {
    if (dragging_ && e->key() == Qt::Key_Escape) {
      dragging_ = false;
      dragArmed_ = false;
      // Escape during a drag cancels it in the core, then pops one level of the application's
      // override cursor.
      backend_.Deliver([] { person::CancelDrag(); });
      QGuiApplication::restoreOverrideCursor();
      return;
    }
    QTreeWidget::keyPressEvent(e);
  }

 private:
  QtBackend& backend_;
  std::uint64_t id_;
  bool dragArmed_ = false;
  bool dragging_ = false;
  QPoint pressAt_;
};

class TreeView : public TypedView<TreeWidget> {
 public:
  TreeView(QtBackend& b, Component& c) : TypedView(b, c, new TreeWidget(b, c.Id())) {
    const auto id = c.Id();
    TreeWidget* tree = Get();
    // itemChanged also fires while items are rebuilt during mirroring, and those calls are
    // ignored. An edited label goes to the core only if its node is still in the tree. The content
    // resync then shows the label the core kept.
    QObject::connect(tree, &QTreeWidget::itemChanged, [&b, id, tree](QTreeWidgetItem* item, int) {
      if (b.Mirroring()) return;
      vcl::TTreeNode* node = tree->NodeOf(item);
      const std::string text = FromQString(item->text(0));
      Act<vcl::TTreeView>(b, id, [node, text](vcl::TTreeView* t) {
        if (TreeHolds(*t, node)) person::EditLabel(t, node, text);
      });
      Resync(b, id, dfContent);
    });
  }

  // Forces a full rebuild at the next sync, even without content flags, so icons are rendered
  // again from the image list.
  void RefreshImages() { rebuild_ = true; }

 protected:
  QPalette::ColorRole BackgroundRole() const override { return QPalette::Base; }
  QPalette::ColorRole TextRole() const override { return QPalette::Text; }

  void SyncOwn(plat::Window& w, std::uint32_t flags) override {
    auto& t = static_cast<vcl::TTreeView&>(w);
    TreeWidget* q = Get();
    // Blocks the tree's signals, so rebuilding items and moving the selection are not read back as
    // edits.
    QSignalBlocker block(q);
    if (flags & (dfCreated | dfAppearance)) {
      // Indent is clamped to 0. The icon size follows the image list's cell size only when the
      // tree has one.
      q->setIndentation(std::max(0, t.Indent.Get()));
      q->setRootIsDecorated(t.ShowRoot);
      if (vcl::TImageList* images = t.Images) q->setIconSize(QSize(images->Width, images->Height));
    }
    if (flags & (dfCreated | dfState)) {
      // A read-only tree cannot be edited. Otherwise a label opens for editing by the edit key or
      // a click on the selected item.
      q->setEditTriggers(t.ReadOnly ? QAbstractItemView::NoEditTriggers
                                    : QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    }
    // Created, content or appearance changes, or a pending image refresh, rebuild every item. A
    // state change only moves the selection.
    const bool rebuilt = rebuild_ || (flags & (dfCreated | dfContent | dfAppearance));
    if (rebuilt) Rebuild(t);
    if (rebuilt || (flags & dfState)) {
      QTreeWidgetItem* current = nullptr;
      for (auto& [node, item] : items_) {
        // A linear search for the core's Selected among the rebuilt items. No match clears both
        // the selection and the current item.
        if (node == t.Selected.Get()) current = item;
      }
      if (current) {
        q->setCurrentItem(current);
      } else {
        q->clearSelection();
        q->setCurrentItem(nullptr);
      }
    }
  }

 private:
  QIcon IconOf(vcl::TTreeView& t, const vcl::TTreeNode& n) {
    vcl::TImageList* images = t.Images;
    if (!images) return {};
    const QSize size(images->Width, images->Height);
    // Renders an image-list entry at the list's size, and caches it by picture name and size so
    // repeated rebuilds reuse it. An index outside the list gives no pixmap.
    auto picture = [&](int index) -> QPixmap {
      if (index < 0 || index >= images->GetCount()) return {};
      const std::string& name = images->PictureName(index);
      auto key = std::make_pair(name, std::make_pair(size.width(), size.height()));
      auto it = cache_.find(key);
      if (it == cache_.end()) it = cache_.emplace(key, RenderPicture(name, size)).first;
      return it->second;
    };
    QIcon icon;
    const QPixmap normal = picture(n.ImageIndex);
    // The icon gets a Normal pixmap from ImageIndex and a Selected one from SelectedIndex. A
    // missing one is left out, and Qt falls back to the other.
    if (!normal.isNull()) icon.addPixmap(normal, QIcon::Normal);
    const QPixmap selected = picture(n.SelectedIndex);
    if (!selected.isNull()) icon.addPixmap(selected, QIcon::Selected);
    return icon;
  }

  // Adds a node and its subtree depth-first, recording each node with its item in items_ in that
  // order. Expansion is restored after the children exist.
  void Add(vcl::TTreeView& t, vcl::TTreeNode* n, QTreeWidgetItem* parent, const std::set<const void*>& expanded) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(Get());
    item->setText(0, ToQString(n->Text));
    item->setIcon(0, IconOf(t, *n));
    // The node's address is stored as an integer, so later lookups never read a node unless it is
    // checked first.
    item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(n)));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    items_.emplace_back(n, item);
    for (int i = 0; i < n->GetCount(); ++i) Add(t, n->ItemAt(i), item, expanded);
    if (expanded.count(n)) item->setExpanded(true);
  }

  // Remembers which nodes were expanded, then rebuilds every item from the roots. Expansion
  // survives the rebuild for nodes still at the same addresses.
  void Rebuild(vcl::TTreeView& t) {
    rebuild_ = false;
    std::set<const void*> expanded;  // compared as addresses only: a gone node is never read
    for (auto& [node, item] : items_) {
      if (item->isExpanded()) expanded.insert(node);
    }
    items_.clear();
    Get()->clear();
    for (const auto& root : t.Items->Roots()) Add(t, root.get(), nullptr, expanded);
  }

  // Nodes with their items in depth-first order, used to find the selected item and the expanded
  // nodes.
  std::vector<std::pair<const vcl::TTreeNode*, QTreeWidgetItem*>> items_;
  // Keyed by picture name with width and height, so the same picture at two sizes is rendered
  // twice.
  std::map<std::pair<std::string, std::pair<int, int>>, QPixmap> cache_;
  bool rebuild_ = false;
};

// ---------------------------------------------------------------- pictures and shapes
class ImageView : public TypedView<PictureWidget> {
 public:
  ImageView(QtBackend& b, Component& c) : TypedView(b, c, new PictureWidget(b, c.Id())) {}
  bool Graphic() const override { return true; }

 protected:
  bool FillsBackground(const plat::Window&) const override { return false; }
  void SyncOwn(plat::Window& w, std::uint32_t flags) override {
    // The pixmap is re-rendered on creation, content or appearance changes, and on geometry
    // changes too.
    if (!(flags & (dfCreated | dfContent | dfAppearance | dfGeometry))) return;
    auto& img = static_cast<vcl::TImage&>(w);
    // Only the first cell of the picture's bitmap is shown, since no glyph count is passed.
    Get()->Set(RenderBitmap(*img.Picture->Bitmap), img.Stretch, img.Center);
  }
};

class ShapeView : public TypedView<ShapeWidget> {
 public:
  ShapeView(QtBackend& b, Component& c) : TypedView(b, c, new ShapeWidget(b, c.Id())) {}
  bool Graphic() const override { return true; }

 protected:
  bool FillsBackground(const plat::Window&) const override { return false; }
  void SyncOwn(plat::Window& w, std::uint32_t flags) override {
    // A shape repaints only when created or when its appearance changes.
    if (!(flags & (dfCreated | dfAppearance))) return;
    auto& s = static_cast<vcl::TShape&>(w);
    // The pen and brush are copied into the look by value, so the widget keeps no reference into
    // the core.
    Get()->Set(ShapeLook{s.Shape, {s.Pen->Color, s.Pen->Width, s.Pen->Style}, {s.Brush->Color, s.Brush->Style}});
  }
};

class AnimateView : public TypedView<AnimateWidget> {
 public:
  AnimateView(QtBackend& b, Component& c) : TypedView(b, c, new AnimateWidget) {}

 protected:
  bool FillsBackground(const plat::Window&) const override { return false; }
  void SyncOwn(plat::Window& w, std::uint32_t flags) override {
    auto& a = static_cast<vcl::TAnimate&>(w);
    // The animation runs only while the core's Active is set and the control is showing. Other
    // flags leave the timer as it was.
    if (flags & (dfCreated | dfContent | dfState)) Get()->Set(a.CommonAVI, a.Active && a.Showing());
  }
};

// ---------------------------------------------------------------- forms and menus
class FormView : public TypedView<FormWidget> {
 public:
  FormView(QtBackend& b, Component& c) : TypedView(b, c, new FormWidget(b, c.Id())) {
    // Controls live in client_, which sits under the menu bar. It carries the form's id, so
    // TaggedId from any control inside finds the form.
    client_ = new QWidget(Get());
    TagWidget(client_, c.Id());
    // Each resize of the window lays out the bar and client area again.
    Get()->onResize = [this] { Layout(); };
  }

  // Child views put their widgets here, not on the top-level window, so the menu bar never covers
  // them.
  QWidget* ChildContainer() const override { return client_; }

  void Detach() override {
    // The hook captures this view, so it is cleared before the view goes away. Menu and shortcuts
    // are released through Later.
    if (Get()) Get()->onResize = nullptr;
    shortcuts_.clear();
    menuHolder_.reset();
    TypedView::Detach();
  }

  // Switches between application-modal and non-modal. An unchanged modality does nothing.
  void SetModal(bool modal, bool visible) {
    FormWidget* q = Get();
    if (!q) return;
    const Qt::WindowModality want = modal ? Qt::ApplicationModal : Qt::NonModal;
    if (q->windowModality() == want) return;
    const bool shown = q->isVisible();
    // The window is shown again only if it was shown before and `visible` says it should still be
    // shown.
    if (shown) q->hide();  // Qt takes a new modality only while hidden
    q->setWindowModality(want);
    if (shown && visible) q->show();
  }

  // The menu bar and the form's shortcuts, from the form's main menu. A
  // hidden item's shortcut still works: a QShortcut of the form, never the
  // (hidden, so dead) QAction's.
  void SyncMenu(vcl::TForm& f) {
    // Rebuilds the menu bar only when the item tree's shape changes, then refreshes every action's
    // text and state, rebuilds the shortcuts and resizes, since the bar's height may have changed.
    FormWidget* q = Get();
    if (!q) return;
    vcl::TMainMenu* menu = f.Menu;
    std::vector<std::uint64_t> shape;
    if (menu) Shape(menu->Items, shape);
    // The bar is also rebuilt when a menu appears or goes away with the same shape. A main menu
    // with no items gets no bar.
    if (shape != shape_ || !menuHolder_ != !menu) {
      shape_ = shape;
      BuildMenu(f, menu);
    }
    for (auto& [itemId, action] : actions_) {
      // Items gone from the core, or actions Qt has already deleted (null QPointer), are skipped.
      if (auto* item = Live<vcl::TMenuItem>(itemId); item && action) UpdateAction(*item, *action);
    }
    BuildShortcuts(f, menu);
    ApplySize();
  }

  // Pixels of the transparent colour let what lies behind show through.
  void UpdateMask(vcl::TForm& f) {
    FormWidget* q = Get();
    if (!q) return;
    // With no transparent colour, an earlier mask is cleared once, and masked_ remembers that none
    // is left.
    if (!f.TransparentColor) {
      if (masked_) q->clearMask();
      masked_ = false;
      return;
    }
    // A hidden window is not grabbed, so its mask stays as it was until it is visible again.
    if (!q->isVisible()) return;
    // RGB32 makes every pixel opaque, so it compares equal to the key colour's rgb(), which is
    // also opaque.
    const QImage image = q->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The image's mask sets the key-colour pixels; as a widget mask's bitmap
    // those are the cut-away ones.
    q->setMask(QBitmap::fromImage(image.createMaskFromColor(ToQColor(f.TransparentColorValue).rgb(), Qt::MaskInColor)));
    masked_ = true;
  }

 protected:
  // Forms have no parent to place them in. They are only marked placed.
  void Place(plat::Window&) override { placed_ = true; }
  // A disabled form only sets the flag. Its widgets stay enabled-looking, and InputBlocked reads
  // the flag to refuse input.
  void SyncEnabled(plat::Window& w) override { Get()->blocked = !w.Enabled; }

  void SyncGeometry(plat::Window& w) override {
    auto& f = static_cast<vcl::TForm&>(w);
    FormWidget* q = Get();
    // The core's client size is kept for ApplySize. The window's outer size is derived from it.
    clientSize_ = ToQtWindowSize(f.ClientWidth.Get(), f.ClientHeight.Get());
    const vcl::TFormBorderStyle bs = f.BorderStyle;
    // Only bsSizeable and bsSizeToolWin can be resized by the person. Every other border style
    // gets a fixed size.
    sizeable_ = bs == vcl::bsSizeable || bs == vcl::bsSizeToolWin;
    ApplySize();
    // A Wayland compositor places windows itself; the core keeps its position.
    if (QGuiApplication::platformName() != "wayland") q->move(ToQtWindowPosition(f.Left, f.Top));
  }

  // The client area has the core's size; the menu bar comes on top of it.
  void ApplySize() {
    // The outer size is the client size plus the menu bar, kept within the screens. Client 400x300
    // with a 22-pixel bar gives 400x322.
    FormWidget* q = Get();
    const QSize outer = WithinScreens(QSize(clientSize_.width(), clientSize_.height() + MenuHeight()));
    if (sizeable_) {
      // The limits left by an earlier fixed size are lifted first, or resize would be held to
      // them.
      q->setMinimumSize(0, 0);
      q->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      q->resize(outer);
    } else {
      q->setFixedSize(outer);
    }
    Layout();
  }

  void SyncAppearance(plat::Window& w) override {
    auto& f = static_cast<vcl::TForm&>(w);
    FormWidget* q = Get();
    // Dialog and tool border styles pick the window type. bsNone removes the frame. Other styles
    // get a customized title bar with only the buttons the core's icons ask for.
    Qt::WindowFlags flags = Qt::Window;
    const vcl::TFormBorderStyle bs = f.BorderStyle;
    if (bs == vcl::bsDialog) flags = Qt::Dialog;
    if (bs == vcl::bsToolWindow || bs == vcl::bsSizeToolWin) flags = Qt::Tool;
    if (bs == vcl::bsNone) {
      flags |= Qt::FramelessWindowHint;
    } else {
      flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
      const vcl::TBorderIcons icons = f.BorderIcons;
      if (icons.Contains(vcl::biSystemMenu)) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
      const bool framed = bs == vcl::bsSingle || bs == vcl::bsSizeable;
      // Minimize and maximize buttons are offered only on single and sizeable frames, even when
      // the core's icons ask for them on other styles.
      if (framed && icons.Contains(vcl::biMinimize)) flags |= Qt::WindowMinimizeButtonHint;
      if (framed && icons.Contains(vcl::biMaximize)) flags |= Qt::WindowMaximizeButtonHint;
    }
    if (f.FormStyle == vcl::fsStayOnTop) flags |= Qt::WindowStaysOnTopHint;
    // Flags are written only when they change, since changing them hides a shown window, which is
    // then shown again.
    if (q->windowFlags() != flags) {
      const bool shown = q->isVisible();
      q->setWindowFlags(flags);  // hides the window
      if (shown) q->show();
    }
    QPalette pal = client_->palette();
    // Only the client area takes the form's colour, so the menu bar keeps the style's own colour.
    if (Paints(f.Color)) SetColor(pal, QPalette::Window, ToQColor(f.Color), true);
    client_->setPalette(pal);
    client_->setAutoFillBackground(Paints(f.Color));
    q->setFont(ToQFont(*f.Font));
    const std::string icon = f.Icon;
    q->setWindowIcon(icon.empty() ? QIcon() : QIcon(RenderPicture(icon)));
    // crDefault removes the form's cursor. Any other value sets the matching Qt shape.
    if (f.Cursor == plat::crDefault) q->unsetCursor();
    else q->setCursor(ToCursorShape(f.Cursor));
  }

  void SyncOwn(plat::Window& w, std::uint32_t flags) override {
    if (flags & (dfCreated | dfText)) {
      // The Qt object name follows the core's component name.
      Get()->setWindowTitle(ToQString(w.Text));
      Get()->setObjectName(ToQString(w.Name));
    }
    // A structure change may add or remove the form's menu, so the backend is asked to refresh
    // menus.
    if (flags & (dfCreated | dfStructure)) backend_.NeedMenus();
  }

  void SyncVisibility(plat::Window& w) override {
    FormWidget* q = Get();
    // A form is shown only while it is Visible and InShowHandler() is false. Raising and
    // activating happen only when it is newly shown.
    if (w.Visible && !static_cast<vcl::TForm&>(w).InShowHandler()) {
      if (!q->isVisible()) {
        q->show();
        // The offscreen platform has no stacking, so the window is not raised there.
        if (QGuiApplication::platformName() != "offscreen") q->raise();  // it has no stacking
        q->activateWindow();
      }
    } else if (q->isVisible()) {
      q->hide();
    }
  }

 private:
  // The bar's preferred height, or 0 when the form has no bar.
  int MenuHeight() const { return bar_ ? bar_->sizeHint().height() : 0; }

  // The bar takes the top MenuHeight pixels and the client area the rest. A 322-high window with a
  // 22-pixel bar leaves a 300-high client. Negative heights are clamped to 0.
  void Layout() {
    FormWidget* q = Get();
    if (!q) return;
    const int mh = MenuHeight();
    if (bar_) bar_->setGeometry(0, 0, q->width(), mh);
    client_->setGeometry(0, mh, q->width(), std::max(0, q->height() - mh));
  }

  // Flattens the menu tree to ids in pre-order, with a 0 after each item's children. File{Open,
  // Save} followed by Help gives [File, Open, 0, Save, 0, 0, Help, 0].
  static void Shape(vcl::TMenuItem* item, std::vector<std::uint64_t>& out) {
    for (int i = 0; i < item->GetCount(); ++i) {
      vcl::TMenuItem* child = item->ItemAt(i);
      out.push_back(child->Id());
      Shape(child, out);
      out.push_back(0);  // closes the level
    }
  }

  void UpdateAction(vcl::TMenuItem& item, QAction& action) {
    QString text = ToQString(item.Caption);
    // The shortcut's text goes after a tab, which Qt shows right-aligned in menus. The keys
    // themselves work through the form's QShortcuts, not the action.
    if (item.ShortCut.Get() != 0) text += "\t" + ToQString(vcl::ShortCutToText(item.ShortCut));
    action.setText(text);
    action.setVisible(item.Visible);
    action.setEnabled(item.Enabled);
    // Only checked items are checkable, so an unchecked item shows no check box at all.
    action.setCheckable(item.Checked);
    action.setChecked(item.Checked);
    action.setStatusTip(ToQString(item.Hint));
  }

  // Walks one menu level. A "-" caption makes a separator, an item with children a submenu, and
  // any other item an action that chooses it in the core.
  void AddItems(vcl::TMenuItem* parent, QMenu* into, QMenuBar* bar) {
    for (int i = 0; i < parent->GetCount(); ++i) {
      vcl::TMenuItem* item = parent->ItemAt(i);
      QAction* action = nullptr;
      if (item->Caption() == "-") {
        action = into ? into->addSeparator() : bar->addSeparator();
      } else if (item->GetCount() > 0) {
        // A submenu's widget parent is its menu or the bar, so Qt deletes it with the bar.
        auto* sub = new QMenu(ToQString(item->Caption), into ? static_cast<QWidget*>(into) : bar);
        AddItems(item, sub, nullptr);
        action = into ? into->addMenu(sub) : bar->addMenu(sub);
      } else {
        action = into ? into->addAction(QString()) : bar->addAction(QString());
        const auto itemId = item->Id();
        QtBackend* b = &backend_;
        QObject::connect(action, &QAction::triggered, [b, itemId] {
          Act<vcl::TMenuItem>(*b, itemId, [](vcl::TMenuItem* m) { person::ChooseMenu(m); });
        });
      }
      // Separators and submenus are recorded too, so SyncMenu updates their text, visibility and
      // enabled state as well.
      actions_.emplace_back(item->Id(), action);
    }
  }

  // The old bar is hidden at once, since deleting it waits for the event loop. With no menu, or an
  // empty one, the form gets no bar.
  void BuildMenu(vcl::TForm&, vcl::TMainMenu* menu) {
    actions_.clear();
    if (bar_) bar_->hide();
    menuHolder_.reset();
    bar_ = nullptr;
    if (!menu || menu->Items->GetCount() == 0) return;
    menuHolder_.reset(new QMenuBar(Get()));
    bar_ = static_cast<QMenuBar*>(menuHolder_.get());
    AddItems(menu->Items, nullptr, bar_);
    bar_->show();
  }

  // Collects every non-zero shortcut from all levels of the menu. The set drops duplicates, so two
  // items on one key make one QShortcut.
  static void Shortcuts(vcl::TMenuItem* item, std::set<vcl::TShortCut>& out) {
    for (int i = 0; i < item->GetCount(); ++i) {
      vcl::TMenuItem* child = item->ItemAt(i);
      if (child->ShortCut.Get() != 0) out.insert(child->ShortCut);
      Shortcuts(child, out);
    }
  }

  void BuildShortcuts(vcl::TForm&, vcl::TMainMenu* menu) {
    std::set<vcl::TShortCut> keys;
    if (menu) Shortcuts(menu->Items, keys);
    // An unchanged key set keeps the existing shortcuts, so rebuilding the menu alone does not
    // recreate them.
    if (keys == shortcutKeys_) return;
    shortcutKeys_ = keys;
    shortcuts_.clear();
    for (vcl::TShortCut sc : keys) {
      const QKeySequence seq = ToKeySequence(sc);
      // A shortcut with no Qt key sequence is skipped.
      if (seq.isEmpty()) continue;
      auto* shortcut = new QShortcut(seq, Get());
      shortcut->setContext(Qt::WindowShortcut);
      const auto formId = id_;
      const std::string text = vcl::ShortCutToText(sc);
      QtBackend* b = &backend_;
      // A shortcut sends its keys to the form as text. The core decides which item they choose,
      // including items whose actions are hidden.
      QObject::connect(shortcut, &QShortcut::activated, [b, formId, text] {
        Act<vcl::TForm>(*b, formId, [text](vcl::TForm* f) { person::PressKeys(f, text); });
      });
      shortcuts_.emplace_back(shortcut);
    }
  }

  // Deletes later from the event loop, so a menu, action or shortcut can be replaced from within
  // its own signal.
  struct Later {
    void operator()(QObject* o) const {
      if (o) o->deleteLater();  // a menu's action may be running
    }
  };

  // Parent of every child control's widget, laid out below the bar.
  QWidget* client_ = nullptr;
  // Points at the bar owned by menuHolder_, or is null when the form has no bar.
  QMenuBar* bar_ = nullptr;
  std::unique_ptr<QObject, Later> menuHolder_;
  // Core item ids with their actions. QPointer turns null when Qt deletes an action with its menu.
  std::vector<std::pair<std::uint64_t, QPointer<QAction>>> actions_;
  std::vector<std::unique_ptr<QShortcut, Later>> shortcuts_;
  // The key set the current shortcuts were built from, compared to skip rebuilds.
  std::set<vcl::TShortCut> shortcutKeys_;
  // The last menu shape from Shape, compared to skip rebuilding the bar.
  std::vector<std::uint64_t> shape_;
  // Client size in Qt window units, set by SyncGeometry and read by ApplySize.
  QSize clientSize_;
  bool sizeable_ = false;
  // Whether a mask is set, so it is cleared only once.
  bool masked_ = false;
};

// ---------------------------------------------------------------- non-visual
class NonVisualView : public View {
 public:
  using View::View;
  // Components with no widget accept every sync and do nothing.
  void Sync(Component&, std::uint32_t) override {}
};

class MenuView : public View {
 public:
  using View::View;
  // Any change to a menu or its items only marks menus dirty in the backend.
  void Sync(Component&, std::uint32_t) override { backend_.NeedMenus(); }
};

class ImageListView : public View {
 public:
  using View::View;
  // A change to an image list marks tree pictures dirty in the backend, which can then refresh the
  // trees that use it.
  void Sync(Component&, std::uint32_t) override { backend_.NeedTreeImages(); }
};

class ScreenView : public View {
 public:
  using View::View;
  // The screen's cursor goes to the backend, which applies it over every window.
  void Sync(Component& c, std::uint32_t) override { backend_.ApplyScreenCursor(static_cast<plat::Screen&>(c).Cursor); }
};

}  // namespace

// ---------------------------------------------------------------- the table
const std::vector<Rendering>& Renderings() {
  // Built once on first use. Lookup stops at the first entry that matches, so the catch-alls
  // Window and TComponent come last, after every specific class.
  static const std::vector<Rendering> table = {
      Entry<vcl::TForm, FormView>("TForm"),
      Entry<vcl::TLabel, LabelView>("TLabel"),
      Entry<vcl::TEdit, EditView>("TEdit"),
      Entry<vcl::TMemo, MemoView>("TMemo"),
      Entry<vcl::TComboBox, ComboView>("TComboBox"),
      Entry<vcl::TBitBtn, ButtonView>("TBitBtn"),
      Entry<vcl::TButton, ButtonView>("TButton"),
      Entry<vcl::TSpeedButton, SpeedButtonView>("TSpeedButton"),
      Entry<vcl::TPanel, PanelView>("TPanel"),
      Entry<vcl::TGroupBox, GroupBoxView>("TGroupBox"),
      Entry<vcl::TBevel, BevelView>("TBevel"),
      Entry<vcl::TRadioButton, CheckView<QRadioButton>>("TRadioButton"),
      Entry<vcl::TCheckBox, CheckView<QCheckBox>>("TCheckBox"),
      Entry<vcl::TPageControl, PageControlView>("TPageControl"),
      Entry<vcl::TTabSheet, TabSheetView>("TTabSheet"),
      Entry<vcl::TTreeView, TreeView>("TTreeView"),
      Entry<vcl::TImage, ImageView>("TImage"),
      Entry<vcl::TShape, ShapeView>("TShape"),
      Entry<vcl::TAnimate, AnimateView>("TAnimate"),
      Entry<vcl::TMainMenu, MenuView>("TMainMenu"),
      Entry<vcl::TMenuItem, MenuView>("TMenuItem"),
      Entry<vcl::TImageList, ImageListView>("TImageList"),
      // Nothing to show: they act through the core and the boxes and dialogs.
      Entry<vcl::TTimer, NonVisualView>("TTimer"),
      Entry<vcl::TSaveDialog, NonVisualView>("TSaveDialog"),
      Entry<vcl::TOpenDialog, NonVisualView>("TOpenDialog"),
      Entry<vcl::TColorDialog, NonVisualView>("TColorDialog"),
      {"ListView", &Is<plat::ListView>, &MakeListViewView},
      // Any other window of the core: a plain surface in its colour.
      Entry<plat::Window, GenericView>("Window"),
      Entry<plat::Screen, ScreenView>("TScreen"),
      Entry<plat::Application, NonVisualView>("TApplication"),
      // Whatever else the core makes shows nothing.
      Entry<plat::Component, NonVisualView>("TComponent"),
  };
  return table;
}

namespace {
// Allocated and never deleted, so the list stays valid even during static destruction.
std::vector<Rendering>& AddedRenderings() {
  static auto* added = new std::vector<Rendering>;
  return *added;
}
}  // namespace

// Added entries go in front, so later calls win over earlier ones and all of them over the table:
// adding [A] and then [B] gives [B, A].
void AddRenderings(const std::vector<Rendering>& renderings) {
  auto& added = AddedRenderings();
  added.insert(added.begin(), renderings.begin(), renderings.end());
}

// Added renderings are tried first, then the table. A null answer means no entry matched.
const Rendering* RenderingFor(Component& c) {
  for (const Rendering& r : AddedRenderings()) {
    if (r.matches(c)) return &r;
  }
  for (const Rendering& r : Renderings()) {
    if (r.matches(c)) return &r;
  }
  return nullptr;
}

// Input to any widget is refused while its top-level window is a FormWidget marked blocked. A null
// widget, or a window that is not a form, is never blocked.
bool InputBlocked(const QWidget* w) {
  auto* form = w ? dynamic_cast<const FormWidget*>(w->window()) : nullptr;
  return form && form->blocked;
}

// Stores the id as a dynamic property that TaggedId reads back.
void TagWidget(QWidget* w, std::uint64_t id) { w->setProperty(kIdProperty, QVariant::fromValue<qulonglong>(id)); }

// Walks from the widget up through its parents to the first tagged one. An untagged chain or a
// null widget gives 0.
std::uint64_t TaggedId(const QWidget* w) {
  for (; w; w = w->parentWidget()) {
    const QVariant v = w->property(kIdProperty);
    if (v.isValid()) return v.toULongLong();
  }
  return 0;
}

// Friend access for the backend: forms' modality, menus, masks, tree pictures.
void SetFormModal(View* v, bool modal, bool visible) {
  // Views that are not forms are ignored, so the backend can pass any view.
  if (auto* f = dynamic_cast<FormView*>(v)) f->SetModal(modal, visible);
}
void SyncFormMenu(View* v, vcl::TForm& form) {
  // Views that are not forms are ignored.
  if (auto* f = dynamic_cast<FormView*>(v)) f->SyncMenu(form);
}
void UpdateFormMask(View* v, vcl::TForm& form) {
  // Views that are not forms are ignored.
  if (auto* f = dynamic_cast<FormView*>(v)) f->UpdateMask(form);
}
void RefreshTreePictures(View* v, vcl::TTreeView& tree) {
  if (auto* t = dynamic_cast<TreeView*>(v)) {
    // Marks the tree for a rebuild and syncs it at once as an appearance change, so new pictures
    // show without waiting for the next round.
    t->RefreshImages();
    t->Sync(tree, dfAppearance);
  }
}

// ---------------------------------------------------------------- bitmaps and canvases
void ReplayCanvas(QPainter& p, const plat::TCanvas& canvas) {
  // Replays the canvas's recorded operations in order over the painter. State is saved and
  // restored around them, and antialiasing is off so edges land on whole pixels as the core drew
  // them.
  const auto& ops = canvas.Operations();
  if (ops.empty()) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  for (const plat::CanvasOp& op : ops) {
    const plat::TRect& r = op.rect;
    // Each operation carries its own pen and brush. A clear pen counts as width 0, and any other
    // pen as at least 1.
    const int w = op.pen.style == plat::psClear ? 0 : std::max(1, op.pen.width);
    const QColor penColor = ToQColor(op.pen.color);
    const QBrush brush = ToQBrush(op.brush.color, op.brush.style);
    switch (op.kind) {
      // MoveTo draws nothing here; a LineTo is drawn from its rect's top-left to its bottom-right.
      case plat::CanvasOp::MoveTo: break;
      case plat::CanvasOp::LineTo:
        if (w > 0) {
          QPen pen(penColor, w, ToPenStyle(op.pen.style), Qt::SquareCap, Qt::MiterJoin);
          p.setPen(pen);
          p.drawLine(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom));
        }
        break;
      case plat::CanvasOp::FillRect:
        p.fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), brush);
        break;
      case plat::CanvasOp::Rectangle: {
        // The pen lies inside the box and the brush fills what it leaves.
        const QRect box(r.Left, r.Top, r.Width(), r.Height());
        // In a 10x10 box at 0,0 with a 2-pixel pen, the brush fills the 6x6 inside at 2,2. The pen
        // fills rows 0-1 and 8-9 and columns 0-1 and 8-9, since bottom() is 9 and 9-2+1 is 8.
        p.fillRect(box.adjusted(w, w, -w, -w), brush);
        if (w > 0) {
          p.fillRect(QRect(box.left(), box.top(), box.width(), w), penColor);
          p.fillRect(QRect(box.left(), box.bottom() - w + 1, box.width(), w), penColor);
          p.fillRect(QRect(box.left(), box.top(), w, box.height()), penColor);
          p.fillRect(QRect(box.right() - w + 1, box.top(), w, box.height()), penColor);
        }
        break;
      }
      case plat::CanvasOp::Ellipse: {
        p.setPen(w > 0 ? QPen(penColor, w) : QPen(Qt::NoPen));
        p.setBrush(brush);
        // The ellipse is inset by half the pen, so its outer edge meets the rect as Rectangle's
        // does.
        p.drawEllipse(QRectF(r.Left + w / 2.0, r.Top + w / 2.0, r.Width() - w, r.Height() - w));
        break;
      }
      case plat::CanvasOp::TextOut: {
        const QFont font = ToQFont(*canvas.Font);
        p.setFont(font);
        const QFontMetrics fm(font);
        const QString text = ToQString(op.text);
        // The text's box is as wide as its advance and as high as the font. The brush fills it
        // unless bsClear, and the text is drawn in the operation's font colour.
        const QRect box(r.Left, r.Top, fm.horizontalAdvance(text), fm.height());
        if (op.brush.style != plat::bsClear) p.fillRect(box, brush);
        p.setPen(ToQColor(op.fontColor));
        p.drawText(box, Qt::AlignLeft | Qt::AlignTop, text);
        break;
      }
      case plat::CanvasOp::CopyImage:
      case plat::CanvasOp::StretchImage:
        if (op.image) {
          // Rows and columns are dropped or repeated, never blended, as the
          // core's own pixels have it.
          p.setRenderHint(QPainter::SmoothPixmapTransform, false);
          // The source rect of the image is drawn into the target rect, scaled when the two differ
          // in size.
          p.drawImage(QRect(r.Left, r.Top, r.Width(), r.Height()), ToQImage(*op.image),
                      QRect(op.source.Left, op.source.Top, op.source.Width(), op.source.Height()));
        }
        break;
    }
  }
  p.restore();
}

QPixmap RenderBitmap(plat::TBitmap& bmp, int numGlyphs) {
  // A bitmap with no size of its own takes its picture's size. With neither a size nor a picture,
  // the result is a null pixmap.
  const std::string resource = bmp.ResourceName;
  int w = bmp.Width, h = bmp.Height;
  if (w <= 0 || h <= 0) {
    if (resource.empty()) return {};
    const QSize s = PictureSize(resource);
    w = s.width();
    h = s.height();
  }
  // A strip of glyphs (up, disabled, ...) shows its first one; Qt greys a
  // disabled button's picture itself.
  const int cell = numGlyphs > 1 ? std::max(1, w / numGlyphs) : w;
  QPixmap pm(cell, h);
  // The pixmap starts transparent, so unpainted pixels let the button face show through.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  if (!resource.empty()) PaintPicture(p, resource, QRectF(0, 0, cell, h));
  // Canvas drawing goes over the picture and is cut to the one cell's width.
  ReplayCanvas(p, *bmp.Canvas);
  return pm;
}

}  // namespace gui
