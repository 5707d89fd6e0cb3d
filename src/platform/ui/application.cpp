/*
 * Drives the message loop and decides what user input gets through while an operation waits. A
 * depth counter, raised by ModalWait and set aside by WaitSuspension, marks an open wait; closes
 * requested meanwhile queue up until Run finds no wait open.
 */
#include "platform/ui/application.h"

#include <algorithm>

#include "platform/ui/backend.h"
#include "platform/ui/form.h"

namespace orvel::platform::ui {

TApplication Application;

void TApplication::Run() {
  if (MainForm && !terminated_) MainForm->Show();
  while (!terminated_) {
    CloseHeldForms();
    // Tested again because closing a held form can end the program.
    if (terminated_ || !HandleMessage()) break;
  }
}

bool TApplication::HandleMessage() {
  Backend& b = backend();
  if (b.process_pending()) return true;
  bool done = true;
  if (OnIdle && !Waiting()) OnIdle(done);
  // True sends the caller round again without blocking, so Run sees a Terminate made by the idle
  // handler.
  if (terminated_ || !done) return true;
  return b.wait_for_event();
}

void TApplication::ProcessMessages() {
  ModalWait wait;
  backend().process_pending();
}

int TApplication::ScreenWidth() const { return backend().screen_width(); }
int TApplication::ScreenHeight() const { return backend().screen_height(); }

bool TApplication::DeliversInput(const Control& control) const {
  if (!Waiting()) return true;
  const Form* form = control.ParentForm();
  return form && form->LiveDuringWait;
}

void TApplication::UserClose(Form& form) {
  if (!DeliversInput(form)) {
    if (std::find(held_closes_.begin(), held_closes_.end(), &form) == held_closes_.end())
      held_closes_.push_back(&form);
    return;
  }
  form.Close();
}

void TApplication::CloseHeldForms() {
  while (!Waiting() && !held_closes_.empty()) {
    Form* form = held_closes_.front();
    // Taken off the queue before Close, so a handler that gets back here cannot run the same
    // request twice.
    held_closes_.erase(held_closes_.begin());
    form->Close();
  }
}

void TApplication::add_form(Form* form) { forms_.push_back(form); }

void TApplication::remove_form(Form* form) {
  forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
  // A form that goes away must leave this queue too, or CloseHeldForms would use a dangling
  // pointer.
  held_closes_.erase(std::remove(held_closes_.begin(), held_closes_.end(), form), held_closes_.end());
  if (MainForm == form) MainForm = nullptr;
}

ModalWait::ModalWait() { ++Application.wait_depth_; }
ModalWait::~ModalWait() { --Application.wait_depth_; }

// The depth is saved whole: two nested waits go from 2 to 0, and back to 2 when the scope ends.
WaitSuspension::WaitSuspension() : saved_depth_(Application.wait_depth_) { Application.wait_depth_ = 0; }
WaitSuspension::~WaitSuspension() { Application.wait_depth_ = saved_depth_; }

}  // namespace orvel::platform::ui
