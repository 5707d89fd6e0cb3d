// Feeds bytes to the menu builders as a menu-definition text: the first byte
// chooses the main-menu builder (even) or the popup builder (odd), the rest is
// the text. A text that cannot be built must end in the fatal error of its
// kind with its message (the exit handler throws instead of ending the
// process); a menu that is built must hold every command word it shows, each
// item's tag naming its own word in the list.
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "data/errors.h"
#include "data/strings.h"
#include "mainwindow/menu_definitions.h"
#include "platform/process.h"
#include "platform/ui/headless/headless.h"
#include "fuzz_support.h"

namespace {

using namespace orvel;
namespace ui = platform::ui;
using mainwindow::MenuWordList;

struct Setup {
  fuzz::FuzzFolder folder{"orvel_menu_fuzz"};
  std::string dir = folder.path;
};

// The pending fatal error is one of the builders' codes, with its text.
void expect_menu_error(int status, const std::string& text) {
  const int32_t code = data::LastErrorCode;
  if (code != status) ::abort();
  if (code != data::kErrStackOver && code != data::kErrUnknownCommand && code != data::kErrUnbalancedBrackets &&
      code != data::kErrBadMenuCommand)
    ::abort();
  const std::string& head = data::ErrorText(code);
  if (data::LastErrorMessage.compare(0, head.size() + 1, head + " ") != 0) ::abort();
  // A bracket error needs a ")", a modifier error a ";".
  if (code == data::kErrUnbalancedBrackets && text.find(')') == std::string::npos) ::abort();
  if (code == data::kErrUnknownCommand && text.find(';') == std::string::npos) ::abort();
}

// Every item under root: a command item's tag names its word in the list and
// runs the handler; any other item has neither. The tags, in the tree's order.
void check_items(const ui::MenuItem& root, const MenuWordList& list, std::vector<int32_t>& tags) {
  for (int i = 0; i < root.Count(); ++i) {
    const ui::MenuItem& item = *root.Items(i);
    if (item.Tag != 0) {
      if (item.Tag < 1 || item.Tag > mainwindow::MenuWordCount(list)) ::abort();
      if (mainwindow::MenuWord(list, item.Tag) != item.Hint || item.Hint.empty() || !item.OnClick) ::abort();
      tags.push_back(item.Tag);
    } else if (item.OnClick || !item.Hint.empty()) {
      ::abort();
    }
    check_items(item, list, tags);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static Setup setup;
  fuzz::InDir in(setup.dir);
  if (size == 0) return 0;
  ui::headless::install();  // a fresh record of the boxes shown
  const bool main_menu = (bytes[0] & 1) == 0;
  const std::string text(reinterpret_cast<const char*>(bytes) + 1, size - 1);

  ui::Form window;
  ui::MainMenu* menu = nullptr;
  ui::PopupMenu* popup = nullptr;
  MenuWordList list;
  const ui::TNotifyEvent handler = [](ui::Component*) {};
  try {
    if (main_menu)
      mainwindow::BuildMainMenuFromText(window, menu, list, handler, "FUZZ.MNU", text);
    else
      mainwindow::BuildPopupMenuFromText("FUZZ.MNU", popup, list, handler, 'F', text);
  } catch (const platform::ProcessExit& e) {
    expect_menu_error(e.status, text);
    fuzz::clear_error();
    delete popup;
    return 0;
  }
  if (data::ErrorPending()) ::abort();
  const ui::MenuItem& root = main_menu ? *menu->Items : *popup->Items;
  if (main_menu && window.Menu != menu) ::abort();
  std::vector<int32_t> tags;
  check_items(root, list, tags);
  if (main_menu) {
    // A submenu closes into its parent after the parent's later items, and an
    // unclosed one may be dropped with its items (never its words): each tag
    // once.
    std::sort(tags.begin(), tags.end());
    if (std::adjacent_find(tags.begin(), tags.end()) != tags.end()) ::abort();
  } else {
    // A popup places every line as it comes: tags 1 .. the word count, in order.
    for (std::size_t i = 0; i < tags.size(); ++i)
      if (tags[i] != static_cast<int32_t>(i) + 1) ::abort();
    if (static_cast<int32_t>(tags.size()) != mainwindow::MenuWordCount(list)) ::abort();
  }
  delete popup;
  return 0;
}
