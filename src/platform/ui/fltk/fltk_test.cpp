#include "platform/ui/fltk/fltk_backend.h"

// GoogleTest before FLTK: the text display pulls in X11, whose None macro
// clashes with GoogleTest.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Window.H>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/text.h"
#include "platform/ui/application.h"
#include "platform/ui/backend.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/fltk/fltk_widgets.h"
#include "platform/ui/fltk/font_config.h"
#include "platform/ui/form.h"
#include "platform/ui/menus.h"

// Fontconfig keeps its caches to the end of the process; that is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace orvel::platform::ui {
namespace {

// A display that does not open is an answer with FLTK's reason, not the end
// of the process; nothing ran beside the attempt (the fonts' configuration
// loads only once a display is open).
TEST(FltkBackend, ADisplayThatDoesNotOpenIsAnsweredWithTheReason) {
  const char* kept = std::getenv("DISPLAY");
  const std::string before = kept ? kept : "";
  struct Case {
    const char* display;  // nullptr: not set
    std::string reason;
  };
  for (const Case& c : {Case{nullptr, "DISPLAY is not set"}, Case{":59999", "Can't open display: :59999"}}) {
    if (c.display)
      ::setenv("DISPLAY", c.display, 1);
    else
      ::unsetenv("DISPLAY");
    std::string reason;
    EXPECT_FALSE(fltk::install(&reason));
    EXPECT_EQ(reason, c.reason);
    EXPECT_FALSE(fltk::font_config_load_started());
  }
  if (kept)
    ::setenv("DISPLAY", before.c_str(), 1);
  else
    ::unsetenv("DISPLAY");
}

// The real window on the display: shows, paints through FLTK and closes through the
// form's close sequence.
TEST(FltkBackend, ShowsPaintsAndClosesTheMainWindow) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display";
  ASSERT_TRUE(fltk::install());
  EXPECT_TRUE(fltk::font_config_load_started());

  Form form;
  form.Caption = "Orvel - СУПТО"_cp;
  form.SetBounds(10, 10, 400, 300);
  auto* menu = new MainMenu(&form);
  menu->Items->Add("&File")->Add("Item");
  form.Menu = menu;
  auto* edit = new Edit(&form);
  edit->SetBounds(8, 8, 150, 24);
  auto* box = new PaintBox(&form);
  box->SetBounds(8, 40, 200, 100);
  int text_width = 0, paints = 0;
  box->OnPaint = [&](Component*) {
    ++paints;
    box->Canvas->Brush.Color = clYellow;
    box->Canvas->FillRect({0, 0, box->Width, box->Height});
    text_width = box->Canvas->TextWidth("Вход"_cp);
    box->Canvas->TextOut(4, 4, "Вход"_cp);
  };
  auto* scrolled = new Memo(&form);
  scrolled->SetBounds(220, 40, 150, 60);
  scrolled->ScrollBars = TScrollStyle::ssBoth;
  scrolled->Lines.Add(std::string(80, 'x'));
  auto* plain = new Memo(&form);
  plain->SetBounds(220, 110, 150, 60);
  int resizes = 0;
  form.OnResize = [&](Component*) { ++resizes; };
  bool closed = false;
  form.OnCloseQuery = [&](Component*, bool& can_close) {
    closed = true;
    can_close = true;
  };
  Application.MainForm = &form;
  form.Show();
  edit->SetText("abc");
  edit->SetFocus();
  for (int i = 0; i < 200 && paints == 0; ++i) {
    Application.ProcessMessages();
    Fl::wait(0.01);
  }
  EXPECT_GT(paints, 0);
  EXPECT_GT(text_width, 0);
  EXPECT_EQ(resizes, 1);  // the first show
  EXPECT_EQ(form.ClientHeight(), 300 - 25);

  Fl_Window* window = Fl::first_window();
  ASSERT_NE(window, nullptr);
  EXPECT_STREQ(window->label(), "Orvel - СУПТО");
  ASSERT_NE(Fl::focus(), nullptr);
  auto* input = dynamic_cast<Fl_Input*>(Fl::focus());
  ASSERT_NE(input, nullptr);
  EXPECT_STREQ(input->value(), "abc");

