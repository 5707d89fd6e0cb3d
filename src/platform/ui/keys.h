// Keys as the program sees them: Windows virtual-key codes with a shift state.
// Letters are their upper-case ASCII code ('A'..'Z'), digits their ASCII code
// ('0'..'9'), whatever the keyboard layout. Characters typed reach the program
// separately, as Windows-1251 bytes (OnKeyPress).
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/types.h"

namespace orvel::platform::ui {

constexpr uint16_t VK_BACK = 0x08;
constexpr uint16_t VK_TAB = 0x09;
constexpr uint16_t VK_RETURN = 0x0D;
constexpr uint16_t VK_SHIFT = 0x10;
constexpr uint16_t VK_CONTROL = 0x11;
constexpr uint16_t VK_MENU = 0x12;  // Alt
constexpr uint16_t VK_PAUSE = 0x13;
constexpr uint16_t VK_CAPITAL = 0x14;
constexpr uint16_t VK_ESCAPE = 0x1B;
constexpr uint16_t VK_SPACE = 0x20;
constexpr uint16_t VK_PRIOR = 0x21;  // Page Up
constexpr uint16_t VK_NEXT = 0x22;   // Page Down
constexpr uint16_t VK_END = 0x23;
constexpr uint16_t VK_HOME = 0x24;
constexpr uint16_t VK_LEFT = 0x25;
constexpr uint16_t VK_UP = 0x26;
constexpr uint16_t VK_RIGHT = 0x27;
constexpr uint16_t VK_DOWN = 0x28;
constexpr uint16_t VK_INSERT = 0x2D;
constexpr uint16_t VK_DELETE = 0x2E;
constexpr uint16_t VK_NUMPAD0 = 0x60;  // .. VK_NUMPAD9 = 0x69
constexpr uint16_t VK_MULTIPLY = 0x6A;
constexpr uint16_t VK_ADD = 0x6B;
constexpr uint16_t VK_SUBTRACT = 0x6D;
constexpr uint16_t VK_DECIMAL = 0x6E;
constexpr uint16_t VK_DIVIDE = 0x6F;
constexpr uint16_t VK_F1 = 0x70;  // .. VK_F12 = 0x7B
constexpr uint16_t VK_F2 = 0x71;
constexpr uint16_t VK_F3 = 0x72;
constexpr uint16_t VK_F4 = 0x73;
constexpr uint16_t VK_F5 = 0x74;
constexpr uint16_t VK_F6 = 0x75;
constexpr uint16_t VK_F7 = 0x76;
constexpr uint16_t VK_F8 = 0x77;
constexpr uint16_t VK_F9 = 0x78;
constexpr uint16_t VK_F10 = 0x79;
constexpr uint16_t VK_F11 = 0x7A;
constexpr uint16_t VK_F12 = 0x7B;
constexpr uint16_t VK_OEM_1 = 0xBA;       // ;
constexpr uint16_t VK_OEM_PLUS = 0xBB;    // =
constexpr uint16_t VK_OEM_COMMA = 0xBC;   // ,
constexpr uint16_t VK_OEM_MINUS = 0xBD;   // -
constexpr uint16_t VK_OEM_PERIOD = 0xBE;  // .
constexpr uint16_t VK_OEM_2 = 0xBF;       // /
constexpr uint16_t VK_OEM_3 = 0xC0;       // `
constexpr uint16_t VK_OEM_4 = 0xDB;       // [
constexpr uint16_t VK_OEM_5 = 0xDC;       // backslash
constexpr uint16_t VK_OEM_6 = 0xDD;       // ]
constexpr uint16_t VK_OEM_7 = 0xDE;       // '

// A menu shortcut: the key code with these bits for the shift keys.
using TShortCut = uint16_t;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;

constexpr TShortCut ShortCut(uint16_t key, TShiftState shift) {
  return static_cast<TShortCut>(key | ((shift & ssShift) ? scShift : 0) |
                                ((shift & ssCtrl) ? scCtrl : 0) | ((shift & ssAlt) ? scAlt : 0));
}

// "Ctrl+F5", "Shift+Del", "F2", "A" (for the menus' display); "" for no shortcut.
std::string ShortCutToText(TShortCut shortcut);

// The key that types an ASCII character on a plain keyboard, with the shift it
// needs ('a' -> 'A' none, 'A' -> 'A' shift, '5' -> '5', ',' -> VK_OEM_COMMA,
// '\r' -> VK_RETURN); 0 for a character without a key of its own (non-ASCII).
uint16_t key_for_char(unsigned char ch, TShiftState* shift = nullptr);

// The character a key produces with the shift state, as Windows-1251: letters,
// digits, space, the numeric keypad, Return (13), Backspace (8), Escape (27),
// Ctrl+letter (1..26); 0 when the key types nothing.
char char_for_key(uint16_t key, TShiftState shift);

// The Cyrillic capital (Windows-1251) that a letter key types on the Bulgarian
// phonetic layout ('R' -> Р, 'N' -> Н, 'W' -> В, 'Q' -> Я); 0 for another key.
char phonetic_cyrillic(uint16_t key);

}  // namespace orvel::platform::ui
