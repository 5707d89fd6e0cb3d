// The application object: the message loop, the idle handler, the screen, and
// the waits of the program inside an operation.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace orvel::platform::ui {

class Control;
class Form;

class TApplication {
 public:
  // The program's title (Windows-1251): the caption of its message boxes.
  std::string Title;
  // The main form: Run shows it, and closing it ends the loop. Set by the program
  // after creating it.
  Form* MainForm = nullptr;
  // Runs each time the message queue is found empty. Leaving done true (its value
  // on entry) lets the loop wait for the next message; false calls it again as soon
  // as the queue is empty again. Never during a wait (ModalWait below).
  std::function<void(bool& done)> OnIdle;

  void Initialize() {}
  // Shows the main form and handles messages until Terminate. With the headless
  // backend the loop also ends when it would wait: the queue is empty, the idle
  // handler left done true (or there is none), and nothing but the test can bring
  // another message. Each turn first closes the forms whose close the user asked
  // for during a wait (UserClose).
  void Run();
  // Handles every message already waiting, without waiting and without idle
  // handling; every wait that must keep the window alive calls it. It is a wait
  // itself (a ModalWait for its duration): the user's input reaches only the
  // forms that stay live during waits.
  void ProcessMessages();
  // Handles one round of messages, or, when there are none, runs the idle handler
  // (not during a wait) and then waits for a message. False when the backend can
  // never bring another message (headless, nothing queued).
  bool HandleMessage();
  // Ends the message loop (and any modal loop) at its next turn. It runs no close
  // sequence: Form.Close does that.
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }

  // The primary screen's size in pixels.
  int ScreenWidth() const;
  int ScreenHeight() const;

  // Every form that exists, oldest first.
  const std::vector<Form*>& Forms() const { return forms_; }

  // ---- Waits inside an operation ----
  //
  // While the program waits inside an operation that keeps the window alive
  // (the progress window's reports, the session start's wait for the
  // self-closing box, the device's pauses), the backends deliver painting,
  // timers and the user's input to the forms that stay live during waits
  // (Form::LiveDuringWait: the progress window with its "Стоп", the
  // self-closing box with its OK). Keys, clicks, menu commands and the mouse
  // wheel meant for any other form are dropped, so no handler of the window
  // runs again in the middle of the operation; a close the user asks for is
  // held and done by the message loop once the operation has returned, and a
  // new window size is laid out (OnResize) only after the wait. A
  // modal dialog the operation opens meanwhile is a question the program asks:
  // while it runs the wait is suspended and its own form gets the input.

  // A wait is open and no modal dialog of it is running.
  bool Waiting() const { return wait_depth_ > 0; }
  // Whether the user's input to control is delivered now: always outside a
  // wait, during one only on a form that stays live.
  bool DeliversInput(const Control& control) const;
  // The user asked to close form (its window's close button): during a wait,
  // unless the form stays live, the request is held for the message loop;
  // otherwise form.Close() at once.
  void UserClose(Form& form);
  // Closes the forms whose close was held, oldest request first (each once).
  // Nothing during a wait. Run calls it at each turn.
  void CloseHeldForms();
  // The number of close requests held.
  std::size_t HeldCloseCount() const { return held_closes_.size(); }

  // For the forms.
  void add_form(Form* form);
  void remove_form(Form* form);

 private:
  friend class ModalWait;
  friend class WaitSuspension;
  bool terminated_ = false;
  int wait_depth_ = 0;
  std::vector<Form*> forms_;
  std::vector<Form*> held_closes_;
};

extern TApplication Application;

// A wait of the program inside an operation, for the scope of the object
// (nested waits count as one). See TApplication's waits.
class ModalWait {
 public:
  ModalWait();
  ~ModalWait();
  ModalWait(const ModalWait&) = delete;
  ModalWait& operator=(const ModalWait&) = delete;
};

// Suspends every open wait for the scope of the object: a modal dialog runs
// inside one (ShowModal and the message boxes open one themselves).
class WaitSuspension {
 public:
  WaitSuspension();
  ~WaitSuspension();
  WaitSuspension(const WaitSuspension&) = delete;
  WaitSuspension& operator=(const WaitSuspension&) = delete;

 private:
  int saved_depth_;
};

}  // namespace orvel::platform::ui
