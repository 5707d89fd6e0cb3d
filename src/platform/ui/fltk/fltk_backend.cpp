#include "platform/ui/fltk/fltk_backend.h"

#include <FL/Fl.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/ui/application.h"
#include "platform/ui/backend.h"
#include "platform/ui/controls.h"
#include "platform/ui/fltk/font_config.h"
#include "platform/ui/fltk/fltk_widgets.h"
#include "platform/ui/form.h"
#include "platform/ui/menus.h"
#include "platform/ui/message_layout.h"
#include "platform/ui/save_dialog.h"
#include "platform/ui/timer.h"

namespace orvel::platform::ui::fltk {

namespace {

constexpr int kMenuBarHeight = 25;
constexpr int kBoxFontSize = 14;

void damage_region(Fl_Widget& w) {
  if (Fl_Window* window = w.as_window()) {
    window->redraw();
  } else if (Fl_Window* window = w.window()) {
    if (w.w() > 0 && w.h() > 0) window->damage(FL_DAMAGE_ALL, w.x(), w.y(), w.w(), w.h());
  }
}

// The peer of a control. Its widget is deleted by FLTK at its next turn rather than
// at once, so that a widget whose event handler destroyed its own control returns
// safely.
class WidgetPeer : public Peer {
 public:
  Fl_Widget* widget = nullptr;
  std::string look;         // what the control last looked like (canvas-drawn kinds)
  uint64_t items_version = ~uint64_t{0};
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

WidgetPeer* peer_of(const Component& c) { return static_cast<WidgetPeer*>(c.peer.get()); }

Fl_Widget* widget_of(const Control* c) {
  WidgetPeer* p = c ? peer_of(*c) : nullptr;
  return p ? p->widget : nullptr;
}

void timer_cb(void* data) {
  auto* timer = static_cast<Timer*>(data);
  const auto& all = all_timers();
  if (std::find(all.begin(), all.end(), timer) == all.end()) return;
  Fl::repeat_timeout(timer->Interval / 1000.0, timer_cb, timer);
  timer->fire();
}

class TimerPeer : public Peer {
 public:
  explicit TimerPeer(Timer* t) : timer(t) {}
  ~TimerPeer() override { Fl::remove_timeout(timer_cb, timer); }
  Timer* timer;
  bool scheduled = false;
  uint32_t interval = 0;
};

// FLTK writes the title's UTF-8 bytes into WM_NAME typed as Latin-1 text, which
// tools that read WM_NAME (xdotool search --name) then see garbled; the property
// is written again typed as UTF-8.
void set_wm_name(Fl_Window& window) {
  if (!window.shown() || window.parent()) return;
  const char* title = window.label() ? window.label() : "";
  Atom utf8 = XInternAtom(fl_display, "UTF8_STRING", False);
  auto* bytes = reinterpret_cast<const unsigned char*>(title);
  int n = static_cast<int>(std::strlen(title));
  XChangeProperty(fl_display, fl_xid(&window), XA_WM_NAME, utf8, 8, PropModeReplace, bytes, n);
  XChangeProperty(fl_display, fl_xid(&window), XA_WM_ICON_NAME, utf8, 8, PropModeReplace, bytes, n);
}

// Puts a message box that was just shown above every other window and gives it
// the keyboard, so that a box of a program started while another one's window
// is in front (a second copy's refusal) is seen and answered: the window
// manager is asked to keep it above the others and to activate it (as a pager
// asks, which its focus-stealing prevention lets pass), and, once the window
// can be seen, the keyboard is set to it where no window manager does it.
void bring_box_to_front(Fl_Window& window) {
  if (!window.shown()) return;
  const Window xid = fl_xid(&window);
  const Window root = RootWindow(fl_display, fl_screen);
  auto send = [&](const char* type, long a0, long a1, long a2) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = xid;
    e.xclient.message_type = XInternAtom(fl_display, type, False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = a0;
    e.xclient.data.l[1] = a1;
    e.xclient.data.l[2] = a2;
    XSendEvent(fl_display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  };
  constexpr long kAdd = 1, kFromPager = 2;
  send("_NET_WM_STATE", kAdd, static_cast<long>(XInternAtom(fl_display, "_NET_WM_STATE_ABOVE", False)), 0);
  send("_NET_ACTIVE_WINDOW", kFromPager, CurrentTime, 0);
  XRaiseWindow(fl_display, xid);
  for (int round = 0; round < 100; ++round) {
    XWindowAttributes attributes;
    XSync(fl_display, False);
    if (XGetWindowAttributes(fl_display, xid, &attributes) && attributes.map_state == IsViewable) {
      XSetInputFocus(fl_display, xid, RevertToParent, CurrentTime);
      break;
    }
    Fl::wait(0.01);
  }
  XFlush(fl_display);
}

std::string widget_label(const std::string& cp1251) {
  std::string u = cp1251_to_utf8(cp1251);
  // '@' starts a symbol in FLTK labels; "@@" is a plain '@'.
  std::string out;
  for (char c : u) {
    out += c;
    if (c == '@') out += '@';
  }
  return out;
}

void set_label(Fl_Widget& w, const std::string& cp1251) {
  std::string label = widget_label(cp1251);
  if (label != (w.label() ? w.label() : "")) {
    w.copy_label(label.c_str());
    w.redraw();
    w.redraw_label();
  }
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

void set_color(Fl_Widget& w, TColor color) {
  Fl_Color c = to_fl_color(color);
  if (w.color() != c) {
    w.color(c);
    w.redraw();
  }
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
  b->clear_visible_focus();
  return b;
}

void update_edit(Control& c, WidgetPeer& p) {
  auto& edit = static_cast<Edit&>(c);
  auto& input = static_cast<InputWidget&>(*p.widget);
  std::string u = cp1251_to_utf8(edit.Text());
  if (u != input.value()) {
    input.value(u.c_str());
    input.position(input.size());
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
  if ((b.value() != 0) != checked) b.value(checked ? 1 : 0);
}

void update_combo_box(Control& c, WidgetPeer& p) {
  auto& combo = static_cast<ComboBox&>(c);
  auto& choice = static_cast<ChoiceWidget&>(*p.widget);
  if (p.items_version != combo.Items.version()) {
    p.items_version = combo.Items.version();
    choice.texts.clear();
    choice.texts.reserve(static_cast<size_t>(combo.Items.Count()));
    choice.items.clear();
    for (const auto& item : combo.Items.items()) {
      choice.texts.push_back(escape_menu_text(item));
      Fl_Menu_Item mi = {};
      mi.text = choice.texts.back().c_str();
      choice.items.push_back(mi);
    }
    choice.items.push_back(Fl_Menu_Item{});
    choice.menu(choice.items.data());
    choice.redraw();
  }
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
    for (int i = 0; i < memo.Lines.Count(); ++i) text += (i ? "\n" : "") + cp1251_to_utf8(memo.Lines[i]);
    m.applying = true;
    m.text->text(text.c_str());
    m.applying = false;
  }
  // Until the memo is first shown its text waits in the buffer, not yet the
  // display's (see MemoWidget).
  if (!m.buffer()) {
    if (!m.visible()) {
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
  int lo = bar.Min, hi = std::max(bar.Min, bar.Max);
  if (static_cast<int>(s.value()) != bar.Position() || static_cast<int>(s.minimum()) != lo ||
      static_cast<int>(s.maximum()) != hi) {
    s.value(bar.Position(), 1, lo, hi - lo + 1);
    s.redraw();
  }
  s.linesize(std::max(1, bar.SmallChange));
}

// The kinds drawn through the canvas are painted again when anything they show
// changes: what every control shows, and what the kind shows besides.

std::string no_more_look(const Control&) { return {}; }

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
  for (const auto& p : static_cast<const StatusBar&>(c).Panels) look += "\x02" + p.Text + "/" + std::to_string(p.Width);
  return look;
}

std::string list_box_look(const Control& c) {
  auto& list = static_cast<const ListBox&>(c);
  return std::to_string(list.Items.version()) + "/" + std::to_string(list.ItemIndex) + "/" +
         std::to_string(list.TopIndex) + "/" + std::to_string(list.ItemHeight) + (list.Focused() ? "f" : "");
}

template <std::string (*KindLook)(const Control&)>
void update_drawn(Control& c, WidgetPeer& p) {
  std::string look = c.Caption + "\x01" + std::to_string(c.Color) + "\x01" + font_look(c.Font) + KindLook(c);
  if (look != p.look) {
    p.look = std::move(look);
    damage_region(*p.widget);
  }
}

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

const KindRoutines& routines_of(const Control& c) { return entry_of(kKindRoutines, c.kind()); }

// Graphic controls go below the first windowed sibling; the others on top.
void insert_widget(Fl_Group& group, Fl_Widget& w, const Control& c) {
  if (routines_of(c).graphic) {
    for (int i = 0; i < group.children(); ++i) {
      auto* bound = dynamic_cast<Bound*>(group.child(i));
      if (bound && bound->control && !routines_of(*bound->control).graphic) {
        group.insert(w, i);
        return;
      }
    }
  }
  group.add(w);
}

// Menu bar callback: the window's form runs the picked item.
void menu_bar_cb(Fl_Widget* w, void* data) {
  auto* window = static_cast<FormWindow*>(data);
  if (!window->control) return;
  auto& form = *static_cast<Form*>(window->control);
  if (form.Menu) run_menu_item(*form.Menu->Items, static_cast<Fl_Menu_Bar*>(w)->mvalue());
}

// A message box of our own: the texts and the title are ours, Return presses the
// focused button (the first one unless the user moved), Escape the last one.
// The text's lines (UTF-8) as the box's layout broke them, one below the other.
class TextBox : public Fl_Widget {
 public:
  TextBox(int x, int y, int w, int h, std::vector<std::string> lines, int line_height)
      : Fl_Widget(x, y, w, h), lines_(std::move(lines)), line_height_(line_height) {}
  void draw() override {
    fl_font(FL_HELVETICA, kBoxFontSize);
    fl_color(FL_FOREGROUND_COLOR);
    fl_push_clip(x(), y(), w(), h());
    const int ascent = line_height_ - fl_descent();
    for (std::size_t i = 0; i < lines_.size(); ++i)
      fl_draw(lines_[i].c_str(), x(), y() + static_cast<int>(i) * line_height_ + ascent);
    fl_pop_clip();
  }

 private:
  std::vector<std::string> lines_;
  int line_height_;
};

// The width of a text (Windows-1251) in the box's font, which must be set. The
// X server measures at most 32,767 pixels at a time, so a long text is measured
// in pieces.
int box_text_width(std::string_view cp1251) {
  constexpr std::size_t kPiece = 128;
  double width = 0;
  for (std::size_t at = 0; at < cp1251.size(); at += kPiece)
    width += fl_width(cp1251_to_utf8(std::string(cp1251.substr(at, kPiece))).c_str());
  return static_cast<int>(std::ceil(width));
}

class BoxWindow : public Fl_Double_Window {
 public:
  BoxWindow(int w, int h) : Fl_Double_Window(w, h) {}
  std::vector<Fl_Button*> buttons;
  int handle(int event) override {
    if ((event == FL_KEYBOARD || event == FL_SHORTCUT) && !buttons.empty()) {
      int key = Fl::event_key();
      if (key == FL_Enter || key == FL_KP_Enter) {
        Fl_Widget* focused = Fl::focus();
        auto it = std::find(buttons.begin(), buttons.end(), focused);
        (it != buttons.end() ? *it : buttons.front())->do_callback();
        return 1;
      }
      if (key == FL_Escape) {
        buttons.back()->do_callback();
        return 1;
      }
    }
    return Fl_Double_Window::handle(event);
  }
};

struct BoxChoice {
  BoxWindow* window;
  int* result;
  int value;
};

void box_button_cb(Fl_Widget*, void* data) {
  auto* choice = static_cast<BoxChoice*>(data);
  *choice->result = choice->value;
  choice->window->hide();
}

std::string fltk_filter(const std::string& vcl_filter) {
  // "Text|*.txt|All|*.*" -> "Text\t*.txt\nAll\t*.*"
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t bar = vcl_filter.find('|', start);
    parts.push_back(vcl_filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  std::string out;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string patterns = parts[i + 1];
    if (patterns.find(';') != std::string::npos) {
      // "*.a;*.b" -> "*.{a,b}"
      std::string exts;
      size_t s = 0;
      for (;;) {
        size_t semi = patterns.find(';', s);
        std::string one = patterns.substr(s, semi == std::string::npos ? std::string::npos : semi - s);
        if (one.rfind("*.", 0) == 0) exts += (exts.empty() ? "" : ",") + one.substr(2);
        if (semi == std::string::npos) break;
        s = semi + 1;
      }
      patterns = "*.{" + exts + "}";
    }
    out += (out.empty() ? "" : "\n") + cp1251_to_utf8(parts[i]) + "\t" + patterns;
  }
  return out;
}

class FltkBackend : public Backend {
 public:
  bool process_pending() override {
    sync();
    bool any = Fl::ready() != 0;
    Fl::check();
    sync();
    return any;
  }

  bool wait_for_event() override {
    sync();
    Fl::wait();
    sync();
    return true;
  }

  void run_modal(Form& form) override { run_modal_loop(form); }

  void modal_ended(Form& form) override {
    sync_form(form);
    Fl::flush();
  }

  int screen_width() const override {
    int x, y, w, h;
    Fl::screen_xywh(x, y, w, h, 0);
    return w;
  }

  int screen_height() const override {
    int x, y, w, h;
    Fl::screen_xywh(x, y, w, h, 0);
    return h;
  }

  int menu_bar_height() const override { return kMenuBarHeight; }

  void beep() override { fl_beep(); }

  // Both buffers: the clipboard (Ctrl+V) and the selection (the middle button).
  void set_clipboard_text(const std::string& text) override {
    const int length = static_cast<int>(text.size());
    Fl::copy(text.c_str(), length, 1);
    Fl::copy(text.c_str(), length, 0);
  }

  std::unique_ptr<TCanvas> create_canvas(Control& control) override {
    return std::make_unique<FlCanvas>(control);
  }

  void invalidate(Control& control) override {
    if (Fl_Widget* w = widget_of(&control)) damage_region(*w);
  }

  void repaint(Control& control) override {
    invalidate(control);
    wait_for_font_config();
    if (!painting_) {
      painting_ = true;
      Fl::flush();
      painting_ = false;
    }
  }

  int message_box(MessageBoxKind kind, const std::string& caption, const std::string& text) override {
    sync();
    fl_font(FL_HELVETICA, kBoxFontSize);
    const int nbuttons = kind == MessageBoxKind::kOk ? 1 : 2;
    const int line_height = fl_height();
    const MessageBoxLayout layout =
        layout_message_box(text, nbuttons, screen_width(), screen_height(), box_text_width, line_height);
    std::vector<std::string> lines;
    for (const std::string& line : layout.lines) lines.push_back(cp1251_to_utf8(line));
    const int bw = kMessageButtonWidth, bh = kMessageButtonHeight, gap = kMessageButtonGap;
    const int W = layout.width;
    const int H = layout.height;

    int result = kind == MessageBoxKind::kOk ? mrOk : mrNo;
    Fl_Group::current(nullptr);
    BoxWindow window(W, H);
    window.copy_label(cp1251_to_utf8(caption).c_str());
    window.add(new TextBox(kMessageMargin, 15, W - 2 * kMessageMargin, layout.text_height, std::move(lines), line_height));
    std::vector<std::pair<std::string, int>> defs;
    if (kind == MessageBoxKind::kOk)
      defs = {{"OK", mrOk}};
    else
      defs = {{cp1251_to_utf8("Да"_cp), mrYes}, {cp1251_to_utf8("Не"_cp), mrNo}};
    std::vector<BoxChoice> choices(defs.size());
    int x = (W - static_cast<int>(defs.size()) * (bw + gap) + gap) / 2;
    for (size_t i = 0; i < defs.size(); ++i) {
      auto* b = new Fl_Button(x, H - bh - 15, bw, bh);
      b->copy_label(defs[i].first.c_str());
      choices[i] = {&window, &result, defs[i].second};
      b->callback(box_button_cb, &choices[i]);
      window.add(b);
      window.buttons.push_back(b);
      x += bw + gap;
    }
    window.end();
    window.set_modal();
    window.callback([](Fl_Widget* w, void*) { w->hide(); });
    window.position((screen_width() - W) / 2, (screen_height() - H) / 2);
    window.show();
    set_wm_name(window);
    bring_box_to_front(window);
    window.buttons.front()->take_focus();
    while (window.shown()) {
      sync();
      Fl::wait();
    }
    return result;
  }

  bool execute_save_dialog(SaveDialog& dialog) override {
    sync();
    Fl_Native_File_Chooser chooser;
    chooser.type(dialog.OpenExisting ? Fl_Native_File_Chooser::BROWSE_FILE : Fl_Native_File_Chooser::BROWSE_SAVE_FILE);
    std::string title = cp1251_to_utf8(dialog.Title);
    chooser.title(title.c_str());
    std::string filter = fltk_filter(dialog.Filter);
    if (!filter.empty()) chooser.filter(filter.c_str());
    std::string preset = cp1251_to_utf8(dialog.FileName);
    size_t slash = preset.rfind('/');
    std::string dir = slash == std::string::npos ? "" : preset.substr(0, slash);
    std::string file = slash == std::string::npos ? preset : preset.substr(slash + 1);
    if (!dir.empty()) chooser.directory(dir.c_str());
    if (!file.empty()) chooser.preset_file(file.c_str());
    if (chooser.show() != 0 || !chooser.filename()) return false;
    std::string name = chooser.filename();
    if (name.empty()) return false;
    dialog.FilterIndex = filter.empty() ? 1 : chooser.filter_value() + 1;
    size_t base = name.rfind('/');
    std::string leaf = base == std::string::npos ? name : name.substr(base + 1);
    if (!dialog.OpenExisting && !dialog.DefaultExt.empty() && leaf.find('.') == std::string::npos)
      name += "." + dialog.DefaultExt;
    dialog.FileName = utf8_to_cp1251(name);
    return true;
  }

  void popup_menu(PopupMenu& menu, int x, int y) override {
    sync();
    BuiltMenu built;
    build_menu(*menu.Items, built);
    if (built.items.size() <= 1) return;
    if (Fl_Window* window = Fl::first_window()) {
      x -= window->x_root();
      y -= window->y_root();
    }
    const Fl_Menu_Item* picked = built.items[0].popup(x, y);
    run_menu_item(*menu.Items, picked);
  }

  void open_menu_bar(Form& form) override {
    sync();
    WidgetPeer* p = peer_of(form);
    auto* window = p ? static_cast<FormWindow*>(p->widget) : nullptr;
    Fl_Menu_Bar* bar = window ? window->menu_bar : nullptr;
    if (!bar || !bar->menu() || !bar->menu()->text) return;
    // As a click on the bar's first title would, with the keys moving on from there.
    const Fl_Menu_Item* picked = bar->menu()->pulldown(bar->x(), bar->y(), bar->w(), bar->h(), bar->menu(), bar, nullptr, 1);
    if (picked) bar->picked(picked);
  }

 private:
  // Everything that can draw or measure a text passes here first (or
  // through the canvas, which waits too).
  void sync() {
    wait_for_font_config();
    if (syncing_) return;
    for (int round = 0; round < 2; ++round) {
      syncing_ = true;
      ApplyingModel = true;
      for (Form* form : Application.Forms()) sync_form(*form);
      ApplyingModel = false;
      sync_timers();
      syncing_ = false;
      // Size changes noticed while applying the model are reported now, or
      // for a form the user cannot reach during a wait once it is over.
      std::vector<Form*> resized;
      for (Form* form : Application.Forms()) {
        WidgetPeer* p = peer_of(*form);
        auto* window = p ? static_cast<FormWindow*>(p->widget) : nullptr;
        if (window && window->resize_pending && Application.DeliversInput(*form)) {
          window->resize_pending = false;
          resized.push_back(form);
        }
      }
      if (resized.empty()) return;
      for (Form* form : resized) {
        const auto& forms = Application.Forms();
        if (std::find(forms.begin(), forms.end(), form) != forms.end() && form->OnResize) form->OnResize(form);
      }
    }
  }

  void sync_form(Form& form) {
    WidgetPeer* p = peer_of(form);
    if (!p) {
      if (!form.Visible) return;
      auto peer = std::make_unique<WidgetPeer>();
      Fl_Group::current(nullptr);
      auto* window = new FormWindow(form, std::max(1, form.Width), std::max(1, form.Height));
      window->defer_resize = &syncing_;
      if (form.Position == TPosition::poScreenCenter)
        window->position((screen_width() - form.Width) / 2, (screen_height() - form.Height) / 2);
      else
        window->position(form.Left, form.Top);
      peer->widget = window;
      p = peer.get();
      form.peer = std::move(peer);
    }
    auto& window = *static_cast<FormWindow*>(p->widget);
    std::string old_title = window.label() ? window.label() : "";
    set_label(window, form.Caption);
    if (old_title != (window.label() ? window.label() : "")) set_wm_name(window);
    set_color(window, form.Color);

    bool bar = form.Menu && form.Menu->has_visible_items();
    if (bar && !window.menu_bar) {
      Fl_Group::current(nullptr);
      window.menu_bar = new Fl_Menu_Bar(0, 0, window.w(), kMenuBarHeight);
      window.menu_bar->callback(menu_bar_cb, &window);
      window.insert(*window.menu_bar, 0);
      window.menu_height = kMenuBarHeight;
      p->menu.signature.clear();
      window.redraw();
    } else if (!bar && window.menu_bar) {
      window.remove(window.menu_bar);
      Fl::delete_widget(window.menu_bar);
      window.menu_bar = nullptr;
      window.menu_height = 0;
      window.redraw();
    }
    if (bar && menu_signature(*form.Menu->Items) != p->menu.signature) {
      p->old_menu = std::move(p->menu);
      build_menu(*form.Menu->Items, p->menu);
      window.menu_bar->menu(p->menu.items.data());
      window.menu_bar->redraw();
    }

    if (form.Left != window.x() || form.Top != window.y() || form.Width != window.w() ||
        form.Height != window.h())
      window.resize(form.Left, form.Top, std::max(1, form.Width), std::max(1, form.Height));

    sync_children(form, window, 0, window.menu_height);

    if (form.Enabled != (window.active() != 0)) form.Enabled ? window.activate() : window.deactivate();
    if (form.Visible && !window.shown()) {
      if (form.Modal())
        window.set_modal();
      else
        window.clear_modal_states();
      if (form.BorderStyle == TFormBorderStyle::bsSizeable)
        window.size_range(100, 100);
      else
        window.size_range(window.w(), window.h(), window.w(), window.h());
      window.show();
      set_wm_name(window);
    } else if (!form.Visible && window.shown()) {
      window.hide();
    }

    // The form's focused control gets the keyboard when this window has it.
    if (window.shown()) {
      Fl_Widget* want = widget_of(form.ActiveControl());
      Fl_Widget* has = Fl::focus();
      Fl_Window* has_window = has ? (has->as_window() ? has->as_window() : has->window()) : nullptr;
      bool ours = !has_window || has_window == &window || Fl::first_window() == &window;
      if (want && has != want && ours && want->visible_r() && want->active_r()) want->take_focus();
    }
  }

  void sync_children(Control& parent, Fl_Group& group, int ox, int oy) {
    for (Component* component : parent.Components()) {
      auto* c = dynamic_cast<Control*>(component);
      if (!c) continue;
      WidgetPeer* p = peer_of(*c);
      const KindRoutines& routines = routines_of(*c);
      if (!p) {
        auto peer = std::make_unique<WidgetPeer>();
        Fl_Group::current(nullptr);
        peer->widget = routines.create(*c);
        insert_widget(group, *peer->widget, *c);
        p = peer.get();
        c->peer = std::move(peer);
      }
      Fl_Widget& w = *p->widget;
      int x = ox + c->Left, y = oy + c->Top, wd = std::max(0, c->Width), ht = std::max(0, c->Height);
      if (w.x() != x || w.y() != y || w.w() != wd || w.h() != ht) {
        damage_region(w);
        w.resize(x, y, wd, ht);
        damage_region(w);
      }
      if (c->Visible != (w.visible() != 0)) {
        damage_region(w);
        c->Visible ? w.show() : w.hide();
      }
      if (c->Enabled != (w.active() != 0)) {
        c->Enabled ? w.activate() : w.deactivate();
        damage_region(w);
      }
      routines.update(*c, *p);
      if (routines.holds_children) sync_children(*c, static_cast<Fl_Group&>(w), x, y);
    }
  }

  void sync_timers() {
    for (Timer* timer : all_timers()) {
      if (!timer->peer) timer->peer = std::make_unique<TimerPeer>(timer);
      auto& p = static_cast<TimerPeer&>(*timer->peer);
      bool active = timer->Enabled && timer->Interval > 0 && timer->OnTimer;
      if (active && (!p.scheduled || p.interval != timer->Interval)) {
        Fl::remove_timeout(timer_cb, timer);
        Fl::add_timeout(timer->Interval / 1000.0, timer_cb, timer);
        p.scheduled = true;
        p.interval = timer->Interval;
      } else if (!active && p.scheduled) {
        Fl::remove_timeout(timer_cb, timer);
        p.scheduled = false;
      }
    }
  }

  bool syncing_ = false;
  bool painting_ = false;
};

// The user's input during a wait of the program (TApplication's waits): the
// events of a form's window that does not stay live are dropped before FLTK
// hands them to a widget. Windows that are no form's (a message box, a menu, a
// file chooser) belong to a question asked meanwhile and get theirs. Painting
// and timers are no events here and always run; a close comes through the
// window's callback, which holds it (Application.UserClose).
int dispatch_event(int event, Fl_Window* window) {
  switch (event) {
    case FL_PUSH:
    case FL_RELEASE:
    case FL_DRAG:
    case FL_MOUSEWHEEL:
    case FL_KEYBOARD:
    case FL_KEYUP:
    case FL_SHORTCUT:
    case FL_PASTE:
    case FL_DND_ENTER:
    case FL_DND_DRAG:
    case FL_DND_RELEASE: {
      auto* bound = dynamic_cast<Bound*>(window);
      if (bound && bound->control && !Application.DeliversInput(*bound->control)) return 1;
      break;
    }
    default: break;
  }
  return Fl::handle_(event, window);
}

struct NoDisplay {};

[[noreturn]] void no_display(const char*, ...) { throw NoDisplay{}; }

}  // namespace

bool install() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  // The fonts' configuration loads meanwhile (platform/ui/fltk/font_config.h).
  start_font_config_load();
  // FLTK reports a display it cannot open as a fatal error; here it is an answer.
  auto fatal = Fl::fatal;
  Fl::fatal = no_display;
  try {
    fl_open_display();
  } catch (const NoDisplay&) {
    Fl::fatal = fatal;
    return false;
  }
  Fl::fatal = fatal;
  Fl::event_dispatch(dispatch_event);
  install_backend(std::make_unique<FltkBackend>());
  return true;
}

}  // namespace orvel::platform::ui::fltk
