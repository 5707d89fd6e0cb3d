/*
 * Carries input from FLTK widgets to the model and the model's painting to the screen. A widget's
 * handle turns the current event into Windows key codes, shift flags, Windows-1251 characters and
 * control-relative coordinates, passes them on through the route functions, and then decides
 * whether FLTK's own handling still runs. A handler in the model may destroy the control; its peer
 * then clears the widget's control pointer, so code that needs the control after such a call tests
 * it again. Painting goes the other way: a draw method calls paint_control, which opens the
 * control's FlCanvas just for that paint. Menus are flattened from the MenuItem tree into arrays
 * that point back at the model's items.
 */
#include "platform/ui/fltk/fltk_widgets.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/fl_utf8.h>
#include <FL/x.H>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/text.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/fltk/fltk_widget_kinds.h"
#include "platform/ui/fltk/font_config.h"
#include "platform/ui/form.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/menus.h"

namespace orvel::platform::ui::fltk {

// Colours, fonts, keys

Fl_Color to_fl_color(TColor color) {
  TColor rgb = ColorToRGB(color);
  return fl_rgb_color(static_cast<uchar>(GetRValue(rgb)), static_cast<uchar>(GetGValue(rgb)),
                      static_cast<uchar>(GetBValue(rgb)));
}

Fl_Font to_fl_font(const TFont& font) {
  // Part of the name is enough: "Times New Roman" and "Courier New" match, while "Arial" and any
  // other name fall back to Helvetica. Bold is a bit added to the face.
  std::string name = lower_cp1251(font.Name);
  Fl_Font face = FL_HELVETICA;
  if (name.find("times") != std::string::npos) face = FL_TIMES;
  else if (name.find("courier") != std::string::npos) face = FL_COURIER;
  return font.Bold ? face | FL_BOLD : face;
}

// Points become pixels at 96 per inch, and adding 36, half of 72, rounds to the nearest. Size 8
// gives (768 + 36) / 72 = 11. Zero and negative sizes end up as 1.
int to_fl_size(const TFont& font) { return std::max(1, (font.Size * 96 + 36) / 72); }

namespace {

// A key of a Cyrillic layout gives a Cyrillic key symbol; its key code is the
// key's place on a standard keyboard, which names its Latin key.
uint16_t vk_by_place() {
  // Only a key event carries a key code, so with any other current X event there is nothing to
  // look up.
  if (!fl_xevent || (fl_xevent->type != KeyPress && fl_xevent->type != KeyRelease)) return 0;
  struct Row {
    unsigned first;
    const char* keys;
  };
  // Each row lists neighbouring keys from its first key code on. Code 26 falls in the row starting
  // at 24, at index 2, and so means E. Codes in no row give 0.
  static const Row rows[] = {{10, "1234567890-="}, {24, "QWERTYUIOP[]"}, {38, "ASDFGHJKL;'`"},
                             {51, "\\ZXCVBNM,./"}};
  unsigned code = fl_xevent->xkey.keycode;
  for (const auto& row : rows) {
    size_t n = std::char_traits<char>::length(row.keys);
    if (code >= row.first && code < row.first + n)
      return key_for_char(static_cast<unsigned char>(row.keys[code - row.first]));
  }
  return 0;
}

}  // namespace

uint16_t event_vk() {
  int k = Fl::event_key();
  // X11 keeps its Cyrillic key symbols in 0x0600 to 0x06FF. This test comes first because such a
  // symbol says nothing about the Latin key.
  if ((k & 0xFF00) == 0x0600) return vk_by_place();
  // Windows letter codes are the capitals, so 'a' (97) becomes 65.
  if (k >= 'a' && k <= 'z') return static_cast<uint16_t>(k - 32);
  if ((k >= '0' && k <= '9') || (k >= 'A' && k <= 'Z')) return static_cast<uint16_t>(k);
  // FL_F + 1 is F1, hence the - 1: F5 gives VK_F1 + 4.
  if (k > FL_F && k <= FL_F + 24) return static_cast<uint16_t>(VK_F1 + (k - FL_F - 1));
  if (k >= FL_KP + '0' && k <= FL_KP + '9') return static_cast<uint16_t>(VK_NUMPAD0 + (k - FL_KP - '0'));
  switch (k) {
    case ' ': return VK_SPACE;
    case FL_BackSpace: return VK_BACK;
    case FL_Tab: return VK_TAB;
    case FL_Enter:
    case FL_KP_Enter: return VK_RETURN;
    case FL_Escape: return VK_ESCAPE;
    case FL_Pause: return VK_PAUSE;
    case FL_Caps_Lock: return VK_CAPITAL;
    case FL_Page_Up: return VK_PRIOR;
    case FL_Page_Down: return VK_NEXT;
    case FL_End: return VK_END;
    case FL_Home: return VK_HOME;
    case FL_Left: return VK_LEFT;
    case FL_Up: return VK_UP;
    case FL_Right: return VK_RIGHT;
    case FL_Down: return VK_DOWN;
    case FL_Insert: return VK_INSERT;
    case FL_Delete: return VK_DELETE;
    case FL_Shift_L:
    case FL_Shift_R: return VK_SHIFT;
    case FL_Control_L:
    case FL_Control_R: return VK_CONTROL;
    case FL_Alt_L:
    case FL_Alt_R: return VK_MENU;
    case FL_KP + '*': return VK_MULTIPLY;
    case FL_KP + '+': return VK_ADD;
    case FL_KP + '-': return VK_SUBTRACT;
    case FL_KP + '.':
    case FL_KP + ',': return VK_DECIMAL;
    case FL_KP + '/': return VK_DIVIDE;
    default: break;
  }
  // The punctuation keys of a plain keyboard give the same codes as their characters.
  if (k > 32 && k < 127) return key_for_char(static_cast<unsigned char>(k));
  // 0 stands for a key without a known code; route_key_down then delivers no ordinary key down and
  // only the character, if there is one.
  return 0;
}

TShiftState event_shift() {
  // Covers the modifier keys only; route_mouse_down adds the flag of the mouse button.
  int s = Fl::event_state();
  TShiftState out = 0;
  if (s & FL_SHIFT) out |= ssShift;
  if (s & FL_CTRL) out |= ssCtrl;
  if (s & FL_ALT) out |= ssAlt;
  return out;
}

char event_char() {
  if (Fl::event_state(FL_ALT)) return 0;  // Alt+key types nothing
  int k = Fl::event_key();
  // These keys are settled by key rather than by the event's text. Delete is a key without a
  // character, so it gives 0 here.
  switch (k) {
    case FL_Enter:
    case FL_KP_Enter: return '\r';
    case FL_BackSpace: return '\b';
    case FL_Escape: return 27;
    case FL_Tab: return '\t';
    case FL_Delete: return 0;
    default: break;
  }
  if (Fl::event_state(FL_CTRL)) {
    // Ctrl with a letter gives its control code: Ctrl+C is 'c' - 'a' + 1 = 3, the value a
    // read-only memo looks for.
    if (k >= 'a' && k <= 'z') return static_cast<char>(k - 'a' + 1);
    return 0;
  }
  return event_layout_char();
}

char event_layout_char() {
  if (Fl::event_length() <= 0) return 0;
  const char* text = Fl::event_text();
  int len = 0;
  // Only the first character of the event's text is used. Control codes and 127 are dropped
  // because event_char deals with those keys itself. Unlike event_char, this ignores Ctrl and Alt,
  // so the letter of an Alt combination is still available for menus.
  unsigned cp = fl_utf8decode(text, text + Fl::event_length(), &len);
  if (cp < 32 || cp == 127) return 0;
  return static_cast<char>(unicode_to_cp1251(cp));
}

// Routing to the model

KeyOutcome route_key_down(Bound& bound) {
  KeyOutcome out;
  // Reported as handled so that the widget does not act on a key for a control that is gone.
  if (!bound.control) {
    out.handled = true;
    return out;
  }
  Control& target = key_target(*bound.control);
  // Everything is read from the event before the first delivery: a handler that runs its own event
  // loop, for a dialog say, would replace FLTK's current event.
  uint16_t key = event_vk();
  char ch = event_char();
  TShiftState shift = event_shift();
  const char typed = event_layout_char();
  // Alt with a letter of a key whose place is unknown may still open a menu.
  if (!key && (shift & ssAlt) && typed) {
    uint16_t none = 0;
    if (deliver_key_down(target, none, shift, typed) || !bound.control) {
      out.handled = true;
      return out;
    }
  }
  if (key) {
    out.key = key;
    bool taken = deliver_key_down(target, out.key, shift, typed);
    // A key taken by the handler stops here, so its character is not delivered as well.
    if (taken || !bound.control) {
      out.handled = true;
      return out;
    }
  }
  if (ch) {
    // The handler may change or clear the character. The result goes back in out.ch, and callers
    // compare it with what was typed.
    deliver_key_press(target, ch);
    if (!bound.control) {
      out.handled = true;
      return out;
    }
  }
  out.ch = ch;
  return out;
}

void route_key_up(Bound& bound) {
  if (!bound.control) return;
  uint16_t key = event_vk();
  if (key) deliver_key_up(key_target(*bound.control), key, event_shift());
}

void route_mouse_down(Bound& bound, Fl_Widget& widget) {
  if (!bound.control) return;
  TMouseButton button = TMouseButton::mbLeft;
  TShiftState shift = event_shift();
  switch (Fl::event_button()) {
    case FL_RIGHT_MOUSE:
      button = TMouseButton::mbRight;
      shift |= ssRight;
      break;
    case FL_MIDDLE_MOUSE:
      button = TMouseButton::mbMiddle;
      shift |= ssMiddle;
      break;
    // Every button other than right and middle counts as the left one.
    default: shift |= ssLeft; break;
  }
  int x = Fl::event_x(), y = Fl::event_y();
  // Event positions are relative to the window. For the form only the menu bar is taken off: y 50
  // under a bar of 24 becomes 26. A child's own x and y are also relative to the window, even
  // inside a panel, so one subtraction is enough.
  if (auto* window = dynamic_cast<FormWindow*>(&widget)) {
    y -= window->menu_height;
  } else {
    x -= widget.x();
    y -= widget.y();
  }
  deliver_mouse_down(*bound.control, button, shift, x, y);
}

bool ApplyingModel = false;

void route_focus(Bound& bound) {
  if (!bound.control) return;
  // While the model is applied, FLTK moves the focus by itself off a widget
  // that is hidden or switched off. When the model's form has a focused
  // control that can take the keyboard, that control gets it at the end of
  // the pass: FLTK's pick is nobody's choice and must not reach the model
  // (it would, say, run the input line's entry and close a list just shown).
  if (ApplyingModel) {
    Form* form = bound.control->ParentForm();
    Control* wanted = form ? form->ActiveControl() : nullptr;
    // The focus is held back only when the form wants a different control that can take it. With
    // no active control, or with this one active, it is passed on as usual.
    if (wanted && wanted != bound.control && wanted->CanFocus()) return;
  }
  deliver_focus(*bound.control);
}

// Canvas

bool FlCanvas::drawing() {
  // FLTK draws only during a paint. A call at any other time draws nothing and asks for a repaint,
  // in which the control's paint can draw.
  if (active_) return true;
  control_.Invalidate();
  return false;
}

void FlCanvas::use_pen() {
  fl_color(to_fl_color(Pen.Color));
  int style = Pen.Style == TPenStyle::psDash ? FL_DASH : Pen.Style == TPenStyle::psDot ? FL_DOT : FL_SOLID;
  // FLTK takes width 0 as a default line, so at least 1 is passed. The style is global to FLTK's
  // drawing, which is why callers set it back with fl_line_style(0): the next widget drawn would
  // inherit it.
  fl_line_style(style, std::max(1, Pen.Width));
}

void FlCanvas::FillRect(const TRect& r) {
  // drawing() is tested first, so a call outside a paint asks for a repaint whatever the brush or
  // size.
  if (!drawing() || Brush.Style == TBrushStyle::bsClear || r.Width() <= 0 || r.Height() <= 0) return;
  fl_color(to_fl_color(Brush.Color));
  fl_rectf(ox_ + r.Left, oy_ + r.Top, r.Width(), r.Height());
}

void FlCanvas::Rectangle(int left, int top, int right, int bottom) {
  // Right and bottom are exclusive: left 2 and right 10 cover the 8 columns 2 to 9. An empty or
  // inverted rectangle draws nothing.
  if (!drawing() || right <= left || bottom <= top) return;
  if (Brush.Style == TBrushStyle::bsSolid) {
    fl_color(to_fl_color(Brush.Color));
    fl_rectf(ox_ + left, oy_ + top, right - left, bottom - top);
  }
  if (Pen.Style != TPenStyle::psClear) {
    use_pen();
    fl_rect(ox_ + left, oy_ + top, right - left, bottom - top);
    fl_line_style(0);
  }
}

void FlCanvas::Ellipse(int left, int top, int right, int bottom) {
  if (!drawing() || right <= left || bottom <= top) return;
  if (Brush.Style == TBrushStyle::bsSolid) {
    fl_color(to_fl_color(Brush.Color));
    // The fill comes before the outline, so the pen's line lies on top; 0 to 360 degrees is the
    // whole ellipse.
    fl_pie(ox_ + left, oy_ + top, right - left, bottom - top, 0, 360);
  }
  if (Pen.Style != TPenStyle::psClear) {
    use_pen();
    fl_arc(ox_ + left, oy_ + top, right - left, bottom - top, 0, 360);
    fl_line_style(0);
  }
}

void FlCanvas::MoveTo(int x, int y) {
  x_ = x;
  y_ = y;
}

void FlCanvas::LineTo(int x, int y) {
  if (drawing() && Pen.Style != TPenStyle::psClear) {
    use_pen();
    fl_line(ox_ + x_, oy_ + y_, ox_ + x, oy_ + y);
    fl_line_style(0);
  }
  // The position moves even when nothing was drawn, so a chain of LineTo calls keeps its points
  // with a clear pen or outside a paint.
  MoveTo(x, y);
}

void FlCanvas::TextOut(int x, int y, std::string_view text) {
  if (!drawing()) return;
  wait_for_font_config();
  std::string u = cp1251_to_utf8(text);
  fl_font(to_fl_font(Font), to_fl_size(Font));
  // A solid brush paints a background exactly as wide as the text; any other style leaves what is
  // already there.
  if (Brush.Style == TBrushStyle::bsSolid) {
    fl_color(to_fl_color(Brush.Color));
    fl_rectf(ox_ + x, oy_ + y, static_cast<int>(std::lround(fl_width(u.c_str(), static_cast<int>(u.size())))),
             fl_height());
  }
  fl_color(to_fl_color(Font.Color));
  // The caller's y is the top of the text, while fl_draw wants the baseline. With a height of 15
  // and a descent of 3, text at y 20 gets its baseline at 32.
  fl_draw(u.c_str(), static_cast<int>(u.size()), ox_ + x, oy_ + y + fl_height() - fl_descent());
}

// Measuring does not ask for drawing(), so it also works outside a paint and causes no repaint.
// The rounding is the same as for the background in TextOut.
int FlCanvas::TextWidth(std::string_view text) {
  wait_for_font_config();
  std::string u = cp1251_to_utf8(text);
  fl_font(to_fl_font(Font), to_fl_size(Font));
  return static_cast<int>(std::lround(fl_width(u.c_str(), static_cast<int>(u.size()))));
}

int FlCanvas::TextHeight(std::string_view) {
  wait_for_font_config();
  fl_font(to_fl_font(Font), to_fl_size(Font));
  return fl_height();
}

void paint_control(Control& control, int x, int y, int w, int h) {
  auto* canvas = dynamic_cast<FlCanvas*>(&control.canvas());
  if (!canvas) return;
  // The destructor closes the canvas and removes the clip even if paint throws. A clip left on
  // FLTK's stack would cut off whatever is drawn afterwards.
  struct Scope {
    FlCanvas& canvas;
    Scope(FlCanvas& c, int x, int y, int w, int h) : canvas(c) {
      fl_push_clip(x, y, w, h);
      canvas.begin(x, y);
    }
    ~Scope() {
      canvas.end();
      fl_pop_clip();
    }
  } scope(*canvas, x, y, w, h);
  control.paint(*canvas);
}

// Widgets

namespace {

void close_cb(Fl_Widget* w, void*) {
  // Escape is the program's key, never a close.
  if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
  auto* window = static_cast<FormWindow*>(w);
  // A callback of its own replaces FLTK's default, which hides the window. Here the window stays
  // as it is and the model decides.
  if (window->control) Application.UserClose(*static_cast<Form*>(window->control));
}

bool is_left_release_inside(Fl_Widget& w) {
  // FLTK sends the release to the widget that took the press, so testing the position makes a
  // press dragged off the widget no click.
  return Fl::event_button() == FL_LEFT_MOUSE && Fl::event_inside(&w);
}

}  // namespace

FormWindow::FormWindow(Form& form, int w, int h) : Fl_Double_Window(w, h) {
  control = &form;
  // A group's constructor makes it the current group; without end() widgets created later would be
  // added to it by themselves.
  end();
  // With no resizable child FLTK does not stretch the children when the window changes size; their
  // places come from the model.
  resizable(nullptr);
  callback(close_cb);
}

int FormWindow::handle(int event) {
  switch (event) {
    case FL_KEYBOARD:
    case FL_SHORTCUT:
      // Reaches the window only when no widget of ours has the focus.
      route_key_down(*this);
      return 1;
    case FL_KEYUP:
      route_key_up(*this);
      return 1;
    case FL_PUSH:
      // The children get the press first. Only one that none of them takes counts as a press on
      // the form.
      if (Fl_Double_Window::handle(event)) return 1;
      route_mouse_down(*this, *this);
      return 1;
    case FL_FOCUS: {
      // The window got the keyboard back (a dialog over it closed): the
      // form's own focused control takes it, not the first widget that will.
      auto* form = static_cast<Form*>(control);
      Control* active = form ? form->ActiveControl() : nullptr;
      Fl_Widget* w = active && active->CanFocus() ? widget_of(active) : nullptr;
      if (w && w != this && w->take_focus()) return 1;
      // A control the model has just shown (a list opened by a menu item) is
      // not on the screen until the model's next pass, which gives it the
      // keyboard then; FLTK's own pick of the first widget that will take it
      // would reach the model as a move and close that list.
      if (w && w != this && !w->visible_r()) {
        Fl::focus(this);
        return 1;
      }
      return Fl_Double_Window::handle(event);
    }
    case FL_MOUSEWHEEL: {
      if (Fl_Double_Window::handle(event)) return 1;
      auto* form = static_cast<Form*>(control);
      if (!form || !form->OnMouseWheel || Fl::event_dy() == 0) return 1;
      // FLTK counts wheel steps downwards as positive, Windows gives 120 per step upwards: one
      // step down is -120. The position is taken from below the menu bar.
      form->OnMouseWheel(form, event_shift(), -120 * Fl::event_dy(), Fl::event_x(), Fl::event_y() - menu_height);
      return 1;
    }
    default: return Fl_Double_Window::handle(event);
  }
}

void FormWindow::draw() {
  // When only children are damaged the form's own surface is still good, and painting it would
  // wipe over children that are not drawn again.
  if ((damage() & ~FL_DAMAGE_CHILD) && control) paint_control(*control, 0, menu_height, w(), h() - menu_height);
  draw_children();
}

void FormWindow::resize(int x, int y, int w, int h) {
  // Compared before the base class takes over the new size, after which both would be equal.
  bool size_changed = w != this->w() || h != this->h();
  Fl_Double_Window::resize(x, y, w, h);
  if (menu_bar) menu_bar->resize(0, 0, w, menu_height);
  if (!control) return;
  Form& form = *static_cast<Form*>(control);
  // The model learns of a move as well as of a new size; only a new size goes on to the layout
  // below. Height is that of the whole window, menu bar included.
  form.Left = x;
  form.Top = y;
  form.Width = w;
  form.Height = h;
  if (!size_changed) return;
  // While the program waits inside an operation the new size is laid out
  // once the operation has returned (a layout is no handler to run in the
  // middle of one).
  if ((defer_resize && *defer_resize) || !Application.DeliversInput(form)) {
    // Only noted here: the handler is not run, and the flag stays for whoever ends the waiting.
    resize_pending = true;
  } else if (form.OnResize) {
    form.OnResize(&form);
  }
}

PanelGroup::PanelGroup(Control& c) : Fl_Group(0, 0, 1, 1) {
  control = &c;
  end();
  resizable(nullptr);
  // No box is drawn, as paint_control paints the panel's surface. Clipping keeps children that
  // reach past the panel's edge from showing outside it.
  box(FL_NO_BOX);
  clip_children(1);
}

int PanelGroup::handle(int event) {
  switch (event) {
    case FL_PUSH:
      // As in the form, a press that a child takes is not a press on the panel.
      if (Fl_Group::handle(event)) return 1;
      route_mouse_down(*this, *this);
      return 1;
    case FL_RELEASE:
      if (control && is_left_release_inside(*this)) control->Click();
      return 1;
    default: return Fl_Group::handle(event);
  }
}

void PanelGroup::draw() {
  if ((damage() & ~FL_DAMAGE_CHILD) && control) paint_control(*control, x(), y(), w(), h());
  draw_children();
}

CanvasBox::CanvasBox(Control& c) : Fl_Widget(0, 0, 1, 1) {
  control = &c;
  box(FL_NO_BOX);
}

int CanvasBox::handle(int event) {
  switch (event) {
    case FL_PUSH:
      route_mouse_down(*this, *this);
      // Taking the press is what makes FLTK send the matching release here; without it there would
      // be no Click.
      return 1;
    case FL_RELEASE:
      if (control && is_left_release_inside(*this)) control->Click();
      return 1;
    default: return 0;
  }
}

void CanvasBox::draw() {
  if (control) paint_control(*control, x(), y(), w(), h());
}

ListWidget::ListWidget(Control& c) : Fl_Widget(0, 0, 1, 1) {
  control = &c;
  box(FL_DOWN_BOX);
}

int ListWidget::handle(int event) {
  switch (event) {
    case FL_FOCUS:
      // The list is drawn differently with the focus, hence the redraw here and on losing it.
      // Returning 1 accepts the focus.
      route_focus(*this);
      redraw();
      return 1;
    case FL_UNFOCUS:
      redraw();
      return 1;
    case FL_PUSH:
      route_mouse_down(*this, *this);
      // The mouse handler may have destroyed the control. click_at counts from inside the border:
      // with the event at 50, the widget at 40 and a border of 2 it gets 8.
      if (control)
        static_cast<ListBox*>(control)->click_at(Fl::event_x() - x() - Fl::box_dx(box()),
                                                 Fl::event_y() - y() - Fl::box_dy(box()));
      return 1;
    case FL_KEYBOARD: {
      KeyOutcome o = route_key_down(*this);
      if (!o.handled && o.key && control) static_cast<ListBox*>(control)->navigate(o.key);
      return 1;
    }
    case FL_KEYUP:
      route_key_up(*this);
      return 1;
    case FL_MOUSEWHEEL: {
      if (!control) return 1;
      auto& list = *static_cast<ListBox*>(control);
      // Three rows a step, stopping when the last row is in view: 20 items with 8 visible rows
      // allow a TopIndex up to 12. The inner max keeps the upper limit at 0 for a list shorter
      // than its widget, as clamp needs an ordered range.
      list.TopIndex = std::clamp(list.TopIndex + 3 * Fl::event_dy(), 0,
                                 std::max(0, list.Items.Count() - list.visible_rows()));
      redraw();
      return 1;
    }
    default: return 0;
  }
}

void ListWidget::draw() {
  draw_box();
  int dx = Fl::box_dx(box()), dy = Fl::box_dy(box());
  // The control paints inside the border, so its 0,0 is the same point click_at counts from.
  if (control) paint_control(*control, x() + dx, y() + dy, w() - Fl::box_dw(box()), h() - Fl::box_dh(box()));
}

InputWidget::InputWidget(Control& c) : Fl_Input(0, 0, 1, 1) {
  control = &c;
  // The callback runs at each change, so the model's text keeps up with typing. A value set by
  // update_edit does not run it.
  when(FL_WHEN_CHANGED);
  callback([](Fl_Widget* w, void*) {
    auto* input = static_cast<InputWidget*>(w);
    if (input->control) static_cast<Edit*>(input->control)->user_changed_text(utf8_to_cp1251(input->value()));
  });
}

int InputWidget::handle(int event) {
  switch (event) {
    case FL_KEYBOARD: {
      // Read before the handlers run, to tell later a key that types nothing from one whose
      // character was cleared.
      char typed = event_char();
      KeyOutcome o = route_key_down(*this);
      if (o.handled || !control) return 1;
      auto& edit = *static_cast<Edit*>(control);
      auto c = static_cast<unsigned char>(o.ch);
      // Printable characters are put in here and not by FLTK, so that a character changed by the
      // handler is the one inserted and the length limit can be applied first.
      if (c >= 32 && c != 127) {
        if (edit.ReadOnly) return 1;
        // The mark may lie on either side of the caret, so the two are put in order. Without a
        // selection they are equal and the text is simply inserted.
        int a = std::min(position(), mark()), b = std::max(position(), mark());
        std::string u = cp1251_to_utf8(std::string(1, o.ch));
        std::string after = std::string(value(), static_cast<size_t>(a)) + u + std::string(value() + b);
        // The limit applies to the resulting text in Windows-1251 characters, not bytes. At
        // MaxLength 5, "hello" takes no sixth letter, but typing over a selected "ll" gives 4 and
        // passes. 0 means no limit.
        if (edit.MaxLength > 0 && utf8_to_cp1251(after).size() > static_cast<size_t>(edit.MaxLength)) return 1;
        // replace runs the widget's callback, which passes the new text to the model.
        replace(a, b, u.c_str(), static_cast<int>(u.size()));
        return 1;
      }
      // The model has already had Enter, Escape and Tab; FLTK would act on them again in its own
      // way.
      if (c == '\r' || c == 27 || c == '\t') return 1;
      // Keys go no further than the focused control, whatever the widget does.
      if (c != 0) {
        Fl_Input::handle(event);  // Backspace, Ctrl+C, Ctrl+V ...
      } else if (o.key != 0 && typed == 0) {
        Fl_Input::handle(event);  // the key alone, unless its character was eaten
      }
      return 1;
    }
    default: return route_common_event<Fl_Input>(*this, event);
  }
}

namespace {

void button_cb(Fl_Widget* w, void*) {
  // Shared by push buttons and check boxes. dynamic_cast is needed to get from the FLTK base to
  // the Bound base of the same object.
  auto* b = dynamic_cast<Bound*>(w);
  if (b && b->control) b->control->Click();
}

}  // namespace

ButtonWidget::ButtonWidget(Control& c) : Fl_Button(0, 0, 1, 1) {
  control = &c;
  callback(button_cb);
}

namespace {

// A key down on a button or check box: Space clicks it, unless the key was taken.
void route_space_click(Bound& bound) {
  KeyOutcome o = route_key_down(bound);
  // The character is tested after the handlers have seen it, so a Space they cleared does not
  // click. The click goes straight to the model, not through the button's callback.
  if (!o.handled && o.ch == ' ' && bound.control) bound.control->Click();
}

}  // namespace

int ButtonWidget::handle(int event) {
  if (event == FL_KEYBOARD) {
    route_space_click(*this);
    return 1;
  }
  // This keeps speed buttons, made without visible focus, from taking the keyboard away from the
  // control in use.
  if (event == FL_FOCUS && !visible_focus()) return 0;
  return route_common_event<Fl_Button>(*this, event);
}

CheckWidget::CheckWidget(Control& c) : Fl_Check_Button(0, 0, 1, 1) {
  control = &c;
  // On a mouse click FLTK has already switched the box before the callback runs; the next sync
  // sets it to whatever the model's Checked says.
  callback(button_cb);
}

int CheckWidget::handle(int event) {
  if (event == FL_KEYBOARD) {
    route_space_click(*this);
    return 1;
  }
  return route_common_event<Fl_Check_Button>(*this, event);
}

ChoiceWidget::ChoiceWidget(Control& c) : Fl_Choice(0, 0, 1, 1) {
  control = &c;
  when(FL_WHEN_CHANGED);
  callback([](Fl_Widget* w, void*) {
    auto* choice = static_cast<ChoiceWidget*>(w);
    // The list has no submenus, so the widget's index is also the index in the combo box's items.
    if (choice->control) static_cast<ComboBox*>(choice->control)->user_chose(choice->value());
  });
}

// The arrows, Home and End choose in the model, as a closed drop-down list
// does; the widget keeps the rest (Space opens its list).
int ChoiceWidget::handle(int event) {
  if (event != FL_KEYBOARD) return route_common_event<Fl_Choice>(*this, event);
  KeyOutcome o = route_key_down(*this);
  // navigate is tried first, and only a key it declines reaches FLTK. Otherwise one arrow press
  // could choose twice.
  if (!o.handled && control && o.key && !static_cast<ComboBox*>(control)->navigate(o.key)) Fl_Choice::handle(event);
  return 1;
}

namespace {

void memo_modified(int, int, int, int, const char*, void* data) {
  auto* memo = static_cast<MemoWidget*>(data);
  // Text that update_memo is putting in came from the model and must not go back to it.
  if (memo->applying || !memo->control) return;
  // text() returns a copy that the caller has to free.
  char* text = memo->text->text();
  static_cast<Memo*>(memo->control)->Lines.SetText(utf8_to_cp1251(text));
  std::free(text);
}

bool navigation_key(uint16_t key) {
  switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END: return true;
    default: return false;
  }
}

}  // namespace