  // A memo with scroll bars has them; one without has none.
  std::vector<int> bar_widths;
  for (int i = 0; i < window->children(); ++i)
    if (auto* text = dynamic_cast<Fl_Text_Display*>(window->child(i))) bar_widths.push_back(text->scrollbar_width());
  ASSERT_EQ(bar_widths.size(), 2u);
  EXPECT_GT(bar_widths[0], 0);
  EXPECT_EQ(bar_widths[1], 0);

  window->do_callback();  // the window's close button
  EXPECT_TRUE(closed);
  EXPECT_TRUE(Application.Terminated());
  Application.ProcessMessages();
  EXPECT_FALSE(window->shown());
}

// The widget that shows control, found among the children of group (and of the
// groups inside it); nullptr when none does.
Fl_Widget* widget_showing(Fl_Group& group, const Control& control) {
  for (int i = 0; i < group.children(); ++i) {
    Fl_Widget* w = group.child(i);
    auto* bound = dynamic_cast<fltk::Bound*>(w);
    if (bound && bound->control == &control) return w;
    if (auto* inner = w->as_group())
      if (Fl_Widget* found = widget_showing(*inner, control)) return found;
  }
  return nullptr;
}

// The window that shows a form; nullptr when it has none yet.
Fl_Widget* widget_showing_form(const Form& form) {
  for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) {
    auto* bound = dynamic_cast<fltk::Bound*>(w);
    if (bound && bound->control == &form) return w;
  }
  return nullptr;
}

// That widget as the FLTK class W; nullptr when there is none or it is another.
template <class W>
W* widget_as(Fl_Group& group, const Control& control) {
  return dynamic_cast<W*>(widget_showing(group, control));
}

// A control of the program's own, painted through its canvas.
struct Swatch : Control {
  using Control::Control;
  int paints = 0;
  void paint(TCanvas&) override { ++paints; }
};

