/*
 * Checks the layout with a fixed-width measure, so that expected sizes can be worked out by hand.
 * The first test runs a table of texts and screens against the bounds a box must keep; the second
 * compares the characters shown with those given, once for a text that fits and once for one that
 * is cut.
 */
#include "platform/ui/message_layout.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/text.h"

namespace orvel::platform::ui {
namespace {

// The headless backend's metric: 8 pixels a character, 16 a line.
int eight_a_character(std::string_view text) { return 8 * static_cast<int>(text.size()); }
constexpr int kLine = 16;

// Joins without a separator, so blanks dropped at the breaks are missing from the result.
std::string joined(const MessageBoxLayout& layout) {
  std::string all;
  for (const std::string& line : layout.lines) all += line;
  return all;
}

TEST(MessageLayout, TextIsBrokenToFitAndTheBoxNeverGrowsPastTheScreen) {
  const std::string path(5000, 'p');  // one long word: a path without blanks
  std::string sentence;
  for (int i = 0; i < 40; ++i) sentence += "word" + std::to_string(i) + " ";
  struct Case {
    const char* what;
    std::string text;
    int buttons, screen_width, screen_height;
    std::size_t lines;  // 0: any number
    int max_text_width;
  } cases[] = {
      {"short", "File Not Found X", 1, 1280, 1024, 1, 16 * 8},
      {"a sentence wraps at blanks", sentence, 2, 1280, 1024, 0, kMessagePreferredTextWidth},
      {"a path longer than the screen", "Зададена е невалидна пътека /"_cp + path, 1, 1280, 1024, 0, 1280},
      {"a small screen", sentence, 1, 320, 240, 0, 320},
      {"line ends are kept", "one\r\ntwo\nthree", 1, 1024, 768, 3, 5 * 8},
  };
  // The long path needs 68 lines at 600 pixels but only 58 fit, so it is broken again at 1224
  // pixels, into 34. On the small screen the sentence makes 10 lines of at most 33 characters
  // where 9 fit; there is no wider pass to try, so the ninth line gets the dots.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const MessageBoxLayout layout =
        layout_message_box(c.text, c.buttons, c.screen_width, c.screen_height, eight_a_character, kLine);
    if (c.lines != 0) {
      EXPECT_EQ(layout.lines.size(), c.lines);
    }
    EXPECT_LE(layout.width, c.screen_width);
    EXPECT_LE(layout.height, c.screen_height);
    EXPECT_LE(layout.text_width, c.max_text_width);
    EXPECT_LE(layout.text_width + 2 * kMessageMargin, layout.width);
    EXPECT_EQ(layout.text_height, static_cast<int>(layout.lines.size()) * kLine);
    // The buttons fit below the text.
    EXPECT_GE(layout.height, layout.text_height + kMessageButtonHeight);
    // For a short text the buttons decide the width: "three" is 40 pixels wide, but one button
    // with its margins makes the box 130.
    EXPECT_GE(layout.width, c.buttons * kMessageButtonWidth);
    for (const std::string& line : layout.lines) EXPECT_LE(eight_a_character(line), layout.text_width);
  }
}

TEST(MessageLayout, WhatFitsIsShownWhole) {
  // Breaking drops only the blanks at the breaks.
  std::string sentence;
  for (int i = 0; i < 100; ++i) sentence += (i ? " " : "") + "слово"_cp + std::to_string(i);
  MessageBoxLayout layout = layout_message_box(sentence, 1, 1280, 1024, eight_a_character, kLine);
  EXPECT_GT(layout.lines.size(), 1u);
  std::string without_blanks;
  for (char ch : sentence)
    if (ch != ' ') without_blanks += ch;
  std::string shown_without_blanks;
  for (char ch : joined(layout))
    if (ch != ' ') shown_without_blanks += ch;
  EXPECT_EQ(shown_without_blanks, without_blanks);

  // A path too long for the screen's height takes the screen's width first; what
  // still does not fit ends in "...".
  const std::string path = "/" + std::string(9000, 'd');
  layout = layout_message_box(path, 1, 1280, 400, eight_a_character, kLine);
  EXPECT_GT(layout.text_width, kMessagePreferredTextWidth);
  EXPECT_LE(layout.height, 400);
  EXPECT_EQ(layout.lines.back().substr(layout.lines.back().size() - 3), "...");
  // The shown text without its dots must be the start of the path. Here 19 lines of 153 characters
  // fit, and the last gives up 3 of them to the dots, so 2904 characters are compared.
  EXPECT_EQ(path.compare(0, joined(layout).size() - 3, joined(layout), 0, joined(layout).size() - 3), 0);
}

}  // namespace
}  // namespace orvel::platform::ui