// The display takes its buffer when it is first shown (update_memo): with a
// buffer, every resize measures the lines in the widget's font, so a memo that
// is never shown would load a font that nothing draws.
MemoWidget::MemoWidget(Control& c) : Fl_Text_Editor(0, 0, 1, 1) {
  control = &c;
  // Registered on the buffer, which exists from the start, and not on the display, which gets it
  // only later.
  text->add_modify_callback(memo_modified, this);
}

// The callback was registered with this memo's address, so it must be gone before the memo is.
MemoWidget::~MemoWidget() { text->remove_modify_callback(memo_modified, this); }

int MemoWidget::handle(int event) {
  bool read_only = control && static_cast<Memo*>(control)->ReadOnly;
  switch (event) {
    case FL_KEYBOARD: {
      char typed = event_char();
      KeyOutcome o = route_key_down(*this);
      if (o.handled || !control) return 1;
      if (read_only) {
        // A read-only memo lets the caret move and text be copied; 3 is the code event_char gives
        // for Ctrl+C.
        bool allowed = (o.key && navigation_key(o.key)) || o.ch == 3;  // moving, Ctrl+C
        if (allowed) Fl_Text_Editor::handle(event);
      } else if (o.ch != typed && o.ch != 0) {
        // The handler put another character in place of the typed one: if ',' became '.', the
        // event still holds ',', so FLTK must not see it. A cleared character reaches neither this
        // branch nor the next and types nothing.
        insert(cp1251_to_utf8(std::string(1, o.ch)).c_str());
      } else if (o.ch != 0 || (typed == 0 && o.key != 0)) {
        Fl_Text_Editor::handle(event);
      }
      return 1;
    }
    case FL_KEYUP:
      route_key_up(*this);
      return 1;
    case FL_PASTE:
    case FL_DND_ENTER:
    case FL_DND_DRAG:
    case FL_DND_RELEASE:
      // A paste is used up without effect, while 0 for the drag events tells FLTK that nothing can
      // be dropped here.
      if (read_only) return event == FL_PASTE ? 1 : 0;
      return Fl_Text_Editor::handle(event);
    case FL_FOCUS:
      route_focus(*this);
      // Taking the focus may have run a handler that destroyed the control; the event is then just
      // accepted.
      return control ? Fl_Text_Editor::handle(event) : 1;
    case FL_PUSH:
      route_mouse_down(*this, *this);
      if (!control) return 1;
      // The middle button pastes the X selection, which would change a read-only text.
      if (read_only && Fl::event_button() == FL_MIDDLE_MOUSE) return 1;
      return Fl_Text_Editor::handle(event);
    default: return Fl_Text_Editor::handle(event);
  }
}

