/*
 * Sets size and boldness on a control, then recurses into its components, skipping those that are
 * not controls.
 */
#include "mainwindow/dialogs/dialog_font.h"

namespace orvel::mainwindow {

void SetDialogFont(platform::ui::Control& form, int size, bool bold) {
  form.Font.Size = size;
  form.Font.Bold = bold;
  for (platform::ui::Component* c : form.Components())
    if (auto* control = dynamic_cast<platform::ui::Control*>(c)) SetDialogFont(*control, size, bold);
}

}  // namespace orvel::mainwindow
