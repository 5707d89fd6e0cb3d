#include "admin/record_editor.h"

#include "admin/install_hooks.h"

namespace orvel::admin {

uint8_t LineEditorExternalCall = 0;

// Placeholder until the editor is built: nothing is accepted.
bool EditFileLine(std::string& text, int32_t, int32_t, int32_t& changed) {
  text.clear();
  changed = 0;
  return false;
}

void InstallRecordEditorHooks() {}

}  // namespace orvel::admin