ScrollWidget::ScrollWidget(Control& c) : Fl_Scrollbar(0, 0, 1, 1) {
  control = &c;
  when(FL_WHEN_CHANGED);
  callback([](Fl_Widget* w, void*) {
    auto* bar = static_cast<ScrollWidget*>(w);
    if (bar->control) static_cast<ScrollBar*>(bar->control)->user_moved(static_cast<int>(bar->value()));
  });
}

int ScrollWidget::handle(int event) { return route_keys_then_widget<Fl_Scrollbar>(*this, event); }

// Menus

namespace {

int fl_shortcut(TShortCut sc) {
  // The low 13 bits hold the key and the higher ones the modifiers. Ctrl+S is scCtrl with 'S',
  // which becomes 's' with FL_CTRL, as FLTK writes shortcut letters in lower case.
  uint16_t key = sc & 0x1FFF;
  int k = 0;
  if (key >= 'A' && key <= 'Z') k = key + 32;
  else if (key >= '0' && key <= '9') k = key;
  else if (key >= VK_F1 && key <= VK_F1 + 23) k = FL_F + (key - VK_F1 + 1);
  else if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9) k = FL_KP + '0' + (key - VK_NUMPAD0);
  else {
    switch (key) {
      case VK_DELETE: k = FL_Delete; break;
      case VK_INSERT: k = FL_Insert; break;
      case VK_RETURN: k = FL_Enter; break;
      case VK_ESCAPE: k = FL_Escape; break;
      case VK_BACK: k = FL_BackSpace; break;
      case VK_TAB: k = FL_Tab; break;
      case VK_SPACE: k = ' '; break;
      case VK_HOME: k = FL_Home; break;
      case VK_END: k = FL_End; break;
      case VK_PRIOR: k = FL_Page_Up; break;
      case VK_NEXT: k = FL_Page_Down; break;
      case VK_LEFT: k = FL_Left; break;
      case VK_RIGHT: k = FL_Right; break;
      case VK_UP: k = FL_Up; break;
      case VK_DOWN: k = FL_Down; break;
      case VK_MULTIPLY: k = FL_KP + '*'; break;
      case VK_ADD: k = FL_KP + '+'; break;
      case VK_SUBTRACT: k = FL_KP + '-'; break;
      case VK_DIVIDE: k = FL_KP + '/'; break;
      default: {
        // The remaining keys go by the character they give without modifiers, provided it is
        // printable ASCII.
        char c = char_for_key(key, 0);
        if (c > 32 && c < 127) k = c;
      }
    }
  }
  // An unknown key gives no shortcut at all; with the modifiers added it would become one made of
  // modifiers alone.
  if (!k) return 0;
  if (sc & scShift) k |= FL_SHIFT;
  if (sc & scCtrl) k |= FL_CTRL;
  if (sc & scAlt) k |= FL_ALT;
  return k;
}

