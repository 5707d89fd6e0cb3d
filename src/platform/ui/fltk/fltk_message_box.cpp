#include "platform/ui/fltk/fltk_message_box.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text.h"
#include "platform/ui/fltk/fltk_widget_kinds.h"
#include "platform/ui/message_layout.h"
#include "platform/ui/types.h"

namespace orvel::platform::ui::fltk {

namespace {

constexpr int kBoxFontSize = 14;

}  // namespace

// A box of a program started while another one's window is in front (a second
// copy's refusal) is seen and answered this way: the window
// manager is asked to keep it above the others and to activate it (as a pager
// asks, which its focus-stealing prevention lets pass), and, once the window
// can be seen, the keyboard is set to it where no window manager does it.
void bring_window_to_front(Fl_Window& window) {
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

namespace {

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

}  // namespace

int run_message_box(MessageBoxKind kind, const std::string& caption, const std::string& text, int screen_width,
                    int screen_height, const std::function<void()>& sync) {
  fl_font(FL_HELVETICA, kBoxFontSize);
  const int nbuttons = kind == MessageBoxKind::kOk ? 1 : 2;
  const int line_height = fl_height();
  const MessageBoxLayout layout =
      layout_message_box(text, nbuttons, screen_width, screen_height, box_text_width, line_height);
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
  window.position((screen_width - W) / 2, (screen_height - H) / 2);
  window.show();
  set_wm_name(window);
  bring_window_to_front(window);
  window.buttons.front()->take_focus();
  while (window.shown()) {
    sync();
    Fl::wait();
  }
  return result;
}

}  // namespace orvel::platform::ui::fltk
