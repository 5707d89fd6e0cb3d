// The UI backend of the command-line tools: without a window, the program's
// message boxes become lines on stderr (a Yes/No question is answered No), and
// nothing else is ever shown.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "platform/text.h"
#include "platform/ui/backend.h"
#include "platform/ui/canvas.h"
#include "platform/ui/types.h"

namespace orvel::tools {

class ConsoleBackend : public platform::ui::Backend {
 public:
  // Each message line starts with the tool's name.
  explicit ConsoleBackend(std::string tool) : tool_(std::move(tool)) {}

  bool process_pending() override { return false; }
  bool wait_for_event() override { return false; }
  void run_modal(platform::ui::Form&) override {}
  int screen_width() const override { return 1024; }
  int screen_height() const override { return 768; }
  int menu_bar_height() const override { return 0; }
  // No form is ever made here, so nothing is ever painted.
  std::unique_ptr<platform::ui::TCanvas> create_canvas(platform::ui::Control&) override { return nullptr; }
  void invalidate(platform::ui::Control&) override {}
  void repaint(platform::ui::Control&) override {}
  int message_box(platform::ui::MessageBoxKind kind, const std::string&, const std::string& text) override {
    std::fprintf(stderr, "%s: %s\n", tool_.c_str(), platform::cp1251_to_utf8(text).c_str());
    return kind == platform::ui::MessageBoxKind::kYesNo ? platform::ui::mrNo : platform::ui::mrOk;
  }
  bool execute_save_dialog(platform::ui::SaveDialog&) override { return false; }
  void popup_menu(platform::ui::PopupMenu&, int, int) override {}

 private:
  std::string tool_;
};

// The main of a tool that takes one argument, a data directory: the usage
// line and 2 for any other count of arguments; otherwise run(dir) with the
// console backend installed, and its result.
inline int RunOnDataDir(int argc, char** argv, const char* tool, int (*run)(const char* dir)) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DATA_DIR\n", argv[0]);
    return 2;
  }
  platform::ui::install_backend(std::make_unique<ConsoleBackend>(tool));
  return run(argv[1]);
}

}  // namespace orvel::tools
