#include "platform/ui/fltk/fltk_backend.h"

#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/fl_ask.H>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/ui/application.h"
#include "platform/ui/backend.h"
#include "platform/ui/controls.h"
#include "platform/ui/fltk/fltk_message_box.h"
#include "platform/ui/fltk/fltk_widget_kinds.h"
#include "platform/ui/fltk/fltk_widgets.h"
#include "platform/ui/fltk/font_config.h"
#include "platform/ui/form.h"
#include "platform/ui/menus.h"
#include "platform/ui/save_dialog.h"
#include "platform/ui/timer.h"

namespace orvel::platform::ui::fltk {

namespace {

constexpr int kMenuBarHeight = 25;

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

// Menu bar callback: the window's form runs the picked item.
void menu_bar_cb(Fl_Widget* w, void* data) {
  auto* window = static_cast<FormWindow*>(data);
  if (!window->control) return;
  auto& form = *static_cast<Form*>(window->control);
  if (form.Menu) run_menu_item(*form.Menu->Items, static_cast<Fl_Menu_Bar*>(w)->mvalue());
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
    return run_message_box(kind, caption, text, screen_width(), screen_height(), [this] { sync(); });
  }

  // The file chooser's own texts, in Bulgarian (UTF-8, as FLTK draws them).
  // FLTK's own chooser is used, not the desktop's, whose texts follow the
  // system's language. The file name's and the filter's labels get only the
  // room FLTK leaves for "Filename:" and "Show:" and are cut at the left when
  // longer, so they are kept short.
  static void name_file_chooser_parts() {
    Fl::option(Fl::OPTION_FNFC_USES_GTK, false);
    Fl_File_Chooser::add_favorites_label = "Добави към любими";
    Fl_File_Chooser::all_files_label = "Всички файлове (*)";
    Fl_File_Chooser::custom_filter_label = "Друг филтър";
    Fl_File_Chooser::existing_file_label = "Файлът вече съществува. Да бъде ли заменен?";
    Fl_File_Chooser::favorites_label = "Любими";
    Fl_File_Chooser::filename_label = "Файл:";
    Fl_File_Chooser::filesystems_label = "Файлови системи";
    Fl_File_Chooser::manage_favorites_label = "Подреди любимите";
    Fl_File_Chooser::new_directory_label = "Име на новата папка:";
    Fl_File_Chooser::new_directory_tooltip = "Нова папка";
    Fl_File_Chooser::preview_label = "Преглед";
    Fl_File_Chooser::save_label = "Запис";
    Fl_File_Chooser::show_label = "Вид:";
    Fl_File_Chooser::hidden_label = "Скрити файлове";
    fl_ok = "Да";
    fl_cancel = "Отказ";
  }

  bool execute_save_dialog(SaveDialog& dialog) override {
    sync();
    name_file_chooser_parts();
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

  void open_menu_bar(Form& form, int title) override {
    sync();
    WidgetPeer* p = peer_of(form);
    auto* window = p ? static_cast<FormWindow*>(p->widget) : nullptr;
    Fl_Menu_Bar* bar = window ? window->menu_bar : nullptr;
    if (!bar || !bar->menu() || !bar->menu()->text) return;
    // As a click on the title would (the first one for F10), with the keys
    // moving on from there.
    const Fl_Menu_Item* initial = bar->menu();
    if (const MenuItem* wanted = form.Menu ? form.Menu->Items->Items(title) : nullptr)
      for (const Fl_Menu_Item* m = bar->menu(); m && m->text; m = m->next())
        if (m->user_data_ == wanted) initial = m;
    const Fl_Menu_Item* picked = bar->menu()->pulldown(bar->x(), bar->y(), bar->w(), bar->h(), initial, bar, nullptr, 1);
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
      bool grown = false;
      if (form.WindowState == TWindowState::wsMaximized) {
        int x, y, w, h;
        Fl::screen_work_area(x, y, w, h, 0);
        grown = w != form.Width || h != form.Height;
        form.SetBounds(x, y, w, h);
      }
      auto peer = std::make_unique<WidgetPeer>();
      Fl_Group::current(nullptr);
      auto* window = new FormWindow(form, std::max(1, form.Width), std::max(1, form.Height));
      window->defer_resize = &syncing_;
      // The form was laid out at its designed size: the work area's size is
      // reported as a resize, so the layout follows it (once no wait holds
      // the layout back).
      window->resize_pending = grown;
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
      build_menu(*form.Menu->Items, p->menu, form.Menu);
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
      if (form.StayOnTop) bring_window_to_front(window);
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
      Control* c = component->as_control();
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

// FLTK's own words for why the display did not open.
struct NoDisplay {
  std::string reason;
};

[[noreturn]] void no_display(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  throw NoDisplay{text};
}

}  // namespace

bool install(std::string* reason) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    if (reason) *reason = "DISPLAY is not set";
    return false;
  }
  // FLTK reports a display it cannot open as a fatal error; here it is an answer.
  auto fatal = Fl::fatal;
  Fl::fatal = no_display;
  try {
    fl_open_display();
  } catch (const NoDisplay& e) {
    Fl::fatal = fatal;
    if (reason) *reason = e.reason;
    return false;
  }
  Fl::fatal = fatal;
  // The fonts' configuration loads from now on (platform/ui/fltk/font_config.h):
  // only once the display is open, since the open (Xlib's connection, the
  // locale FLTK sets for it, its input method) shares state with nothing that
  // may run beside it.
  start_font_config_load();
  Fl::event_dispatch(dispatch_event);
  install_backend(std::make_unique<FltkBackend>());
  return true;
}

}  // namespace orvel::platform::ui::fltk
