#include "platform/ui/controls.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/ui/form.h"
#include "platform/ui/headless/headless.h"
#include "platform/ui/keys.h"
#include "platform/ui/menus.h"

namespace orvel::platform::ui {
namespace {

namespace hl = headless;

// A form with an edit, a second edit and two buttons, recording the events in order.
struct EventForm : Form {
  Edit* first = new Edit(this);
  Edit* second = new Edit(this);
  Button* ok = new Button(this);
  Button* cancel = new Button(this);
  std::vector<std::string> log;

  EventForm() {
    for (Edit* e : {first, second}) {
      const std::string n = e == first ? "first" : "second";
      e->OnEnter = [this, n](Component*) { log.push_back("enter " + n); };
      e->OnExit = [this, n](Component*) { log.push_back("exit " + n); };
      e->OnChange = [this, n](Component*) { log.push_back("change " + n); };
      e->OnKeyDown = [this, n](Component*, uint16_t& k, TShiftState) {
        log.push_back("down " + n + " " + std::to_string(k));
      };
      e->OnKeyPress = [this, n](Component*, char& c) { log.push_back("press " + n + " " + std::string(1, c)); };
    }
    ok->Default = true;
    ok->OnClick = [this](Component*) { log.push_back("ok"); };
    cancel->Cancel = true;
    cancel->OnClick = [this](Component*) { log.push_back("cancel"); };
    Show();
    log.clear();
  }
};

TEST(EventFiring, ChangesMadeInCodeFireOnlyThroughTheLoudSetters) {
  Form form;
  auto* edit = new Edit(&form);
  auto* bar = new ScrollBar(&form);
  auto* check = new CheckBox(&form);
  int edit_changes = 0, bar_changes = 0, check_clicks = 0;
  edit->OnChange = [&](Component*) { ++edit_changes; };
  bar->OnChange = [&](Component*) { ++bar_changes; };
  check->OnClick = [&](Component*) { ++check_clicks; };

  edit->SetText("abc");
  edit->SetText("abc");  // same text: no event
  edit->SetTextQuietly("xyz");
  EXPECT_EQ(edit_changes, 1);
  EXPECT_EQ(edit->Text(), "xyz");

  bar->Min = 6;
  bar->Max = 50;
  bar->SetPosition(30);
  bar->SetPosition(30);
  bar->SetPositionQuietly(12);
  EXPECT_EQ(bar_changes, 1);
  EXPECT_EQ(bar->Position(), 12);
  bar->SetPosition(99);  // kept within Min..Max
  EXPECT_EQ(bar->Position(), 50);
  EXPECT_EQ(bar_changes, 2);
  bar->SetParams(50, 0, 10);  // clamped to 10: a change
  EXPECT_EQ(bar->Position(), 10);
  EXPECT_EQ(bar_changes, 3);

  check->SetChecked(true);
  check->SetChecked(true);
  check->SetCheckedQuietly(false);
  EXPECT_EQ(check_clicks, 1);
  EXPECT_FALSE(check->Checked());
}

TEST(EventFiring, MaxLengthCutsAssignedAndTypedText) {
  Form form;
  auto* edit = new Edit(&form);
  edit->MaxLength = 3;
  edit->SetText("abcdef");
  EXPECT_EQ(edit->Text(), "abc");
  edit->SetText("");
  form.Show();
  hl::type_text(*edit, "wxyz");
  EXPECT_EQ(edit->Text(), "wxy");
  hl::press_key(*edit, VK_BACK);
  EXPECT_EQ(edit->Text(), "wx");
  edit->ReadOnly = true;
  hl::type_text(*edit, "q");
  EXPECT_EQ(edit->Text(), "wx");
}

TEST(KeyDispatch, KeyPreviewFormSeesKeysFirstAndCanStopThem) {
  EventForm form;
  form.KeyPreview = true;
  form.OnKeyPress = [&](Component*, char& c) {
    form.log.push_back(std::string("form press ") + c);
    if (c == 'b') c = 0;
  };
  form.first->SetFocus();
  form.log.clear();
  hl::type_text(form, "ab");
  EXPECT_EQ(form.log, (std::vector<std::string>{"down first 65", "form press a", "press first a",
                                                "change first", "down first 66", "form press b"}));
  EXPECT_EQ(form.first->Text(), "a");
}

TEST(KeyDispatch, ZeroedKeyDownStillDeliversItsCharacter) {
  EventForm form;
  form.first->OnKeyDown = [](Component*, uint16_t& k, TShiftState) { k = 0; };
  form.first->SetFocus();
  hl::type_text(form, "z");
  EXPECT_EQ(form.first->Text(), "z");
}

TEST(KeyDispatch, DialogKeysMoveFocusAndPressButtons) {
  struct Case {
    uint16_t key;
    TShiftState shift;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {VK_TAB, 0, {"exit first", "enter second"}},
      {VK_RETURN, 0, {"ok"}},
      {VK_ESCAPE, 0, {"cancel"}},
  };
  for (const auto& c : cases) {
    EventForm form;
    form.first->SetFocus();
    form.log.clear();
    hl::press_key(form, c.key, c.shift);
    EXPECT_EQ(form.log, c.log) << "key " << c.key;
  }
}

// An edit moved into by Tab or by the program has its text selected, so what
// is typed replaces it; a click into it leaves the text to be typed onto.
TEST(KeyDispatch, EnteringAnEditByKeyOrProgramSelectsItsText) {
  struct Case {
    const char* how;
    std::function<void(EventForm&)> enter;
    std::string after_typing;
  };
  const Case cases[] = {
      {"Tab", [](EventForm& f) { hl::press_key(f, VK_TAB); }, "7"},
      {"SetFocus", [](EventForm& f) { f.second->SetFocus(); }, "7"},
      {"click", [](EventForm& f) { hl::click(*f.second); }, "157"},
  };
  for (const Case& c : cases) {
    EventForm form;
    form.first->SetFocus();
    form.second->SetText("15");
    c.enter(form);
    ASSERT_EQ(form.ActiveControl(), form.second) << c.how;
    hl::type_text(form, "7");
    EXPECT_EQ(form.second->Text(), c.after_typing) << c.how;
  }
}

TEST(KeyDispatch, ReturnReachesTheEditWhenTheFormHasNoDefaultButton) {
  EventForm form;
  form.ok->Default = false;
  form.first->SetFocus();
  form.log.clear();
  hl::press_key(form, VK_RETURN);
  EXPECT_EQ(form.log, (std::vector<std::string>{"down first 13", "press first \r"}));
}


// Return presses the first default button, in creation order and below
// panels too, that is showing and enabled; a speed button counts as one.
TEST(KeyDispatch, ReturnPressesTheFirstDefaultButtonThatCanBePressed) {
  Form form;
  auto* edit = new Edit(&form);
  auto* hidden_panel = new Panel(&form);
  auto* panel = new Panel(&form);
  std::vector<std::string> log;
  const auto add = [&](Button* button, const std::string& name) {
    button->Default = true;
    button->OnClick = [&log, name](Component*) { log.push_back(name); };
    return button;
  };
  add(new Button(hidden_panel), "in hidden panel");
  hidden_panel->Visible = false;
  add(new Button(panel), "disabled")->Enabled = false;
  add(new Button(panel), "hidden")->Visible = false;
  add(new SpeedButton(panel), "speed");
  add(new Button(&form), "later");
  form.Show();
  edit->SetFocus();
  hl::press_key(form, VK_RETURN);
  EXPECT_EQ(log, std::vector<std::string>{"speed"});
}
TEST(KeyDispatch, ShiftTabGoesBackAndSkipsWhatCannotTakeFocus) {
  EventForm form;
  form.second->Enabled = false;
  form.ok->SetFocus();
  hl::press_key(form, VK_TAB, ssShift);
  EXPECT_EQ(form.ActiveControl(), form.first);
  hl::press_key(form, VK_TAB);
  EXPECT_EQ(form.ActiveControl(), form.ok);
}

TEST(KeyDispatch, MainMenuShortcutRunsItsItemAndTypesNothing) {
  EventForm form;
  auto* menu = new MainMenu(&form);
  form.Menu = menu;
  int runs = 0;
  MenuItem* file = menu->Items->Add("File");
  file->Add("Print", [&](Component*) { ++runs; }, ShortCut('P', ssCtrl));
  MenuItem* hidden = file->Add("Hidden", [&](Component*) { runs += 100; }, VK_F5);
  hidden->Visible = false;
  form.first->SetFocus();
  form.log.clear();
  hl::press_key(form, 'P', ssCtrl);
  hl::press_key(form, VK_F5);  // the hidden item does not answer; the edit gets the key
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(form.log, (std::vector<std::string>{"down first 116"}));
}

TEST(KeyDispatch, AltWithATitlesLetterOpensThatTitlesMenu) {
  EventForm form;
  auto* menu = new MainMenu(&form);
  form.Menu = menu;
  std::string ran;
  for (const char* title : {"Регистри", "Номенклатури", "Настройки", "По&мощ"}) {
    MenuItem* t = menu->Items->Add(utf8_to_cp1251(title));
    t->Add(utf8_to_cp1251(title) + " 1", [&ran, t](Component*) { ran = t->Caption; });
  }
  menu->Items->Add("Ред")->Visible = false;  // hidden: takes no letter
  EXPECT_EQ(menu->title_label(0), "&Регистри"_cp);
  EXPECT_EQ(menu->title_label(2), "Н&астройки"_cp);  // Н is the earlier title's
  EXPECT_EQ(menu->title_label(3), "По&мощ"_cp);

  struct Case {
    uint16_t key;
    char typed;  // what the layout types, 0 for the plain keyboard's letter
    const char* opened;
  };
  const Case cases[] = {
      {'R', 0, "Регистри"},                     // Latin layout, phonetic letter
      {'N', 0, "Номенклатури"},                 // Latin layout
      {'F', utf8_to_cp1251("а")[0], "Настройки"},       // Cyrillic layout: the letter typed
      {'H', utf8_to_cp1251("Р")[0], "Регистри"},        // capital typed, folded
      {'M', 0, "По&мощ"},                       // a letter marked by "&"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opened);
    ran.clear();
    hl::expect_popup_choice(" 1");
    hl::press_key(form, c.key, ssAlt, c.typed);
    EXPECT_EQ(hl::pending_expectations(), 0u);
    EXPECT_EQ(ran, utf8_to_cp1251(c.opened));
    EXPECT_EQ(hl::shown_dialogs().back().caption, "menu bar");
    EXPECT_EQ(hl::shown_dialogs().back().text, utf8_to_cp1251(c.opened));
  }
  // No title's letter, or Ctrl held too: no menu, the edit gets the key.
  form.first->SetFocus();
  const std::size_t shown = hl::shown_dialogs().size();
  form.log.clear();
  hl::press_key(form, 'Q', ssAlt);
  hl::press_key(form, 'R', ssAlt | ssCtrl);
  EXPECT_EQ(hl::shown_dialogs().size(), shown);
  EXPECT_EQ(form.log, (std::vector<std::string>{"down first 81", "down first 82"}));
}

TEST(ListBoxTest, NavigationMovesSelectionAndOwnerDrawPaintsVisibleRows) {
  Form form;
  auto* list = new ListBox(&form);
  list->Style = TListBoxStyle::lbOwnerDrawFixed;
  list->ItemHeight = 20;
  list->Height = 60;  // three rows
  for (int i = 0; i < 10; ++i) list->Items.Add("item" + std::to_string(i));
  std::vector<std::pair<int, TOwnerDrawState>> drawn;
  list->OnDrawItem = [&](Component*, int index, const TRect& r, TOwnerDrawState state) {
    EXPECT_EQ(r.Height(), 20);
    drawn.push_back({index, state});
  };
  int clicks = 0;
  list->OnClick = [&](Component*) { ++clicks; };
  form.Show();
  list->SetFocus();
  list->ItemIndex = 0;
  hl::press_key(*list, VK_END);
  EXPECT_EQ(list->ItemIndex, 9);
  EXPECT_EQ(list->TopIndex, 7);
  hl::press_key(*list, VK_UP);
  EXPECT_EQ(list->ItemIndex, 8);
  EXPECT_EQ(clicks, 2);

  hl::paint(*list);
  EXPECT_EQ(drawn, (std::vector<std::pair<int, TOwnerDrawState>>{
                       {7, 0}, {8, odSelected | odFocused}, {9, 0}}));
}

// A list whose items all fit is painted as wide as it is, with no scroll bar;
// one that overflows keeps a bar at the right, its thumb placed by TopIndex,
// and a click on the track pages the view without choosing an item.
TEST(ListBoxTest, ScrollBarShowsAndPagesTheViewOnlyWhenTheItemsOverflow) {
  struct Case {
    int items;
    int top;
    TRect thumb;  // empty: no bar
  };
  // 121 x 60 with rows of 20: three rows; ten items give a thumb of 18 of the
  // 60 pixels, moved over the other 42 as TopIndex goes from 0 to 7.
  const Case cases[] = {{3, 0, {}},
                        {10, 0, {105, 0, 121, 18}},
                        {10, 3, {105, 18, 121, 36}},
                        {10, 7, {105, 42, 121, 60}}};
  auto make_list = [](Form& form, int items) {
    auto* list = new ListBox(&form);
    list->Width = 121;
    list->Height = 60;
    list->ItemHeight = 20;
    for (int i = 0; i < items; ++i) list->Items.Add("item" + std::to_string(i));
    return list;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.items << " items from " << c.top);
    Form form;
    ListBox* list = make_list(form, c.items);
    list->TopIndex = c.top;
    form.Show();
    hl::paint(*list);
    std::vector<TRect> rows, thumbs;
    for (const hl::DrawOp& op : hl::drawn(*list)) {
      if (op.kind == hl::DrawOp::Kind::kFillRect && op.brush.Color == clWindow && op.rect.Top < 60 &&
          op.rect.Height() == 20)
        rows.push_back(op.rect);
      if (op.kind == hl::DrawOp::Kind::kRectangle) thumbs.push_back(op.rect);
    }
    const int row_right = c.thumb == TRect{} ? 121 : 105;
    ASSERT_EQ(rows.size(), std::min(c.items, 3) + 0u);
    for (const TRect& r : rows) EXPECT_EQ(r.Right, row_right);
    EXPECT_EQ(thumbs, c.thumb == TRect{} ? std::vector<TRect>{} : std::vector<TRect>{c.thumb});
    EXPECT_EQ(list->scroll_thumb(), c.thumb);
  }

