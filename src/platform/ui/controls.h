// The standard controls: panel, label, edit, button, check box, combo box, list
// box, memo, scroll bar, shape, paint box and status bar.
//
// Which changes made in code fire an event:
//   Edit       SetText fires OnChange (when the text differs); SetTextQuietly does not.
//   CheckBox   SetChecked fires OnClick (when the state differs); SetCheckedQuietly does not.
//   ScrollBar  SetPosition and SetParams fire OnChange (when the position differs);
//              SetPositionQuietly does not.
//   ComboBox, ListBox  setting ItemIndex fires nothing.
//   everything else  plain fields, no events.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/string_list.h"

namespace orvel::platform::ui {

enum class TBevelCut : uint8_t { bvNone, bvLowered, bvRaised };
enum class TBorderStyle : uint8_t { bsNone, bsSingle };

// A rectangle that groups controls; shows its caption in the middle.
class Panel : public Control {
 public:
  explicit Panel(Control* parent);
  ControlKind kind() const override { return ControlKind::kPanel; }
  TBevelCut BevelOuter = TBevelCut::bvRaised;
  TAlignment Alignment = TAlignment::taCenter;
  void paint(TCanvas& canvas) override;
};

// A text: each of its lines (text_lines) below the one before, aligned within
// the label's width. A transparent label (the default) shows its parent
// behind the text; otherwise its rectangle is filled with Color first.
class Label : public Control {
 public:
  explicit Label(Control* parent);
  ControlKind kind() const override { return ControlKind::kLabel; }
  TAlignment Alignment = TAlignment::taLeftJustify;
  bool Transparent = true;
  void paint(TCanvas& canvas) override;
  // The lines painted, one below the other: text_lines(Caption).
  virtual std::vector<std::string> PaintedLines(TCanvas& canvas) const;
};

// A one-line text input. Keys and characters typed reach OnKeyDown, OnKeyPress and
// OnKeyUp first; a character left non-zero by OnKeyPress is typed into the text
// (unless ReadOnly, or the text already has MaxLength characters), which fires
// OnChange.
class Edit : public Control {
 public:
  explicit Edit(Control* parent);
  ControlKind kind() const override { return ControlKind::kEdit; }

  int MaxLength = 0;       // 0: no limit; otherwise texts are cut to it where assigned
  char PasswordChar = 0;   // when not 0 each character shows as this one
  bool ReadOnly = false;
  TBorderStyle BorderStyle = TBorderStyle::bsSingle;
  bool Ctl3D = true;       // sunken three-dimensional border; false: flat
  TNotifyEvent OnChange;

  const std::string& Text() const { return text_; }
  // Sets the text (cut to MaxLength) and fires OnChange when it changed.
  void SetText(std::string text);
  // Sets the text (cut to MaxLength) without OnChange.
  void SetTextQuietly(std::string text);
  // For the backends: the user changed the text to text (OnChange when it changed).
  void user_changed_text(std::string text) { SetText(std::move(text)); }

  // The selected part of the text, which the next character typed replaces:
  // its first character (from 0) and its length. Any change of the text ends it.
  int SelStart() const { return sel_start_; }
  int SelLength() const { return sel_length_; }
  // Selects the whole text.
  void SelectAll();
  // For the backends: the user selected that part (clamped to the text).
  void user_selected(int start, int length);
  // For the backends: counts the selections the program made, so a backend
  // shows each one once.
  uint64_t selection_version() const { return selection_version_; }

  bool focusable() const override { return true; }
  bool wants_key(uint16_t key) const override;

 private:
  std::string text_;
  int sel_start_ = 0;
  int sel_length_ = 0;
  uint64_t selection_version_ = 0;
};

// A push button. Click sets the form's ModalResult to the button's (when not
// mrNone), then runs OnClick. Return on the form presses the Default button (or the
// focused button), Escape the Cancel button.
class Button : public Control {
 public:
  explicit Button(Control* parent);
  ControlKind kind() const override { return ControlKind::kButton; }
  bool Default = false;
  bool Cancel = false;
  int ModalResult = mrNone;
  void Click() override;
  bool focusable() const override { return true; }
};

// A button that never takes the focus (a click leaves the focus where it was).
class SpeedButton : public Button {
 public:
  explicit SpeedButton(Control* parent) : Button(parent) { TabStop = false; }
  ControlKind kind() const override { return ControlKind::kSpeedButton; }
  bool focusable() const override { return false; }
};

class CheckBox : public Control {
 public:
  explicit CheckBox(Control* parent);
  ControlKind kind() const override { return ControlKind::kCheckBox; }
  bool Checked() const { return checked_; }
  // Sets the state and fires OnClick when it changed.
  void SetChecked(bool checked);
  void SetCheckedQuietly(bool checked) { checked_ = checked; }
  // A click toggles the state, then OnClick.
  void Click() override;
  bool focusable() const override { return true; }

