#include "platform/ui/backend.h"

#include <stdexcept>

#include "platform/ui/application.h"
#include "platform/ui/canvas.h"
#include "platform/ui/form.h"

namespace orvel::platform::ui {

namespace {

// Draws nothing; measures 8 pixels a character, 16 a line.
class NullCanvas : public TCanvas {
 public:
  void FillRect(const TRect&) override {}
  void Rectangle(int, int, int, int) override {}
  void Ellipse(int, int, int, int) override {}
  void MoveTo(int, int) override {}
  void LineTo(int, int) override {}
  void TextOut(int, int, std::string_view) override {}
  int TextWidth(std::string_view text) override { return 8 * static_cast<int>(text.size()); }
  int TextHeight(std::string_view) override { return 16; }
};

class NullBackend : public Backend {
 public:
  bool process_pending() override { return false; }
  bool wait_for_event() override { return false; }
  void run_modal(Form&) override { refuse("a modal form"); }
  int screen_width() const override { return 1024; }
  int screen_height() const override { return 768; }
  int menu_bar_height() const override { return 0; }
  std::unique_ptr<TCanvas> create_canvas(Control&) override { return std::make_unique<NullCanvas>(); }
  void invalidate(Control&) override {}
  void repaint(Control&) override {}
  int message_box(MessageBoxKind, const std::string&, const std::string&) override {
    refuse("a message box");
  }
  bool execute_save_dialog(SaveDialog&) override { refuse("a save dialog"); }
  void popup_menu(PopupMenu&, int, int) override {}

 private:
  // Being [[noreturn]], this lets message_box() and execute_save_dialog() end without a return
  // value.
  [[noreturn]] static void refuse(const char* what) {
    throw std::logic_error(std::string("no UI backend installed to show ") + what);
  }
};

// The static is built on the first call, so initializers of other globals can already use it.
std::unique_ptr<Backend>& installed() {
  static std::unique_ptr<Backend> b = std::make_unique<NullBackend>();
  return b;
}

}  // namespace

void install_backend(std::unique_ptr<Backend> backend) {
  installed() = backend ? std::move(backend) : std::make_unique<NullBackend>();
}

Backend& backend() { return *installed(); }

void run_modal_loop(Form& form) {
  while (form.ModalResult == mrNone) {
    // Without this exit a queue that can deliver nothing more would keep the loop spinning on
    // mrNone.
    if (Application.Terminated() || !Application.HandleMessage()) {
      form.ModalResult = mrCancel;
      return;
    }
  }
}

}  // namespace orvel::platform::ui