// Every kind of control gets the widget of its kind, its properties reach the
// widget, and graphic controls lie under the windowed ones whenever they came.
TEST(FltkBackend, EveryKindOfControlShowsInItsWidget) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display";
  ASSERT_TRUE(fltk::install());

  Form form;
  form.SetBounds(10, 10, 500, 400);
  auto* edit = new Edit(&form);
  edit->SetTextQuietly("текст"_cp);
  auto* button = new Button(&form);
  button->Caption = "Запис"_cp;
  auto* speed = new SpeedButton(&form);
  auto* check = new CheckBox(&form);
  check->SetCheckedQuietly(true);
  auto* combo = new ComboBox(&form);
  combo->Items.Add("едно"_cp);
  combo->Items.Add("две"_cp);
  combo->ItemIndex = 1;
  auto* memo = new Memo(&form);
  memo->Lines.Add("ред"_cp);
  auto* bar = new ScrollBar(&form);
  bar->Kind = TScrollBarKind::sbVertical;
  bar->SetPositionQuietly(30);
  auto* list = new ListBox(&form);
  auto* panel = new Panel(&form);
  auto* inner = new Edit(panel);
  auto* status = new StatusBar(&form);
  auto* swatch = new Swatch(&form);
  // Created last, shown first.
  auto* label = new Label(&form);
  auto* shape = new Shape(&form);
  auto* box = new PaintBox(&form);
  const std::vector<std::pair<Control*, std::string>> named = {
      {edit, "edit"}, {button, "button"}, {speed, "speed"}, {check, "check"},   {combo, "combo"},
      {memo, "memo"}, {bar, "bar"},       {list, "list"},   {panel, "panel"},   {status, "status"},
      {swatch, "swatch"}, {label, "label"}, {shape, "shape"}, {box, "box"}};
  int y = 0;
  for (const auto& [c, name] : named) {
    c->Name = name;
    c->SetBounds(4, y, 120, 20);
    y += 24;
  }
  inner->SetBounds(2, 2, 60, 16);
  form.Show();
  Application.ProcessMessages();

  Fl_Window* window = Fl::first_window();
  ASSERT_NE(window, nullptr);
  auto* input = widget_as<Fl_Input>(*window, *edit);
  auto* plain = widget_as<Fl_Button>(*window, *button);
  auto* fast = widget_as<Fl_Button>(*window, *speed);
  auto* tick = widget_as<Fl_Check_Button>(*window, *check);
  auto* choice = widget_as<Fl_Choice>(*window, *combo);
  auto* scroll = widget_as<Fl_Scrollbar>(*window, *bar);
  auto* inside = widget_as<Fl_Input>(*window, *inner);
  ASSERT_TRUE(input && plain && fast && tick && choice && scroll && inside);
  EXPECT_NE(widget_as<Fl_Text_Display>(*window, *memo), nullptr);
  EXPECT_STREQ(input->value(), "текст");
  EXPECT_STREQ(plain->label(), "Запис");
  EXPECT_TRUE(plain->visible_focus());
  EXPECT_FALSE(fast->visible_focus());
  EXPECT_EQ(tick->value(), 1);
  EXPECT_STREQ(choice->text(), "две");
  EXPECT_EQ(scroll->type(), FL_VERTICAL);
  EXPECT_EQ(static_cast<int>(scroll->value()), 30);
  EXPECT_EQ(inside->parent(), widget_as<Fl_Group>(*window, *panel));
  for (const Control* c : std::initializer_list<const Control*>{list, status, swatch, label, shape, box})
    EXPECT_NE(widget_as<Fl_Widget>(*window, *c), nullptr) << c->Name;
  // Labels, shapes and paint boxes before every windowed control; the rest in
  // the order they came.
  std::vector<std::string> order;
  for (int i = 0; i < window->children(); ++i)
    if (auto* bound = dynamic_cast<fltk::Bound*>(window->child(i))) order.push_back(bound->control->Name);
  const std::vector<std::string> want = {"label", "shape", "box",  "edit",  "button", "speed",  "check",
                                         "combo", "memo",  "bar",  "list",  "panel",  "status", "swatch"};
  EXPECT_EQ(order, want);

  // Changes made in code reach the widgets at the next turn.
  edit->SetTextQuietly("друг"_cp);
  check->SetCheckedQuietly(false);
  combo->Items.Delete(0);
  combo->ItemIndex = 0;
  swatch->Caption = "x";
  const int paints = swatch->paints;
  for (int i = 0; i < 100 && swatch->paints == paints; ++i) {
    Application.ProcessMessages();
    Fl::wait(0.01);
  }
  EXPECT_STREQ(input->value(), "друг");
  EXPECT_EQ(tick->value(), 0);
  EXPECT_STREQ(choice->text(), "две");
  EXPECT_GT(swatch->paints, paints);  // a canvas-drawn control paints again when what it shows changes

  // A memo hidden at first keeps its text, and edits of it, for when it is
  // shown.
  auto* later = new Memo(&form);
  later->SetBounds(200, 4, 120, 40);
  later->Visible = false;
  later->Lines.Add("първи"_cp);
  Application.ProcessMessages();
  later->Lines.Add("втори"_cp);
  Application.ProcessMessages();
  later->Show();
  Application.ProcessMessages();
  auto* shown = widget_as<Fl_Text_Display>(*window, *later);
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(shown->buffer(), nullptr);
  char* text = shown->buffer()->text();
  EXPECT_STREQ(text, "първи\nвтори");
  std::free(text);
  EXPECT_TRUE(shown->visible());
}

// A maximised form takes the screen's work area when its window is made, and
// that size reaches its layout (OnResize) as a resize would: a form laid out
// for its designed size is laid out again for the screen.
TEST(FltkBackend, AMaximisedFormIsLaidOutForTheWorkArea) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display";
  ASSERT_TRUE(fltk::install());
  int x = 0, y = 0, w = 0, h = 0;
  Fl::screen_work_area(x, y, w, h, 0);
  if (w <= 400) GTEST_SKIP() << "a screen no wider than the form";

  Form form;
  form.SetBounds(0, 0, 400, 300);
  form.WindowState = TWindowState::wsMaximized;
  std::vector<int> widths;
  form.OnResize = [&](Component*) { widths.push_back(form.Width); };
  form.Show();
  // The message loop's turns (outside any wait, where a resize is held).
  for (int i = 0; i < 200 && (widths.empty() || widths.back() != w); ++i) {
    backend().process_pending();
    Fl::wait(0.01);
  }
  EXPECT_EQ(widths, (std::vector<int>{400, w}));
  EXPECT_EQ(form.Height, h);
}

