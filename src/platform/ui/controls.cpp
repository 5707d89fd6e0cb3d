/*
 * Implements the state, keyboard behaviour and painting of the standard controls on top of
 * Control. Input reaches them through calls such as user_chose(), navigate() and click_at(), which
 * store the new state before firing the event, so a handler reads the new value. ListBox works out
 * its rows, scroll bar and thumb afresh from Height, Font and Items instead of storing them, which
 * keeps painting and clicks in agreement. ListBox and PaintBox fetch their canvas while being
 * constructed, so a backend installed later does not supply it.
 */
#include "platform/ui/controls.h"

#include <algorithm>

#include "platform/ui/form.h"
#include "platform/ui/keys.h"

namespace orvel::platform::ui {

namespace {

bool is_arrow(uint16_t key) {
  return key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN;
}

// The left edge of a text of width w laid out in [left, right) by alignment.
int aligned_x(TAlignment alignment, int left, int right, int w) {
  switch (alignment) {
    case TAlignment::taRightJustify: return right - w;
    // A text of width 40 in [2, 98) starts at 2 + 56 / 2 = 30. One wider than the space gets a
    // negative offset and sticks out on both sides.
    case TAlignment::taCenter: return left + (right - left - w) / 2;
    default: return left;
  }
}

// Draws the left and top edges in one colour and, from the pen position reached there, the right
// and bottom edges in the other; lowered swaps the two. The -1 keeps the lines inside, as Right
// and Bottom are excluded. The canvas pen stays changed afterwards.
void bevel(TCanvas& canvas, const TRect& r, TBevelCut cut) {
  if (cut == TBevelCut::bvNone) return;
  TColor light = clWhite, dark = clGray;
  if (cut == TBevelCut::bvLowered) std::swap(light, dark);
  canvas.Pen.Style = TPenStyle::psSolid;
  canvas.Pen.Width = 1;
  canvas.Pen.Color = light;
  canvas.MoveTo(r.Left, r.Bottom - 1);
  canvas.LineTo(r.Left, r.Top);
  canvas.LineTo(r.Right - 1, r.Top);
  canvas.Pen.Color = dark;
  canvas.LineTo(r.Right - 1, r.Bottom - 1);
  canvas.LineTo(r.Left, r.Bottom - 1);
}

// A limit of 0 or less means no limit. The count is in bytes, which are characters in
// Windows-1251.
std::string cut_to(std::string text, int max_length) {
  if (max_length > 0 && text.size() > static_cast<size_t>(max_length))
    text.resize(static_cast<size_t>(max_length));
  return text;
}

}  // namespace

// Panel

Panel::Panel(Control* parent) : Control(parent) {}

void Panel::paint(TCanvas& canvas) {
  TRect r{0, 0, Width, Height};
  canvas.Brush.Color = Color;
  canvas.Brush.Style = TBrushStyle::bsSolid;
  canvas.FillRect(r);
  bevel(canvas, r, BevelOuter);
  if (Caption.empty()) return;
  canvas.Font = Font;
  canvas.Brush.Style = TBrushStyle::bsClear;
  int w = canvas.TextWidth(Caption);
  int h = canvas.TextHeight(Caption);
  canvas.TextOut(aligned_x(Alignment, 2, Width - 2, w), (Height - h) / 2, Caption);
}

// Label

Label::Label(Control* parent) : Control(parent) { TabStop = false; }

void Label::paint(TCanvas& canvas) {
  if (!Transparent) {
    canvas.Brush.Color = Color;
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.FillRect({0, 0, Width, Height});
  }
  canvas.Font = Font;
  canvas.Brush.Style = TBrushStyle::bsClear;
  int y = 0;
  for (const std::string& line : PaintedLines(canvas)) {
    if (!line.empty()) canvas.TextOut(aligned_x(Alignment, 0, Width, canvas.TextWidth(line)), y, line);
    // An empty line draws nothing but still moves y down, so blank lines in the caption keep their
    // gap.
    y += canvas.TextHeight(line);
  }
}

std::vector<std::string> Label::PaintedLines(TCanvas&) const { return text_lines(Caption); }

// Edit

Edit::Edit(Control* parent) : Control(parent) {
  Color = clWindow;
  Width = 121;
  Height = 21;
}

void Edit::SetText(std::string text) {
  // Cut before comparing: with MaxLength 3 and "abc" held, setting "abcd" changes nothing and
  // fires nothing.
  text = cut_to(std::move(text), MaxLength);
  if (text == text_) return;
  text_ = std::move(text);
  sel_start_ = sel_length_ = 0;
  if (OnChange) OnChange(this);
}

void Edit::SetTextQuietly(std::string text) {
  text_ = cut_to(std::move(text), MaxLength);
  sel_start_ = sel_length_ = 0;
}

void Edit::SelectAll() {
  sel_start_ = 0;
  sel_length_ = static_cast<int>(text_.size());
  // Only selections made by the program are counted. user_selected() leaves the counter alone, so
  // a backend is not told to show again what the user just selected.
  ++selection_version_;
}

void Edit::user_selected(int start, int length) {
  const int size = static_cast<int>(text_.size());
  sel_start_ = std::clamp(start, 0, size);
  // The length is limited by what is left after the start: in a text of 5, start 3 and length 10
  // give length 2.
  sel_length_ = std::clamp(length, 0, size - sel_start_);
}

bool Edit::wants_key(uint16_t key) const { return is_arrow(key) || Control::wants_key(key); }

// Button

Button::Button(Control* parent) : Control(parent) {
  Width = 75;
  Height = 25;
}

void Button::Click() {
  // The result is stored before OnClick runs, so a handler can set it back to mrNone and keep
  // run_modal_loop() going.
  if (ModalResult != mrNone)
    if (Form* form = ParentForm()) form->ModalResult = ModalResult;
  Control::Click();
}

// CheckBox

CheckBox::CheckBox(Control* parent) : Control(parent) {
  Width = 97;
  Height = 17;
}

void CheckBox::SetChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  // Control::Click() is named explicitly because the override toggles the state through
  // SetChecked() and would recurse without end.
  Control::Click();
}

