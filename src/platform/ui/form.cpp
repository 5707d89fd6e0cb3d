/*
 * Shows, closes and paints a form, and moves the focus among its controls. A modal run goes
 * through Show and then waits in the backend until ModalResult is set and OnCloseQuery agrees, or
 * the application terminates. While it lasts, Close only sets that result, and the loop in
 * ShowModal does the closing. Focus moves and button searches walk the component tree depth first,
 * so creation order decides both.
 */
#include "platform/ui/form.h"

#include <stdexcept>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/backend.h"
#include "platform/ui/controls.h"
#include "platform/ui/menus.h"

namespace orvel::platform::ui {

namespace {

// The controls below root in creation order, depth first.
void collect(const Control& root, std::vector<Control*>& out) {
  // A component that is not a control is skipped together with whatever it owns.
  for (Component* c : root.Components()) {
    if (Control* control = c->as_control()) {
      out.push_back(control);
      collect(*control, out);
    }
  }
}

// The first button below root, in the order collect gives, with the flag set
// that is showing and enabled. Looked for on every Return and Escape a control
// leaves to its form, so the controls are walked in place and a button is
// told by its kind (every button class reports one of the two).
Button* find_button(const Control& root, bool Button::*flag) {
  for (Component* c : root.Components()) {
    Control* control = c->as_control();
    if (!control) continue;
    const ControlKind kind = control->kind();
    if (kind == ControlKind::kButton || kind == ControlKind::kSpeedButton) {
      auto* b = static_cast<Button*>(control);
      if (b->*flag && b->Showing() && b->enabled_in_tree()) return b;
    }
    if (Button* b = find_button(*control, flag)) return b;
  }
  return nullptr;
}

}  // namespace

Form::Form() : Control(nullptr), Canvas(&canvas()) {
  Visible = false;
  Width = 640;
  Height = 480;
  Application.add_form(this);
}

Form::~Form() {
  // Done here because the base destructor runs only after the Form's own members are gone.
  destroy_owned();
  Application.remove_form(this);
}

int Form::ClientWidth() const { return Width; }

int Form::ClientHeight() const {
  bool bar = Menu && Menu->has_visible_items();
  return Height - (bar ? backend().menu_bar_height() : 0);
}

// OnResize fires before the first showing only. Visible is set before OnShow, so a Show called
// from that handler returns at once.
void Form::Show() {
  if (Visible) return;
  if (!shown_once_) {
    shown_once_ = true;
    if (OnResize) OnResize(this);
  }
  Visible = true;
  if (OnShow) OnShow(this);
  // A control that OnShow made active keeps the focus.
  if (!active_) SelectNext(nullptr, true);
}

int Form::ShowModal() {
  if (modal_ || Visible) throw std::logic_error("ShowModal: the form is already showing");
  ModalResult = mrNone;
  modal_ = true;
  // Runs on every way out, including an exception from a handler, so the form never stays modal.
  struct Restore {
    Form& form;
    ~Restore() {
      form.modal_ = false;
      form.Visible = false;
      backend().modal_ended(form);
    }
  } restore{*this};
  WaitSuspension asking;
  Show();
  for (;;) {
    backend().run_modal(*this);
    if (Application.Terminated()) {
      if (ModalResult == mrNone) ModalResult = mrCancel;
      break;
    }
    if (ModalResult == mrNone) continue;
    bool can_close = true;
    if (OnCloseQuery) OnCloseQuery(this, can_close);
    if (can_close) break;
    // Without this reset a refused close would be asked again the next time run_modal returns,
    // with no new choice made.
    ModalResult = mrNone;
  }
  return ModalResult;
}

void Form::Close() {
  if (modal_) {
    ModalResult = mrCancel;
    return;
  }
  bool can_close = true;
  if (OnCloseQuery) OnCloseQuery(this, can_close);
  if (!can_close) return;
  Visible = false;
  if (Application.MainForm == this) Application.Terminate();
}

void Form::SelectNext(Control* current, bool forward) {
  std::vector<Control*> all;
  collect(*this, all);
  const int n = static_cast<int>(all.size());
  if (n == 0) return;
  int start = -1;
  for (int i = 0; i < n; ++i)
    if (all[static_cast<size_t>(i)] == current) start = i;
  if (start < 0) start = forward ? -1 : n;
  for (int step = 1; step <= n; ++step) {
    // Adding n before the second remainder keeps the index from going negative: with n = 4, going
    // back from 0 gives -1, then 3. The last step comes back to current itself.
    int i = ((start + (forward ? step : -step)) % n + n) % n;
    Control* c = all[static_cast<size_t>(i)];
    if (c->TabStop && c->CanFocus()) {
      c->SetFocus();
      return;
    }
  }
}

Button* Form::default_button() const { return find_button(*this, &Button::Default); }
Button* Form::cancel_button() const { return find_button(*this, &Button::Cancel); }

void Form::paint(TCanvas& canvas) {
  canvas.Brush.Color = Color;
  canvas.Brush.Style = TBrushStyle::bsSolid;
  canvas.FillRect({0, 0, ClientWidth(), ClientHeight()});
  if (OnPaint) OnPaint(this);
}

void Form::set_active_control(Control* control) {
  if (control == active_) return;
  Control* old = active_;
  // Changed before the handlers run, so both already see the new active control.
  active_ = control;
  if (old && old->OnExit) old->OnExit(old);
  if (control && control->OnEnter) control->OnEnter(control);
}

// Drops the pointer without calling OnExit.
void Form::control_gone(Control* control) {
  if (active_ == control) active_ = nullptr;
}

}  // namespace orvel::platform::ui
