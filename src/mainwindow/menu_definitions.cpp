/*
 * Builds menus from text, one line for each item, and collects their command words in a list whose
 * positions become the items' tags. A line is cut off by TakeLine, split by ReadItemLine into
 * caption, path and command, and made into a MenuItemDef by MakeMenuItem. The length of the path,
 * not its numbers, decides how deep an item sits. The main menu gathers each submenu in slots by
 * depth and creates its items once it is closed; a popup creates every item at once. A line that
 * does not fit ends the program through BadMenu.
 */
#include "mainwindow/menu_definitions.h"

#include <array>
#include <utility>

#include "data/errors.h"
#include "data/strings.h"
#include "platform/process.h"
#include "platform/text.h"

namespace orvel::mainwindow {

namespace {

// The open-submenu slots of the main menu: slot k (2 .. 11) holds the header
// that receives the item lines of depth k.
constexpr int32_t kFirstSlot = 2;
// Also fixes the size of the slot array, whose places 0 and 1 stay unused so that a slot's index
// equals the depth it serves.
constexpr int32_t kLastSlot = 11;
// Stands for a blank inside a caption; ReadItemLine replaces it.
constexpr char kMiddleDot = static_cast<char>(0xB7);
// The key code the texts give for the character "/", which has no virtual-key
// code of its own: shown as the "/" key's.
constexpr uint16_t kSlashCode = 47;
// A larger number in a menu text counts as no key at all.
constexpr uint16_t kLargestKeyCode = 255;

// Takes the next line (up to LF, or the rest) off the front of text, cut to
// 255 characters and trimmed.
std::string TakeLine(std::string& text) {
  // Without an LF, find gives npos, and substr then takes the whole rest.
  const std::size_t lf = text.find('\n');
  std::string line = text.substr(0, lf);
  // Removes the full line with its LF, even when it is longer than 255 characters, so the part cut
  // off does not come back as a line of its own. At least one character goes each time, which is
  // what ends the callers' loops.
  text.erase(0, lf == std::string::npos ? text.size() : lf + 1);
  return data::TrimStr(data::CutStr(std::move(line)));
}

// Expects a trimmed line, as TakeLine gives it, so a ':' after leading blanks marks a comment too.
bool IsComment(const std::string& line) { return line.empty() || line[0] == ':'; }

// The line without its first word (up to the first blank).
std::string DropFirstWord(const std::string& line) {
  const std::size_t blank = line.find(' ');
  return blank == std::string::npos ? std::string() : data::TrimStr(line.substr(blank + 1));
}

// Callers go on to use the pointers they have just tested, so this must not return.
[[noreturn]] void BadMenu(const std::string& context) {
  data::FatalError(data::kErrBadMenuCommand, context);
  // FatalError never returns; should an exit handler return, nothing more is built.
  platform::exit_process(data::kErrBadMenuCommand);
}

// The leading decimal digits of word as a number (0 when it has none), kept
// from growing past any key code.
uint16_t LeadingNumberOf(const std::string& word) {
  // "112" gives 112 and "300" gives 0. The test inside the loop keeps n at 255 or less before each
  // multiplication, so a long row of digits cannot overflow.
  uint32_t n = 0;
  for (char c : word) {
    if (c < '0' || c > '9') break;
    n = n * 10 + static_cast<uint32_t>(c - '0');
    if (n > kLargestKeyCode) return 0;
  }
  return static_cast<uint16_t>(n);
}

// One line of a menu, read.
struct ItemLine {
  // Kept for the error messages, which quote it.
  std::string text;  // the line without its keyword
  std::string caption;
  int32_t depth = 0;
  std::string word;
  int32_t tag = 0;
  uint16_t key = 0;
  ui::TShiftState modifiers = 0;
};

// Splits and reads an item line; false for a line to skip ("-" alone).
bool ReadItemLine(const std::string& rest, MenuWordList& wordList, ItemLine& out) {
  // Returns before ParseCommandPart, so a skipped line adds no word to the list.
  if (rest == "-") return false;
  out.text = rest;
  std::string path, command;
  SplitParenthesised(rest, out.caption, path, command);
  // Any caption that begins with "-" becomes a plain separator, whatever follows the dash.
  if (!out.caption.empty() && out.caption[0] == '-') out.caption = "-";
  data::ReplaceChar(out.caption, kMiddleDot, ' ');
  std::vector<int32_t> numbers;
  ParsePathNumbers(path, numbers);
  // Trailing zeros of the path are already dropped: "1,2,0" gives depth 2.
  out.depth = static_cast<int32_t>(numbers.size());
  ParseCommandPart(command, out.word, out.tag, out.key, out.modifiers, wordList);
  return true;
}

void MakeItem(MenuItemDef& def, const ItemLine& line, int32_t tag, char letter, int32_t& running) {
  // With tag 0 the word is left out as well, so a header or separator carries no command in its
  // Hint.
  MakeMenuItem(def, line.caption, tag != 0 ? line.word : std::string(), tag, line.key, line.modifiers, letter,
               running);
}

// Creates the items of def (and their submenus) under parent.
void PlaceItems(ui::MenuItem& parent, const MenuItemDef& def, const ui::TNotifyEvent& handler) {
  auto* item = new ui::MenuItem(&parent);
  item->Caption = def.Caption;
  item->ShortCut = def.ShortCut;
  item->Hint = def.Hint;
  item->Tag = def.Tag;
  item->Name = def.Name;
  // Headers and separators get no handler; a click on them reaches no command.
  if (def.HasHandler) item->OnClick = handler;
  // Goes down recursively, so the items are created in the order of the text, each after its
  // parent.
  for (const auto& sub : def.Items) PlaceItems(*item, *sub, handler);
}

// Holds the window's resize handler for the scope and puts it back.
class ResizeDetached {
 public:
  // The handler is cleared explicitly, since a moved-from object need not be empty. A resize
  // raised while the menu grows thus does not run the layout on a half-built window.
  explicit ResizeDetached(ui::Form& window) : window_(window), held_(std::move(window.OnResize)) {
    window.OnResize = nullptr;
  }
  // Runs on every normal return of the enclosing function, so the handler cannot be forgotten.
  ~ResizeDetached() { window_.OnResize = std::move(held_); }
  // A copy would put the handler back a second time, and an empty one at that if the first had
  // already given it away.
  ResizeDetached(const ResizeDetached&) = delete;
  ResizeDetached& operator=(const ResizeDetached&) = delete;

