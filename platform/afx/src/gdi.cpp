/*
 * Emulates GDI-style objects with platform DIBs and canvases. Bitmap IDs are registered against
 * DIB resource names at start-up; LoadImageA reads a DIB into a shared object, and CBitmap
 * attaches, detaches and deletes that handle. Palettes and fonts are in-memory records guarded by
 * a made_ flag. A CDC remembers the bitmap, palette and text settings selected into it, and its
 * blits, like DrawDibDraw, end in DrawImage on the canvas chosen by Target. The file also builds
 * window class names, holds a replaceable beep hook, and lets a tool-tip control record tool texts
 * and set them as window hints.
 */
#include "platform/afx/gdi.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/afx/dialog_controls.h"

namespace afx {

namespace {
// Filled at start on the window thread and only read afterwards.
std::map<UINT, std::string>& BitmapNames() {
  // The map is allocated once and never destroyed, so it stays usable while other statics are
  // being torn down.
  static auto* names = new std::map<UINT, std::string>;
  return *names;
}

BeepHook& Beeps() {
  static auto* hook = new BeepHook;
  return *hook;
}

// Only this object's address serves as a module handle, and LoadImageA refuses any other handle.
const char kModule = 0;
}  // namespace

HINSTANCE AfxGetResourceHandle() { return &kModule; }

// Registering the same ID again replaces its name.
void AfxRegisterBitmap(UINT id, std::string dibName) { BitmapNames()[id] = std::move(dibName); }

std::string AfxBitmapName(UINT id) {
  auto it = BitmapNames().find(id);
  return it == BitmapNames().end() ? std::string() : it->second;
}

// Returns null for another module, a non-bitmap type, an unregistered ID or a DIB that reads as
// empty. The size and flag arguments are ignored.
HBITMAP LoadImageA(HINSTANCE module, UINT id, UINT type, int, int, UINT) {
  if (module != AfxGetResourceHandle() || type != IMAGE_BITMAP) return nullptr;
  const std::string name = AfxBitmapName(id);
  if (name.empty()) return nullptr;
  auto dib = std::make_shared<plat::Dib>(plat::ReadDib(plat::FindDibResource(name)));
  if (dib->Empty()) return nullptr;
  auto* bitmap = new BitmapObject;
  bitmap->dib = std::move(dib);
  TrackGdiObject(bitmap);
  return bitmap;
}

BOOL DeleteObject(HBITMAP bitmap) { return DeleteObject(static_cast<HGDIOBJ>(bitmap)); }

int GetObjectA(HBITMAP bitmap, BITMAP* out) {
  if (!bitmap || !bitmap->dib || !out) return 0;
  const plat::Dib& d = *bitmap->dib;
  *out = BITMAP{0, d.width, d.height, d.Stride(), 1, static_cast<WORD>(d.bitCount), d.pixels.data()};
  return static_cast<int>(sizeof(BITMAP));
}

int GetObjectA(HBITMAP bitmap, DIBSECTION* out) {
  // The BITMAP overload makes the null checks, so this one fails in the same cases.
  if (!out || !GetObjectA(bitmap, &out->dsBm)) return 0;
  const plat::Dib& d = *bitmap->dib;
  out->dsBmih = BITMAPINFOHEADER{};
  out->dsBmih.biWidth = d.width;
  out->dsBmih.biHeight = d.height;
  out->dsBmih.biBitCount = static_cast<WORD>(d.bitCount);
  // The image size is stride times height: for example, a stride of 12 and a height of 3 give 36.
  out->dsBmih.biSizeImage = static_cast<std::uint32_t>(d.Stride() * d.height);
  out->dsBmih.biClrUsed = static_cast<std::uint32_t>(d.colors.size());
  return static_cast<int>(sizeof(DIBSECTION));
}

// ---------------------------------------------------------------- CBitmap
BOOL CBitmap::Attach(HBITMAP bitmap) {
  // A CBitmap that already holds a handle refuses a new one, so LoadBitmap then returns FALSE.
  if (!bitmap || m_hObject) return FALSE;
  m_hObject = bitmap;
  return TRUE;
}

HBITMAP CBitmap::Detach() {
  HBITMAP h = m_hObject;
  m_hObject = nullptr;
  return h;
}

BOOL CBitmap::DeleteObject() {
  if (!m_hObject) return FALSE;
  // The handle is detached before the delete, so the object is left empty whatever the delete
  // returns.
  return afx::DeleteObject(Detach());
}

BOOL CBitmap::LoadBitmap(UINT id) {
  return Attach(LoadImageA(AfxGetResourceHandle(), id, IMAGE_BITMAP, 0, 0, 0));
}

// Copies at most n entries, starting at start. A start past the end of the table copies none. Each
// entry is stored in blue, green, red order.
UINT GetDIBColorTable(CDC* dc, UINT start, UINT n, RGBQUAD* out) {
  const CBitmap* bitmap = dc ? dc->GetSelectedBitmap() : nullptr;
  if (!bitmap || !bitmap->m_hObject || !out) return 0;
  const std::vector<plat::DibColor>& table = bitmap->m_hObject->dib->colors;
  UINT copied = 0;
  for (std::size_t i = start; i < table.size() && copied < n; ++i, ++copied) {
    out[copied] = RGBQUAD{table[i].blue, table[i].green, table[i].red, 0};
  }
  return copied;
}

// ---------------------------------------------------------------- CPalette
BOOL CPalette::CreatePalette(const LOGPALETTE* palette) {
  // Creation is refused if the palette is already made, if the version is not 0x300, or if the
  // entry count is 0 or above 256.
  if (made_ || !palette || palette->palVersion != 0x300 || palette->palNumEntries == 0 ||
      palette->palNumEntries > 256) {
    return FALSE;
  }
  entries_.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
  made_ = true;
  return TRUE;
}

BOOL CPalette::CreateHalftonePalette(CDC*) {
  if (made_) return FALSE;
  // The colour cube of six levels a channel, then grey steps between them.
  entries_.clear();
  // 6 × 6 × 6 = 216 entries, each channel taking the levels 0, 51, 102, 153, 204 and 255.
  for (int r = 0; r < 6; ++r) {
    for (int g = 0; g < 6; ++g) {
      for (int b = 0; b < 6; ++b) {
        entries_.push_back(PALETTEENTRY{static_cast<BYTE>(r * 51), static_cast<BYTE>(g * 51),
                                        static_cast<BYTE>(b * 51), 0});
      }
    }
  }
  // Forty greys fill the remaining 256 − 216 places, at i × 255 / 41 for i = 1..40. That gives 6
  // up to 248, so the greys lie strictly between black and white.
  for (int i = 1; static_cast<int>(entries_.size()) < 256; ++i) {
    const auto grey = static_cast<BYTE>(std::min(255, i * 255 / 41));
    entries_.push_back(PALETTEENTRY{grey, grey, grey, 0});
  }
  made_ = true;
  return TRUE;
}

BOOL CPalette::DeleteObject() {
  if (!made_) return FALSE;
  made_ = false;
  entries_.clear();
  return TRUE;
}

// ---------------------------------------------------------------- fonts
BOOL CFont::CreateFontIndirect(const LOGFONT* font) {
  // A font with an empty face name is refused, as is a second create before DeleteObject.
  if (made_ || !font || font->lfFaceName.empty()) return FALSE;
  font_ = *font;
  made_ = true;
  return TRUE;
}

BOOL CFont::DeleteObject() {
  // Returns whether a font had been made; calling it twice is harmless.
  const BOOL was = made_;
  made_ = false;
  return was;
}

int CFont::GetLogFont(LOGFONT* out) const {
  if (!made_ || !out) return 0;
  *out = font_;
  return static_cast<int>(sizeof(LOGFONT));
}

BOOL CFont::FromWindowFont(const plat::TFont& font, LOGFONT* out) {
  if (!out || font.Name.Get().empty()) return FALSE;
  const plat::TFontStyles style = font.Style;
  *out = LOGFONT{font.Height, style.Contains(plat::fsBold) ? FW_BOLD : 400,
                 static_cast<BYTE>(style.Contains(plat::fsItalic)), static_cast<BYTE>(style.Contains(plat::fsUnderline)),
                 static_cast<BYTE>(style.Contains(plat::fsStrikeOut)), font.Name};
  return TRUE;
}

void CFont::ApplyTo(plat::TFont& font) const {
  if (!made_) return;
  font.Name = font_.lfFaceName;
  font.Height = font_.lfHeight;
  plat::TFontStyles style;
  // Any weight at or above FW_BOLD counts as bold and any lighter weight does not, so other
  // weights are not kept.
  if (font_.lfWeight >= FW_BOLD) style.Include(plat::fsBold);
  if (font_.lfItalic) style.Include(plat::fsItalic);
  if (font_.lfUnderline) style.Include(plat::fsUnderline);
  if (font_.lfStrikeOut) style.Include(plat::fsStrikeOut);
  // The whole style set is replaced, so styles the font had before are dropped.
  font.Style = style;
}

// ---------------------------------------------------------------- DrawDib
HDRAWDIB DrawDibOpen() { return new DrawDibObject; }

BOOL DrawDibClose(HDRAWDIB handle) {
  if (!handle) return FALSE;
  delete handle;
  return TRUE;
}

BOOL DrawDibDraw(HDRAWDIB handle, CDC* dc, int xDst, int yDst, int dxDst, int dyDst, const BITMAPINFOHEADER* info,
                 const void* bits, int xSrc, int ySrc, int dxSrc, int dySrc, UINT) {
  // A width that is not positive and a zero height are refused. A negative (top-down) height is
  // made positive. The pixels are read as 32 bits each, width × height of them, whatever
  // biBitCount says.
  if (!handle || !dc || !info || !bits || info->biWidth <= 0 || info->biHeight == 0) return FALSE;
  auto image = std::make_shared<plat::Dib>();
  image->width = info->biWidth;
  image->height = info->biHeight < 0 ? -info->biHeight : info->biHeight;
  image->bitCount = 32;
  const auto* pixels = static_cast<const std::uint32_t*>(bits);
  image->pixels.assign(pixels, pixels + static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height));
  // A source extent of -1 means the whole image, and a destination extent of -1 means the same as
  // the source extent.
  if (dxSrc == -1) dxSrc = image->width;
  if (dySrc == -1) dySrc = image->height;
  if (dxDst == -1) dxDst = dxSrc;
  if (dyDst == -1) dyDst = dySrc;
  // The counter goes up before drawing, so failed draws are counted too.
  ++handle->draws;
  return dc->DrawImage(RECT{xDst, yDst, xDst + dxDst, yDst + dyDst}, std::move(image),
                       RECT{xSrc, ySrc, xSrc + dxSrc, ySrc + dySrc});
}

