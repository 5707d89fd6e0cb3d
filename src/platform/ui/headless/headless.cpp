/*
 * Stands in for a display and a user, so that tests can run forms, dialogs, menus and painting in
 * one thread without waiting. Tests fill a script; when the program opens a dialog, the backend
 * records it, takes the front expectation and answers at once, or throws when it does not fit.
 * Painting goes to canvases that store each operation, and posted messages and paint requests wait
 * until process_pending handles them. The user's actions first ask Application.DeliversInput, then
 * go through the shared input delivery, then get the control's own answer from a table by kind.
 * Script, record and queues share one static State, which install resets, so it has to run before
 * a test sets anything up.
 */
#include "platform/ui/headless/headless.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <typeinfo>

#include "platform/text.h"
#include "platform/ui/application.h"
#include "platform/ui/backend.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/input.h"
#include "platform/ui/menus.h"
#include "platform/ui/message_layout.h"
#include "platform/ui/keys.h"
#include "platform/ui/save_dialog.h"
#include "platform/ui/timer.h"

namespace orvel::platform::ui::headless {

namespace {

// The fixed metric of text: every character this wide, every line this high.
constexpr int kCharWidth = 8;
constexpr int kLineHeight = 16;

// One scripted answer. The kind decides which fields count: yes for a Yes/No box, action for a
// form, file_name and filter_index for the save dialog; key is unused for the save dialog.
struct Expectation {
  ShownDialog::Kind kind = ShownDialog::Kind::kMessage;
  std::string key;  // text part or form key
  bool yes = false;
  std::function<void(Form&)> action;
  std::optional<std::string> file_name;
  int filter_index = 1;
};

// The script and the record live apart from the backend object, so they outlast a
// test that installs another backend.
struct State {
  // Only the front is ever compared with a dialog, so the order of the expect calls is the order
  // the dialogs must come in.
  std::deque<Expectation> script;
  std::vector<ShownDialog> shown;
  std::deque<std::function<void()>> queue;
  // Controls waiting for a paint, each listed once. The pointers do not own; control_destroyed
  // must take them out.
  std::vector<Control*> dirty;
  // Forms the user resized during a wait, laid out once it is over.
  std::vector<Form*> resized;
  std::map<const Control*, int> requests;
  int screen_width = 1024;
  int screen_height = 768;
  // Two levels of absence: with no value an unscripted dialog throws, while a value with empty
  // functions gives the default answers (No, Cancel, no file).
  std::optional<UnscriptedAnswers> unscripted;
  std::string clipboard;
  std::function<int(const TFont&)> line_height;
};

State& state() {
  static State s;
  return s;
}

// The reference points into the vector and holds only until the next dialog is recorded, so a
// caller must fill in further fields at once.
ShownDialog& record_shown(ShownDialog::Kind kind, const std::string& caption, const std::string& text) {
  ShownDialog d;
  d.kind = kind;
  d.caption = caption;
  d.text = text;
  state().shown.push_back(std::move(d));
  return state().shown.back();
}

// For exception texts only: script and dialog texts are Windows-1251, while what() is UTF-8.
std::string quoted(const std::string& cp1251) { return "\"" + cp1251_to_utf8(cp1251) + "\""; }

std::string describe(const Expectation& e) {
  switch (e.kind) {
    case ShownDialog::Kind::kMessage: return "message box containing " + quoted(e.key);
    case ShownDialog::Kind::kConfirm:
      return "Yes/No box containing " + quoted(e.key) + (e.yes ? " (answer Yes)" : " (answer No)");
    case ShownDialog::Kind::kForm: return "form " + quoted(e.key);
    case ShownDialog::Kind::kSaveDialog: return "save dialog";
    case ShownDialog::Kind::kPopupMenu: return "popup menu, choosing " + quoted(e.key);
  }
  return "?";
}

std::string describe_front() {
  auto& script = state().script;
  return script.empty() ? "the script expects nothing" : "the script expects " + describe(script.front());
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The name without its namespaces, from the object's dynamic type, so a form passed as Form& gives
// its derived class: a demangled "a::b::TAskDlg" becomes "TAskDlg".
std::string class_name(const Form& form) {
  const char* mangled = typeid(form).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  // If demangling fails the mangled name is used, so there is still something to match and report.
  std::string name = status == 0 && demangled ? demangled : mangled;
  // __cxa_demangle allocates its result with malloc, so the caller must free it; free accepts the
  // null of a failed call.
  std::free(demangled);
  auto colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

bool form_matches(const Form& form, const std::string& key) {
  // An empty part is found in any text, so without the empty check below an empty key would match
  // every caption. It can still equal an empty Name.
  return key == class_name(form) || key == form.Name ||
         (!key.empty() && contains(form.Caption, key));
}

// Whether a dialog that finds the script empty is answered by the unscripted
// answers.
bool answered_unscripted() { return state().script.empty() && state().unscripted.has_value(); }

// Takes the front expectation when it is of the kind and matches; throws otherwise.
Expectation take(ShownDialog::Kind kind, const std::function<bool(const Expectation&)>& matches,
                 const std::string& what) {
  auto& script = state().script;
  // A mismatch throws before anything is removed, so the script keeps its front and the message
  // can describe it.
  if (script.empty() || script.front().kind != kind || !matches(script.front()))
    throw UnexpectedDialog("unexpected " + what + "; " + describe_front());
  // The expectation leaves the script before its answer is carried out, so a dialog opened from
  // within a form's action meets the next expectation.
  Expectation e = std::move(script.front());
  script.pop_front();
  return e;
}

class RecordingCanvas : public TCanvas {
 public:
  std::vector<DrawOp> ops;

  void FillRect(const TRect& r) override { add(DrawOp::Kind::kFillRect, r); }
  void Rectangle(int l, int t, int r, int b) override { add(DrawOp::Kind::kRectangle, {l, t, r, b}); }
  void Ellipse(int l, int t, int r, int b) override { add(DrawOp::Kind::kEllipse, {l, t, r, b}); }
  void MoveTo(int x, int y) override {
    x_ = x;
    y_ = y;
  }
  void LineTo(int x, int y) override {
    // The line starts where the last MoveTo or LineTo ended. After MoveTo(1, 2), LineTo(5, 2)
    // records {1, 2, 5, 2} and the next line starts at (5, 2).
    add(DrawOp::Kind::kLine, {x_, y_, x, y});
    MoveTo(x, y);
  }
  void TextOut(int x, int y, std::string_view text) override {
    // Three characters at (10, 20) with the default metric record the box {10, 20, 34, 36}.
    add(DrawOp::Kind::kTextOut, {x, y, x + TextWidth(text), y + TextHeight(text)}, std::string(text));
  }
  // Windows-1251 has one byte a character, so the byte count is the character count.
  int TextWidth(std::string_view text) override { return kCharWidth * static_cast<int>(text.size()); }
  int TextHeight(std::string_view) override {
    return state().line_height ? state().line_height(Font) : kLineHeight;
  }

 private:
  void add(DrawOp::Kind kind, TRect rect, std::string text = {}) {
    // Pen, brush and font are copied with each operation, so later changes to the canvas do not
    // alter what was recorded.
    ops.push_back({kind, rect, std::move(text), Pen, Brush, Font});
  }
  int x_ = 0;
  int y_ = 0;
};

// Gives nullptr when the control's canvas is not a recording one; callers must check.
RecordingCanvas* recording(Control& control) { return dynamic_cast<RecordingCanvas*>(&control.canvas()); }

void paint_now(Control& control) {
  // Starting from an empty record makes drawn show one paint only, not the sum of several.
  if (auto* c = recording(control)) c->ops.clear();
  control.paint(control.canvas());
}

class HeadlessBackend : public Backend {
 public:
  // One round of work: posted messages first, then paints, so what a message invalidates is
  // painted in the same round, and last the resizes held back during a wait. Returns whether there
  // was anything to handle.
  bool process_pending() override {
    State& s = state();
    bool any = false;
    // Messages posted while these run wait for the next round.
    std::deque<std::function<void()>> round;
    // Swapping the queue out keeps a message that posts itself again from holding this loop
    // forever.
    round.swap(s.queue);
    for (auto& message : round) {
      any = true;
      message();
    }
    std::vector<Control*> dirty;
    dirty.swap(s.dirty);
    for (Control* c : dirty) {
      any = true;
      // A hidden control's request is dropped without a paint, though it still counts as work
      // done.
      if (c->Showing()) paint_now(*c);
    }
    for (auto it = s.resized.begin(); it != s.resized.end();) {
      Form* form = *it;
      // While a wait still holds back the form's input, it stays listed for a later round and does
      // not count as work.
      if (!Application.DeliversInput(*form)) {
        ++it;
        continue;
      }
      it = s.resized.erase(it);
      any = true;
      if (form->OnResize) form->OnResize(form);
    }
    return any;
  }

  // Never blocks: no outside events can arrive, so it handles one round, and false means there was
  // nothing left to do.
  bool wait_for_event() override { return process_pending(); }

  void run_modal(Form& form) override {
    std::string name = class_name(form);
    // Recorded before the script is consulted, so a form that then throws is in the record too.
    record_shown(ShownDialog::Kind::kForm, name, form.Caption);
    if (answered_unscripted()) {
      if (state().unscripted->form) state().unscripted->form(form);
      // A result set by the form callback is kept; otherwise Cancel keeps the modal loop from
      // going on without an answer.
      if (form.ModalResult == mrNone) form.ModalResult = mrCancel;
      return;
    }
    Expectation e = take(
        ShownDialog::Kind::kForm, [&](const Expectation& x) { return form_matches(form, x.key); },
        "form " + name + " (caption " + quoted(form.Caption) + ")");
    if (e.action) e.action(form);
    // After Application.Terminate an unset result is accepted, since termination ends the modal
    // loop by itself.
    if (form.ModalResult == mrNone && !Application.Terminated())
      throw UnexpectedDialog("the test's action left form " + name + " open");
  }

  int screen_width() const override { return state().screen_width; }
  int screen_height() const override { return state().screen_height; }
  int menu_bar_height() const override { return 20; }

  std::unique_ptr<TCanvas> create_canvas(Control&) override { return std::make_unique<RecordingCanvas>(); }

  void invalidate(Control& control) override {
    State& s = state();
    // Requests are counted each time but queued once: three Invalidate calls before a round give a
    // count of three and one paint.
    ++s.requests[&control];
    if (std::find(s.dirty.begin(), s.dirty.end(), &control) == s.dirty.end()) s.dirty.push_back(&control);
  }

  // Paints at once instead of queueing. A request already queued by invalidate stays and paints
  // the control again in the next round.
  void repaint(Control& control) override {
    ++state().requests[&control];
    if (control.Showing()) paint_now(control);
  }

  // Clears the raw pointers kept in State, so no later round touches the destroyed control and a
  // new one at the same address does not inherit its request count.
  void control_destroyed(Control& control) override {
    State& s = state();
    s.dirty.erase(std::remove(s.dirty.begin(), s.dirty.end(), &control), s.dirty.end());
    s.resized.erase(std::remove(s.resized.begin(), s.resized.end(), &control), s.resized.end());
    s.requests.erase(&control);
  }

  int message_box(MessageBoxKind kind, const std::string& caption, const std::string& text) override {
    // The layout is computed even though no window is drawn, so tests can check the size and line
    // breaks of a box; an OK box has one button, a Yes/No box two.
    const MessageBoxLayout layout = layout_message_box(
        text, kind == MessageBoxKind::kOk ? 1 : 2, state().screen_width, state().screen_height,
        [](std::string_view t) { return kCharWidth * static_cast<int>(t.size()); }, kLineHeight);
    // Run before take in the scripted paths, so an unexpected box is recorded complete with its
    // layout before the exception leaves.
    auto record = [&](ShownDialog::Kind shown) {
      ShownDialog& d = record_shown(shown, caption, text);
      d.width = layout.width;
      d.height = layout.height;
      d.lines = layout.lines;
    };
    if (answered_unscripted()) {
      if (kind == MessageBoxKind::kOk) {
        record(ShownDialog::Kind::kMessage);
        return mrOk;
      }
      record(ShownDialog::Kind::kConfirm);
      const auto& confirm = state().unscripted->confirm;
      // Without a confirm callback the first operand is false and the answer is No.
      return confirm && confirm(caption, text) ? mrYes : mrNo;
    }
    if (kind == MessageBoxKind::kOk) {
      record(ShownDialog::Kind::kMessage);
      // Called for its check and to use up the expectation; the result is dropped because an OK
      // box has only one answer.
      take(ShownDialog::Kind::kMessage, [&](const Expectation& e) { return contains(text, e.key); },
           "message box " + quoted(text));
      return mrOk;
    }
    record(ShownDialog::Kind::kConfirm);
    Expectation e = take(
        ShownDialog::Kind::kConfirm,
        [&](const Expectation& x) { return contains(text, x.key) || contains(caption, x.key); },
        "Yes/No box " + quoted(caption) + ": " + quoted(text));
    return e.yes ? mrYes : mrNo;
  }

  bool execute_save_dialog(SaveDialog& dialog) override {
    // The record keeps the file name the program proposed, because the answer below overwrites
    // FileName.
    record_shown(ShownDialog::Kind::kSaveDialog, dialog.Title, dialog.FileName);
    if (answered_unscripted()) {
      const auto& answer = state().unscripted->save_dialog;
      const std::optional<std::string> name = answer ? answer(dialog.Title) : std::nullopt;
      if (!name) return false;
      // Only the name is answered here; FilterIndex keeps the program's value, unlike in the
      // scripted answer below.
      dialog.FileName = *name;
      return true;
    }
    Expectation e = take(
        ShownDialog::Kind::kSaveDialog, [](const Expectation&) { return true; },
        "save dialog " + quoted(dialog.Title));
    // No file name means the user cancelled: the dialog's fields stay as the program set them.
    if (!e.file_name) return false;
    dialog.FileName = *e.file_name;
    dialog.FilterIndex = e.filter_index;
    return true;
  }

  void popup_menu(PopupMenu& menu, int, int) override { show_menu(*menu.Items, "", ""); }

  void set_clipboard_text(const std::string& text) override { state().clipboard = text; }

  void open_menu_bar(Form& form, int title) override {
    if (!form.Menu) return;
    // A negative title means the bar itself was opened, so the choice is made from the whole menu;
    // title 0 offers only the items under the first title.
    MenuItem* opened = title >= 0 ? form.Menu->Items->Items(title) : nullptr;
    show_menu(opened ? *opened : *form.Menu->Items, "menu bar", opened ? opened->Caption : "");
  }

 private:
  // A menu shown (a popup, or the menu bar opened by the keyboard): recorded,
  // and the item the script chooses is clicked.
  static void show_menu(MenuItem& root, const std::string& caption, const std::string& text) {
    record_shown(ShownDialog::Kind::kPopupMenu, caption, text);
    auto& script = state().script;
    // Unlike the dialogs, a menu the script does not expect next is no failure; it closes without
    // a choice. This test also means that the take below cannot throw.
    if (script.empty() || script.front().kind != ShownDialog::Kind::kPopupMenu) return;
    const Expectation e = take(
        ShownDialog::Kind::kPopupMenu, [](const Expectation&) { return true; }, "popup menu");
    MenuItem* chosen = find_item(root, e.key);
    if (!chosen) throw UnexpectedDialog("the popup menu has no enabled item " + quoted(e.key));
    // The item's click runs inside the menu call, so a dialog it opens needs its own expectation
    // after the menu's.
    chosen->Click();
  }

  // The first visible, enabled command item (at any depth) whose caption
  // contains part.
  static MenuItem* find_item(MenuItem& root, const std::string& part) {
    // Depth first, in menu order. A hidden or disabled item also rules out its whole submenu, and
    // an item with a submenu is searched but never chosen itself.
    for (int i = 0; i < root.Count(); ++i) {
      MenuItem& item = *root.Items(i);
      if (!item.Visible || !item.Enabled) continue;
      if (item.Count() == 0 && !item.IsLine() && contains(item.Caption, part)) return &item;
      if (MenuItem* found = find_item(item, part)) return found;
    }
    return nullptr;
  }
};

// What a control does by itself with what the user does to it, by kind: a
// character nobody stopped, a key OnKeyDown left non-zero (after the form's
// dialog keys), and a left click at its middle.
struct KindAnswers {
  ControlKind kind;
  void (*typed)(Control&, char);
  void (*key)(Control&, uint16_t);
  void (*clicked)(Control&);
};

void types_nothing(Control&, char) {}
void ignores_key(Control&, uint16_t) {}
void clicks(Control& control) { control.Click(); }

// Works without a caret: with no selection, characters go to the end and Backspace removes the
// last one. With "abcd", SelStart 1 and SelLength 2, typing x gives "axd" and Backspace gives
// "ad".
void edit_types(Control& control, char ch) {
  auto& edit = static_cast<Edit&>(control);
  // Where char is signed, Cyrillic letters are negative and would fail the c >= 32 tests below;
  // unsigned they are 128 and up.
  auto c = static_cast<unsigned char>(ch);
  if (edit.ReadOnly) return;
  std::string text = edit.Text();
  // A selection goes first: Backspace deletes it, a character takes its place.
  const bool selected = edit.SelLength() > 0;
  if (selected && (c == '\b' || c >= 32)) text.erase(static_cast<size_t>(edit.SelStart()), static_cast<size_t>(edit.SelLength()));
  if (c == '\b') {
    if (!text.empty() && !selected) text.pop_back();
  } else if (c >= 32) {
    // Checked after the selection has been removed, so a full edit still takes a character that
    // replaces selected text. MaxLength 0 sets no limit.
    if (edit.MaxLength > 0 && static_cast<int>(text.size()) >= edit.MaxLength) return;
    text.insert(selected ? static_cast<size_t>(edit.SelStart()) : text.size(), 1, ch);
  } else {
    // Other control characters, such as Return or Tab, change nothing and report no change.
    return;
  }
  edit.user_changed_text(std::move(text));
}

// Buttons and check boxes click on Space.
void space_clicks(Control& control, char ch) {
  if (ch == ' ') control.Click();
}

void list_navigates(Control& control, uint16_t key) { static_cast<ListBox&>(control).navigate(key); }
void combo_navigates(Control& control, uint16_t key) { static_cast<ComboBox&>(control).navigate(key); }

void list_clicked(Control& control) {
  static_cast<ListBox&>(control).click_at(control.Width / 2, control.Height / 2);
}

constexpr KindAnswers kKindAnswers[] = {
    {ControlKind::kCustom, types_nothing, ignores_key, clicks},
    {ControlKind::kForm, types_nothing, ignores_key, clicks},
    {ControlKind::kPanel, types_nothing, ignores_key, clicks},
    {ControlKind::kLabel, types_nothing, ignores_key, clicks},
    {ControlKind::kEdit, edit_types, ignores_key, clicks},
    {ControlKind::kButton, space_clicks, ignores_key, clicks},
    {ControlKind::kSpeedButton, space_clicks, ignores_key, clicks},
    {ControlKind::kCheckBox, space_clicks, ignores_key, clicks},
    {ControlKind::kComboBox, types_nothing, combo_navigates, clicks},
    {ControlKind::kListBox, types_nothing, list_navigates, list_clicked},
    {ControlKind::kMemo, types_nothing, ignores_key, clicks},
    {ControlKind::kScrollBar, types_nothing, ignores_key, clicks},
    {ControlKind::kShape, types_nothing, ignores_key, clicks},
    {ControlKind::kPaintBox, types_nothing, ignores_key, clicks},
    {ControlKind::kStatusBar, types_nothing, ignores_key, clicks},
};
// A table that fails this check does not compile, so a new control kind must be given its answers
// here.
static_assert(lists_every_kind(kKindAnswers));

const KindAnswers& answers_of(const Control& control) { return entry_of(kKindAnswers, control.kind()); }

// One stroke in the order down, character, up. Here ch is the character to deliver, while typed is
// the layout's character, passed along with the key down. A key of 0 sends the character alone,
// and a ch of 0 sends no character.
void key_stroke(Control& target, uint16_t key, TShiftState shift, char ch, char typed) {
  uint16_t k = key;
  bool taken = false;
  if (key) {
    // A taken key skips both the control's own answer and the character. A handler that only sets
    // the key to 0 stops the control's answer, but the character still follows.
    taken = deliver_key_down(target, k, shift, typed);
    if (!taken && k != 0) answers_of(target).key(target, k);
  }
  if (!taken && ch != 0) {
    deliver_key_press(target, ch);
    // Tested again because an OnKeyPress handler can set the character to 0 to stop it.
    if (ch != 0) answers_of(target).typed(target, ch);
  }
  if (key) {
    // A fresh copy of the key, so the key up arrives with the original code even when the key down
    // handler cleared its own.
    uint16_t up = key;
    deliver_key_up(target, up, shift);
  }
}

}  // namespace

void install() {
  State& s = state();
  // Resets everything, including clipboard, screen size, line height and unscripted answers, so
  // settings must be made after install.
  s = State{};
  install_backend(std::make_unique<HeadlessBackend>());
}

namespace {
// Returns the entry stored in the script, so that the expect functions can fill in the fields
// their kind needs.
Expectation& expect(ShownDialog::Kind kind, std::string key) {
  Expectation e;
  e.kind = kind;
  e.key = std::move(key);
  return state().script.emplace_back(std::move(e));
}
}  // namespace

void expect_message(std::string text_part) { expect(ShownDialog::Kind::kMessage, std::move(text_part)); }

void expect_confirm(std::string text_part, bool yes) {
  expect(ShownDialog::Kind::kConfirm, std::move(text_part)).yes = yes;
}

void expect_form(std::string form_key, std::function<void(Form&)> action) {
  expect(ShownDialog::Kind::kForm, std::move(form_key)).action = std::move(action);
}

void expect_save_dialog(std::optional<std::string> file_name, int filter_index) {
  Expectation& e = expect(ShownDialog::Kind::kSaveDialog, "");
  e.file_name = std::move(file_name);
  e.filter_index = filter_index;
}

void expect_popup_choice(std::string caption_part) {
  expect(ShownDialog::Kind::kPopupMenu, std::move(caption_part));
}

const std::string& clipboard_text() { return state().clipboard; }

size_t pending_expectations() { return state().script.size(); }

std::string describe_pending() {
  std::string out;
  for (const auto& e : state().script) out += (out.empty() ? "" : "; ") + describe(e);
  return out;
}

void verify_script_done() {
  // The script is left as it is; clear_script is what forgets the unmet expectations.
  if (pending_expectations() > 0)
    throw UnexpectedDialog("expected but never shown: " + describe_pending());
}

void clear_script() { state().script.clear(); }

void answer_unscripted(std::optional<UnscriptedAnswers> answers) { state().unscripted = std::move(answers); }

const std::vector<ShownDialog>& shown_dialogs() { return state().shown; }

// Forms, save dialogs and menus are left out, so the positions here can differ from those in
// shown_dialogs.
std::vector<std::string> shown_messages() {
  std::vector<std::string> out;
  for (const auto& d : state().shown)
    if (d.kind == ShownDialog::Kind::kMessage || d.kind == ShownDialog::Kind::kConfirm) out.push_back(d.text);
  return out;
}

void clear_shown_dialogs() { state().shown.clear(); }

void set_screen_size(int width, int height) {
  state().screen_width = width;
  state().screen_height = height;
}

void set_line_height(std::function<int(const TFont&)> height) { state().line_height = std::move(height); }

void post(std::function<void()> message) { state().queue.push_back(std::move(message)); }

void press_key(Control& target, uint16_t key, TShiftState shift, char typed) {
  if (!Application.DeliversInput(target)) return;
  Control& t = key_target(target);
  // Alt is taken out for the layout's character, so Alt with a letter still tells the key down
  // which letter it was; the character delivered below is looked up with Alt included. The cast is
  // needed because the bit operation yields an int.
  if (!typed) typed = char_for_key(key, static_cast<TShiftState>(shift & ~ssAlt));
  key_stroke(t, key, shift, char_for_key(key, shift), typed);
}

void type_text(Control& target, std::string_view text) {
  if (!Application.DeliversInput(target)) return;
  for (char ch : text) {
    // Looked up anew for each character, because a handler may move the focus in the middle of the
    // text; the rest then goes to the new control.
    Control& t = key_target(target);
    TShiftState shift = 0;
    uint16_t key = key_for_char(static_cast<unsigned char>(ch), &shift);
    key_stroke(t, key, shift, ch, ch);
  }
}

// Only the press: no click follows, and unlike click it does not ask whether the control is
// enabled.
void mouse_down(Control& control, TMouseButton button, TShiftState shift, int x, int y) {
  if (!control.Showing() || !Application.DeliversInput(control)) return;
  deliver_mouse_down(control, button, shift, x, y);
}

void click(Control& control) {
  if (!control.Showing() || !control.enabled_in_tree() || !Application.DeliversInput(control)) return;
  // The press goes first, so focus changes and their events happen before OnClick. A control of 75
  // by 25 is pressed at (37, 12).
  deliver_mouse_down(control, TMouseButton::mbLeft, ssLeft, control.Width / 2, control.Height / 2);
  answers_of(control).clicked(control);
}

void choose(ComboBox& combo, int index) {
  if (Application.DeliversInput(combo)) combo.user_chose(index);
}

void move_scroll_bar(ScrollBar& bar, int position) {
  if (Application.DeliversInput(bar)) bar.user_moved(position);
}

void mouse_wheel(Form& form, int delta, int x, int y) {
  // Calls the form's handler directly, with a shift state of 0.
  if (form.Showing() && form.OnMouseWheel && Application.DeliversInput(form))
    form.OnMouseWheel(&form, 0, delta, x, y);
}

void focus(Control& control) {
  if (control.CanFocus() && Application.DeliversInput(control)) deliver_focus(control);
}

// The new size holds at once, even during a wait; only OnResize is put off. The form is listed
// once, so several resizes in one wait lead to a single OnResize with the last size.
void resize(Form& form, int width, int height) {
  form.Width = width;
  form.Height = height;
  if (!Application.DeliversInput(form)) {
    State& s = state();
    if (std::find(s.resized.begin(), s.resized.end(), &form) == s.resized.end()) s.resized.push_back(&form);
    return;
  }
  if (form.OnResize) form.OnResize(&form);
}

void close_window(Form& form) { Application.UserClose(form); }

void fire_timer(Timer& timer) { timer.fire(); }

// Paints even a control that is not showing, and does not count as a paint request.
void paint(Control& control) { paint_now(control); }

// Returns the live record, so the next paint or clear_drawn changes what the reference shows; copy
// it to compare two paints. A control without a recording canvas gives an empty list.
const std::vector<DrawOp>& drawn(Control& control) {
  static const std::vector<DrawOp> none;
  auto* c = recording(control);
  return c ? c->ops : none;
}

void clear_drawn(Control& control) {
  if (auto* c = recording(control)) c->ops.clear();
}

// Uses find rather than indexing, so asking about a control that made no request adds no entry for
// it.
int paint_requests(const Control& control) {
  auto it = state().requests.find(&control);
  return it == state().requests.end() ? 0 : it->second;
}

}  // namespace orvel::platform::ui::headless
