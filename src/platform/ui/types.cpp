/*
 * Turns a colour constant into a plain $BBGGRR value through a fixed table.
 */
#include "platform/ui/types.h"

namespace orvel::platform::ui {

TColor ColorToRGB(TColor color) {
  switch (color) {
    case clBtnFace: return 0xF0F0F0;
    case clWindow: return 0xFFFFFF;
    // Blue comes first: red 0x00, green 0x78, blue 0xD7.
    case clHighlight: return 0xD77800;
    case clHighlightText: return 0xFFFFFF;
    case clWindowText:
    case clBtnText: return 0x000000;
    default: return color & 0xFFFFFF;
  }
}

}  // namespace orvel::platform::ui