// ---------------------------------------------------------------- window classes
std::string AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, COLORREF background, const std::string& icon) {
  // For example, style 3, cursor 0, background 0xFFFFFF and icon "app" give "Afx:3:0:ffffff:app".
  char name[96];
  std::snprintf(name, sizeof name, "Afx:%x:%x:%x:", classStyle, static_cast<unsigned>(cursor),
                static_cast<unsigned>(background));
  return name + icon;
}

// Every name that starts with "Afx:" passes, including names not built by AfxRegisterWndClass.
bool IsAfxRegisteredClass(const std::string& className) { return className.rfind("Afx:", 0) == 0; }

// ---------------------------------------------------------------- beeps
BOOL MessageBeep(UINT type) {
  // With no hook installed the beep is silent. TRUE is returned in every case.
  if (const BeepHook& hook = Beeps()) hook(type);
  return TRUE;
}

BeepHook SetBeepHook(BeepHook hook) {
  // The old hook is returned so the caller can put it back later.
  BeepHook previous = std::move(Beeps());
  Beeps() = std::move(hook);
  return previous;
}

// ---------------------------------------------------------------- CDC's pictures and text
HBRUSH GetStockNullBrush() {
  // Every caller receives the same static brush.
  static GdiBrush nullBrush;
  return &nullBrush;
}

