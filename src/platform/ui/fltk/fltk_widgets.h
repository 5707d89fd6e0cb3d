// Inside the FLTK backend: the widget of each control kind, the canvas drawing
// through FLTK, and the mapping of keys, colours and fonts.
#pragma once

#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Editor.H>
#include <FL/Fl_Widget.H>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/component.h"
#include "platform/ui/types.h"

namespace orvel::platform::ui {
class Control;
class Form;
class ListBox;
class Memo;
class MenuItem;
class MainMenu;
}  // namespace orvel::platform::ui

namespace orvel::platform::ui::fltk {

Fl_Color to_fl_color(TColor color);
Fl_Font to_fl_font(const TFont& font);
int to_fl_size(const TFont& font);
// The Windows key code of the event's key (0 when it has none); its shift state.
uint16_t event_vk();
TShiftState event_shift();
// The character the key event typed, as Windows-1251 (0 for none).
char event_char();
// The character the keyboard's layout gives the key, also under Alt (which
// types nothing); 0 for a key without one.
char event_layout_char();

// Every widget of ours knows its control; the peer clears the link when the control
// goes, and the widget checks it after each call into the program.
struct Bound {
  Control* control = nullptr;
};

// Key, focus and mouse events of a widget, handed to the model.
struct KeyOutcome {
  bool handled = false;  // nothing more to do with the event
  uint16_t key = 0;      // the key after OnKeyDown (0: eaten)
  char ch = 0;           // the character left after OnKeyPress (0: none or eaten)
};
KeyOutcome route_key_down(Bound& bound);
void route_key_up(Bound& bound);
void route_mouse_down(Bound& bound, Fl_Widget& widget);
void route_focus(Bound& bound);
// Set by the backend while it applies the model to the widgets.
extern bool ApplyingModel;

// The events that every focusable widget routes alike: key up, the focus and a
// mouse press go to the model first and then, while the widget is still bound
// to a control, to the FLTK widget itself (Base::handle); every other event goes
// to Base::handle directly.
template <class Base, class Widget>
int route_common_event(Widget& widget, int event) {
  switch (event) {
    case FL_KEYUP:
      route_key_up(widget);
      return 1;
    case FL_FOCUS:
      route_focus(widget);
      return widget.control ? widget.Base::handle(event) : 1;
    case FL_PUSH:
      route_mouse_down(widget, widget);
      return widget.control ? widget.Base::handle(event) : 1;
    default: return widget.Base::handle(event);
  }
}

// For widgets whose keys are FLTK's own (choices, scroll bars): a key goes to
// the model first, and one it leaves (not taken, not set to 0) goes on to the
// FLTK widget; the other events as route_common_event.
template <class Base, class Widget>
int route_keys_then_widget(Widget& widget, int event) {
  if (event != FL_KEYBOARD) return route_common_event<Base>(widget, event);
  KeyOutcome o = route_key_down(widget);
  if (!o.handled && widget.control && o.key) widget.Base::handle(event);
  return 1;
}

// The canvas: draws while its control paints (begin/end around it); otherwise
// drawing asks for a repaint.
class FlCanvas : public TCanvas {
 public:
  explicit FlCanvas(Control& control) : control_(control) {}
  void begin(int ox, int oy) {
    ox_ = ox;
    oy_ = oy;
    active_ = true;
  }
  void end() { active_ = false; }

  void FillRect(const TRect& rect) override;
  void Rectangle(int left, int top, int right, int bottom) override;
  void Ellipse(int left, int top, int right, int bottom) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void TextOut(int x, int y, std::string_view text) override;
  int TextWidth(std::string_view text) override;
  int TextHeight(std::string_view text) override;

 private:
  bool drawing();
  void use_pen();
  Control& control_;
  bool active_ = false;
  int ox_ = 0;
  int oy_ = 0;
  int x_ = 0;
  int y_ = 0;
};

// Paints the control through its canvas, clipped to (x, y, w, h), with its client
// origin at (x, y).
void paint_control(Control& control, int x, int y, int w, int h);

class FormWindow : public Fl_Double_Window, public Bound {
 public:
  FormWindow(Form& form, int w, int h);
  int handle(int event) override;
  void draw() override;
  void resize(int x, int y, int w, int h) override;
  int menu_height = 0;
  Fl_Menu_Bar* menu_bar = nullptr;
  // While the backend applies the model, a size change is reported later.
  bool* defer_resize = nullptr;
  bool resize_pending = false;
};

class PanelGroup : public Fl_Group, public Bound {
 public:
  PanelGroup(Control& c);
  int handle(int event) override;
  void draw() override;
};

// Labels, shapes, paint boxes, status bars: drawn through the canvas.
class CanvasBox : public Fl_Widget, public Bound {
 public:
  CanvasBox(Control& c);
  int handle(int event) override;
  void draw() override;
};

class ListWidget : public Fl_Widget, public Bound {
 public:
  ListWidget(Control& c);
  int handle(int event) override;
  void draw() override;
};

class InputWidget : public Fl_Input, public Bound {
 public:
  InputWidget(Control& c);
  int handle(int event) override;
};

class ButtonWidget : public Fl_Button, public Bound {
 public:
  ButtonWidget(Control& c);
  int handle(int event) override;
};

class CheckWidget : public Fl_Check_Button, public Bound {
 public:
  CheckWidget(Control& c);
  int handle(int event) override;
};

class ChoiceWidget : public Fl_Choice, public Bound {
 public:
  ChoiceWidget(Control& c);
  int handle(int event) override;
  std::vector<std::string> texts;
  std::vector<Fl_Menu_Item> items;
};

// The text buffer of a memo, a base of its widget that comes first, so that the
// buffer outlives the display that lets go of it.
struct TextBufferHolder {
  std::unique_ptr<Fl_Text_Buffer> text = std::make_unique<Fl_Text_Buffer>();
};

class MemoWidget : public TextBufferHolder, public Fl_Text_Editor, public Bound {
 public:
  MemoWidget(Control& c);
  ~MemoWidget() override;
  int handle(int event) override;
  bool applying = false;  // the backend is setting the text
  int applied_scroll_bars = -1;  // the memo's ScrollBars last applied
  uint64_t applied_version = ~uint64_t{0};
};

class ScrollWidget : public Fl_Scrollbar, public Bound {
 public:
  ScrollWidget(Control& c);
  int handle(int event) override;
};

// Menu items built from the model's items; the texts live beside the array.
struct BuiltMenu {
  std::vector<std::string> texts;
  std::vector<Fl_Menu_Item> items;
  std::string signature;
};
// A text that changes whenever anything the menu shows changes.
std::string menu_signature(const MenuItem& root);
// For a menu bar (bar given, root its items) the titles show their access
// letters underlined.
void build_menu(const MenuItem& root, BuiltMenu& out, const MainMenu* bar = nullptr);
// Runs the item when it is still in the menu under root.
void run_menu_item(const MenuItem& root, const Fl_Menu_Item* picked);

}  // namespace orvel::platform::ui::fltk
