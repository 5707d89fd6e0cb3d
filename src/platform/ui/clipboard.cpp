/*
 * Cuts the text at its first zero byte and passes it as UTF-8 to the installed backend.
 */
#include "platform/ui/clipboard.h"

#include "platform/text.h"
#include "platform/ui/backend.h"

namespace orvel::platform::ui {

void CopyToClipboard(const std::string& text) {
  const std::string plain = text.substr(0, text.find('\0'));
  backend().set_clipboard_text(cp1251_to_utf8(plain));
}

}  // namespace orvel::platform::ui