// With both targets cleared, Target returns null: drawing on this context fails, and GetTextExtent
// reports zero.
BOOL CDC::CreateCompatibleDC(CDC*) {
  window_ = nullptr;  // a memory surface: it draws nowhere, it only lends its bitmap
  page_ = nullptr;
  return TRUE;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap) {
  CBitmap* previous = bitmap_;
  bitmap_ = bitmap;
  return previous;
}

CPalette* CDC::SelectPalette(CPalette* palette, BOOL forceBackground) {
  CPalette* previous = palette_;
  palette_ = palette;
  // The background flag is only recorded here; nothing in this file reads it.
  paletteBackground_ = forceBackground != FALSE;
  return previous;
}

// Reports the selected palette's entry count, or 0 when no palette is selected.
UINT CDC::RealizePalette() { return palette_ ? static_cast<UINT>(palette_->GetEntryCount()) : 0; }

int CDC::SetStretchBltMode(int mode) {
  const int previous = stretchMode_;
  stretchMode_ = mode;
  return previous;
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, DWORD rop) {
  // BitBlt is a StretchBlt whose source extent equals its destination extent.
  return StretchBlt(x, y, width, height, source, xSrc, ySrc, width, height, rop);
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth,
                     int srcHeight, DWORD rop) {
  // Only SRCCOPY is supported, and the source must have a CBitmap selected that holds a handle.
  if (rop != SRCCOPY || !source || !source->bitmap_ || !source->bitmap_->m_hObject) return FALSE;
  return DrawImage(RECT{x, y, x + width, y + height}, source->bitmap_->m_hObject->dib,
                   RECT{xSrc, ySrc, xSrc + srcWidth, ySrc + srcHeight});
}

