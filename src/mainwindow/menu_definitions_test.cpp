/*
 * Checks the menu builders by flattening a finished menu into indented text and comparing that
 * text with an expected tree. The tests that build a menu start from a null menu pointer and an
 * empty word list, and the builder fills both through references. One helper renders the tree and
 * two others collect command words, one from the word list and one from the items, so that the two
 * orders can be compared. Further tests drive the word list directly up to its capacity and run
 * faulty definition texts that must end in a given fatal error. Expected texts are written in
 * UTF-8 while the menu code works in Windows-1251, so strings are converted in one direction or
 * the other before they are compared.
 */
#include "mainwindow/menu_definitions.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "data/errors.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"
#include "support/temp_dir.h"

namespace orvel::mainwindow {
namespace {

// The tree under root as lines: two blanks per level, the caption (UTF-8),
// then the shortcut's text in brackets, the word in braces and the tag and
// name after "#" for a command item.
void outline(const ui::MenuItem& root, int depth, std::string& out) {
  for (int i = 0; i < root.Count(); ++i) {
    const ui::MenuItem& item = *root.Items(i);
    // The caption is held in Windows-1251, while the expected trees are UTF-8 literals, so without
    // this conversion no Cyrillic caption would match.
    out += std::string(2 * depth, ' ') + platform::cp1251_to_utf8(item.Caption);
    if (item.ShortCut) out += " [" + ui::ShortCutToText(item.ShortCut) + "]";
    if (item.Tag) out += " {" + item.Hint + "} #" + std::to_string(item.Tag) + " " + item.Name;
    // An item must have a handler exactly when its tag is not 0. A mismatch in either direction
    // adds a mark that no expected tree contains, so the comparison of the trees also checks the
    // handlers.
    if ((item.Tag != 0) != static_cast<bool>(item.OnClick)) out += " (handler?)";
    out += "\n";
    outline(item, depth + 1, out);
  }
}

// The words of a list from item 1 on.
std::vector<std::string> words(const MenuWordList& list) {
  std::vector<std::string> out;
  // Starts at 1 because item 0 is only a copy of the first word, and runs up to the count
  // inclusive because the count already leaves that copy out.
  for (int32_t i = 1; i <= MenuWordCount(list); ++i) out.push_back(MenuWord(list, i));
  return out;
}

// The words of the command items in the order of the tree.
void item_words(const ui::MenuItem& root, std::vector<std::string>& out) {
  for (int i = 0; i < root.Count(); ++i) {
    // A parent's word is taken before its children are visited. That is the order of the
    // definition lines, and so the order in which the words were pushed onto the list.
    if (root.Items(i)->Tag) out.push_back(root.Items(i)->Hint);
    item_words(*root.Items(i), out);
  }
}

// Does nothing when called; the tests only look at whether an item's OnClick is set, never at what
// it does.
const ui::TNotifyEvent kHandler = [](ui::Component*) {};

class MenuBuildTest : public data::testing::TempDirTest {};

TEST_F(MenuBuildTest, TheAdministratorsMenuBar) {
  ui::Form window;
  int resizes = 0;
  // Installed before the first build, so a resize event that reached the window during either
  // build would be counted. The count is checked at the end of the test.
  window.OnResize = [&resizes](ui::Component*) { ++resizes; };
  ui::MainMenu* menu = nullptr;
  MenuWordList list;
  BuildMainMenu(window, menu, list, kHandler, kAdminMenuName);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(window.Menu, menu);
  ASSERT_TRUE(window.OnResize);  // put back after the build

  std::string tree;
  // The root item itself is not printed; depth 0 stands for the entries of the menu bar.
  outline(*menu->Items, 0, tree);
  // Only items with a command word take a tag, so separators and submenu headers leave no gap in
  // the numbers. The header before SORTCURRENT1 shows none, its five items take 13 to 17, and
  // LOAD, after the next separator, takes 18.
  EXPECT_EQ(tree,
            "Регистри\n"
            "  Период [F3] {SETPERIOD} #1 M1\n"
            "  -\n"
            "  Продажби _1_ {LOADR1} #2 M2\n"
            "  Плащания _2_ {LOADR2} #3 M3\n"
            "  Детайли _3_ {LOADR3} #4 M4\n"
            "  Сторнирани _4_ {LOADR4} #5 M5\n"
            "  Анулирани _5_ {LOADR5} #6 M6\n"
            "  -\n"
            "  Фактури {LOADR601} #7 M7\n"
            "  Служебен внос/износ {LOADR101} #8 M8\n"
            "  Сборове _102_ {LOADR102} #9 M9\n"
            "  Лог {LOADR200} #10 M10\n"
            "  Приключвания {LOADR300} #11 M11\n"
            "  Поръчани отвън документи {LOADR301} #12 M12\n"
            "  -\n"
            "  Продадени стоки\n"
            "    По шифър {SORTCURRENT1} #13 M13\n"
            "    По име {SORTCURRENT2} #14 M14\n"
            "    По количество {SORTCURRENT3} #15 M15\n"
            "    По стойност {SORTCURRENT4} #16 M16\n"
            "    По цена {SORTCURRENT5} #17 M17\n"
            "  -\n"
            "  Отвори свободно {LOAD} #18 M18\n"
            "  Фискално устройство {SETFU} #19 M19\n"
            "  Изход [Alt+X] {EXIT} #20 M20\n"
            "Номенклатури\n"
            "  Действия/Операции {LOADF_OPERATIONS} #21 M21\n"
            "  Видове плащания {LOADF_VIDOVEPLASHTANE} #22 M22\n"
            "  Търговски обекти {LOADF_TARGOVSKI_OBEKTI} #23 M23\n"
            "  Работни места {LOADF_RABOTNI_MESTA} #24 M24\n"
            "  Оператори {LOADF_OPERATORS} #25 M25\n"
            "  Роли {LOADF_ROLES} #26 M26\n"
            "  -\n"
            "  Стоки {LOADF_STOKI} #27 M27\n"
            "  Клиенти {LOADF_KLIENTI} #28 M28\n"
            "  -\n"
            "  Мерки {LOADF_MERKI} #29 M29\n"
            "  Групи стоки А..Я {LOADF_GRUPI} #30 M30\n"
            "Настройки\n"
            "  Таблица настройки {LOADF_NASTROIKI} #31 M31\n"
            "  Операторски пълномощия {LOADF_OPERSETTINGS} #32 M32\n"
            "  Входни ключове {LOADF_ENTRYKEYS} #33 M33\n"
            "  Принтер {LOADF_PRINTER} #34 M34\n"
            "  Списък поддържани принтери {LOADF_FPDEVICES} #35 M35\n"
            "  Опис на таблиците {LOADF_TABLELIST} #36 M36\n"
            "  Статус на таблиците {TABLESTATE1} #37 M37\n"
            "  Статус на операторите {LOADF_OPERSTATE} #38 M38\n"
            "  Броячи на документи {LOADF_DOKUMENTI_OPIS} #39 M39\n"
            "Износ\n"
            "  Копирай клетката в клипборда [Ctrl+C] {COPYCELL} #40 M40\n"
            "  Копирай таблицата в клипборда\n"
            "    Цялата таблица {COPYALLTABLE} #41 M41\n"
            "    Само съдържанието {COPYCONTAINS} #42 M42\n"
            "  Износ в текстов/CSV файл\n"
            "    Цялата таблица {EXPORTALLTABLE} #43 M43\n"
            "    Само съдържанието {EXPORTCONTAINS} #44 M44\n"
            "  Износ в Tilk таблица {EXPORTTILK} #45 M45\n"
            "  -\n"
            "  Износ на всички /CSV/ {EXPORTALLTABLES1} #46 M46\n"
            "  Износ всички-първични /CSV/ {EXPORTALLTABLES2} #47 M47\n"
            "  Износ счетоводни цели {EXPORTREGCOMPLECT} #48 M48\n"
            "Търсене\n"
            "  Търси дума /надолу/ [F4] {SEARCH} #49 M49\n"
            "  Търси следваща [F5] {SEARCHNEXT} #50 M50\n"
            "  Направи изаадка\n"
            "    по текущата клетка {MASKEXTRACT1} #51 M51\n"
            "    по търсената дума {MASKEXTRACT2} #52 M52\n"
            "Помощ\n"
            "  Ръководство [Shift+F1] {HELP} #53 M53\n"
            "  Включи/изключи помощен прозорец [F1] {TOGGLEHELP} #54 M54\n"
            "  -\n"
            "  Версия {VERSION} #55 M55\n");
  // The list holds the words in the order of the items, the first twice.
  std::vector<std::string> in_items;
  item_words(*menu->Items, in_items);
  // The items carry their words as hints. Equal sequences show that the item with tag n finds its
  // own word at index n of the list.
  EXPECT_EQ(words(list), in_items);
  EXPECT_EQ(MenuWord(list, 0), "SETPERIOD");
  // The list holds 56 entries here: 55 words and the copy at index 0.
  EXPECT_EQ(MenuWordCount(list), 55);
  EXPECT_EQ(menu->Items->Items(0)->Name, "M0");  // the first header: its running number

  // A new build frees the menu and makes the window's new menu bar; an empty
  // name leaves it empty.
  BuildMainMenu(window, menu, list, kHandler, "");
  // The pointer was passed by reference and now names the new menu. A copy of it taken before the
  // second build would point to a freed object.
  EXPECT_EQ(window.Menu, menu);
  EXPECT_EQ(menu->Items->Count(), 0);
  EXPECT_EQ(resizes, 0);
}

TEST_F(MenuBuildTest, ThePopupMenus) {
  struct Case {
    // A reference, so the literal name in the last case binds to a temporary string. Brace
    // initialisation of the aggregate keeps that temporary alive as long as the array.
    const std::string& name;
    char letter;
    const char* tree;
  } cases[] = {
      {kPopupMenuName, 'A',
       "Копирай тази клетка в клипборда [Ctrl+C] {COPYCELL} #1 A1\n"
       "-\n"
       "Копирай таблицата в клипборда\n"
       "  Цялата таблица {COPYALLTABLE} #2 A2\n"
       "  Само съдържанието {COPYCONTAINS} #3 A3\n"
       "-\n"
       "Износ\n"
       "  Цялата таблица в текстов файл {EXPORTALLTABLE} #4 A4\n"
       "  Само съдържанието в текстов файл {EXPORTCONTAINS} #5 A5\n"
       "  Като Tilk - таблица {EXPORTTILK} #6 A6\n"
       "-\n"
       "Направи извадка по тази клетка {MASKEXTRACT1} #7 A7\n"
       "Сортирай по тази колона {SORTCURRENT0} #8 A8\n"},
      // The "/" of the stock list is shown, as the key that opens it.
      {kStockMenuName, 'B',
       "Отвори списък стоки \"/\" [/] {OPENSTOCKBOX} #1 B1\n"
       "Промени цената на текущата стока [F8] {CHANGESTOCKPRICE} #2 B2\n"
       "Създай нова стокова позиция [F9] {CREATENEWSTOCK} #3 B3\n"},
      {kInvoiceMenuName, 'C',
       "Документ върху издадени бонове {OPENINVBOX} #1 C1\n"
       "Кредитно известие към продажба {CREDITNOTE} #2 C2\n"},
      {"supto_popup.mnu", 'A', ""},  // names compare exactly
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::PopupMenu* popup = nullptr;
    // A fresh list for each case makes the tags start at 1 again; a list shared between the cases
    // would carry the numbering on.
    MenuWordList list;
    BuildPopupMenu(c.name, popup, list, kHandler, c.letter);
    // Takes ownership before the first assertion, because a failing ASSERT returns from the test
    // at once and would otherwise leak the popup. The raw pointer stays in use below.
    std::unique_ptr<ui::PopupMenu> owned(popup);  // a popup made without owner
    ASSERT_NE(popup, nullptr);
    std::string tree;
    outline(*popup->Items, 0, tree);
    EXPECT_EQ(tree, c.tree);
    std::vector<std::string> in_items;
    item_words(*popup->Items, in_items);
    // For the unknown name both sides are empty, so this also asks for the word count of a list
    // that was never created.
    EXPECT_EQ(words(list), in_items);
  }
}

TEST_F(MenuBuildTest, TheLinesOfTheLanguage) {
  // Each case: a popup text and its tree.
  struct Case {
    const char* what;
    // UTF-8, converted before the build. In the middle dot case the literal is split in front of
    // the B, since a hex escape takes in every hex digit that follows it and B is one.
    std::string text;
    // In the case with trailing zeros, "1,0,0" shrinks to depth 1, but "1, 0 ,2" keeps its inner
    // zero and has depth 3. B should then hang two steps down, yet only A is there, so it becomes
    // A's child. In the key case, "88 , Alt,SHIFT" gives key 88 and, once the leading comma is
    // removed, two modifiers; "x12" has no leading digits, so its key is 0 and no shortcut is
    // shown.
    const char* tree;
  } cases[] = {
      {"comments, blank lines and a lone separator are skipped",
       ":a comment (1) X;\n\n-\nA (1) A1;\n   \n:B (1) B;\n", "A {A1} #1 T1\n"},
      {"the key word's leading digits, modifiers in any case and blanks",
       "A (1) W; 67, ctrl\nB (1) W; 88 , Alt,SHIFT\nC (1) W; 112;\nD (1) W; x12\nE (1) W;\n",
       "A [Ctrl+C] {W} #1 T1\nB [Shift+Alt+X] {W} #2 T2\nC [F1] {W} #3 T3\nD {W} #4 T4\nE {W} #5 T5\n"},
      {"a word without a semicolon, a key without a word",
       "A (1) W\nB (1) ; 113\n", "A {W} #1 T1\nB [F2]\n"},
      {"a key code beyond any key gives no shortcut", "A (1) W; 99999\nB (1) W; 256\n",
       "A {W} #1 T1\nB {W} #2 T2\n"},
      {"the path's trailing zeros, brackets and blanks", "A ( (1,0,0) ) W;\nB (1, 0 ,2) X;\n",
       "A {W} #1 T1\n  B {X} #2 T2\n"},
      {"nested brackets belong to the path", "A (1,(2)) W; 65\n", "A [A] {W} #1 T1\n"},
      {"a line without a closed bracket is a top-level item of its words", "A (1 W;\n(1) X;\n",
       " {A (1 W} #1 T1\n {X} #2 T2\n"},
      {"a line with nothing to hang on stays at the deepest level", "A (1,2,3) W;\n", "A {W} #1 T1\n"},
      {"a separator caption and the middle dot", "-- x (1);\nA\xC2\xB7" "B (2) W;\n", "-\nA B {W} #1 T1\n"},
      {"the keyword МЕНЮ is dropped in any case", "меню A (1) W;\nМеню B (1) X;\n", "A {W} #1 T1\nB {X} #2 T2\n"},
      {"a word used twice is stored twice", "A (1) W;\nB (1) W;\n", "A {W} #1 T1\nB {W} #2 T2\n"},
      {"the last line without LF", "A (1) W;", "A {W} #1 T1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui::PopupMenu* popup = nullptr;
    MenuWordList list;
    // The text is passed in directly, so the name does not have to be one of the built-in ones.
    // The conversion turns the two UTF-8 bytes of the middle dot into the single byte 0xB7 that
    // the language defines.
    BuildPopupMenuFromText("T.MNU", popup, list, kHandler, 'T', platform::utf8_to_cp1251(c.text));
    std::unique_ptr<ui::PopupMenu> owned(popup);
    std::string tree;
    outline(*popup->Items, 0, tree);
    EXPECT_EQ(tree, c.tree);
  }
}

TEST_F(MenuBuildTest, CommandWordsAndTheirList) {
  MenuWordList list;
  std::string blanks = "   ";
  // A blank word returns 0, the tag of an item without a command, and must not create the list.
  // The string is still trimmed in place.
  EXPECT_EQ(AddCommandWord(blanks, list), 0);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(blanks, "");
  std::string word = "  EXIT ";
  // The first word gets index 1, not 0, because creating the list pushes it twice.
  EXPECT_EQ(AddCommandWord(word, list), 1);
  EXPECT_EQ(word, "EXIT");
  std::string longer(300, 'W');
  EXPECT_EQ(AddCommandWord(longer, list), 2);
  // Of the 300 characters 255 are kept, the most that one entry can hold.
  EXPECT_EQ(MenuWord(list, 2), std::string(255, 'W'));
  // Index 3 is one past the last entry and -1 lies below the first; both give an empty text
  // instead of an error.
  EXPECT_EQ(MenuWord(list, 3), "");
  EXPECT_EQ(MenuWord(list, -1), "");

  // Items 1 .. 599 hold words; a 600th word is a stack overflow.
  for (int32_t i = 3; i <= 599; ++i) {
    // A named string is needed because AddCommandWord takes a non-const reference and trims its
    // argument in place.
    std::string w = "W" + std::to_string(i);
    // Entries 0 to 2 exist when the loop starts, so word i must land at index i. After word 599
    // all 600 entries are in use, the copy included, and the next push must fail.
    ASSERT_EQ(AddCommandWord(w, list), i);
  }
  std::string one_more = "LAST";
  data::testing::expect_fatal(data::kErrStackOver, "Stack over ", [&] { AddCommandWord(one_more, list); });
}

// A text that must end the build with a fatal error: the builder, the text
// (UTF-8) and the message of the error.
struct ErrorCase {
  // Also used as the name of the generated test, so it must be unique within the suite and made of
  // letters and digits, as GoogleTest requires.
  const char* what;
  bool main_menu;
  std::string text;
  int32_t code;
  std::string message;  // UTF-8
};

// GoogleTest finds this through the namespace of ErrorCase, so it has to stay beside the struct.
// Failures then show the case's name instead of a dump of its bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.what; }

// The fixture does not derive from TestWithParam, so the parameter interface is added as a second
// base to make GetParam available.
class MenuErrorTest : public data::testing::TempDirTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(MenuErrorTest, EndsTheProgramWithItsCode) {
  const ErrorCase& c = GetParam();
  ui::Form window;
  ui::MainMenu* menu = nullptr;
  ui::PopupMenu* popup = nullptr;
  MenuWordList list;
  const std::string text = platform::utf8_to_cp1251(c.text);
  // The message quotes the item line, a modifier or the menu name as the builder holds them, so
  // the expected text is converted to the same encoding as the input.
  data::testing::expect_fatal(c.code, platform::utf8_to_cp1251(c.message), [&] {
    if (c.main_menu)
      BuildMainMenuFromText(window, menu, list, kHandler, "TEST.MNU", text);
    else
      BuildPopupMenuFromText("TEST.MNU", popup, list, kHandler, 'T', text);
  });
  // The popup has no owner, so whatever the failed build left in the pointer is freed here. In the
  // main menu cases it is still null and the delete does nothing.
  delete popup;
}

std::string many_words(int n) {
  std::string text;
  // Each line is a top-level item with a word of its own, from W0 to W(n-1). With n = 600 the
  // first 599 words fit and the last one raises the error.
  for (int i = 0; i < n; ++i) text += "I (1) W" + std::to_string(i) + ";\n";
  return text;
}

// The main menu is stricter than the popups: an item whose level is not open is error 23 instead
// of being hung higher up. In ItemAfterAClosedMenu the line "(1,1)" has no caption and closes A,
// so B at depth 2 finds no open menu. The expected context begins with "/" and shows the line
// without its leading keyword. In SubmenuLeftOpen each line is valid and the fault shows only at
// the end of the text, so the context is the menu's name. HeaderDeeperThanTheSlots uses a path of
// eleven numbers.
INSTANTIATE_TEST_SUITE_P(
    Menus, MenuErrorTest,
    ::testing::Values(
        ErrorCase{"UnknownModifier", true, "menu A (1)\nmenu B (1,1) X; 88, control\nmenu (1,2)\n", 21,
                  "unknown command CONTROL"},
        ErrorCase{"UnknownModifierInAPopup", false, "B (1) X; 67, CTRL, FN\n", 21, "unknown command FN"},
        ErrorCase{"ClosingBracketFirst", true, "menu A ) (1) X;\n", 22, "unbalanced brackets A ) (1) X;"},
        ErrorCase{"ClosingBracketFirstInAPopup", false, "A (1) X;\n  B ) (1) Y;  \n", 22,
                  "unbalanced brackets B ) (1) Y;"},
        ErrorCase{"ItemOnTheMenuBar", true, "menu B (1) X;\n", 23, "bad menu command /B (1) X;"},
        ErrorCase{"ItemWithoutItsHeader", true, "menu A (1)\nmenu B (1,2,3) X;\n", 23,
                  "bad menu command /B (1,2,3) X;"},
        ErrorCase{"ItemAfterAClosedMenu", true, "menu A (1)\nmenu (1,1)\nmenu B (1,2) X;\n", 23,
                  "bad menu command /B (1,2) X;"},
        ErrorCase{"ClosingDeeperMenusIntoNothing", true,
                  "menu B (1,1,0)\nmenu C (1,1,1,0)\nmenu D (1,1,1,1) X;\nmenu E (1,2) X;\n", 23,
                  "bad menu command /E (1,2) X;"},
        ErrorCase{"SubmenuLeftOpen", true, "menu A (1)\nmenu B (1,1) X;\n", 23, "bad menu command TEST.MNU"},
        ErrorCase{"ClosingNothing", true, "menu (1,2)\n", 23, "bad menu command /(1,2)"},
        ErrorCase{"ClosingIntoNothing", true, "menu A (1,1,0)\nmenu (1,1,1)\n", 23,
                  "bad menu command /(1,1,1)"},
        ErrorCase{"HeaderDeeperThanTheSlots", true, "menu A (1,1,1,1,1,1,1,1,1,1,1)\n", 23,
                  "bad menu command /A (1,1,1,1,1,1,1,1,1,1,1)"},
        ErrorCase{"HeaderWithoutAPath", true, "menu A ()\n", 23, "bad menu command /A ()"},
        ErrorCase{"SixHundredWords", false, many_words(600), 15, "Stack over "}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace orvel::mainwindow