void CheckBox::Click() { SetChecked(!checked_); }

// ComboBox

ComboBox::ComboBox(Control* parent) : Control(parent) {
  Color = clWindow;
  Width = 145;
  Height = 21;
}

std::string ComboBox::Text() const { return Items[ItemIndex]; }

void ComboBox::user_chose(int index) {
  // An index of -1 is accepted and clears the choice.
  if (index < -1 || index >= Items.Count() || index == ItemIndex) return;
  ItemIndex = index;
  if (OnChange) OnChange(this);
}

// With nothing chosen ItemIndex is -1, so Down gives min(last, 0) and Up gives max(0, -2), both
// the first item.
bool ComboBox::navigate(uint16_t key) {
  const int last = Items.Count() - 1;
  int index;
  switch (key) {
    case VK_UP:
    case VK_LEFT: index = std::max(0, ItemIndex - 1); break;
    case VK_DOWN:
    case VK_RIGHT: index = std::min(last, ItemIndex + 1); break;
    case VK_HOME: index = 0; break;
    case VK_END: index = last; break;
    default: return false;
  }
  // In an empty list nothing is chosen, yet the key still counts as handled.
  if (last >= 0) user_chose(index);
  return true;
}

bool ComboBox::wants_key(uint16_t key) const { return is_arrow(key) || Control::wants_key(key); }

// ListBox

ListBox::ListBox(Control* parent) : Control(parent), Canvas(&canvas()) {
  Color = clWindow;
  Width = 121;
  Height = 97;
}

int ListBox::row_height() const {
  // The canvas font is borrowed for measuring and put back, because paint() calls this between
  // setting up a row and drawing the next.
  const TFont kept = Canvas->Font;
  Canvas->Font = Font;
  const int line = Canvas->TextHeight("Ay");
  Canvas->Font = kept;
  // The 1 keeps the divisions by row height away from zero when ItemHeight and the measured line
  // are not positive.
  return std::max({1, ItemHeight, line});
}

// A row that is cut off at the bottom does not count: Height 97 with rows of 16 gives 6.
int ListBox::visible_rows() const { return std::max(1, Height / row_height()); }

bool ListBox::has_scroll_bar() const { return Items.Count() > visible_rows(); }

int ListBox::rows_width() const { return has_scroll_bar() ? std::max(0, Width - kScrollBarWidth) : Width; }