  Form form;
  ListBox* list = make_list(form, 10);
  int clicks = 0;
  list->OnClick = [&](Component*) { ++clicks; };
  form.Show();
  struct Click {
    int x, y;
    int top, index;
  };
  // Below the thumb pages down, to the last page at most; above it pages up;
  // on the thumb nothing moves; on the rows an item is chosen.
  const Click steps[] = {{110, 50, 3, -1}, {110, 55, 6, -1}, {110, 55, 7, -1}, {110, 50, 7, -1},
                         {110, 5, 4, -1},  {110, 30, 4, -1}, {110, 2, 1, -1},  {110, 2, 0, -1},
                         {110, 2, 0, -1},  {50, 25, 0, 1}};
  for (const Click& s : steps) {
    list->click_at(s.x, s.y);
    EXPECT_EQ(list->TopIndex, s.top) << s.x << "," << s.y;
    EXPECT_EQ(list->ItemIndex, s.index) << s.x << "," << s.y;
  }
  EXPECT_EQ(clicks, 1);
}

// A closed drop-down list is chosen from by the keyboard: the arrows step
// through its items and stop at its ends, Home and End jump to them; each
// change of the chosen item fires OnChange once, a step past an end none.
// Tab still leaves it for the next control.
TEST(ComboBoxTest, ArrowsHomeAndEndChooseWithinTheItems) {
  struct Step {
    uint16_t key;
    int index;
    int changes;  // OnChange calls so far
  };
  const Step steps[] = {{VK_DOWN, 0, 1},  {VK_RIGHT, 1, 2}, {VK_END, 2, 3}, {VK_DOWN, 2, 3},
                        {VK_UP, 1, 4},    {VK_HOME, 0, 5},  {VK_LEFT, 0, 5}};
  Form form;
  auto* combo = new ComboBox(&form);
  auto* next = new Edit(&form);
  for (const char* item : {"A", "B", "C"}) combo->Items.Add(item);
  int changes = 0;
  combo->OnChange = [&](Component*) { ++changes; };
  form.Show();
  combo->SetFocus();
  for (const Step& s : steps) {
    hl::press_key(form, s.key);
    EXPECT_EQ(combo->ItemIndex, s.index) << "key " << s.key;
    EXPECT_EQ(changes, s.changes) << "key " << s.key;
  }
  hl::press_key(form, VK_TAB);
  EXPECT_EQ(form.ActiveControl(), next);

  auto* empty = new ComboBox(&form);
  EXPECT_TRUE(empty->navigate(VK_DOWN));
  EXPECT_EQ(empty->ItemIndex, -1);
}

TEST(ListBoxTest, RowsAreAsTallAsTheirFont) {
  // A font's line height grows with its size, a little more than the pixel size.
  hl::set_line_height([](const TFont& font) { return (font.Size * 96 / 72) * 6 / 5; });
  struct Case {
    int size;
    int row;  // the row height with ItemHeight 18
  };
  for (const Case& c : std::vector<Case>{{8, 18}, {12, 19}, {16, 25}, {24, 38}, {36, 57}}) {
    SCOPED_TRACE(c.size);
    Form form;
    auto* list = new ListBox(&form);
    list->ItemHeight = 18;
    list->Font.Size = c.size;
    list->Height = 300;
    for (int i = 0; i < 40; ++i) list->Items.Add("line " + std::to_string(i));
    form.Show();
    const int line = list->Canvas->TextHeight("Ay");
    EXPECT_EQ(list->row_height(), c.row);
    EXPECT_GE(list->row_height(), line);
    EXPECT_EQ(list->visible_rows(), 300 / c.row);

    // Each line is written one row below the last, its whole height inside its row.
    hl::paint(*list);
    std::vector<int> tops;
    for (const hl::DrawOp& op : hl::drawn(*list))
      if (op.kind == hl::DrawOp::Kind::kTextOut) {
        EXPECT_GE(c.row, op.rect.Height());
        tops.push_back(op.rect.Top);
      }
    ASSERT_GE(tops.size(), 2u);
    EXPECT_EQ(tops[1] - tops[0], c.row);

    // A click finds the row by the same height.
    list->click_at(4, 2 * c.row + c.row / 2);
    EXPECT_EQ(list->ItemIndex, 2);
  }
  hl::set_line_height(nullptr);
}

// A caption of several lines is painted a line below the other, each line
// aligned on its own; no line end is ever drawn as a character.
TEST(LabelTest, EachLineOfTheCaptionIsPaintedBelowTheOneBefore) {
  struct Case {
    TAlignment alignment;
    std::vector<int> lefts;  // of "ab", "" (nothing drawn), "cdef", "g"
  };
  for (const Case& c : {Case{TAlignment::taLeftJustify, {0, 0, 0}}, Case{TAlignment::taRightJustify, {84, 68, 92}},
                        Case{TAlignment::taCenter, {42, 34, 46}}}) {
    Form form;
    auto* label = new Label(&form);
    label->SetBounds(0, 0, 100, 64);
    label->Alignment = c.alignment;
    label->Caption = "ab\r\n\ncdef\rg";
    form.Show();
    hl::paint(*label);
    std::vector<std::string> texts;
    std::vector<int> lefts, tops;
    for (const hl::DrawOp& op : hl::drawn(*label))
      if (op.kind == hl::DrawOp::Kind::kTextOut) {
        texts.push_back(op.text);
        lefts.push_back(op.rect.Left);
        tops.push_back(op.rect.Top);
      }
    EXPECT_EQ(texts, (std::vector<std::string>{"ab", "cdef", "g"}));
    EXPECT_EQ(lefts, c.lefts);
    EXPECT_EQ(tops, (std::vector<int>{0, 32, 48}));
  }
}

TEST(StringsTest, TextSplitsAtAnyLineEnd) {
  TStrings s;
  s.SetText("a\r\nb\nc\rd");
  EXPECT_EQ(s.items(), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(s.Text(), "a\r\nb\r\nc\r\nd\r\n");
  EXPECT_EQ(s[7], "");
  EXPECT_EQ(s.IndexOf("c"), 2);
}

TEST(KeysTest, CharactersAndKeysCorrespond) {
  struct Case {
    unsigned char ch;
    uint16_t key;
    TShiftState shift;
  };
  const Case cases[] = {{'a', 'A', 0},   {'A', 'A', ssShift}, {'7', '7', 0},
                        {'*', '8', ssShift}, {',', VK_OEM_COMMA, 0}, {'\r', VK_RETURN, 0},
                        {3, 'C', ssCtrl}};
  for (const auto& c : cases) {
    TShiftState shift = 99;
    EXPECT_EQ(key_for_char(c.ch, &shift), c.key) << int(c.ch);
    EXPECT_EQ(shift, c.shift) << int(c.ch);
    EXPECT_EQ(static_cast<unsigned char>(char_for_key(c.key, c.shift)), c.ch) << int(c.ch);
  }
  EXPECT_EQ(key_for_char(static_cast<unsigned char>("Ж"_cp[0])), 0);
  EXPECT_EQ(char_for_key(VK_F1, 0), 0);
  EXPECT_EQ(ShortCutToText(ShortCut(VK_F5, ssCtrl)), "Ctrl+F5");
  EXPECT_EQ(ShortCutToText(ShortCut(VK_DELETE, ssShift)), "Shift+Del");
}

}  // namespace
}  // namespace orvel::platform::ui