// A message box of a path far longer than the screen is wide wraps the path
// and keeps to the screen.
TEST(FltkBackend, AMessageBoxOfAVeryLongPathKeepsToTheScreen) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display";
  ASSERT_TRUE(fltk::install());
  struct Seen {
    int width = 0, height = 0;
  } seen;
  // The box runs its own loop: this looks at it once it is up and presses OK.
  Fl::add_timeout(0.2, [](void* data) {
    auto* s = static_cast<Seen*>(data);
    if (Fl_Window* box = Fl::first_window()) {
      s->width = box->w();
      s->height = box->h();
      box->hide();
    }
  }, &seen);
  ShowMessage("Зададена е невалидна пътека /"_cp + std::string(5000, 'd'));
  EXPECT_GT(seen.width, 0);
  EXPECT_LE(seen.width, Application.ScreenWidth());
  EXPECT_LE(seen.height, Application.ScreenHeight());
  EXPECT_GT(seen.height, 100);  // many lines, not one
}

// While the program waits inside an operation, a key on the main window is
// dropped before it reaches the input line, the live window's button still
// works, and a close of the main window is held until the message loop turns
// again.
TEST(FltkBackend, AWaitDropsTheMainWindowsInputAndHoldsItsClose) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display";
  ASSERT_TRUE(fltk::install());

  Form main;
  main.SetBounds(10, 10, 300, 200);
  auto* edit = new Edit(&main);
  edit->SetBounds(8, 8, 150, 24);
  int keys = 0, closes = 0, stops = 0, resizes = 0;
  edit->OnKeyPress = [&](Component*, char&) { ++keys; };
  main.OnCloseQuery = [&](Component*, bool& can_close) {
    ++closes;
    can_close = true;
  };
  Form live;
  live.LiveDuringWait = true;
  live.SetBounds(350, 10, 200, 100);
  auto* stop = new Button(&live);
  stop->SetBounds(8, 8, 80, 28);
  stop->OnClick = [&](Component*) { ++stops; };
  Application.MainForm = &main;
  main.Show();
  live.Show();
  Application.ProcessMessages();
  main.OnResize = [&](Component*) { ++resizes; };
  auto* main_window = static_cast<Fl_Window*>(widget_showing_form(main));
  auto* live_window = static_cast<Fl_Window*>(widget_showing_form(live));
  ASSERT_TRUE(main_window && live_window);
  auto* input = widget_as<Fl_Input>(*main_window, *edit);
  auto* button = widget_as<Fl_Button>(*live_window, *stop);
  ASSERT_TRUE(input && button);

  // A key typed into the input line, as the window system hands it over.
  auto type_a = [&] {
    Fl::focus(input);
    Fl::e_keysym = 'a';
    static char a[] = "a";
    Fl::e_text = a;
    Fl::e_length = 1;
    Fl::e_state = 0;
    Fl::handle(FL_KEYBOARD, main_window);
  };
  {
    ModalWait operation;
    type_a();
    Fl::focus(button);
    Fl::e_keysym = ' ';
    static char space[] = " ";
    Fl::e_text = space;
    Fl::e_length = 1;
    Fl::handle(FL_KEYBOARD, live_window);
    main_window->do_callback();  // the main window's close button
    main_window->resize(main_window->x(), main_window->y(), 320, 220);  // the window manager's new size
    EXPECT_EQ(resizes, 0);
    EXPECT_EQ(keys, 0);
    EXPECT_STREQ(input->value(), "");
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(closes, 0);
  }
  type_a();
  EXPECT_EQ(keys, 1);
  EXPECT_STREQ(input->value(), "a");
  Application.Run();  // the held close, at the loop's first turn
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(Application.Terminated());
}

