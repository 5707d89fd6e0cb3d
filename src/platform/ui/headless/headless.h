// The headless backend: the control tree without a display, for tests. It records
// what controls paint, measures text with a fixed metric (8 pixels a character, 16
// a line, whatever the font; message boxes are laid out with it), and answers modal forms, message boxes and the save
// dialog from a script the test installs. A dialog the script does not expect throws
// UnexpectedDialog, which fails the test with the dialog's text.
//
// Messages: the queue holds what the test posts (post) and the paints asked for by
// Invalidate; ProcessMessages handles them. Application.Run handles the queue and
// the idle handler until Terminate, or until it would wait: the queue is empty and
// the idle handler (if any) left done true. A handler that always leaves done false
// keeps it running. Timers never fire by themselves: fire_timer does it.
//
// Texts given to and returned by these functions are Windows-1251 (write them with
// the _cp suffix); what() of the exceptions is UTF-8.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/types.h"

namespace orvel::platform::ui {
class ComboBox;
class Control;
class Form;
class ScrollBar;
class Timer;
}  // namespace orvel::platform::ui

namespace orvel::platform::ui::headless {

// A dialog came that the script did not expect (or expected something else first),
// or a scripted form action left its form open.
class UnexpectedDialog : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Installs the headless backend and starts with an empty script and record.
void install();

// The script: expectations are answered in the order they were added.
//
// A message box (ShowMessage) whose text contains text_part; answered with OK.
void expect_message(std::string text_part);
// A Yes/No box whose title or text contains text_part; answered Yes or No.
void expect_confirm(std::string text_part, bool yes);
// A modal form: form_key is its class name ("TPassDlg"), its Name, or a part of its
// Caption. The action runs with the form shown (type into its edits, press its
// buttons) and must set the form's ModalResult, directly or through a button. When
// the form's OnCloseQuery refuses, the form stays and the next expectation must be
// another action for it.
void expect_form(std::string form_key, std::function<void(Form&)> action);
// The save dialog: answered with the file name (FileName set, Execute true)
// chosen under the filter of that index (FilterIndex, from 1) or, with
// nullopt, cancelled.
void expect_save_dialog(std::optional<std::string> file_name, int filter_index = 1);

// A popup menu, or a form's menu bar opened by the keyboard (F10 or Alt with a
// title's letter; recorded as a popup menu with the caption "menu bar" and, for
// a title, the title's caption as its text, offering that title's items): its first enabled item (at any
// depth) whose caption contains caption_part is chosen, and its OnClick runs
// before the menu call returns, as in the real window. A menu shown while the
// script's front expects something else is only recorded.
void expect_popup_choice(std::string caption_part);

// Answers for the dialogs that come while the script is empty, instead of
// failing: for runs that cannot know their dialogs beforehand (a fuzz target
// typing random keys). A message box is answered with OK; a Yes/No box with
// confirm's answer (No without one); a modal form by form, which acts on it as
// a script action does (the form is closed with Cancel when it leaves the form
// open, or without one); the save dialog with save_dialog's file name, or
// cancelled (also without one). Every dialog is recorded in shown_dialogs as
// usual. A script that expects something else still fails as before.
struct UnscriptedAnswers {
  std::function<bool(const std::string& caption, const std::string& text)> confirm;
  std::function<void(Form&)> form;
  std::function<std::optional<std::string>(const std::string& title)> save_dialog;
};
// Installs the answers (nullopt: unscripted dialogs fail again, as after
// install()).
void answer_unscripted(std::optional<UnscriptedAnswers> answers);

// Expectations not yet met, and a readable (UTF-8) list of them.
size_t pending_expectations();
std::string describe_pending();
// Throws UnexpectedDialog listing the expectations not met, if any.
void verify_script_done();
void clear_script();

struct ShownDialog {
  enum class Kind { kMessage, kConfirm, kForm, kSaveDialog, kPopupMenu };
  Kind kind;
  std::string caption;  // a form's class name for kForm
  std::string text;     // a form's caption for kForm
  // A message or Yes/No box: its size and lines as the layout of the real
  // window makes them (platform/ui/message_layout.h), with the fixed metric.
  int width = 0;
  int height = 0;
  std::vector<std::string> lines;
};
// Every dialog shown so far, expected or not, oldest first.
const std::vector<ShownDialog>& shown_dialogs();
// The texts of the message and Yes/No boxes shown so far.
std::vector<std::string> shown_messages();
// Forgets the dialogs shown so far (a long run keeps the record small).
void clear_shown_dialogs();

// What the program last put on the clipboard, as other programs read it
// (UTF-8); empty until then.
const std::string& clipboard_text();

// The primary screen's size (1024 x 768 until set).
void set_screen_size(int width, int height);

// The line height the canvas gives for a font, as a real font's grows with its
// size; until set (and after install) 16 pixels for every font.
void set_line_height(std::function<int(const TFont&)> height);

// A message for the application: runs at its next ProcessMessages / loop turn.
void post(std::function<void()> message);

// The user's actions. A key or text sent to a form goes to its focused control (or
// to the form when none has the focus). While the program waits inside an
// operation (TApplication's waits) the actions on a form that does not stay live
// are dropped, close_window holds the close for the message loop, and resize
// lays the form out (OnResize) once the wait is over, as the real window does.
//
// A key: down, its character (char_for_key) unless the key was taken as a shortcut
// or dialog key, then up. The control's own answer follows as a widget's would: an
// edit types printable characters (not beyond MaxLength, not when ReadOnly; in
// place of the selection) and deletes the selection or the last one on
// Backspace; a list box moves on navigation keys; a button
// or check box clicks on Space.
// typed is the character the keyboard's layout gives the key (a Cyrillic
// layout's letter), by default the plain keyboard's.
void press_key(Control& target, uint16_t key, TShiftState shift = 0, char typed = 0);
// Types each character: for an ASCII character, its key goes down and up around it
// (key_for_char); other characters arrive as characters alone.
void type_text(Control& target, std::string_view text);
// A left click: mouse down at the middle (which focuses the control when it can),
// then the click. Nothing happens on a control that is not showing or not enabled.
void click(Control& control);
void mouse_down(Control& control, TMouseButton button, TShiftState shift, int x, int y);
// The user chose a combo box item; moved a scroll bar; moved the focus.
void choose(ComboBox& combo, int index);
void move_scroll_bar(ScrollBar& bar, int position);
// The wheel turned over the form: delta 120 a notch away from the user (up),
// -120 towards the user (down); the form's OnMouseWheel gets it.
void mouse_wheel(Form& form, int delta, int x = 0, int y = 0);
void focus(Control& control);
// The user resized the window (OnResize) or pressed its close button
// (Application.UserClose).
void resize(Form& form, int width, int height);
void close_window(Form& form);
// OnTimer, when the timer is enabled.
void fire_timer(Timer& timer);

// Painting. What each control drew, since its last paint began.
struct DrawOp {
  enum class Kind { kFillRect, kRectangle, kEllipse, kLine, kTextOut };
  Kind kind;
  TRect rect;        // the figure's bounds; a line from (Left, Top) to (Right, Bottom);
                     // a text's box at its position, of its measured size
  std::string text;  // kTextOut
  TPen pen;
  TBrush brush;
  TFont font;
};
// Paints the control now (its record starts again).
void paint(Control& control);
const std::vector<DrawOp>& drawn(Control& control);
void clear_drawn(Control& control);
// How often the control was asked to paint again (Invalidate or Repaint).
int paint_requests(const Control& control);

}  // namespace orvel::platform::ui::headless