 private:
  ui::Form& window_;
  ui::TNotifyEvent held_;
};

}  // namespace

std::string MenuWord(const MenuWordList& wordList, int32_t index) {
  // A null list and an index outside it give "". Index 0 is accepted and gives the filler, so
  // callers with a tag have to exclude 0 themselves.
  if (!wordList || index < 0 || index >= wordList->Count()) return {};
  data::ShortStrCell cell;
  wordList->GetItem(&cell, index);
  return cell.text();
}

// Item 0 is not counted, so the result is also the largest valid tag.
int32_t MenuWordCount(const MenuWordList& wordList) { return wordList ? wordList->Count() - 1 : 0; }

int32_t AddCommandWord(std::string& word, MenuWordList& wordList) {
  word = data::TrimStr(word);
  // No command: tag 0, and the list is not even created for it.
  if (word.empty()) return 0;
  data::ShortStrCell cell;
  // The length is one byte, so a word may have at most 255 characters; words from a menu text keep
  // to this because TakeLine cuts the lines.
  cell.Length = static_cast<uint8_t>(word.size());
  word.copy(cell.Chars, word.size());
  if (!wordList) {
    // The first word is pushed twice, here and below. It gets tag 1, the next word tag 2, and 0
    // stays free to mean "no command". A repeated word gets a new entry each time.
    wordList = std::make_unique<data::stackobj>();
    wordList->Init(kMenuWordCapacity, kMenuWordSize);
    wordList->Push(&cell);  // item 0: a copy no item refers to
  }
  wordList->Push(&cell);
  return data::ErrorPending() ? 0 : wordList->Top;
}

void ParseCommandPart(const std::string& text, std::string& word, int32_t& tag, uint16_t& key,
                      ui::TShiftState& modifiers, MenuWordList& wordList) {
  key = 0;
  modifiers = 0;
  // The part before the semicolon is the command word, the part after it the shortcut. "EXIT;88
  // ,ALT" gives the word EXIT, key 88 and the Alt modifier.
  const std::size_t semicolon = text.find(';');
  word = text.substr(0, semicolon);
  // Also trims word in place, so the caller gets it as it stands in the list.
  tag = AddCommandWord(word, wordList);
  if (semicolon == std::string::npos) return;

  const std::string after = data::TrimStr(text.substr(semicolon + 1));
  const std::string key_word = data::NthWord(after, 1);
  key = LeadingNumberOf(key_word);
  if (key == kSlashCode) key = ui::VK_OEM_2;
  // The min keeps the start within the string, as substr throws beyond the end.
  std::string rest = data::TrimStr(after.substr(std::min(after.size(), key_word.size())));
  if (!rest.empty() && rest[0] == ',') rest.erase(0, 1);
  for (int i = 1, n = data::FieldCount(rest, ','); i <= n; ++i) {
    const std::string piece = data::UpperCaseStr(data::TrimStr(data::NthField(rest, i, ',')));
    // Doubled or trailing commas are harmless.
    if (piece.empty()) continue;
    if (piece == "CTRL")
      modifiers |= ui::ssCtrl;
    else if (piece == "ALT")
      modifiers |= ui::ssAlt;
    else if (piece == "SHIFT")
      modifiers |= ui::ssShift;
    else
      data::FatalError(data::kErrUnknownCommand, piece);
  }
}

void SplitParenthesised(const std::string& line, std::string& caption, std::string& path,
                        std::string& commandPart) {
  // "Справки (1,2) LOADR1" gives the caption "Справки", the path "1,2" and the command "LOADR1".
  // Without a closed pair of brackets the caption is empty, the whole text is the command and path
  // is not touched, so the caller should pass it empty.
  const std::string text = data::TrimStr(line);
  caption.clear();
  commandPart = text;
  int depth = 0;
  std::size_t open = std::string::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '(') {
      // Remembers the outermost bracket only; nested ones just change the depth and stay part of
      // the path.
      if (open == std::string::npos) open = i;
      ++depth;
    } else if (text[i] == ')') {
      --depth;
      if (depth < 0) {
        data::FatalError(data::kErrUnbalancedBrackets, text);
        return;
      }
      // The first complete group ends the search. Brackets after it belong to the command, and a
      // caption cannot contain any.
      if (depth == 0) {
        path = data::TrimStr(text.substr(open + 1, i - open - 1));
        commandPart = data::TrimStr(text.substr(i + 1));
        caption = data::TrimStr(text.substr(0, open));
        return;
      }
    }
  }
}

