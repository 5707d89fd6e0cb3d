// Form: a top-level window, built in code. Its constructor creates its components
// with their design-time properties.
#pragma once

#include <memory>

#include "platform/ui/control.h"

namespace orvel::platform::ui {

class Button;
class MainMenu;

enum class TFormBorderStyle : uint8_t { bsSizeable, bsDialog, bsSingle, bsNone };
enum class TPosition : uint8_t { poDesigned, poScreenCenter };
enum class TWindowState : uint8_t { wsNormal, wsMaximized };

// Left and Top are the window's place on the screen; Width and Height its size
// (the menu bar included); the client area is below the menu bar. A form starts
// hidden.
class Form : public Control {
 public:
  Form();
  ~Form() override;

  MainMenu* Menu = nullptr;  // shown as the window's menu bar while it has visible items
  // The form's OnKeyDown, OnKeyPress and OnKeyUp run before the focused control's.
  bool KeyPreview = false;
  TFormBorderStyle BorderStyle = TFormBorderStyle::bsSizeable;
  TPosition Position = TPosition::poDesigned;
  // A maximised form takes the screen's work area when its window is first
  // made; its designed bounds are the size it was laid out for.
  TWindowState WindowState = TWindowState::wsNormal;
  // Set while the form is shown modally: any value but mrNone ends ShowModal.
  int ModalResult = mrNone;
  // The form's canvas (drawing under its controls, in OnPaint).
  TCanvas* const Canvas;
  // The user's input reaches the form also while the program waits inside an
  // operation (TApplication's waits): a window that answers for the wait
  // itself, such as a progress window's stop button.
  bool LiveDuringWait = false;
  // The window opens above the program's other windows and takes the keyboard
  // as it appears: a box that must be seen and answered before anything else.
  bool StayOnTop = false;

  TNotifyEvent OnShow;    // before the form first appears (Show, ShowModal)
  // Once as the form is first shown (before it appears), then whenever the user or
  // the window system changes its size. A size set in code fires it only in the
  // real window, when the window takes the size.
  TNotifyEvent OnResize;
  TNotifyEvent OnPaint;   // after the background is filled with Color
  TCloseQueryEvent OnCloseQuery;
  // The wheel turned over the form where no control of it scrolls by itself
  // (a list box, a scroll bar).
  TMouseWheelEvent OnMouseWheel;

  int ClientWidth() const override;
  int ClientHeight() const override;

  // Shows the form (OnShow when it was hidden).
  void Show();
  // Shows the form modally: a nested message loop runs until ModalResult is set
  // (by code, a button's ModalResult, Close) and OnCloseQuery allows the close
  // (a refusal clears ModalResult and the loop goes on). The form is hidden again
  // and the result returned. Application.Terminate ends it with mrCancel. The
  // modal loop suspends any wait of the program (WaitSuspension).
  int ShowModal();
  bool Modal() const { return modal_; }
  // The close sequence: a modal form gets mrCancel (its OnCloseQuery runs as
  // ShowModal ends); another form runs OnCloseQuery and, when allowed, is hidden,
  // and for the main form the application's loop ends.
  void Close();

  // The focused control (nullptr when none).
  Control* ActiveControl() const { return active_; }
  // Moves the focus to the next (or previous) control that Tab stops at, in the
  // order the controls were created.
  void SelectNext(Control* current, bool forward);
  // The showing, enabled button marked Default / Cancel, nullptr when none.
  Button* default_button() const;
  Button* cancel_button() const;

  // Every form is a form to the backends, whatever the program derives from it.
  ControlKind kind() const final { return ControlKind::kForm; }
  void paint(TCanvas& canvas) override;
  bool focusable() const override { return true; }

  // For the model and the backends: the focus moved to control (or to none).
  void set_active_control(Control* control);
  // A control of the form is being destroyed (it loses the focus without events).
  void control_gone(Control* control);

 private:
  Control* active_ = nullptr;
  bool modal_ = false;
  bool shown_once_ = false;
};

}  // namespace orvel::platform::ui