int count_items(const MenuItem& item) {
  int n = 0;
  // Two places for each item: its own and the end marker it needs if it has a submenu. Lines and
  // hidden items are counted too, so this is an upper limit: a submenu of 3 items counts 8 and
  // uses 5.
  for (int i = 0; i < item.Count(); ++i) n += 2 + count_items(*item.Items(i));
  return n;
}

// titles, when given, are the labels of parent's own items by index.
void add_items(const MenuItem& parent, BuiltMenu& out, const std::vector<std::string>* titles = nullptr) {
  // The line goes under the last item of this level, also when that item is a
  // submenu (whose items and end marker come after it in the array).
  constexpr std::size_t none = static_cast<std::size_t>(-1);
  std::size_t last = none;
  // Each item is followed by its submenu's items and an end marker. File with Open and Exit, then
  // Help, becomes File, Open, Exit, end, Help; build_menu adds the last end marker.
  for (int i = 0; i < parent.Count(); ++i) {
    const MenuItem& item = *parent.Items(i);
    if (!item.Visible) continue;
    if (item.IsLine()) {
      // A line before the first visible item has nothing to go under and is dropped. Several lines
      // in a row set the same flag and show as one.
      if (last != none) out.items[last].flags |= FL_MENU_DIVIDER;
      continue;
    }
    last = out.items.size();
    // titles goes by the item's place in the model, hidden items and lines included, so it is read
    // with i. Submenus are added without titles and use their captions.
    out.texts.push_back(cp1251_to_utf8(titles ? (*titles)[static_cast<std::size_t>(i)] : item.Caption));
    Fl_Menu_Item mi = {};
    mi.text = out.texts.back().c_str();
    mi.shortcut_ = fl_shortcut(item.ShortCut);
    // The way back to the model: run_menu_item finds the picked item through this pointer.
    mi.user_data_ = const_cast<MenuItem*>(&item);
    if (!item.Enabled) mi.flags |= FL_MENU_INACTIVE;
    // FLTK shows the mark only on toggle items, so both flags are set together; an unchecked item
    // shows no empty box.
    if (item.Checked) mi.flags |= FL_MENU_TOGGLE | FL_MENU_VALUE;
    if (item.Count() > 0) mi.flags |= FL_SUBMENU;
    out.items.push_back(mi);
    if (item.Count() > 0) {
      add_items(item, out);
      out.items.push_back(Fl_Menu_Item{});
    }
  }
}

