// The key language of the input line's fuzz target: what each byte of an
// input is, and the bytes that answer the dialogs the keys open. The target
// (input_line_fuzz.cpp) reads inputs by it and the seed corpus's generator
// (seed_corpus.cpp) writes the cashiers' key sequences in it.
//
// A byte is a key:
//   0x20 .. 0x7E  the ASCII character typed (digits, letters, ".", "*", "+",
//                 "-", "/", blank, ...)
//   0xC0 .. 0xFF  the Windows-1251 (Cyrillic) letter typed
//   0x0D Enter, 0x1B Esc, 0x08 Backspace, 0x7F Delete
//   other bytes   the key kSpecialKeys[byte % its size]: the function keys
//                 (also with Shift, Ctrl, Alt), Alt, Alt and "/", the cursor
//                 keys, the numeric keypad
// After a key that opens a dialog, the bytes that follow answer it: a Yes/No
// box by the next byte's lowest bit; a form by the next byte: a multiple of 3
// cancels it (Esc), else (byte / 3) % 8 of the following bytes are typed into
// it and Enter pressed (Esc when it stays open then). Message boxes are
// answered OK and take no byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "platform/ui/keys.h"

namespace orvel::fuzz {

namespace ui = platform::ui;

struct SpecialKey {
  uint16_t key;
  ui::TShiftState shift;
};

inline constexpr SpecialKey kSpecialKeys[] = {
    {ui::VK_F1, 0},       {ui::VK_F2, 0},          {ui::VK_F3, 0},         {ui::VK_F4, 0},
    {ui::VK_F5, 0},       {ui::VK_F6, 0},          {ui::VK_F7, 0},         {ui::VK_F8, 0},
    {ui::VK_F9, 0},       {ui::VK_F10, 0},         {ui::VK_F11, 0},        {ui::VK_F12, 0},
    {ui::VK_F1, ui::ssShift},  {ui::VK_F2, ui::ssShift},  {ui::VK_F10, ui::ssShift}, {ui::VK_F11, ui::ssShift},
    {ui::VK_F11, ui::ssCtrl},  {ui::VK_F11, ui::ssAlt},   {ui::VK_MENU, ui::ssAlt},  {ui::VK_OEM_2, ui::ssAlt},
    {ui::VK_UP, 0},       {ui::VK_DOWN, 0},        {ui::VK_LEFT, 0},       {ui::VK_RIGHT, 0},
    {ui::VK_PRIOR, 0},    {ui::VK_NEXT, 0},        {ui::VK_PRIOR, ui::ssCtrl}, {ui::VK_NEXT, ui::ssCtrl},
    {ui::VK_HOME, 0},     {ui::VK_END, 0},         {ui::VK_INSERT, 0},     {ui::VK_TAB, 0},
    {ui::VK_NUMPAD0, 0},  {ui::VK_NUMPAD0 + 1, 0}, {ui::VK_NUMPAD0 + 2, 0}, {ui::VK_NUMPAD0 + 3, 0},
    {ui::VK_NUMPAD0 + 7, 0}, {ui::VK_NUMPAD0 + 8, 0}, {ui::VK_NUMPAD0 + 9, 0}, {ui::VK_DIVIDE, 0},
    {ui::VK_MULTIPLY, 0}, {ui::VK_ADD, 0},         {ui::VK_SUBTRACT, 0},   {ui::VK_DECIMAL, 0},
};

// The bytes with keys of their own.
inline constexpr uint8_t kEnterByte = 0x0D, kEscByte = 0x1B, kBackspaceByte = 0x08, kDeleteByte = 0x7F;

// Whether the byte is a character typed.
constexpr bool is_typed_byte(uint8_t byte) { return (byte >= 0x20 && byte < 0x7F) || byte >= 0xC0; }

// Whether the byte is a key of kSpecialKeys.
constexpr bool is_special_byte(uint8_t byte) {
  return !is_typed_byte(byte) && byte != kEnterByte && byte != kEscByte && byte != kBackspaceByte &&
         byte != kDeleteByte;
}

// The special key of such a byte.
inline const SpecialKey& special_key_of(uint8_t byte) { return kSpecialKeys[byte % std::size(kSpecialKeys)]; }

// The first byte that is the special key, or -1 when none is.
inline int byte_of_special_key(uint16_t key, ui::TShiftState shift) {
  for (int byte = 0; byte < 256; ++byte) {
    if (!is_special_byte(static_cast<uint8_t>(byte))) continue;
    const SpecialKey& k = special_key_of(static_cast<uint8_t>(byte));
    if (k.key == key && k.shift == shift) return byte;
  }
  return -1;
}

// The answers to dialogs: Yes or No to a box; a form cancelled, or given a
// text of at most 7 characters and Enter (OK: nothing typed).
inline std::string answer_yes() { return std::string(1, '\x01'); }
inline std::string answer_no() { return std::string(1, '\x00'); }
inline std::string answer_cancel() { return std::string(1, '\x00'); }
inline std::string answer_text(const std::string& text) {
  const std::size_t n = text.size() < 7 ? text.size() : 7;
  return std::string(1, static_cast<char>(3 * n + 1)) + text.substr(0, n);
}

}  // namespace orvel::fuzz
