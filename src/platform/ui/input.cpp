/*
 * Routes keys, characters, mouse presses and focus changes from a backend to the form and its
 * controls. A key press passes through the menu, the dialog keys, the form's preview handler and
 * the control's handler, and stops at the first that takes it. Keys and characters travel by
 * reference: setting one to 0 marks it as consumed, and any other change is seen by the next
 * handler.
 */
#include "platform/ui/input.h"

#include "platform/ui/application.h"
#include "platform/ui/backend.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/keys.h"
#include "platform/ui/menus.h"

namespace orvel::platform::ui {

namespace {

// Tab, Return, Escape and the arrows when the control leaves them to the form.
bool dialog_key(Form& form, Control& target, uint16_t key, TShiftState shift) {
  // The control has first claim, so a control that wants Return or the arrows keeps them from the
  // form. Alt combinations are left alone as well.
  if (target.wants_key(key) || (shift & ssAlt)) return false;
  switch (key) {
    case VK_TAB:
      if (shift & ssCtrl) return false;
      // The second argument is the direction: true moves forward, and Shift turns it to false.
      form.SelectNext(&target, (shift & ssShift) == 0);
      return true;
    case VK_RETURN: {
      if (shift & (ssCtrl | ssShift)) return false;
      // A focused button wins over the form's default one.
      Button* b = dynamic_cast<Button*>(&target);
      if (!b) b = form.default_button();
      if (!b) return false;
      b->Click();
      return true;
    }
    case VK_ESCAPE: {
      if (shift & (ssCtrl | ssShift)) return false;
      Button* b = form.cancel_button();
      if (!b) return false;
      b->Click();
      return true;
    }
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      // With the form itself as target there is no focused control to move from, so arrows go on
      // to its handlers. Tab has no such check.
      if (&target == &form) return false;
      form.SelectNext(&target, key == VK_RIGHT || key == VK_DOWN);
      return true;
    default: return false;
  }
}

// The title of the main menu that Alt with the key opens; -1 when none.
int menu_title_for_key(const MainMenu& menu, uint16_t key, TShiftState shift, char typed) {
  // Alt must be down without Ctrl; Shift makes no difference.
  if ((shift & (ssAlt | ssCtrl)) != ssAlt || !menu.has_visible_items()) return -1;
  // The candidates are tried from most to least specific, and zeros are skipped. For the N key
  // with typed unknown, 'N' is tried first and then the Cyrillic 0xCD.
  for (char letter : {typed, key >= 'A' && key <= 'Z' ? static_cast<char>(key) : '\0', phonetic_cyrillic(key)}) {
    const int title = letter ? menu.title_for_letter(letter) : -1;
    if (title >= 0) return title;
  }
  return -1;
}

}  // namespace

Control& key_target(Control& control) {
  if (control.kind() == ControlKind::kForm)
    if (Control* focused = static_cast<Form&>(control).ActiveControl()) return *focused;
  return control;
}

bool deliver_key_down(Control& target, uint16_t& key, TShiftState shift, char typed) {
  Form* form = target.ParentForm();
  // Without a form nothing is delivered, not even to the control's own OnKeyDown.
  if (!form) return false;
  if (form->Menu) {
    // Both sides use the packed form: Ctrl+F5 becomes 0x74 | 0x4000 = 0x4074. A zero key without
    // shift bits packs to 0, which FindShortCut rejects.
    if (MenuItem* item = form->Menu->Items->FindShortCut(ShortCut(key, shift))) {
      // Cleared before the item runs, so the key counts as consumed whatever OnClick does.
      key = 0;
      item->Click();
      return true;
    }
    // F10 opens the menu bar, as the desktop's windows do; Alt with a title's
    // letter opens that title's menu.
    const int title = menu_title_for_key(*form->Menu, key, shift, typed);
    if (title >= 0 || (key == VK_F10 && shift == 0 && form->Menu->has_visible_items())) {
      key = 0;
      // A named local, so that it lives until open_menu_bar returns. For F10 the title passed is
      // -1.
      WaitSuspension asking;
      backend().open_menu_bar(*form, title);
      return true;
    }
  }
  if (key == 0) return false;  // a letter that opened no menu
  if (dialog_key(*form, target, key, shift)) {
    key = 0;
    return true;
  }
  // The form != &target test keeps a form that is itself the target from getting the same key
  // twice.
  if (form->KeyPreview && form != &target && form->OnKeyDown) {
    form->OnKeyDown(form, key, shift);
    if (key == 0) return false;
  }
  if (target.OnKeyDown) target.OnKeyDown(&target, key, shift);
  return false;
}

void deliver_key_press(Control& target, char& ch) {
  Form* form = target.ParentForm();
  if (form && form->KeyPreview && form != &target && form->OnKeyPress) {
    form->OnKeyPress(form, ch);
    if (ch == 0) return;
  }
  if (target.OnKeyPress) target.OnKeyPress(&target, ch);
}

// There is no menu or dialog step here, so the release of a key that was taken on the way down
// still reaches the handlers.
void deliver_key_up(Control& target, uint16_t& key, TShiftState shift) {
  Form* form = target.ParentForm();
  if (form && form->KeyPreview && form != &target && form->OnKeyUp) {
    form->OnKeyUp(form, key, shift);
    if (key == 0) return;
  }
  if (target.OnKeyUp) target.OnKeyUp(&target, key, shift);
}

// The focus moves before OnMouseDown, so the handler already sees the new active control. Buttons
// other than the left one leave the focus where it is.
void deliver_mouse_down(Control& target, TMouseButton button, TShiftState shift, int x, int y) {
  if (!target.enabled_in_tree()) return;
  // A click focuses without selecting an edit's text (SetFocus would).
  if (button == TMouseButton::mbLeft && target.CanFocus())
    if (Form* form = target.ParentForm(); form && form != &target) form->set_active_control(&target);
  if (target.OnMouseDown) target.OnMouseDown(&target, button, shift, x, y);
}

// Focusing the form itself clears its active control, after which key_target gives the form.
void deliver_focus(Control& control) {
  if (Form* form = control.ParentForm()) form->set_active_control(form == &control ? nullptr : &control);
}

}  // namespace orvel::platform::ui