void ParsePathNumbers(const std::string& text, std::vector<int32_t>& numbers) {
  // Only zeros at the end are removed afterwards: "2,0,0" leaves one number, while "0,3" keeps
  // both. Text that is no number counts as 0.
  numbers.clear();
  std::string t = data::TrimStr(text);
  if (!t.empty() && t.front() == '(') t.erase(0, 1);
  if (!t.empty() && t.back() == ')') t.pop_back();
  for (int i = 1, n = data::FieldCount(t, ','); i <= n; ++i)
    numbers.push_back(data::StrToIntOrZero(data::TrimStr(data::NthField(t, i, ','))));
  while (!numbers.empty() && numbers.back() == 0) numbers.pop_back();
}

void MakeMenuItem(MenuItemDef& item, const std::string& caption, const std::string& word, int32_t tag,
                  uint16_t key, ui::TShiftState modifiers, char letter, int32_t& runningNumber) {
  item.Caption = caption;
  // Modifiers without a key make no shortcut.
  item.ShortCut = key != 0 ? ui::ShortCut(key, modifiers) : 0;
  item.Hint = word;
  item.Tag = tag;
  item.HasHandler = tag != 0;
  // A command is named by its tag, so tag 7 with letter 'A' gives "A7"; an item without one is
  // named by the running number, which advances for both kinds.
  item.Name = std::string(1, letter) + data::IntToShortStr(tag != 0 ? tag : runningNumber);
  ++runningNumber;
}

void BuildMainMenu(ui::Form& window, ui::MainMenu*& menu, MenuWordList& wordList, const ui::TNotifyEvent& handler,
                   const std::string& menuName) {
  BuildMainMenuFromText(window, menu, wordList, handler, menuName, AdminMenuText);
}