 private:
  bool checked_ = false;
};

// A drop-down list to choose one of its Items from.
class ComboBox : public Control {
 public:
  explicit ComboBox(Control* parent);
  ControlKind kind() const override { return ControlKind::kComboBox; }
  TStrings Items;
  int ItemIndex = -1;  // -1: nothing chosen
  TNotifyEvent OnChange;  // the user chose an item
  // The chosen item's text ("" when none).
  std::string Text() const;
  // For the backends: the user chose index (ItemIndex, then OnChange when it changed).
  void user_chose(int index);
  // The keyboard of a closed drop-down list: Up and Left choose the item
  // before the chosen one, Down and Right the one after it (the first when
  // none is chosen), Home the first, End the last. False for other keys.
  bool navigate(uint16_t key);
  bool focusable() const override { return true; }
  bool wants_key(uint16_t key) const override;
};

enum class TListBoxStyle : uint8_t { lbStandard, lbOwnerDrawFixed };
using TOwnerDrawState = uint8_t;
constexpr TOwnerDrawState odSelected = 1;
constexpr TOwnerDrawState odFocused = 2;

using TDrawItemEvent = std::function<void(Component* control, int index, const TRect& rect,
                                          TOwnerDrawState state)>;

// A list of Items, one row each, from TopIndex down: a row is ItemHeight pixels,
// or the line height of the list's font where that is taller. An
// owner-drawn list paints each visible row through OnDrawItem on Canvas (Brush and
// Font are set to the row's colours first); a standard one writes the item's text.
// The user's arrow keys, Page Up/Down, Home, End and clicks move ItemIndex and fire
// OnClick. When the items do not all fit, a vertical scroll bar stands at the right
// (the rows are that much narrower): its thumb shows which part of the list is in
// view, and a click on its track above or below the thumb moves the view a page.
class ListBox : public Control {
 public:
  explicit ListBox(Control* parent);
  ControlKind kind() const override { return ControlKind::kListBox; }
  TStrings Items;
  int ItemIndex = -1;
  int TopIndex = 0;
  int ItemHeight = 16;
  TListBoxStyle Style = TListBoxStyle::lbStandard;
  TDrawItemEvent OnDrawItem;
  TCanvas* const Canvas;

  // The height of each row: ItemHeight, raised to the font's line height so
  // that a row never cuts its text.
  int row_height() const;
  // Rows that fit in the height (at least 1).
  int visible_rows() const;
  static constexpr int kScrollBarWidth = 16;
  // True when the items do not all fit and the scroll bar is shown.
  bool has_scroll_bar() const;
  // The width left to the rows: the whole width, less the bar when it is shown.
  int rows_width() const;
  // The bar's thumb in client points (empty without a bar).
  TRect scroll_thumb() const;
  // For the backends: the list's own answer to a navigation key left non-zero by
  // OnKeyDown (true when it was one); a click at the client point.
  bool navigate(uint16_t key);
  void click_at(int x, int y);
  // Keeps ItemIndex visible by moving TopIndex.
  void scroll_into_view();

  void paint(TCanvas& canvas) override;
  bool focusable() const override { return true; }
  bool wants_key(uint16_t key) const override;

 private:
  void select(int index);
  void page_view(int pages);
};

// Which scroll bars a memo has. Without a horizontal one, long lines wrap at
// the memo's right edge.
enum class TScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };

// Lines of text.
class Memo : public Control {
 public:
  explicit Memo(Control* parent);
  ControlKind kind() const override { return ControlKind::kMemo; }
  TStrings Lines;
  bool ReadOnly = false;
  TScrollStyle ScrollBars = TScrollStyle::ssNone;
  bool focusable() const override { return true; }
  bool wants_key(uint16_t key) const override;
};

enum class TScrollBarKind : uint8_t { sbHorizontal, sbVertical };

class ScrollBar : public Control {
 public:
  explicit ScrollBar(Control* parent);
  ControlKind kind() const override { return ControlKind::kScrollBar; }
  TScrollBarKind Kind = TScrollBarKind::sbHorizontal;
  int Min = 0;
  int Max = 100;
  int SmallChange = 1;
  int LargeChange = 1;
  TNotifyEvent OnChange;

  int Position() const { return position_; }
  // Sets the position (kept within Min..Max) and fires OnChange when it changed.
  void SetPosition(int position);
  void SetPositionQuietly(int position);
  // Sets the range and the position at once; OnChange when the position changed.
  void SetParams(int position, int min, int max);
  // For the backends: the user moved the bar.
  void user_moved(int position) { SetPosition(position); }

  bool focusable() const override { return true; }
  bool wants_key(uint16_t key) const override;

 private:
  int clamp(int position) const;
  int position_ = 0;
};

enum class TShapeType : uint8_t { stRectangle, stSquare, stRoundRect, stEllipse, stCircle };

// A figure drawn with Pen and Brush.
class Shape : public Control {
 public:
  explicit Shape(Control* parent);
  ControlKind kind() const override { return ControlKind::kShape; }
  TShapeType ShapeKind = TShapeType::stRectangle;
  TPen Pen;
  TBrush Brush;
  void paint(TCanvas& canvas) override;
};

// A surface the program paints in OnPaint.
class PaintBox : public Control {
 public:
  explicit PaintBox(Control* parent);
  ControlKind kind() const override { return ControlKind::kPaintBox; }
  TNotifyEvent OnPaint;
  TCanvas* const Canvas;
  void paint(TCanvas& canvas) override;
};

struct TStatusPanel {
  std::string Text;
  int Width = 50;
};

// A bar of panels with texts; the last panel takes the rest of the width.
class StatusBar : public Control {
 public:
  explicit StatusBar(Control* parent);
  ControlKind kind() const override { return ControlKind::kStatusBar; }
  std::vector<TStatusPanel> Panels;
  void paint(TCanvas& canvas) override;
};

}  // namespace orvel::platform::ui
