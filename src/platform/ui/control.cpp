/*
 * Implements what a control derives from its place in the tree: visibility, enabling, focus and
 * position are worked out by walking Parent() towards the form at each call, so a changed field
 * counts at once. The focus belongs to the form, which is why SetFocus() and Focused() go through
 * ParentForm(). Painting requests and the canvas come from the installed backend, and the canvas
 * is kept after its first use.
 */
#include "platform/ui/control.h"

#include "platform/ui/backend.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/keys.h"

namespace orvel::platform::ui {

Control::Control(Control* parent) : Component(parent) {}

Control::~Control() {
  // Owned controls go first, while this one is still a whole control.
  destroy_owned();
  // Virtual calls now resolve to Control's own versions, so a form being destroyed reports kCustom
  // and, having no parent, finds no form to notify.
  if (Form* form = ParentForm()) form->control_gone(this);
  backend().control_destroyed(*this);
}

Control* Control::Parent() const { return Owner() ? Owner()->as_control() : nullptr; }

Form* Control::ParentForm() const {
  for (const Control* c = this; c; c = c->Parent())
    if (c->kind() == ControlKind::kForm) return static_cast<Form*>(const_cast<Control*>(c));
  return nullptr;
}

void Control::SetBounds(int left, int top, int width, int height) {
  Left = left;
  Top = top;
  Width = width;
  Height = height;
}

bool Control::Showing() const {
  for (const Control* c = this; c; c = c->Parent())
    if (!c->Visible) return false;
  return true;
}

bool Control::enabled_in_tree() const {
  for (const Control* c = this; c; c = c->Parent())
    if (!c->Enabled) return false;
  return true;
}

bool Control::CanFocus() const { return focusable() && Showing() && enabled_in_tree(); }

void Control::SetFocus() {
  Form* form = ParentForm();
  if (!form || form == this || !CanFocus()) return;
  // Read before set_active_control() changes the answer; an edit that already had the focus keeps
  // its selection.
  const bool entering = form->ActiveControl() != this;
  form->set_active_control(this);
  // An edit that the program or the keyboard moves into has its text
  // selected, so what is typed replaces a proposed value instead of joining
  // it (a click places the caret instead).
  if (entering && kind() == ControlKind::kEdit && form->ActiveControl() == this) static_cast<Edit*>(this)->SelectAll();
}

bool Control::Focused() const {
  Form* form = ParentForm();
  return form && form->ActiveControl() == this;
}

void Control::Invalidate() { backend().invalidate(*this); }
void Control::Repaint() { backend().repaint(*this); }

void Control::Click() {
  if (OnClick) OnClick(this);
}

void Control::form_origin(int& x, int& y) const {
  x = 0;
  y = 0;
  // Stops short of the form, whose Left and Top are screen positions. A button at Left 10 on a
  // panel at Left 20 gives x = 30.
  for (const Control* c = this; c && c->kind() != ControlKind::kForm; c = c->Parent()) {
    x += c->Left;
    y += c->Top;
  }
}

void Control::ClientToScreen(int& x, int& y) const {
  int ox = 0, oy = 0;
  form_origin(ox, oy);
  x += ox;
  y += oy;
  if (Form* form = ParentForm()) {
    x += form->Left;
    // The height beyond ClientHeight() is counted as lying above the client area: with Top 100,
    // Height 400 and ClientHeight() 380, a client y of 5 becomes 125.
    y += form->Top + (form->Height - form->ClientHeight());
  }
}

TCanvas& Control::canvas() {
  if (!canvas_) canvas_ = backend().create_canvas(*this);
  return *canvas_;
}

bool Control::wants_key(uint16_t key) const {
  switch (key) {
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: return false;
    default: return true;
  }
}

}  // namespace orvel::platform::ui