TRect ListBox::scroll_thumb() const {
  if (!has_scroll_bar()) return {};
  const int count = Items.Count(), rows = visible_rows();
  const int track = std::max(0, Height);
  // The thumb is as much of the track as the rows are of the items, never
  // shorter than the bar is wide, so that it stays easy to see.
  const int length = std::min(track, std::max(kScrollBarWidth, track * rows / count));
  // Having a bar means more items than rows, so last_top is at least 1 as a divisor. With Height
  // 96, 6 rows and 24 items the thumb is 24 long; TopIndex 9 of 18 puts it at 72 * 9 / 18 = 36.
  const int last_top = count - rows;
  const int top = (track - length) * std::clamp(TopIndex, 0, last_top) / last_top;
  return {rows_width(), top, Width, top + length};
}

// Moves only the view: ItemIndex stays and OnClick does not fire. The last page stays full, so 24
// items in 6 rows stop at TopIndex 18.
void ListBox::page_view(int pages) {
  TopIndex = std::clamp(TopIndex + pages * visible_rows(), 0, std::max(0, Items.Count() - visible_rows()));
  Invalidate();
}

void ListBox::scroll_into_view() {
  if (ItemIndex < 0) return;
  if (ItemIndex < TopIndex) TopIndex = ItemIndex;
  // With 6 rows from TopIndex 0, item 8 moves the top to 3, making it the last full row.
  if (ItemIndex >= TopIndex + visible_rows()) TopIndex = ItemIndex - visible_rows() + 1;
  TopIndex = std::clamp(TopIndex, 0, std::max(0, Items.Count() - 1));
}

void ListBox::select(int index) {
  if (Items.Count() == 0) return;
  // navigate() relies on this clamp, as it passes raw offsets: Page Up from item 2 with 6 rows
  // asks for -4 and gets 0.
  index = std::clamp(index, 0, Items.Count() - 1);
  bool changed = index != ItemIndex;
  ItemIndex = index;
  // Done even when the index is unchanged, so a key press brings back an item that page_view()
  // scrolled out of sight.
  scroll_into_view();
  Invalidate();
  if (changed) Control::Click();
}

bool ListBox::navigate(uint16_t key) {
  int page = visible_rows();
  switch (key) {
    case VK_UP: select(ItemIndex - 1); return true;
    case VK_DOWN: select(ItemIndex + 1); return true;
    case VK_PRIOR: select(ItemIndex - page); return true;
    case VK_NEXT: select(ItemIndex + page); return true;
    case VK_HOME: select(0); return true;
    case VK_END: select(Items.Count() - 1); return true;
    default: return false;
  }
}

void ListBox::click_at(int x, int y) {
  // Division truncates towards zero, so a y of -5 would otherwise hit the top row.
  if (y < 0) return;
  if (has_scroll_bar() && x >= rows_width()) {
    const TRect thumb = scroll_thumb();
    if (y < thumb.Top) page_view(-1);
    else if (y >= thumb.Bottom) page_view(1);
    // Clicks on the bar end here, the thumb included, and do not select the row beside it.
    return;
  }
  // With TopIndex 3 and rows of 16, y = 40 gives 3 + 2 = 5. A click below the last item selects
  // nothing.
  int index = TopIndex + y / row_height();
  if (index < Items.Count()) select(index);
}

void ListBox::paint(TCanvas& canvas) {
  canvas.Brush.Color = Color;
  canvas.Brush.Style = TBrushStyle::bsSolid;
  canvas.FillRect({0, 0, Width, Height});
  const bool focused = Focused();
  const int height = row_height();
  const int rows = visible_rows();
  // One row more than fits is painted, so the strip left at the bottom shows the top of the next
  // item.
  for (int row = 0; row < rows + 1; ++row) {
    int index = TopIndex + row;
    if (index < 0 || index >= Items.Count()) break;
    TRect rect{0, row * height, rows_width(), (row + 1) * height};
    TOwnerDrawState state = 0;
    if (index == ItemIndex) state |= odSelected | (focused ? odFocused : 0);
    // Font and brush are set again for each row, since the selected row and OnDrawItem may have
    // changed them.
    canvas.Font = Font;
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.Brush.Color = (state & odSelected) ? clHighlight : Color;
    if (state & odSelected) canvas.Font.Color = clHighlightText;
    if (Style == TListBoxStyle::lbOwnerDrawFixed && OnDrawItem) {
      OnDrawItem(this, index, rect, state);
    } else {
      canvas.FillRect(rect);
      canvas.TextOut(rect.Left + 2, rect.Top, Items[index]);
    }
  }
  // The bar is painted after the rows, so it covers whatever a handler drew beyond its rectangle.
  if (!has_scroll_bar()) return;
  canvas.Brush.Style = TBrushStyle::bsSolid;
  canvas.Brush.Color = clBtnFace;
  canvas.FillRect({rows_width(), 0, Width, Height});
  canvas.Brush.Color = clSilver;
  canvas.Pen = TPen{clGray};
  canvas.Rectangle(scroll_thumb());
}