bool contains_item(const MenuItem& root, const MenuItem* wanted) {
  for (int i = 0; i < root.Count(); ++i)
    if (root.Items(i) == wanted || contains_item(*root.Items(i), wanted)) return true;
  return false;
}

}  // namespace

std::string menu_signature(const MenuItem& root) {
  std::string sig;
  for (int i = 0; i < root.Count(); ++i) {
    const MenuItem& item = *root.Items(i);
    sig += item.Caption;
    sig += '\x01';
    // The item's address is part of the signature, so an item replaced by another with the same
    // caption still changes it. The brackets around a submenu tell nested items from those beside
    // it.
    sig += std::to_string(reinterpret_cast<uintptr_t>(&item)) + ":" + std::to_string(item.ShortCut) +
           (item.Enabled ? "e" : "") + (item.Visible ? "v" : "") + (item.Checked ? "c" : "");
    if (item.Count() > 0) sig += "(" + menu_signature(item) + ")";
  }
  return sig;
}

void build_menu(const MenuItem& root, BuiltMenu& out, const MainMenu* bar) {
  // out is refilled in place, so pointers into its earlier texts and items are no longer valid
  // after this.
  out.texts.clear();
  out.items.clear();
  int n = count_items(root) + 1;
  // The items point into the texts: no reallocation while they are added.
  out.texts.reserve(static_cast<size_t>(n));
  out.items.reserve(static_cast<size_t>(n));
  std::vector<std::string> titles;
  if (bar)
    for (int i = 0; i < root.Count(); ++i) titles.push_back(bar->title_label(i));
  add_items(root, out, bar ? &titles : nullptr);
  out.items.push_back(Fl_Menu_Item{});
  out.signature = menu_signature(root);
}

void run_menu_item(const MenuItem& root, const Fl_Menu_Item* picked) {
  // picked is null when the menu was closed without a choice.
  if (!picked || !picked->user_data_) return;
  auto* item = static_cast<MenuItem*>(picked->user_data_);
  // The item may have been destroyed while the menu was open. contains_item only compares
  // addresses and never reads the wanted item, so it has to come before Enabled is read.
  if (contains_item(root, item) && item->Enabled) item->Click();
}

}  // namespace orvel::platform::ui::fltk
