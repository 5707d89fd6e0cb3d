// Control: a visible component with a place on its form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/canvas.h"
#include "platform/ui/component.h"
#include "platform/ui/types.h"

namespace orvel::platform::ui {

class Form;

// What a control is, for the backends: each keeps one table from the kind to how
// it makes, updates and paints the control. A class derived from a standard
// control keeps that control's kind; a control the program derives from Control
// itself and paints through its canvas is kCustom.
enum class ControlKind : uint8_t {
  kCustom,
  kForm,
  kPanel,
  kLabel,
  kEdit,
  kButton,
  kSpeedButton,
  kCheckBox,
  kComboBox,
  kListBox,
  kMemo,
  kScrollBar,
  kShape,
  kPaintBox,
  kStatusBar,
};
inline constexpr std::size_t kControlKindCount = static_cast<std::size_t>(ControlKind::kStatusBar) + 1;

// Whether a backend's table has one entry per kind, in the order above (each
// entry names its kind), so that table[kind] is the kind's entry.
template <class Entry, std::size_t N>
constexpr bool lists_every_kind(const Entry (&table)[N]) {
  if (N != kControlKindCount) return false;
  for (std::size_t i = 0; i < N; ++i)
    if (table[i].kind != static_cast<ControlKind>(i)) return false;
  return true;
}

// The entry of kind in a table that lists_every_kind.
template <class Entry, std::size_t N>
constexpr const Entry& entry_of(const Entry (&table)[N], ControlKind kind) {
  return table[static_cast<std::size_t>(kind)];
}

// Properties are plain fields: a change made in code shows at the next moment the
// application handles messages (ProcessMessages, the message loop, a modal loop)
// and fires no event. Left and Top are relative to the parent's client area.
// Events fire only for what the user does, except where a control says otherwise.
class Control : public Component {
 public:
  // The parent is also the owner; only a form has none.
  explicit Control(Control* parent);
  ~Control() override;

  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool Visible = true;
  bool Enabled = true;
  TColor Color = clBtnFace;
  TFont Font;
  // The text shown by forms (their title), panels, labels, buttons and check boxes.
  std::string Caption;
  // Whether Tab stops at the control (for controls that take the focus).
  bool TabStop = true;

  TNotifyEvent OnClick;
  TMouseEvent OnMouseDown;
  TNotifyEvent OnEnter;  // the control got the focus
  TNotifyEvent OnExit;   // the control lost the focus
  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;
  TKeyEvent OnKeyUp;

  Control* Parent() const;
  // The form the control is on (the form itself for a form).
  Form* ParentForm() const;

  void SetBounds(int left, int top, int width, int height);
  TRect BoundsRect() const { return {Left, Top, Left + Width, Top + Height}; }
  virtual int ClientWidth() const { return Width; }
  virtual int ClientHeight() const { return Height; }
  int Right() const { return Left + Width; }
  int Bottom() const { return Top + Height; }

  void Show() { Visible = true; }
  void Hide() { Visible = false; }
  // Visible, and every parent up to and including the form visible.
  bool Showing() const;
  // Enabled, and every parent enabled.
  bool enabled_in_tree() const;

  // Whether the control can take the focus now: a kind that takes it, showing and
  // enabled.
  bool CanFocus() const;
  // Moves the form's focus to the control (OnExit of the old one, OnEnter of this
  // one); an edit that did not have it gets its text selected. Does nothing
  // when the control cannot take the focus.
  void SetFocus();
  bool Focused() const;

  // Paint again at the next moment messages are handled / at once.
  void Invalidate();
  void Repaint();
  void Refresh() { Repaint(); }

  // What a click does: OnClick (a button also sets its form's modal result).
  virtual void Click();

  // The control's client point (x, y) in screen coordinates.
  void ClientToScreen(int& x, int& y) const;
  // The top-left corner of the control in its form's client area.
  void form_origin(int& x, int& y) const;

  // The canvas the control paints on, made by the backend on first use.
  TCanvas& canvas();
  // The control's own look, painted through a canvas; backends that draw a kind
  // themselves do not call it.
  virtual void paint(TCanvas&) {}
  // What the control is to the backends.
  virtual ControlKind kind() const { return ControlKind::kCustom; }
  Control* as_control() override { return this; }
  // Whether the kind takes the focus at all.
  virtual bool focusable() const { return false; }
  // Whether the control handles Tab, Return, Escape or an arrow key itself; the ones
  // it does not handle are the form's dialog keys.
  virtual bool wants_key(uint16_t key) const;

 private:
  std::unique_ptr<TCanvas> canvas_;
};

}  // namespace orvel::platform::ui
