// The record editor in the real window: for several tables and both modes the
// FLTK backend shows the editor on the display with its head line, its field
// captions and its buttons, and "Отказ" closes it without storing. Skipped
// without a display (CI runs the tests under Xvfb). With ORVEL_EDITOR_SHOTS
// set to a folder, each editor is also saved there as a PNG of the screen.
//
// GoogleTest before FLTK: FLTK pulls in X11, whose None macro clashes with it.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "admin/record_editor.h"
#include "data/browser_state.h"
#include "data/definitions.h"
#include "data/document_record.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/table_stack.h"
#include "data/vdisk.h"
#include "mainwindow/grid.h"
#include "platform/text.h"
#include "platform/ui/application.h"
#include "platform/ui/fltk/fltk_backend.h"
#include "support/program_fixture.h"


namespace orvel {
namespace {

// The window's "Отказ" button.
Fl_Button* cancel_button(Fl_Window& window) {
  for (int i = 0; i < window.children(); ++i) {
    auto* button = dynamic_cast<Fl_Button*>(window.child(i));
    if (button && button->label() && std::strcmp(button->label(), "Отказ") == 0) return button;
  }
  return nullptr;
}

// The captions of the editor's showing labels and buttons (UTF-8).
std::vector<std::string> shown_texts() {
  std::vector<std::string> texts;
  for (platform::ui::Form* form : platform::ui::Application.Forms()) {
    if (form->Name != "EditLForm" || !form->Showing()) continue;
    for (platform::ui::Component* c : form->Components()) {
      auto* control = dynamic_cast<platform::ui::Control*>(c);
      if (control && control->Showing() && !control->Caption.empty())
        texts.push_back(platform::cp1251_to_utf8(control->Caption));
    }
  }
  return texts;
}

class RecordEditorWindowTest : public testing::ProgramTest {};

TEST_F(RecordEditorWindowTest, EditorShowsPerTableInTheRealWindow) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display";
  make_data_set();
  data::CreateDefinitionRegistries();
  data::VDiskInit();
  ASSERT_TRUE(data::VDiskLoadState());
  data::LoadSettings();
  ASSERT_TRUE(platform::ui::fltk::install());
  data::CurrentDocument.ScreenMode = 2;
  admin::LineEditorExternalCall = 1;

  struct Case {
    const char* table;
    int32_t kind;
    int32_t mode;
    int32_t row;
    int32_t col;
    const char* caption;  // the window's title
    const char* shown;    // one text the window must show
  };
  const Case cases[] = {
      {data::stock::kFile, 9, 2, 3, 1, "Нов запис", "Наименование:"},
      {data::clients::kFile, 10, 2, 3, 1, "Нов запис", "ДДС ИД:"},
      {data::operators::kFile, 4, 2, 3, 1, "Потребители (Оператори)", "Име на потребителя:"},
      {data::cash_operators::kFile, 11, 2, 3, 1, "Нов запис", "Скрий символите"},
      {data::workplaces::kFile, 7, 2, 3, 1, "Работни места", "Вземи ги от принтера"},
      {data::payment_kinds::kFile, 1, 1, 3, data::payment_kinds::kMaximum, "Вид плащане",
       "Максимална сума (от 5 до 9999.99)"},
      {data::device_settings::kFile, 14, 1, 10, data::device_settings::kValue, "Настройка за принтер", "Вид принтер"},
      {data::stock::kFile, 9, 2, 3, -1, "Редакция на запис", "Само цената и баркода подлежат на промяна"},
      {data::cash_operators::kFile, 11, 1, 3, data::cash_operators::kKeyHash, "Въведете нов ключ (парола)",
       "Скрий символите"},
      {data::operator_settings::kFile, 16, 1, 3, data::operator_settings::kValue, "Настройки", "1 = ДА ; 0 = НЕ"},
  };
  const char* shots = std::getenv("ORVEL_EDITOR_SHOTS");
  int shot = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    data::BrowserTableName = c.table;
    mainwindow::GridViewState.CurrentRow = c.row;
    mainwindow::GridViewState.CurrentColumn = c.col;
    std::vector<std::string> labels;
    int turns = 0;
    bool closed = false;
    platform::ui::Application.OnIdle = [&](bool& done) {
      done = false;
      Fl::wait(0.02);
      if (closed) return;
      for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) {
        if (!w->shown() || !w->label() || std::strcmp(w->label(), c.caption) != 0) continue;
        if (++turns < 15) return;  // let it paint
        Fl_Button* cancel = cancel_button(*w);
        labels = shown_texts();
        ASSERT_NE(cancel, nullptr);
        if (shots && *shots) {
          Fl::flush();
          const std::string command = "xwd -root -display " + std::string(display) + " | convert xwd:- png:" +
                                      shots + "/editor" + std::to_string(++shot) + ".png";
          EXPECT_EQ(std::system(command.c_str()), 0);
        }
        closed = true;
        cancel->do_callback();
        return;
      }
    };
    std::string text;
    int32_t changed = -1;
    EXPECT_FALSE(admin::EditFileLine(text, c.kind, c.mode, changed));
    platform::ui::Application.OnIdle = nullptr;
    EXPECT_TRUE(closed);
    EXPECT_EQ(changed, 0);
    EXPECT_NE(std::find(labels.begin(), labels.end(), std::string(c.shown)), labels.end());
  }
  data::VDiskDone();
}

}  // namespace
}  // namespace orvel