BOOL CDC::DrawImage(const RECT& dest, std::shared_ptr<const plat::Dib> image, const RECT& source) {
  plat::TCanvas* canvas = Target();
  if (!canvas || !image || image->Empty()) return FALSE;
  // The destination is moved by this context's origin, while the source rectangle stays in image
  // coordinates.
  canvas->DrawImage(plat::Rect(dest.left + originX_, dest.top + originY_, dest.right + originX_,
                                           dest.bottom + originY_),
                                std::move(image), plat::Rect(source.left, source.top, source.right, source.bottom),
                                stretchMode_);
  return TRUE;
}

COLORREF CDC::SetTextColor(COLORREF color) {
  const COLORREF previous = textColor_;
  textColor_ = color;
  return previous;
}

int CDC::SetBkMode(int mode) {
  const int previous = bkMode_;
  bkMode_ = mode;
  return previous;
}

CDC::SIZE CDC::GetTextExtent(const std::string& text) const {
  // With neither a window nor a page there is no font to measure with, so the size is zero.
  if (!window_ && !page_) return {};
  const plat::TPoint size = plat::TextExtent(window_ ? *window_->Font : *page_->Canvas().Font, text);
  return {size.X, size.Y};
}

CStatic::PaintColors CStatic::QueryPaintColors() {
  CDC dc(this);
  PaintColors colors;
  // The reflected colour message goes to the static itself, with a context it can change. A
  // nonzero reply means a handler ran, and its text colour and transparent mode are read back from
  // that context.
  if (SendMessage(WM_REFLECT_BASE + WM_CTLCOLOR, reinterpret_cast<WPARAM>(&dc), CTLCOLOR_STATIC) != 0) {
    colors = PaintColors{true, dc.GetTextColor(), dc.GetBkMode() == TRANSPARENT};
  }
  return colors;
}

// ---------------------------------------------------------------- tool tips
BOOL CToolTipCtrl::Create(CWnd* parent) {
  // Create succeeds only once, and keeps the parent's ID rather than a pointer to it.
  if (!parent || parent_) return FALSE;
  parent_ = parent->Id();
  return TRUE;
}

BOOL CToolTipCtrl::AddTool(CWnd* tool, const std::string& text, const RECT& rect, UINT id) {
  if (!parent_ || !tool) return FALSE;
  // Adding the same tool again appends a second entry, and lookups return the first one. The text
  // is also set as the tool window's hint, and hints are switched on for it.
  tools_.push_back(Tool{tool->Id(), id, rect, text});
  tool->Hint = text;
  tool->ShowHint = true;
  return TRUE;
}

std::string CToolTipCtrl::GetToolText(CWnd* tool, UINT id) const {
  for (const Tool& t : tools_) {
    // A null tool matches nothing.
    if (tool && t.window == tool->Id() && t.id == id) return t.text;
  }
  return {};
}

void CToolTipCtrl::RelayEvent(const MSG* msg) {
  // Messages are only counted, and only after Create has succeeded.
  if (parent_ && msg) ++relayed_;
}

}  // namespace afx
