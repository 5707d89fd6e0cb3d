// The device status in the real window: a simulated DATECS FP-2000 with an open
// receipt runs out of paper, the program reads its status, and the
// status dialog, shown by the FLTK backend on the display, carries the decoded
// Bulgarian texts in its two memos and closes with its "Да" button. Skipped
// without a display (CI runs the tests under Xvfb).
//
// GoogleTest before FLTK: FLTK pulls in X11, whose None macro clashes with it.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Window.H>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/settings.h"
#include "device/com_port.h"
#include "device/families.h"
#include "device/operations.h"
#include "device/status.h"
#include "device/status_dialog.h"
#include "platform/text.h"
#include "platform/ui/application.h"
#include "platform/ui/fltk/fltk_backend.h"
#include "support/device_simulator.h"

// Fontconfig keeps its caches to the end of the process; that is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace orvel::device {
namespace {

std::string joined_utf8(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + platform::cp1251_to_utf8(lines[i]);
  return text;
}

TEST(StatusDialogWindow, DeviceStatusIsShownInTheRealWindow) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display";

  RegisterAllFamilies();
  data::PrinterFamily = "DATECS FP-2000";
  data::EmulatorMode = 0;
  data::LogDeviceCommands = 0;
  simulator::DeviceSimulator sim("DATECS FP-2000");
  ASSERT_TRUE(sim.start(simulator::Transport::kSerial));
  sim.set_faults({.paper_near_end = true});

  ASSERT_TRUE(platform::ui::fltk::install());
  CreateFPStateDlg();  // as at program start: every reply refreshes its memos
  initfp();
  data::DeviceTimeout = 300;
  int32_t receipt = 0, fiscal = 0;
  openfiscalcheck(1, "0000", 1, 0, "", receipt, fiscal);
  sim.set_faults({.paper_out = true, .paper_near_end = true});
  std::array<uint8_t, 7> status{};
  getstatus(1, status);
  donefp();
  CloseComPort();
  const StatusTexts texts = CurrentStatusTexts();
  ASSERT_FALSE(texts.errors.empty());
  ASSERT_FALSE(texts.flags.empty());

  // Once the dialog is on the display: read what its memos show, then press "Да".
  std::string title;
  std::vector<std::string> shown;
  bool pressed = false;
  platform::ui::Application.OnIdle = [&](bool& done) {
    done = false;
    Fl::wait(0.01);
    if (pressed) return;
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) {
      if (!w->shown() || !w->label() || std::strcmp(w->label(), "Статус на принтера") != 0) continue;
      title = w->label();
      Fl_Button* ok = nullptr;
      for (int i = 0; i < w->children(); ++i) {
        if (auto* text = dynamic_cast<Fl_Text_Display*>(w->child(i))) {
          char* t = text->buffer()->text();
          shown.emplace_back(t);
          std::free(t);
        } else if (auto* button = dynamic_cast<Fl_Button*>(w->child(i))) {
          if (button->label() && std::strcmp(button->label(), "Да") == 0) ok = button;
        }
      }
      ASSERT_NE(ok, nullptr);
      pressed = true;
      ok->do_callback();
      return;
    }
  };
  ShowFPStateDlg();
  platform::ui::Application.OnIdle = nullptr;

  EXPECT_TRUE(pressed);
  EXPECT_EQ(FPStateDlg->ModalResult, platform::ui::mrOk);
  EXPECT_EQ(title, "Статус на принтера");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], joined_utf8(texts.errors));
  EXPECT_EQ(shown[1], joined_utf8(texts.flags));
}

}  // namespace
}  // namespace orvel::device
