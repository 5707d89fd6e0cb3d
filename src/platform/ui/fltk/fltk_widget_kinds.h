// Inside the FLTK backend: the peer that holds a control's widget, and how each
// kind of control is shown: the widget made for it and how it is brought up to
// date with the control.
#pragma once

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>

#include <cstdint>
#include <string>

#include "platform/ui/component.h"
#include "platform/ui/control.h"
#include "platform/ui/fltk/fltk_widgets.h"
#include "platform/ui/types.h"

namespace orvel::platform::ui::fltk {

// Marks the widget's area to be painted again (a window: all of it).
void damage_region(Fl_Widget& w);

// The peer of a control. Its widget is deleted by FLTK at its next turn rather than
// at once, so that a widget whose event handler destroyed its own control returns
// safely.
class WidgetPeer : public Peer {
 public:
  Fl_Widget* widget = nullptr;
  std::string look;         // what the control last looked like (canvas-drawn kinds)
  uint64_t items_version = ~uint64_t{0};
  uint64_t selection_version = 0;  // an edit's last selection shown
  BuiltMenu menu;           // a form's menu bar, and the one before it
  BuiltMenu old_menu;

  ~WidgetPeer() override {
    if (!widget) return;
    if (auto* bound = dynamic_cast<Bound*>(widget)) bound->control = nullptr;
    damage_region(*widget);
    if (Fl_Group* parent = widget->parent()) parent->remove(widget);
    Fl::delete_widget(widget);
  }
};

// The peer of a component, and the widget of a control (nullptr for none or for
// a control not yet shown).
WidgetPeer* peer_of(const Component& c);
Fl_Widget* widget_of(const Control* c);

// FLTK writes the title's UTF-8 bytes into WM_NAME typed as Latin-1 text, which
// tools that read WM_NAME (xdotool search --name) then see garbled; the property
// is written again typed as UTF-8.
void set_wm_name(Fl_Window& window);

// Gives the widget the label (Windows-1251) when it differs from the one it has.
void set_label(Fl_Widget& w, const std::string& cp1251);
// Gives the widget the colour when it differs from the one it has.
void set_color(Fl_Widget& w, TColor color);

// How the backend shows each kind of control: the widget it makes (whose draw
// paints it: FLTK's own, or the control's paint through the canvas), how the
// widget is brought up to date, whether the control is graphic (drawn on its
// parent, so it lies under its windowed siblings, as on the Windows platform)
// and whether its child controls are widgets inside its own.
struct KindRoutines {
  ControlKind kind;
  Fl_Widget* (*create)(Control&);
  void (*update)(Control&, WidgetPeer&);
  bool graphic;
  bool holds_children;
};

// The routines of the control's kind.
const KindRoutines& routines_of(const Control& c);

// Graphic controls go below the first windowed sibling; the others on top.
void insert_widget(Fl_Group& group, Fl_Widget& w, const Control& c);

}  // namespace orvel::platform::ui::fltk
