/*
 * Translates the window core's values to Qt's and back: colours through the core's palette and its
 * packed RGB form, fonts, cursors, shortcuts and key codes, file-dialog filter strings, captions,
 * and window sizes and positions. The functions keep no state and may be called in any order. Two
 * private key tables serve key translation: the first is read in both directions, the second only
 * when a Qt key is turned into the core's code. Sizes and positions are clamped to what Qt's
 * widgets can hold, and an outer window size is also kept to the screens.
 */
#include "convert.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cctype>

namespace gui {

QColor ToQColor(plat::TColor c) {
  // Resolving comes first, so a system colour is turned into its palette RGB before the channels
  // are split; otherwise its packed value would be read as a colour.
  const plat::TColor rgb = plat::ResolveColor(c);
  return QColor(plat::RedOf(rgb), plat::GreenOf(rgb), plat::BlueOf(rgb));
}

plat::TColor FromQColor(const QColor& c) {
  // Qt's alpha is dropped. Each channel is 0 to 255, so the narrowing casts keep it whole.
  return plat::Rgb(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                   static_cast<std::uint8_t>(c.blue()));
}

bool Paints(plat::TColor c) { return c != plat::clNone; }

// The length is passed explicitly, so embedded NUL bytes survive and no terminator is needed.
QString ToQString(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// toStdString encodes UTF-8, which makes this the inverse of ToQString.
std::string FromQString(const QString& s) { return s.toStdString(); }

QFont ToQFont(const plat::TFont& font) {
  QFont f;
  f.setFamily(ToQString(font.Name));
  f.setStyleHint(QFont::SansSerif);
  // The forms were laid out for a narrow face; a condensed face (where one is
  // installed) keeps their captions within the widths they give.
  f.setStretch(QFont::SemiCondensed);
  const int h = font.Height;
  int pixels = 11;
  if (h < 0) pixels = -h;
  else if (h > 0) pixels = h * 4 / 5;  // the cell holds about a fifth of leading
  f.setPixelSize(pixels < 1 ? 1 : pixels);
  const plat::TFontStyles style = font.Style;
  f.setBold(style.Contains(plat::fsBold));
  f.setItalic(style.Contains(plat::fsItalic));
  f.setUnderline(style.Contains(plat::fsUnderline));
  f.setStrikeOut(style.Contains(plat::fsStrikeOut));
  return f;
}

// Any cursor without a case here, including the default one, shows as the arrow.
Qt::CursorShape ToCursorShape(plat::TCursor cursor) {
  switch (cursor) {
    case plat::crCross: return Qt::CrossCursor;
    case plat::crIBeam: return Qt::IBeamCursor;
    case plat::crHourGlass: return Qt::WaitCursor;
    case plat::crDrag: return Qt::DragMoveCursor;
    case plat::crNoDrop: return Qt::ForbiddenCursor;
    case plat::crHandPoint: return Qt::PointingHandCursor;
    default: return Qt::ArrowCursor;
  }
}

namespace {
// The keys that Qt and the core name differently (letters and digits are
// ASCII in both).
struct KeyName {
  // The core's virtual-key code.
  std::uint16_t vk;
  // The matching Qt::Key value.
  int qt;
};
// This table is read in both directions and searched from the front, so the first pair that
// matches wins.
constexpr KeyName kKeyNames[] = {
    {vcl::VK_BACK, Qt::Key_Backspace}, {vcl::VK_TAB, Qt::Key_Tab},      {vcl::VK_RETURN, Qt::Key_Return},
    {vcl::VK_ESCAPE, Qt::Key_Escape},  {vcl::VK_SPACE, Qt::Key_Space},  {0x21, Qt::Key_PageUp},
    {0x22, Qt::Key_PageDown},          {0x23, Qt::Key_End},             {0x24, Qt::Key_Home},
    {0x25, Qt::Key_Left},              {0x26, Qt::Key_Up},              {0x27, Qt::Key_Right},
    {0x28, Qt::Key_Down},              {vcl::VK_INSERT, Qt::Key_Insert}, {vcl::VK_DELETE, Qt::Key_Delete},
};
// Keys only ever read from Qt: a second name of a key above, the modifier
// keys and the punctuation keys of a US layout.
constexpr KeyName kMoreQtKeys[] = {
    {vcl::VK_RETURN, Qt::Key_Enter}, {vcl::VK_TAB, Qt::Key_Backtab}, {0x10, Qt::Key_Shift},   {0x11, Qt::Key_Control},
    {0x12, Qt::Key_Alt},             {0x13, Qt::Key_Pause},          {0x14, Qt::Key_CapsLock}, {0x90, Qt::Key_NumLock},
    {0x91, Qt::Key_ScrollLock},      {0x2C, Qt::Key_Print},          {0x5D, Qt::Key_Menu},     {0xBA, Qt::Key_Semicolon},
    {0xBB, Qt::Key_Equal},           {0xBB, Qt::Key_Plus},           {0xBC, Qt::Key_Comma},    {0xBD, Qt::Key_Minus},
    {0xBE, Qt::Key_Period},          {0xBF, Qt::Key_Slash},          {0xC0, Qt::Key_QuoteLeft}, {0xDB, Qt::Key_BracketLeft},
    {0xDC, Qt::Key_Backslash},       {0xDD, Qt::Key_BracketRight},   {0xDE, Qt::Key_Apostrophe},
};

// Letters and digits pass through unchanged. F-keys map by offset, so VK_F1+4 gives Qt::Key_F5.
// Other keys come from kKeyNames only, and 0 means Qt has no name for the key.
int QtKeyOf(std::uint16_t key) {
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return key;  // Qt uses ASCII there
  if (key >= vcl::VK_F1 && key < vcl::VK_F1 + 24) return Qt::Key_F1 + (key - vcl::VK_F1);
  for (const KeyName& k : kKeyNames) {
    if (k.vk == key) return k.qt;
  }
  return 0;
}

// Turns "*.eep" into "*.[Ee][Ee][Pp]", so a name filter matches either case. Letters without case
// (toLower equals toUpper) and all other characters are copied as they are.
QString EitherCase(const QString& pattern) {
  QString out;
  for (QChar ch : pattern) {
    if (ch.isLetter() && ch.toLower() != ch.toUpper()) {
      out += '[';
      out += ch.toUpper();
      out += ch.toLower();
      out += ']';
    } else {
      out += ch;
    }
  }
  return out;
}
}  // namespace

// The key is taken from the bits under 0x1FFF and the modifiers from the scCtrl, scShift and scAlt
// flags. A shortcut whose key QtKeyOf cannot name gives an empty sequence, even if it has
// modifiers.
QKeySequence ToKeySequence(vcl::TShortCut sc) {
  const int key = QtKeyOf(sc & 0x1FFF);
  if (key == 0) return {};
  int mods = 0;
  if (sc & vcl::scCtrl) mods |= Qt::CTRL;
  if (sc & vcl::scShift) mods |= Qt::SHIFT;
  if (sc & vcl::scAlt) mods |= Qt::ALT;
  return QKeySequence(mods | key);
}

// kKeyNames is searched before kMoreQtKeys, so both Key_Return and Key_Enter give VK_RETURN, and
// both Key_Equal and Key_Plus give the same code. A key in neither table gives kUnnamedKey.
std::uint16_t VirtualKeyOf(int qtKey) {
  if ((qtKey >= 'A' && qtKey <= 'Z') || (qtKey >= '0' && qtKey <= '9')) return static_cast<std::uint16_t>(qtKey);
  if (qtKey >= Qt::Key_F1 && qtKey < Qt::Key_F1 + 24) return static_cast<std::uint16_t>(vcl::VK_F1 + (qtKey - Qt::Key_F1));
  for (const KeyName& k : kKeyNames) {
    if (k.qt == qtKey) return k.vk;
  }
  for (const KeyName& k : kMoreQtKeys) {
    if (k.qt == qtKey) return k.vk;
  }
  return kUnnamedKey;
}

// The string alternates description and patterns. "Text|*.EEP|All|*.*" becomes "Text
// (*.[Ee][Ee][Pp])" and "All (*)". A trailing description with no pattern part is dropped by the
// loop bound, and a pair with no usable pattern is skipped.
QStringList ToNameFilters(const std::string& filter) {
  const QStringList parts = ToQString(filter).split('|');
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (const QString& raw : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
      const QString p = raw.trimmed();
      // Catches parts that are only blanks, such as "*.a; ;*.b", which SkipEmptyParts keeps.
      if (p.isEmpty()) continue;
      patterns << (p == "*.*" ? QString("*") : EitherCase(p));
    }
    if (patterns.isEmpty()) continue;
    out << parts[i].trimmed() + " (" + patterns.join(' ') + ")";
  }
  return out;
}

// "Save &As" gives "Save As", "A&&B" gives "A&B", and a lone "&" at the end is dropped.
QString WithoutMnemonic(const std::string& caption) {
  std::string out;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += caption[i];
  }
  return ToQString(out);
}