// A button that shows a list, gives it the focus and is switched off itself
// while it has the keyboard: FLTK moves the focus off the switched-off button
// on its own, to the first widget that takes it (the input line), but the
// list keeps the focus the program gave it and the input line's entry never
// runs (it would close the list).
// A list a command shows and focuses keeps the keyboard: against FLTK moving
// the focus off the button that was pressed, and against the window getting
// the keyboard back (a popup menu closing) before the list is on the screen.
TEST(FltkBackend, TheFocusTheProgramGivesOutlastsTheToolkitsOwnMove) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display";
  ASSERT_TRUE(fltk::install());

  for (const bool window_refocused : {false, true}) {
    SCOPED_TRACE(window_refocused ? "the window focused before the model's pass" : "the command alone");
    Form form;
    form.SetBounds(10, 10, 300, 240);
    auto* edit = new Edit(&form);
    edit->SetBounds(8, 8, 150, 24);
    auto* button = new Button(&form);
    button->SetBounds(8, 40, 80, 28);
    auto* list = new ListBox(&form);
    list->SetBounds(8, 80, 200, 120);
    list->Items.Add("a");
    list->Visible = false;
    int entries = 0;
    edit->OnEnter = [&](Component*) {
      ++entries;
      list->Hide();
    };
    button->OnClick = [&](Component*) {
      list->Show();
      list->SetFocus();
      button->Enabled = false;
    };
    Application.MainForm = &form;
    form.Show();
    Application.ProcessMessages();
    auto* window = static_cast<Fl_Window*>(widget_showing_form(form));
    ASSERT_NE(window, nullptr);
    auto* pushed = widget_as<Fl_Button>(*window, *button);
    ASSERT_NE(pushed, nullptr);
    Fl::focus(pushed);
    entries = 0;
    pushed->do_callback();
    if (window_refocused) {
      Fl::focus(nullptr);
      window->handle(FL_FOCUS);
      EXPECT_EQ(form.ActiveControl(), list);
    }
    Application.ProcessMessages();
    EXPECT_TRUE(list->Visible);
    EXPECT_EQ(form.ActiveControl(), list);
    EXPECT_EQ(entries, 0);
    EXPECT_EQ(Fl::focus(), widget_as<Fl_Widget>(*window, *list));
    Application.MainForm = nullptr;
  }
}

// A separator line shows under the item before it, also when that item is a
// submenu.
// Other programs paste a copied text in UTF-8, from the clipboard and from the
// selection alike.
TEST(FltkBackend, TheClipboardOffersTheTextInUtf8) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display";
  ASSERT_TRUE(fltk::install());
  struct Receiver : Fl_Widget {
    std::string text;
    Receiver() : Fl_Widget(0, 0, 1, 1) {}
    void draw() override {}
    int handle(int event) override {
      if (event != FL_PASTE) return 0;
      text.assign(Fl::event_text(), static_cast<std::size_t>(Fl::event_length()));
      return 1;
    }
  };
  CopyToClipboard("Хляб\t1.20 "_cp);
  for (int source : {1, 0}) {
    Receiver receiver;
    Fl::paste(receiver, source, Fl::clipboard_plain_text);
    // The X server answers within a few milliseconds, a loaded machine later.
    for (int i = 0; i < 250 && receiver.text.empty(); ++i) Fl::wait(0.02);
    EXPECT_EQ(receiver.text, "Хляб\t1.20 ") << source;
  }
}

TEST(FltkMenus, ALineUnderASubmenuMarksTheSubmenu) {
  MainMenu menu(nullptr);
  menu.Items->Add("A");
  menu.Items->Add("-");
  menu.Items->Add("B")->Add("B1");
  menu.Items->Add("-");
  menu.Items->Add("C");
  fltk::BuiltMenu built;
  fltk::build_menu(*menu.Items, built);
  // A, B, B1, the end of B, C, the end.
  ASSERT_EQ(built.items.size(), 6u);
  EXPECT_TRUE(built.items[0].flags & FL_MENU_DIVIDER);
  EXPECT_TRUE(built.items[1].flags & FL_SUBMENU);
  EXPECT_TRUE(built.items[1].flags & FL_MENU_DIVIDER);
  EXPECT_FALSE(built.items[2].flags & FL_MENU_DIVIDER);
  EXPECT_FALSE(built.items[4].flags & FL_MENU_DIVIDER);
}

}  // namespace
}  // namespace orvel::platform::ui
