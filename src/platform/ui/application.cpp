#include "platform/ui/application.h"

#include <algorithm>

#include "platform/ui/backend.h"
#include "platform/ui/form.h"

namespace orvel::platform::ui {

TApplication Application;

void TApplication::Run() {
  if (MainForm && !terminated_) MainForm->Show();
  while (!terminated_)
    if (!HandleMessage()) break;
}

bool TApplication::HandleMessage() {
  Backend& b = backend();
  if (b.process_pending()) return true;
  bool done = true;
  if (OnIdle) OnIdle(done);
  if (terminated_ || !done) return true;
  return b.wait_for_event();
}

void TApplication::ProcessMessages() { backend().process_pending(); }

int TApplication::ScreenWidth() const { return backend().screen_width(); }
int TApplication::ScreenHeight() const { return backend().screen_height(); }

void TApplication::add_form(Form* form) { forms_.push_back(form); }

void TApplication::remove_form(Form* form) {
  forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
  if (MainForm == form) MainForm = nullptr;
}

}  // namespace orvel::platform::ui