void BuildMainMenuFromText(ui::Form& window, ui::MainMenu*& menu, MenuWordList& wordList,
                           const ui::TNotifyEvent& handler, const std::string& menuName, const std::string& text) {
  if (menu) {
    // Detached before the deletion, so the window does not keep a pointer to a deleted menu.
    if (window.Menu == menu) window.Menu = nullptr;
    delete menu;
    menu = nullptr;
  }
  menu = new ui::MainMenu(&window);
  // A different menu already on the window stays in place.
  if (!window.Menu) window.Menu = menu;
  // An empty name leaves an empty menu.
  if (menuName.empty()) return;

  ResizeDetached detached(window);
  // Slot d holds the open header whose items have depth d. The lambda gives null for depths
  // outside 2 to 11, so a wrong path ends in BadMenu instead of an index outside the array.
  std::array<std::unique_ptr<MenuItemDef>, kLastSlot + 1> slots;
  auto slot = [&slots](int32_t k) -> MenuItemDef* {
    return k >= kFirstSlot && k <= kLastSlot ? slots[static_cast<std::size_t>(k)].get() : nullptr;
  };
  int32_t level = 0, running = 0, count = 0;
  std::string rest_of_text = text;
  while (!rest_of_text.empty() && !data::ErrorPending()) {
    const std::string line = TakeLine(rest_of_text);
    // Comments and skipped lines count too, so the number in the error message is the line's place
    // in the text.
    ++count;
    if (IsComment(line)) continue;
    ItemLine item;
    // Here the first word is dropped whatever it is; a popup's text may leave its keyword out.
    if (!ReadItemLine(DropFirstWord(line), wordList, item)) continue;
    const int32_t d = item.depth;
    const std::string place = "/" + item.text;

    if (item.caption == "-" || item.tag != 0) {
      // Deeper submenus still open are closed into their parents first.
      while (level > d) {
        MenuItemDef* upper = slot(level - 1);
        if (!upper || !slot(level) || (level > kFirstSlot && upper->Tag != 0)) BadMenu(place);
        upper->Items.push_back(std::move(slots[static_cast<std::size_t>(level)]));
        --level;
      }
      // A parent must be an open header; an item with a command cannot hold a submenu.
      MenuItemDef* parent = slot(d);
      if (!parent || parent->Tag != 0) BadMenu(place);
      auto def = std::make_unique<MenuItemDef>();
      MakeItem(*def, item, item.tag, 'M', running);
      parent->Items.push_back(std::move(def));
    } else if (!item.caption.empty()) {
      // A submenu header: it receives the lines of the next depth.
      if (d + 1 < kFirstSlot || d + 1 > kLastSlot) BadMenu(place);
      // A header with one path number opens slot 2, and the lines with two numbers then go into
      // it. It ends with a line that has two numbers but no caption and no command.
      auto def = std::make_unique<MenuItemDef>();
      MakeItem(*def, item, 0, 'M', running);
      slots[static_cast<std::size_t>(d + 1)] = std::move(def);
      level = d;
    } else if (d > kFirstSlot) {
      // A closing line: its submenu goes into the one above it.
      if (!slot(d) || !slot(d - 1)) BadMenu(place);
      // Ownership moves to the parent and the slot becomes empty, which the final check relies on.
      slot(d - 1)->Items.push_back(std::move(slots[static_cast<std::size_t>(d)]));
      level = d - 1;
    } else if (d == kFirstSlot) {
      // A whole top-level submenu goes to the menu bar.
      if (!slot(d)) BadMenu(place);
      // The real items are created here, from a finished submenu, so the menu bar never gets a
      // partly read one. The definitions are then thrown away.
      PlaceItems(*menu->Items, *slots[kFirstSlot], handler);
      slots[kFirstSlot].reset();
      level = 0;
    } else {
      level = d;
    }
  }
  if (!data::ErrorPending()) {
    // A slot still filled means that a submenu's closing line is absent from the text, so its
    // items would not be shown.
    for (int32_t k = kFirstSlot; k <= kLastSlot; ++k)
      if (slot(k)) BadMenu(menuName);
  }
  if (data::ErrorPending()) BadMenu(menuName + "(" + data::IntToShortStr(count) + ")");
}

void BuildPopupMenu(const std::string& menuName, ui::PopupMenu*& popup, MenuWordList& wordList,
                    const ui::TNotifyEvent& handler, char letter) {
  const std::string* text = nullptr;
  if (menuName == kPopupMenuName)
    text = &PopupMenuText;
  else if (menuName == kStockMenuName)
    text = &StockMenuText;
  else if (menuName == kInvoiceMenuName)
    text = &InvoiceMenuText;
  // A name that matches none of the three gives an empty text, and so a popup without items.
  BuildPopupMenuFromText(menuName, popup, wordList, handler, letter, text ? *text : std::string());
}

void BuildPopupMenuFromText(const std::string& menuName, ui::PopupMenu*& popup, MenuWordList& wordList,
                            const ui::TNotifyEvent& handler, char letter, const std::string& text) {
  // Created without an owner; existing items are kept and new ones follow them.
  if (!popup) popup = new ui::PopupMenu(nullptr);
  const std::string keyword = "МЕНЮ"_cp;
  int32_t running = 0, count = 0;
  std::string rest_of_text = text;
  while (!rest_of_text.empty() && !data::ErrorPending()) {
    const std::string line = TakeLine(rest_of_text);
    ++count;
    if (IsComment(line)) continue;
    // The keyword is optional and its case does not matter; the rest of the line keeps its own
    // case.
    const std::string rest = data::UpperCaseStr(line).starts_with(keyword) ? DropFirstWord(line) : line;
    ItemLine item;
    if (!ReadItemLine(rest, wordList, item)) continue;
    MenuItemDef def;
    MakeItem(def, item, item.tag, letter, running);
    // d - 1 steps down from the top, each into the last item of its level.
    ui::MenuItem* parent = popup->Items;
    // A line of depth 3 goes into the last child of the last top-level item, so parents must come
    // before their children in the text. The walk stops at an item without children, so a line
    // that is too deep lands there; depths 0 and 1 both mean the top level.
    for (int32_t step = 1; step < item.depth && parent->Count() > 0; ++step) parent = parent->Items(parent->Count() - 1);
    PlaceItems(*parent, def, handler);
  }
  if (data::ErrorPending()) BadMenu(menuName + " " + data::FloatToFixedStr(count));
}

}  // namespace orvel::mainwindow
