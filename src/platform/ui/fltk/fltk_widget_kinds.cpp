/*
 * Brings the FLTK widget of a model control into line with that control, through a table with one
 * row for each kind it covers. The row, found with routines_of, names the function that makes the
 * widget and the one run at every sync with the control and its WidgetPeer. Native widgets have
 * their properties compared and mostly written only when they differ, so an unchanged control
 * causes no repaint and leaves the caret alone. Canvas-drawn kinds copy nothing: a string of all
 * they show is compared with the one kept in the peer, and a difference damages their area. Model
 * text is Windows-1251 and is converted to UTF-8 on the way.
 */
#include "platform/ui/fltk/fltk_widget_kinds.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "platform/text.h"
#include "platform/ui/controls.h"
#include "platform/ui/fltk/fltk_widgets.h"

namespace orvel::platform::ui::fltk {

namespace {

std::string widget_label(const std::string& cp1251) {
  std::string u = cp1251_to_utf8(cp1251);
  // '@' starts a symbol in FLTK labels; "@@" is a plain '@'.
  std::string out;
  // Going byte by byte is enough: in UTF-8 the bytes of a multi-byte character are all 0x80 or
  // above, so a '@' byte is a real '@'. "a@b" becomes "a@@b".
  for (char c : u) {
    out += c;
    if (c == '@') out += '@';
  }
  return out;
}

// A font as FLTK has it: face, size and colour.
struct FlFont {
  Fl_Font face;
  int size;
  Fl_Color color;
  bool operator==(const FlFont&) const = default;
};

FlFont fl_font_of(const TFont& font) { return {to_fl_font(font), to_fl_size(font), to_fl_color(font.Color)}; }

// Gives the widget the font when the one it has differs: set(the font), then a
// redraw.
template <class Set>
void set_font(Fl_Widget& w, const FlFont& has, const TFont& font, Set set) {
  // The comparison is made on converted values, so two model fonts that map to the same face, size
  // and colour cost no redraw.
  const FlFont want = fl_font_of(font);
  if (has == want) return;
  set(want);
  w.redraw();
}

void set_label_font(Fl_Widget& w, const TFont& font) {
  set_font(w, {w.labelfont(), w.labelsize(), w.labelcolor()}, font, [&w](const FlFont& f) {
    w.labelfont(f.face);
    w.labelsize(f.size);
    w.labelcolor(f.color);
  });
}

// For the widgets that show a text of their own (inputs, choices, text displays).
template <class W>
void set_text_font(W& w, const TFont& font) {
  set_font(w, {w.textfont(), w.textsize(), w.textcolor()}, font, [&w](const FlFont& f) {
    w.textfont(f.face);
    w.textsize(f.size);
    w.textcolor(f.color);
  });
}

// A widget that shows a text of its own: the control's colour behind it, in the
// control's font.
template <class W>
void set_text_look(W& w, const Control& c) {
  set_color(w, c.Color);
  set_text_font(w, c.Font);
}

void set_box(Fl_Widget& w, Fl_Boxtype box) {
  if (w.box() != box) {
    w.box(box);
    w.redraw();
  }
}

std::string font_look(const TFont& f) {
  return f.Name + "/" + std::to_string(f.Size) + (f.Bold ? "b" : "") + "/" + std::to_string(f.Color);
}

std::string escape_menu_text(const std::string& cp1251) {
  std::string out;
  for (char c : widget_label(cp1251)) {
    out += c;
    // A single '&' in menu text underlines the next letter; "R&D" has to be passed as "R&&D" to be
    // shown as written.
    if (c == '&') out += '&';
  }
  return out;
}

// The widget of each kind: made for the control, then brought up to date with
// it at every sync.

template <class W>
Fl_Widget* make(Control& c) {
  return new W(c);
}

Fl_Widget* make_speed_button(Control& c) {
  auto* b = new ButtonWidget(c);
  // Without visible focus ButtonWidget::handle refuses FL_FOCUS, so a click on a speed button
  // leaves the keyboard where it was.
  b->clear_visible_focus();
  return b;
}

void update_edit(Control& c, WidgetPeer& p) {
  auto& edit = static_cast<Edit&>(c);
  auto& input = static_cast<InputWidget&>(*p.widget);
  std::string u = cp1251_to_utf8(edit.Text());
  // Setting the value moves the caret, so equal text is left alone. Text that does differ puts the
  // caret at its end.
  if (u != input.value()) {
    input.value(u.c_str());
    input.position(input.size());
  }
  // Has to follow the text update: the offsets are counted in the new text, and setting the value
  // would undo a selection made before it.
  if (p.selection_version != edit.selection_version()) {
    // The model counts Windows-1251 characters; the widget UTF-8 bytes.
    p.selection_version = edit.selection_version();
    const std::string& t = edit.Text();
    const auto start = static_cast<size_t>(edit.SelStart());
    // The part before the selection is converted to measure it in bytes. In a text of Cyrillic
    // letters, two bytes each, SelStart 2 and SelLength 3 give from 4 and to 10. SelStart must not
    // exceed the text's length, since substr throws then.
    const int from = static_cast<int>(cp1251_to_utf8(t.substr(0, start)).size());
    const int to = from + static_cast<int>(cp1251_to_utf8(t.substr(start, static_cast<size_t>(edit.SelLength()))).size());
    // The first argument is the caret and the second the mark, so the caret stands at the end of
    // the selection.
    input.position(to, from);
  }
  int type = edit.PasswordChar ? FL_SECRET_INPUT : FL_NORMAL_INPUT;
  if (input.input_type() != type) {
    input.input_type(type);
    input.redraw();
  }
  if (input.readonly() != (edit.ReadOnly ? 1 : 0)) input.readonly(edit.ReadOnly ? 1 : 0);
  Fl_Boxtype box = edit.BorderStyle == TBorderStyle::bsNone ? FL_FLAT_BOX
                   : edit.Ctl3D                             ? FL_DOWN_BOX
                                                            : FL_BORDER_BOX;
  set_box(input, box);
  set_text_look(input, edit);
}

// Buttons and check boxes show their caption in the label's font.
void update_button(Control& c, WidgetPeer& p) {
  set_label(*p.widget, c.Caption);
  set_label_font(*p.widget, c.Font);
}

void update_check_box(Control& c, WidgetPeer& p) {
  update_button(c, p);
  auto& b = static_cast<CheckWidget&>(*p.widget);
  const bool checked = static_cast<CheckBox&>(c).Checked();
  // Setting a button's value from code does not run its callback, so the sync causes no Click.
  if ((b.value() != 0) != checked) b.value(checked ? 1 : 0);
}

void update_combo_box(Control& c, WidgetPeer& p) {
  auto& combo = static_cast<ComboBox&>(c);
  auto& choice = static_cast<ChoiceWidget&>(*p.widget);
  // A new peer holds the largest uint64 here, so a fresh widget is filled even when the list's
  // version is still 0.
  if (p.items_version != combo.Items.version()) {
    p.items_version = combo.Items.version();
    choice.texts.clear();
    // The menu items point at the characters of these strings. Without the reserve a growing
    // vector would move the strings and leave earlier items with dead pointers.
    choice.texts.reserve(static_cast<size_t>(combo.Items.Count()));
    choice.items.clear();
    for (const auto& item : combo.Items.items()) {
      choice.texts.push_back(escape_menu_text(item));
      Fl_Menu_Item mi = {};
      mi.text = choice.texts.back().c_str();
      choice.items.push_back(mi);
    }
    // An item without text ends an FLTK menu. It is added before the array is handed over, because
    // menu() keeps the pointer and a later push_back could move the array.
    choice.items.push_back(Fl_Menu_Item{});
    choice.menu(choice.items.data());
    choice.redraw();
  }
  // Worked out after a rebuild, as the address must lie in the current array. With 3 items, index
  // 2 gives the last one; index 3 would be the end marker, so it counts as no choice, like -1.
  const Fl_Menu_Item* want =
      combo.ItemIndex >= 0 && combo.ItemIndex < combo.Items.Count() ? &choice.items[combo.ItemIndex] : nullptr;
  if (choice.mvalue() != want) {
    choice.value(want);
    choice.redraw();
  }
  set_text_look(choice, combo);
}

void update_memo(Control& c, WidgetPeer& p) {
  auto& memo = static_cast<Memo&>(c);
  auto& m = static_cast<MemoWidget&>(*p.widget);
  if (m.applied_version != memo.Lines.version()) {
    m.applied_version = memo.Lines.version();
    std::string text;
    // Line breaks go between lines only: "a" and "b" give "a\nb", with none at the end.
    for (int i = 0; i < memo.Lines.Count(); ++i) text += (i ? "\n" : "") + cp1251_to_utf8(memo.Lines[i]);
    // Replacing the buffer's text runs memo_modified, which would write the text straight back
    // into the model; the flag makes it return at once.
    m.applying = true;
    m.text->text(text.c_str());
    m.applying = false;
  }
  // Until the memo is first shown its text waits in the buffer, not yet the
  // display's (see MemoWidget).
  if (!m.buffer()) {
    if (!m.visible()) {
      // The font is set even while hidden, so the buffer is measured in the right one when it is
      // attached. Scroll bars and wrapping wait for the first pass that has a buffer, since their
      // applied value is not updated here.
      set_text_look(m, memo);
      return;
    }
    m.buffer(m.text.get());
  }
  if (m.applied_scroll_bars != static_cast<int>(memo.ScrollBars)) {
    m.applied_scroll_bars = static_cast<int>(memo.ScrollBars);
    const bool horizontal = memo.ScrollBars == TScrollStyle::ssHorizontal || memo.ScrollBars == TScrollStyle::ssBoth;
    // The text display shows a scroll bar when the text needs it; a memo
    // without any has none of width.
    m.scrollbar_width(memo.ScrollBars == TScrollStyle::ssNone ? 0 : Fl::scrollbar_size());
    // With a horizontal bar long lines run on and are scrolled to; otherwise they wrap at the edge
    // of the widget.
    m.wrap_mode(horizontal ? Fl_Text_Display::WRAP_NONE : Fl_Text_Display::WRAP_AT_BOUNDS, 0);
    m.redraw();
  }
  set_text_look(m, memo);
}

void update_scroll_bar(Control& c, WidgetPeer& p) {
  auto& bar = static_cast<ScrollBar&>(c);
  auto& s = static_cast<ScrollWidget&>(*p.widget);
  uchar type = bar.Kind == TScrollBarKind::sbVertical ? FL_VERTICAL : FL_HORIZONTAL;
  if (s.type() != type) {
    s.type(type);
    s.redraw();
  }
  // A Max below Min is raised to Min, so the range is never inverted.
  int lo = bar.Min, hi = std::max(bar.Min, bar.Max);
  if (static_cast<int>(s.value()) != bar.Position() || static_cast<int>(s.minimum()) != lo ||
      static_cast<int>(s.maximum()) != hi) {
    // The arguments are position, window size, first value and total. FLTK takes the maximum as
    // first + total - size: Min 10 and Max 20 give a total of 11 and a maximum of 10 + 11 - 1 =
    // 20.
    s.value(bar.Position(), 1, lo, hi - lo + 1);
    s.redraw();
  }
  s.linesize(std::max(1, bar.SmallChange));
}

// The kinds drawn through the canvas are painted again when anything they show
// changes: what every control shows, and what the kind shows besides.

std::string no_more_look(const Control&) { return {}; }

// A property that the paint reads must be in this string or in the common part built by
// update_drawn; otherwise a change to it is not painted.
std::string label_look(const Control& c) {
  auto& label = static_cast<const Label&>(c);
  return std::to_string(static_cast<int>(label.Alignment)) + (label.Transparent ? "t" : "");
}

std::string panel_look(const Control& c) {
  auto& panel = static_cast<const Panel&>(c);
  return std::to_string(static_cast<int>(panel.Alignment)) + std::to_string(static_cast<int>(panel.BevelOuter));
}

std::string shape_look(const Control& c) {
  auto& shape = static_cast<const Shape&>(c);
  return std::to_string(static_cast<int>(shape.ShapeKind)) + "/" + std::to_string(shape.Pen.Color) + "/" +
         std::to_string(shape.Pen.Width) + std::to_string(static_cast<int>(shape.Pen.Style)) + "/" +
         std::to_string(shape.Brush.Color) + std::to_string(static_cast<int>(shape.Brush.Style));
}

std::string status_bar_look(const Control& c) {
  std::string look;
  // The leading mark makes an added panel show up in the string even when its text is empty.
  for (const auto& p : static_cast<const StatusBar&>(c).Panels) look += "\x02" + p.Text + "/" + std::to_string(p.Width);
  return look;
}

std::string list_box_look(const Control& c) {
  auto& list = static_cast<const ListBox&>(c);
  // The version stands for the item texts, so the string stays short however long the list is.
  return std::to_string(list.Items.version()) + "/" + std::to_string(list.ItemIndex) + "/" +
         std::to_string(list.TopIndex) + "/" + std::to_string(list.ItemHeight) + (list.Focused() ? "f" : "");
}

template <std::string (*KindLook)(const Control&)>
void update_drawn(Control& c, WidgetPeer& p) {
  // KindLook is a template argument, so each kind gets a plain function that fits the table. The
  // separators are always present, so the first string differs from the peer's empty one and a new
  // widget is damaged once.
  std::string look = c.Caption + "\x01" + std::to_string(c.Color) + "\x01" + font_look(c.Font) + KindLook(c);
  if (look != p.look) {
    p.look = std::move(look);
    damage_region(*p.widget);
  }
}

// The last two columns are graphic and holds_children. CanvasBox serves graphic and windowed kinds
// alike, so the flag, not the widget's class, decides the stacking in insert_widget.
constexpr KindRoutines kKindRoutines[] = {
    {ControlKind::kCustom, make<CanvasBox>, update_drawn<no_more_look>, false, false},
    // A form is a window of its own (sync_form), never a child.
    {ControlKind::kForm, nullptr, nullptr, false, true},
    {ControlKind::kPanel, make<PanelGroup>, update_drawn<panel_look>, false, true},
    {ControlKind::kLabel, make<CanvasBox>, update_drawn<label_look>, true, false},
    {ControlKind::kEdit, make<InputWidget>, update_edit, false, false},
    {ControlKind::kButton, make<ButtonWidget>, update_button, false, false},
    {ControlKind::kSpeedButton, make_speed_button, update_button, false, false},
    {ControlKind::kCheckBox, make<CheckWidget>, update_check_box, false, false},
    {ControlKind::kComboBox, make<ChoiceWidget>, update_combo_box, false, false},
    {ControlKind::kListBox, make<ListWidget>, update_drawn<list_box_look>, false, false},
    {ControlKind::kMemo, make<MemoWidget>, update_memo, false, false},
    {ControlKind::kScrollBar, make<ScrollWidget>, update_scroll_bar, false, false},
    {ControlKind::kShape, make<CanvasBox>, update_drawn<shape_look>, true, false},
    {ControlKind::kPaintBox, make<CanvasBox>, update_drawn<no_more_look>, true, false},
    {ControlKind::kStatusBar, make<CanvasBox>, update_drawn<status_bar_look>, false, false},
};
static_assert(lists_every_kind(kKindRoutines));

}  // namespace

void damage_region(Fl_Widget& w) {
  if (Fl_Window* window = w.as_window()) {
    window->redraw();
  } else if (Fl_Window* window = w.window()) {
    // The area is damaged in the window, not in the widget, because canvas-drawn widgets have no
    // box: what lies beneath them must be painted again first. An empty area is skipped.
    if (w.w() > 0 && w.h() > 0) window->damage(FL_DAMAGE_ALL, w.x(), w.y(), w.w(), w.h());
  }
}

// The cast relies on every peer in this backend being a WidgetPeer. A component without a peer
// gives nullptr.
WidgetPeer* peer_of(const Component& c) { return static_cast<WidgetPeer*>(c.peer.get()); }

Fl_Widget* widget_of(const Control* c) {
  WidgetPeer* p = c ? peer_of(*c) : nullptr;
  return p ? p->widget : nullptr;
}

void set_wm_name(Fl_Window& window) {
  // Before it is shown a window has no X window to carry the property, and a child window has no
  // title of its own.
  if (!window.shown() || window.parent()) return;
  const char* title = window.label() ? window.label() : "";
  Atom utf8 = XInternAtom(fl_display, "UTF8_STRING", False);
  auto* bytes = reinterpret_cast<const unsigned char*>(title);
  int n = static_cast<int>(std::strlen(title));
  XChangeProperty(fl_display, fl_xid(&window), XA_WM_NAME, utf8, 8, PropModeReplace, bytes, n);
  XChangeProperty(fl_display, fl_xid(&window), XA_WM_ICON_NAME, utf8, 8, PropModeReplace, bytes, n);
}

void set_label(Fl_Widget& w, const std::string& cp1251) {
  std::string label = widget_label(cp1251);
  // The widget holds the escaped text, so the escaped form is compared. copy_label is needed
  // because the string is local and label() would keep only its pointer.
  if (label != (w.label() ? w.label() : "")) {
    w.copy_label(label.c_str());
    w.redraw();
    w.redraw_label();
  }
}

void set_color(Fl_Widget& w, TColor color) {
  Fl_Color c = to_fl_color(color);
  if (w.color() != c) {
    w.color(c);
    w.redraw();
  }
}

const KindRoutines& routines_of(const Control& c) { return entry_of(kKindRoutines, c.kind()); }

// Graphic controls go below the first windowed sibling; the others on top.
void insert_widget(Fl_Group& group, Fl_Widget& w, const Control& c) {
  if (routines_of(c).graphic) {
    for (int i = 0; i < group.children(); ++i) {
      auto* bound = dynamic_cast<Bound*>(group.child(i));
      // FLTK draws later children on top. With graphic widgets at 0 and 1 and a windowed one at 2,
      // the new graphic goes in at 2: above the other graphics, below the windowed one. Children
      // that are not Bound or have lost their control are passed over.
      if (bound && bound->control && !routines_of(*bound->control).graphic) {
        group.insert(w, i);
        return;
      }
    }
  }
  group.add(w);
}

}  // namespace orvel::platform::ui::fltk
