// The layout of a message box: its text broken into lines that fit the screen,
// and the box's size. Both backends lay their boxes out with it, each with its
// own measure of text, so a box never grows past the screen in either.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::platform::ui {

struct MessageBoxLayout {
  // The text's lines as they are shown (Windows-1251, no line ends).
  std::vector<std::string> lines;
  // The text area, at left and top margins kMessageMargin of the box.
  int text_width = 0;
  int text_height = 0;
  // The whole box, its buttons in a row below the text.
  int width = 0;
  int height = 0;
};

inline constexpr int kMessageMargin = 20;
inline constexpr int kMessageButtonWidth = 90;
inline constexpr int kMessageButtonHeight = 28;
inline constexpr int kMessageButtonGap = 10;
// A text is broken into lines of at most this width when it is longer, so a box
// of a long sentence stays readable; on a smaller screen the screen decides.
inline constexpr int kMessagePreferredTextWidth = 600;

// Lays the text (Windows-1251; LF or CR LF ends a line) out for a box of
// `buttons` buttons on a screen of the given size. Lines break at blanks; a word
// wider than a line breaks where the line is full. The text area is at most
// kMessagePreferredTextWidth wide, or up to the screen's width when the text would
// otherwise not fit the screen's height. The box is never wider or taller than
// the screen: lines that still do not fit are left out, the last line shown
// ending in "...". measure gives the width of a text in pixels; every line is
// line_height pixels high.
MessageBoxLayout layout_message_box(const std::string& text, int buttons, int screen_width,
                                    int screen_height, const std::function<int(std::string_view)>& measure,
                                    int line_height);

}  // namespace orvel::platform::ui