bool ListBox::wants_key(uint16_t key) const { return is_arrow(key) || Control::wants_key(key); }

// Memo

Memo::Memo(Control* parent) : Control(parent) {
  Color = clWindow;
  Width = 185;
  Height = 89;
}

// Unlike the other controls here, a memo keeps Return as well as the arrows; Tab and Escape stay
// with the form.
bool Memo::wants_key(uint16_t key) const { return key != VK_TAB && key != VK_ESCAPE; }

// ScrollBar

ScrollBar::ScrollBar(Control* parent) : Control(parent) {
  Width = 121;
  Height = 17;
}

// std::clamp needs its lower bound not above the upper one, so a Max below Min counts as Min.
int ScrollBar::clamp(int position) const { return std::clamp(position, Min, std::max(Min, Max)); }

void ScrollBar::SetPosition(int position) {
  position = clamp(position);
  if (position == position_) return;
  position_ = position;
  if (OnChange) OnChange(this);
}

void ScrollBar::SetPositionQuietly(int position) { position_ = clamp(position); }

void ScrollBar::SetParams(int position, int min, int max) {
  // The range goes in first because SetPosition() clamps to it: position 50 with a range of 0 to
  // 10 becomes 10.
  Min = min;
  Max = max;
  SetPosition(position);
}

bool ScrollBar::wants_key(uint16_t key) const { return is_arrow(key) || Control::wants_key(key); }

// Shape

Shape::Shape(Control* parent) : Control(parent) {
  TabStop = false;
  Width = 65;
  Height = 65;
}

void Shape::paint(TCanvas& canvas) {
  canvas.Pen = Pen;
  canvas.Brush = Brush;
  // The outline lies inside the bounds.
  int inset = Pen.Style == TPenStyle::psClear ? 0 : Pen.Width / 2;
  // With a pen of width 4 and the default 65 by 65, inset is 2 and the figure spans 2 to 63.
  int left = inset, top = inset, w = Width - 2 * inset, h = Height - 2 * inset;
  if (ShapeKind == TShapeType::stSquare || ShapeKind == TShapeType::stCircle) {
    int side = std::min(w, h);
    // Centres the square in the longer direction: 100 by 40 gives side 40 and moves left by 30.
    left += (w - side) / 2;
    top += (h - side) / 2;
    w = h = side;
  }
  if (ShapeKind == TShapeType::stEllipse || ShapeKind == TShapeType::stCircle)
    canvas.Ellipse(left, top, left + w, top + h);
  else
    canvas.Rectangle(left, top, left + w, top + h);
}

// PaintBox

PaintBox::PaintBox(Control* parent) : Control(parent), Canvas(&canvas()) {
  TabStop = false;
  Width = 105;
  Height = 105;
}

void PaintBox::paint(TCanvas&) {
  // The handler receives only the sender, so it draws on the Canvas member and the argument is
  // ignored.
  if (OnPaint) OnPaint(this);
}

// StatusBar

StatusBar::StatusBar(Control* parent) : Control(parent) {
  TabStop = false;
  Height = 19;
}

void StatusBar::paint(TCanvas& canvas) {
  canvas.Brush.Color = Color;
  canvas.Brush.Style = TBrushStyle::bsSolid;
  canvas.FillRect({0, 0, Width, Height});
  canvas.Font = Font;
  int x = 0;
  for (size_t i = 0; i < Panels.size(); ++i) {
    // The last panel's own Width is ignored. Two panels of 50 on a bar of 300 cover 0 to 50 and,
    // after the gap of 2, 52 to 300.
    int right = (i + 1 == Panels.size()) ? Width : x + Panels[i].Width;
    TRect r{x, 0, right, Height};
    bevel(canvas, r, TBevelCut::bvLowered);
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.TextOut(x + 3, (Height - canvas.TextHeight(Panels[i].Text)) / 2, Panels[i].Text);
    x = right + 2;
  }
}

}  // namespace orvel::platform::ui
