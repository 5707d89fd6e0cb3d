// The backend interface: what the model needs from the window system. The program
// installs the FLTK backend at start, tests install the headless one.
#pragma once

#include <memory>
#include <string>

namespace orvel::platform::ui {

class Control;
class Form;
class PopupMenu;
class SaveDialog;
class TCanvas;

enum class MessageBoxKind { kOk, kYesNo };

class Backend {
 public:
  virtual ~Backend() = default;

  // Handles the messages already waiting; true when there was any.
  virtual bool process_pending() = 0;
  // Waits until a message arrives (and handles it). False when none can ever come
  // (then the message loop ends).
  virtual bool wait_for_event() = 0;
  // Runs the modal part of ShowModal: returns once form.ModalResult is not mrNone
  // (or the application is terminated). The form is already visible.
  virtual void run_modal(Form& form) = 0;
  // ShowModal has ended and hidden the form: take the window away now.
  virtual void modal_ended(Form&) {}

  virtual int screen_width() const = 0;
  virtual int screen_height() const = 0;
  // Height of a form's menu bar.
  virtual int menu_bar_height() const = 0;

  // The canvas a control paints on.
  virtual std::unique_ptr<TCanvas> create_canvas(Control& control) = 0;
  // Paint the control again soon / now.
  virtual void invalidate(Control& control) = 0;
  virtual void repaint(Control& control) = 0;
  // The control is going away (its peer is destroyed separately).
  virtual void control_destroyed(Control&) {}

  // A modal message box; returns mrOk, mrYes or mrNo (closing a Yes/No box is mrNo).
  virtual int message_box(MessageBoxKind kind, const std::string& caption,
                          const std::string& text) = 0;
  virtual bool execute_save_dialog(SaveDialog& dialog) = 0;
  // Shows the popup menu at the screen point and runs the chosen item.
  virtual void popup_menu(PopupMenu& menu, int x, int y) = 0;
  // Opens the form's menu bar for the keyboard: the menu of the top-level item
  // of that index drops down (the first one for -1, as F10 does), and the
  // user's choice runs its item before the call returns. Nothing where there is
  // no menu bar to open.
  virtual void open_menu_bar(Form&, int /*title*/ = -1) {}
  // The system's default sound, the program's refusal of a key; silent by default.
  virtual void beep() {}
  // Puts a UTF-8 plain text on the system clipboard; nowhere by default.
  virtual void set_clipboard_text(const std::string&) {}
};

// Installs the backend (replacing the one before; controls that exist keep what
// they were given).
void install_backend(std::unique_ptr<Backend> backend);
// The installed backend. Before any is installed, a stand-in that shows nothing,
// measures text like the headless one and throws std::logic_error for anything
// modal.
Backend& backend();

// The generic modal loop: handles messages until form.ModalResult is set (or the
// application is terminated: then mrCancel). Backends with a real message queue use
// it for run_modal.
void run_modal_loop(Form& form);

}  // namespace orvel::platform::ui
