// The main window's menus, built at log-in from menu-definition texts held in
// the program (no menu file is read): the administrator's menu bar, the
// browser's cell popup and the cashier's stock and invoice popups.
//
// The definition language: one item per line (lines separated by LF, each read
// as at most 255 characters and trimmed; an empty line or one beginning with
// ":" is a comment). An item line is
//   caption (path) word; key modifiers
// - caption: the text before the first "(", trimmed; one beginning with "-" is
//   a separator ("-"); a middle dot (0xB7) is shown as a blank; an empty one
//   makes a closing line (main menu only).
// - path: decimal numbers separated by commas between the first "(" and its
//   matching ")"; trailing zeros are dropped and the depth of the line is the
//   count of the numbers left ("4,2,0" has depth 2). Only the depth and the
//   order of the lines place an item. A line without a path has depth 0.
// - word: the command word, the text before the first ";" (none when empty).
// - key: the first blank-separated word after the ";", read as its leading
//   decimal digits ("67," is 67), a virtual-key code; 0 or none: no shortcut.
//   The key code 47 (the character "/") is shown as "/".
// - modifiers: the rest, one leading "," removed, split at commas: each
//   "CTRL", "ALT" or "SHIFT" in any case.
//
// Every command word of a menu goes into the menu's word list, a fixed-size
// stack of 600 texts of at most 255 characters: the first word is pushed twice
// when the list is created, so the n-th word of the menu is item n, and the
// item's tag is n (0 for an item without a word). A word used twice is stored
// twice.
//
// Errors end the program (data::FatalError): 21 a modifier that is not CTRL,
// ALT or SHIFT (context: the modifier upper-cased); 22 a ")" before its "("
// (context: the item line); 23 an item of the main menu without a place
// (context: "/" and the item line), a submenu left open at the end (context:
// the menu's name), or a path deeper than the menu can hold; 15 a 600th word in
// one list. No line is read once an error is pending.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/stack_stream.h"
#include "platform/ui/ui.h"

namespace orvel::mainwindow {

namespace ui = platform::ui;

// The menus' names, as file names: each selects its built-in text.
inline const std::string kAdminMenuName = "SUPTO_ADMIN.MNU";
inline const std::string kPopupMenuName = "SUPTO_POPUP.MNU";
inline const std::string kStockMenuName = "SUPTO_STOKI.MNU";
inline const std::string kInvoiceMenuName = "SUPTO_INV.MNU";

// The built-in definition texts (Windows-1251, every line ended by LF): the
// administrator's menu bar (each line begins with the keyword "menu"), the
// browser's cell popup, the sale screen's stock and invoice popups.
extern const std::string AdminMenuText;
extern const std::string PopupMenuText;
extern const std::string StockMenuText;
extern const std::string InvoiceMenuText;

// A menu's word list: item n is the n-th command word (item 0 a copy of the
// first). Empty (nullptr) until the first word of a build.
using MenuWordList = std::unique_ptr<data::stackobj>;
inline constexpr int32_t kMenuWordCapacity = 600;
inline constexpr int32_t kMenuWordSize = 256;

// The word of item index of the list ("" when there is no such item).
std::string MenuWord(const MenuWordList& wordList, int32_t index);
// The number of command words of the list (its items less the copy at 0).
int32_t MenuWordCount(const MenuWordList& wordList);

// One menu item as a definition line describes it, before it is placed.
struct MenuItemDef {
  std::string Caption;
  ui::TShortCut ShortCut = 0;
  std::string Hint;  // the command word
  int32_t Tag = 0;
  std::string Name;
  bool HasHandler = false;
  std::vector<std::unique_ptr<MenuItemDef>> Items;  // a submenu's items
};

// Trims word in place; an empty word gives 0 and leaves the list alone,
// otherwise the word (cut to 255 characters) is appended, the list created as
// described above when it is empty, and its index returned.
int32_t AddCommandWord(std::string& word, MenuWordList& wordList);

// Splits a command part into its word (through AddCommandWord, which gives the
// tag), its key (0 when none) and its modifiers (ssShift, ssCtrl, ssAlt).
void ParseCommandPart(const std::string& text, std::string& word, int32_t& tag, uint16_t& key,
                      ui::TShiftState& modifiers, MenuWordList& wordList);

// Splits an item line: caption := the trimmed text before the first "(",
// path := the trimmed text between it and its matching ")", commandPart := the
// trimmed text after that ")". A line without a closed "(" gives an empty
// caption and the whole line as command part and leaves path as it was. A ")"
// before its "(" is error 22 with the line.
void SplitParenthesised(const std::string& line, std::string& caption, std::string& path,
                        std::string& commandPart);

// The numbers of a path (a "(" at its start and a ")" at its end ignored), the
// trailing zeros dropped.
void ParsePathNumbers(const std::string& text, std::vector<int32_t>& numbers);

// Describes one item: caption, shortcut (the key with the modifiers, only when
// the key is not 0), hint (the word), tag, the handler only when the tag is
// not 0, and the name: letter and the tag, or letter and the running number
// when the tag is 0. runningNumber advances with every item made.
void MakeMenuItem(MenuItemDef& item, const std::string& caption, const std::string& word, int32_t tag,
                  uint16_t key, ui::TShiftState modifiers, char letter, int32_t& runningNumber);

// Builds the main menu of window: the menu menu holds is freed and a new main
// menu, owned by window, takes its place and becomes the window's menu bar;
// with an empty menuName it stays empty. Otherwise its items come from the
// text (BuildMainMenu: AdminMenuText), the words go into wordList and the
// command items run handler. The window's OnResize is detached meanwhile.
void BuildMainMenu(ui::Form& window, ui::MainMenu*& menu, MenuWordList& wordList, const ui::TNotifyEvent& handler,
                   const std::string& menuName);
void BuildMainMenuFromText(ui::Form& window, ui::MainMenu*& menu, MenuWordList& wordList,
                           const ui::TNotifyEvent& handler, const std::string& menuName, const std::string& text);

// Builds a popup menu: its text is chosen by the exact name (kPopupMenuName,
// kStockMenuName, kInvoiceMenuName; any other name gives no items). The items
// are appended to the popup popup holds, or to a new popup without owner
// (which the caller then owns) when it holds none. A line of depth d hangs
// under the last item of the level above it, d - 1 steps down from the top
// (as deep as there are items to hang on). Item names: letter and number.
void BuildPopupMenu(const std::string& menuName, ui::PopupMenu*& popup, MenuWordList& wordList,
                    const ui::TNotifyEvent& handler, char letter);
void BuildPopupMenuFromText(const std::string& menuName, ui::PopupMenu*& popup, MenuWordList& wordList,
                            const ui::TNotifyEvent& handler, char letter, const std::string& text);

}  // namespace orvel::mainwindow
