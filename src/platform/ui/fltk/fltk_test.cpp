#include "platform/ui/fltk/fltk_backend.h"

// GoogleTest before FLTK: the text display pulls in X11, whose None macro
// clashes with GoogleTest.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Window.H>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/menus.h"

// Fontconfig keeps its caches to the end of the process; that is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace orvel::platform::ui {
namespace {

// The real window on the display: shows, paints through FLTK and closes through the
// form's close sequence.
TEST(FltkBackend, ShowsPaintsAndClosesTheMainWindow) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display";
  ASSERT_TRUE(fltk::install());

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

}  // namespace
}  // namespace orvel::platform::ui
