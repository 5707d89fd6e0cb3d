// The application object: the message loop, the idle handler, the screen.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace orvel::platform::ui {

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
  // as the queue is empty again.
  std::function<void(bool& done)> OnIdle;

  void Initialize() {}
  // Shows the main form and handles messages until Terminate. With the headless
  // backend the loop also ends when it would wait: the queue is empty, the idle
  // handler left done true (or there is none), and nothing but the test can bring
  // another message.
  void Run();
  // Handles every message already waiting (input, painting), without waiting and
  // without idle handling; every wait that must keep the window alive calls it.
  void ProcessMessages();
  // Handles one round of messages, or, when there are none, runs the idle handler
  // and then waits for a message. False when the backend can never bring another
  // message (headless, nothing queued).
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

  // For the forms.
  void add_form(Form* form);
  void remove_form(Form* form);

 private:
  bool terminated_ = false;
  std::vector<Form*> forms_;
};

extern TApplication Application;

}  // namespace orvel::platform::ui
