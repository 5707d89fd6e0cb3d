/*
 * Converts between key codes with shift states, typed characters and the text of menu shortcuts.
 * The functions keep no state and share constant tables: key_for_char and char_for_key read the
 * same punctuation and digit tables in opposite directions, so a change to an entry affects both.
 * Codes outside the tables give 0, or a "#" number in shortcut text.
 */
#include "platform/ui/keys.h"

#include <cstring>

namespace orvel::platform::ui {

namespace {

// A key shown by name because its code is not a printable label.
struct KeyName {
  uint16_t key;
  const char* name;
};

constexpr KeyName kKeyNames[] = {
    {VK_BACK, "BkSp"},    {VK_TAB, "Tab"},      {VK_RETURN, "Enter"}, {VK_ESCAPE, "Esc"},
    {VK_SPACE, "Space"},  {VK_PRIOR, "PgUp"},   {VK_NEXT, "PgDn"},    {VK_END, "End"},
    {VK_HOME, "Home"},    {VK_LEFT, "Left"},    {VK_UP, "Up"},        {VK_RIGHT, "Right"},
    {VK_DOWN, "Down"},    {VK_INSERT, "Ins"},   {VK_DELETE, "Del"},   {VK_MULTIPLY, "Num *"},
    {VK_ADD, "Num +"},    {VK_SUBTRACT, "Num -"}, {VK_DECIMAL, "Num ."}, {VK_DIVIDE, "Num /"},
};

// Punctuation keys of a plain keyboard: the character without and with Shift.
struct OemKey {
  uint16_t key;
  char plain;
  char shifted;
};

constexpr OemKey kOemKeys[] = {
    {VK_OEM_1, ';', ':'},     {VK_OEM_PLUS, '=', '+'},   {VK_OEM_COMMA, ',', '<'},
    {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},
    {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},      {VK_OEM_5, '\\', '|'},
    {VK_OEM_6, ']', '}'},     {VK_OEM_7, '\'', '"'},
};

// The position is the digit: '%' stands at index 5, so it is Shift+5.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

}  // namespace

std::string ShortCutToText(TShortCut shortcut) {
  // Drops the three shift bits 0x2000, 0x4000 and 0x8000. For 0x4074 this leaves 0x74, shown as
  // "Ctrl+F5".
  uint16_t key = shortcut & 0x1FFF;
  if (key == 0) return "";
  std::string out;
  // The prefix order is fixed, so Ctrl+Shift+S reads "Shift+Ctrl+S".
  if (shortcut & scShift) out += "Shift+";
  if (shortcut & scCtrl) out += "Ctrl+";
  if (shortcut & scAlt) out += "Alt+";
  // The range runs to F24 (0x70 + 23 = 0x87), beyond the constants named in the header.
  if (key >= VK_F1 && key <= VK_F1 + 23) {
    out += "F" + std::to_string(key - VK_F1 + 1);
  } else if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) {
    out += static_cast<char>(key);
  } else if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9) {
    out += "Num " + std::string(1, static_cast<char>('0' + key - VK_NUMPAD0));
  } else {
    for (const auto& k : kKeyNames)
      if (k.key == key) return out + k.name;
    // The unshifted character is used even when Shift is part of the shortcut, as in "Shift+=".
    for (const auto& k : kOemKeys)
      if (k.key == key) return out + k.plain;
    // A key with no name shows its decimal code: VK_PAUSE (0x13) gives "#19".
    out += "#" + std::to_string(key);
  }
  return out;
}

uint16_t key_for_char(unsigned char ch, TShiftState* shift) {
  TShiftState s = 0;
  uint16_t key = 0;
  if (ch >= 'a' && ch <= 'z') {
    key = static_cast<uint16_t>(ch - 32);
  } else if (ch >= 'A' && ch <= 'Z') {
    key = ch;
    s = ssShift;
  } else if (ch >= '0' && ch <= '9') {
    key = ch;
  } else if (ch == ' ') {
    key = VK_SPACE;
  } else if (ch == '\r') {
    key = VK_RETURN;
  } else if (ch == '\b') {
    key = VK_BACK;
  } else if (ch == 27) {
    key = VK_ESCAPE;
  } else if (ch == '\t') {
    key = VK_TAB;
  } else if (ch >= 1 && ch <= 26) {
    // Control codes count from Ctrl+A = 1, so 3 gives 'C' with ssCtrl.
    key = static_cast<uint16_t>('A' + ch - 1);
    s = ssCtrl;
  } else if (ch > 32 && ch < 127) {
    // The lower bound also keeps 0 away from strchr, which would match the string's terminator.
    // '*' is found here at index 8, so it maps to Shift+8 and not to the keypad key.
    if (const char* p = std::strchr(kShiftedDigits, ch)) {
      key = static_cast<uint16_t>('0' + (p - kShiftedDigits));
      s = ssShift;
    } else {
      for (const auto& k : kOemKeys) {
        if (k.plain == static_cast<char>(ch)) key = k.key;
        if (k.shifted == static_cast<char>(ch)) {
          key = k.key;
          s = ssShift;
        }
      }
    }
  }
  // The caller may pass null. When no key was found the shift is reported as 0.
  if (shift) *shift = key ? s : 0;
  return key;
}

// Alt suppresses every character, and Ctrl leaves only the letters, as codes 1..26 whether or not
// Shift is down. Case follows the Shift bit alone, since the caps lock state is not an input.
char char_for_key(uint16_t key, TShiftState shift) {
  if (shift & ssAlt) return 0;
  bool shifted = (shift & ssShift) != 0;
  if (key >= 'A' && key <= 'Z') {
    if (shift & ssCtrl) return static_cast<char>(key - 'A' + 1);
    return static_cast<char>(shifted ? key : key + 32);
  }
  if (shift & ssCtrl) return 0;
  if (key >= '0' && key <= '9') return shifted ? kShiftedDigits[key - '0'] : static_cast<char>(key);
  // Keypad digits ignore Shift.
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9) return static_cast<char>('0' + key - VK_NUMPAD0);
  switch (key) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return '\b';
    case VK_ESCAPE: return 27;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    default: break;
  }
  for (const auto& k : kOemKeys)
    if (k.key == key) return shifted ? k.shifted : k.plain;
  return 0;
}

char phonetic_cyrillic(uint16_t key) {
  // A..Z in order: А Б Ц Д Е Ф Г Х И Й К Л М Н О П Я Р С Т У Ж В Ь Ъ З.
  static constexpr unsigned char kLetters[26] = {0xC0, 0xC1, 0xD6, 0xC4, 0xC5, 0xD4, 0xC3, 0xD5, 0xC8,
                                                 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xDF, 0xD0,
                                                 0xD1, 0xD2, 0xD3, 0xC6, 0xC2, 0xDC, 0xDA, 0xC7};
  // Also keeps the table index within 0..25.
  if (key < 'A' || key > 'Z') return 0;
  // The bytes are 0xC0 and above, so they are negative where char is signed; convert to unsigned
  // char before comparing ranges. 'Q' is index 16 and gives 0xDF.
  return static_cast<char>(kLetters[key - 'A']);
}

}  // namespace orvel::platform::ui
