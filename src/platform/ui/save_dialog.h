// SaveDialog: the system's "save as" dialog, or, with OpenExisting, its
// "open" dialog.
#pragma once

#include <string>

#include "platform/ui/component.h"

namespace orvel::platform::ui {

class SaveDialog : public Component {
 public:
  using Component::Component;
  // The chosen file's path (Windows-1251), and the proposal shown when it opens.
  std::string FileName;
  // "Description|*.ext|Description|*.a;*.b": pairs of a description and patterns.
  std::string Filter;
  // Added to a chosen name without an extension ("txt", no dot).
  std::string DefaultExt;
  std::string Title;
  // The dialog chooses an existing file to open instead of a name to save as.
  bool OpenExisting = false;
  // The pair of Filter the user chose, from 1; set when a file was chosen.
  int FilterIndex = 1;
  // Shows the dialog modally; true when the user chose a file (FileName is then
  // its path), false when cancelled (FileName unchanged).
  bool Execute();
};

}  // namespace orvel::platform::ui
