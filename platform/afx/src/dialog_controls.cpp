/*
 * Gives dialog controls their behaviour on top of the platform window layer. A drawing context
 * paints, shifted by its origin, either onto a window surface or onto a printed page. Statics and
 * buttons turn a left-button release into a WM_COMMAND to their parent, unless the class's message
 * map has its own entry for that message. List boxes, check list boxes, progress bars and tab
 * strips keep their items, selection and position as plain fields, and call Changed with dfContent
 * or dfState after each real change.
 */
#include "platform/afx/dialog_controls.h"

#include <algorithm>

#include "platform/ascii.h"

namespace afx {

namespace {
// A class's own map entry for the message comes before the control's behaviour.
bool MapHandles(const CWnd& w, UINT msg) { return w.GetMessageMap()->Find(EntryKind::kMessage, msg) != nullptr; }
}  // namespace

// The control's ID and the notification code are packed into wParam, and the control itself goes
// in lParam. A control without a parent sends nothing.
void NotifyParent(CWnd& control, UINT code) {
  if (CWnd* parent = control.GetParentWnd()) {
    parent->SendMessage(WM_COMMAND, MakeWParam(control.GetDlgCtrlID(), code), reinterpret_cast<LPARAM>(&control));
  }
}

// ---------------------------------------------------------------- drawing
CDC::CDC(CWnd* window, int originX, int originY) : window_(window), originX_(originX), originY_(originY) {}

// A window takes precedence over a page. With neither, the result is null and every drawing call
// returns without drawing.
plat::TCanvas* CDC::Target() const {
  if (window_) return window_->Surface();
  return page_ ? &page_->Canvas() : nullptr;
}

// The window is cleared here because Target would otherwise keep choosing it over the page.
void CDC::AttachPage(plat::PrintedPage* page) {
  window_ = nullptr;
  page_ = page;
}

void CDC::FillSolidRect(const RECT& rect, COLORREF color) {
  plat::TCanvas* canvas = Target();
  if (!canvas) return;
  // The rectangle is moved by the origin: with origin (10,5), the rectangle (0,0,20,20) becomes
  // (10,5,30,25).
  const plat::TRect r = plat::Rect(rect.left + originX_, rect.top + originY_, rect.right + originX_,
                                   rect.bottom + originY_);
  // An opaque fill over everything drawn before hides it: the record starts
  // anew, so that painting the same thing at every paint keeps it small.
  bool coversAll = true;
  for (const plat::CanvasOp& op : canvas->Operations()) {
    const int left = std::min(op.rect.Left, op.rect.Right), right = std::max(op.rect.Left, op.rect.Right);
    const int top = std::min(op.rect.Top, op.rect.Bottom), bottom = std::max(op.rect.Top, op.rect.Bottom);
    // Any text, or any operation whose normalised rectangle reaches outside the new fill, keeps
    // the record. An empty record passes the test, and clearing it changes nothing.
    if (op.kind == plat::CanvasOp::TextOut || left < r.Left || top < r.Top || right > r.Right || bottom > r.Bottom) {
      coversAll = false;
      break;
    }
  }
  if (coversAll) canvas->ClearOperations();
  // The mask drops the top byte of the COLORREF, leaving only the red, green and blue bytes.
  canvas->Brush->Color = color & 0x00FFFFFFu;
  canvas->Brush->Style = plat::bsSolid;
  canvas->FillRect(r);
}

void CDC::FillRect(const RECT& rect, const CBrush* brush) {
  // A null brush, or one that has not been made, draws nothing.
  if (brush && brush->IsMade()) FillSolidRect(rect, brush->GetColor());
}

CPaintDC::CPaintDC(CWnd* window) : CDC(window) {
  // The paint has begun: the window no longer waits for one.
  if (window && window->NeedsPaint()) window->UpdateWindow();
}

// ---------------------------------------------------------------- statics
void CStatic::SetBitmap(const std::string& picture) {
  // The type bits are replaced with SS_BITMAP, and the picture's name is kept in Text.
  ModifyStyle(SS_TYPEMASK, SS_BITMAP);
  Text = picture;
}

// The edges add up: for example, SS_SUNKEN together with WS_EX_CLIENTEDGE gives 1 + 2 = 3.
int CStatic::EdgeWidth() const {
  int edge = 0;
  if (Style & SS_SUNKEN) edge += 1;
  if (ExStyle & WS_EX_STATICEDGE) edge += 1;
  if (ExStyle & WS_EX_CLIENTEDGE) edge += 2;
  if (Style & WS_BORDER) edge += 1;
  if (Kind() == SS_BLACKFRAME) edge += 1;
  return edge;
}


void CStatic::WindowProcedure(plat::Message& m) {
  // The click is handled here only for SS_NOTIFY statics with no map entry; every other case goes
  // to the base procedure.
  if (m.msg == WM_LBUTTONUP && (Style & SS_NOTIFY) && !MapHandles(*this, m.msg)) {
    NotifyParent(*this, STN_CLICKED);
    m.result = 0;
    return;
  }
  CWnd::WindowProcedure(m);
}

// ---------------------------------------------------------------- buttons
void CButton::SetCheck(int check) {
  // Buttons that are not check boxes ignore this call. Values are clamped to the
  // unchecked–indeterminate range, and an unchanged value triggers no Changed.
  if (!IsCheckBox()) return;
  const int value = std::clamp(check, BST_UNCHECKED, BST_INDETERMINATE);
  if (value == check_) return;
  check_ = value;
  Changed(plat::dfState);
}

void CButton::WindowProcedure(plat::Message& m) {
  if (m.msg == WM_LBUTTONUP && Kind() != BS_GROUPBOX && !MapHandles(*this, m.msg)) {
    // The ID is taken before notifying, so that whether the button still exists can be checked
    // afterwards without touching it.
    const std::uint64_t self = Id();
    // Checked becomes unchecked, and both unchecked and indeterminate become checked.
    if (Kind() == BS_AUTOCHECKBOX) SetCheck(check_ == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    // The parent may end the dialog (and this button with it).
    NotifyParent(*this, BN_CLICKED);
    // The result is written only if the button still exists after the parent has handled the
    // click.
    if (plat::Component::FromId(self)) m.result = 0;
    return;
  }
  CWnd::WindowProcedure(m);
}

// ---------------------------------------------------------------- list boxes
int CListBox::AddString(const std::string& text) {
  // With LBS_SORT, a linear scan places the new text after every item that compares less than or
  // equal to it, so equal texts keep the order they were added in.
  int at = GetCount();
  if (Style & LBS_SORT) {
    at = 0;
    while (at < GetCount() && plat::CompareText(items_[static_cast<std::size_t>(at)].text, text) <= 0) ++at;
  }
  return InsertString(at, text);
}

int CListBox::InsertString(int index, const std::string& text) {
  // -1 means append. Any other index outside 0..count is refused.
  if (index == -1) index = GetCount();
  if (index < 0 || index > GetCount()) return LB_ERR;
  items_.insert(items_.begin() + index, Item{text, BST_UNCHECKED});
  // The selection index is shifted so that the same item stays selected after the insert.
  if (sel_ >= index) ++sel_;
  Changed(plat::dfContent);
  return index;
}

int CListBox::DeleteString(int index) {
  if (index < 0 || index >= GetCount()) return LB_ERR;
  items_.erase(items_.begin() + index);
  // Deleting the selected item clears the selection, and a selection below the deleted item moves
  // up by one.
  if (sel_ == index) sel_ = LB_ERR;
  else if (sel_ > index) --sel_;
  // The top index is clamped to the last remaining item, or to 0 when the list is empty.
  top_ = std::clamp(top_, 0, std::max(0, GetCount() - 1));
  Changed(plat::dfContent | plat::dfState);
  return GetCount();
}

void CListBox::ResetContent() {
  items_.clear();
  sel_ = LB_ERR;
  top_ = 0;
  Changed(plat::dfContent | plat::dfState);
}

std::string CListBox::GetText(int index) const {
  if (index < 0 || index >= GetCount()) return {};
  return items_[static_cast<std::size_t>(index)].text;
}

int CListBox::SetCurSel(int index) {
  // An out-of-range index clears the selection and returns LB_ERR.
  const int value = index >= 0 && index < GetCount() ? index : LB_ERR;
  if (value != sel_) {
    sel_ = value;
    Changed(plat::dfState);
  }
  return value == LB_ERR ? LB_ERR : value;
}

int CListBox::SetTopIndex(int index) {
  // An empty list still accepts top index 0.
  if (index < 0 || index >= std::max(1, GetCount())) return LB_ERR;
  top_ = index;
  Changed(plat::dfState);
  return 0;
}

int CListBox::CheckOf(int index) const {
  // Indexes outside the list read as unchecked; GetCheck reports LB_ERR for them instead.
  if (index < 0 || index >= GetCount()) return BST_UNCHECKED;
  return items_[static_cast<std::size_t>(index)].check;
}

// Copies items, selection and top index from another list box without calling Changed. Windows
// that are not list boxes are ignored.
void CListBox::TakeOver(CWnd& from) {
  if (auto* list = dynamic_cast<CListBox*>(&from)) {
    items_ = list->items_;
    sel_ = list->sel_;
    top_ = list->top_;
  }
}

int CCheckListBox::GetCheck(int index) const {
  if (index < 0 || index >= GetCount()) return LB_ERR;
  return CheckOf(index);
}

void CCheckListBox::SetCheck(int index, int check) {
  if (index < 0 || index >= GetCount()) return;
  const int value = std::clamp(check, BST_UNCHECKED, BST_INDETERMINATE);
  Item& item = items_[static_cast<std::size_t>(index)];
  if (item.check == value) return;
  item.check = value;
  // dfContent is used because the check marks are drawn as part of the items.
  Changed(plat::dfContent);
}

// ---------------------------------------------------------------- progress bars
void CProgressCtrl::SetRange32(int lower, int upper) {
  lower_ = lower;
  upper_ = upper;
  // The bounds may be given in either order, and the position is clamped between the smaller and
  // the larger.
  pos_ = std::clamp(pos_, std::min(lower_, upper_), std::max(lower_, upper_));
  Changed(plat::dfState);
}

int CProgressCtrl::SetPos(int pos) {
  const int previous = pos_;
  pos_ = std::clamp(pos, std::min(lower_, upper_), std::max(lower_, upper_));
  if (pos_ != previous) Changed(plat::dfState);
  return previous;
}

int CProgressCtrl::SetStep(int step) {
  const int previous = step_;
  step_ = step;
  return previous;
}

// The position wraps around: with range 0..100, pos 95 and step 10, next is 105, which becomes 0 +
// 5 = 5. With pos 3 and step -10, next is -7, which becomes 100 - 7 = 93. The final clamp catches
// steps longer than the range.
int CProgressCtrl::StepIt() {
  const int previous = pos_;
  int next = pos_ + step_;
  if (next > upper_) next = lower_ + (next - upper_);
  if (next < lower_) next = upper_ - (lower_ - next);
  pos_ = std::clamp(next, std::min(lower_, upper_), std::max(lower_, upper_));
  if (pos_ != previous) Changed(plat::dfState);
  return previous;
}

// ---------------------------------------------------------------- tab strips
void CTabCtrl::InsertItem(int index, const std::string& text) {
  // Out-of-range indexes insert at the front or the back instead of failing.
  index = std::clamp(index, 0, GetItemCount());
  tabs_.insert(tabs_.begin() + index, text);
  Changed(plat::dfContent);
}

std::string CTabCtrl::GetItemText(int index) const {
  if (index < 0 || index >= GetItemCount()) return {};
  return tabs_[static_cast<std::size_t>(index)];
}

int CTabCtrl::SetCurSel(int index) {
  const int previous = sel_;
  // An out-of-range index returns -1 and leaves the selection unchanged. Otherwise the previous
  // selection is returned.
  if (index < 0 || index >= GetItemCount()) return -1;
  if (index != sel_) {
    sel_ = index;
    Changed(plat::dfState);
  }
  return previous;
}

}  // namespace afx