QSize ToQtWindowSize(int width, int height) {
  // Negative sides become 0 and oversized ones QWIDGETSIZE_MAX.
  return QSize(std::clamp(width, 0, QWIDGETSIZE_MAX), std::clamp(height, 0, QWIDGETSIZE_MAX));
}

// Example: on a 1920x1080 desktop the limit is 4096x4096, so an asked width of 3000 stays and 5000
// becomes 1920. With no primary screen the desktop size is invalid (negative), the limit stays
// 4096, and a longer side is asked for as 4096.
QSize WithinScreens(const QSize& outer) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize desktop = screen ? screen->virtualSize() : QSize();
  // As long as the framework's longest drawing surface (afx::kMaxSurfaceSide).
  constexpr int kLongSide = 4096;
  const QSize longest = desktop.expandedTo(QSize(kLongSide, kLongSide));
  // A side beyond that is asked for as long as the desktop, so that the
  // whole window, its caption buttons too, lies on the screen.
  auto side = [](int asked, int most, int screen) { return asked <= most ? asked : (screen > 0 ? screen : most); };
  return QSize(side(outer.width(), longest.width(), desktop.width()),
               side(outer.height(), longest.height(), desktop.height()));
}

QPoint ToQtWindowPosition(int left, int top) {
  // Positions may be negative (screens left of or above the primary one), so the range is
  // symmetric.
  return QPoint(std::clamp(left, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), std::clamp(top, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

}  // namespace gui
