/*
 * Breaks a message text into lines and sizes a box around them, taking text widths from the
 * caller's measure. layout_message_box derives from the screen how wide and how many the lines may
 * be, then break_text splits the text at line ends and break_paragraph wraps each piece. A first
 * pass uses the preferred width, a second the screen's, and what still overflows is cut. The box
 * size comes last, from the lines that remain.
 */
#include "platform/ui/message_layout.h"

#include <algorithm>

namespace orvel::platform::ui {

namespace {

// The room the window system's frame takes around a box.
constexpr int kFrameAllowance = 16;
// The space above the text, between the text and the buttons, and below them.
constexpr int kTextTop = 15;
constexpr int kButtonsTop = 15;
constexpr int kButtonsBottom = 15;

// The lines of one paragraph broken to max_width.
void break_paragraph(std::string_view paragraph, int max_width,
                     const std::function<int(std::string_view)>& measure, std::vector<std::string>& lines) {
  std::string line;
  std::size_t at = 0;
  // An empty paragraph still takes a line, so a blank line between two paragraphs is shown.
  if (paragraph.empty()) {
    lines.emplace_back();
    return;
  }
  while (at < paragraph.size()) {
    // The next word with the blanks before it.
    std::size_t word_start = paragraph.find_first_not_of(' ', at);
    if (word_start == std::string_view::npos) word_start = paragraph.size();
    std::size_t word_end = paragraph.find(' ', word_start);
    if (word_end == std::string_view::npos) word_end = paragraph.size();
    const std::string_view gap = paragraph.substr(at, word_start - at);
    std::string_view word = paragraph.substr(word_start, word_end - word_start);
    at = word_end;
    if (word.empty()) break;  // blanks at the end of the paragraph
    // The gap is kept only between words that share a line; where the line breaks, it is dropped.
    std::string candidate = line.empty() ? std::string(word) : line + std::string(gap) + std::string(word);
    if (measure(candidate) <= max_width) {
      line = std::move(candidate);
      continue;
    }
    if (!line.empty()) {
      lines.push_back(std::move(line));
      line.clear();
    }
    // A word wider than a whole line is broken where the line is full.
    while (!word.empty() && measure(word) > max_width) {
      // One character is taken even if it alone is too wide, or the loop would not end. With 8
      // pixels a character and max_width 40, a word of 12 gives pieces of 5 and 5, and the last 2
      // start the next line.
      std::size_t fit = 1;
      while (fit < word.size() && measure(word.substr(0, fit + 1)) <= max_width) ++fit;
      lines.emplace_back(word.substr(0, fit));
      word.remove_prefix(fit);
    }
    line = std::string(word);
  }
  if (!line.empty()) lines.push_back(std::move(line));
}

std::vector<std::string> break_text(const std::string& text, int max_width,
                                    const std::function<int(std::string_view)>& measure) {
  std::vector<std::string> lines;
  std::string_view rest(text);
  for (;;) {
    const std::size_t nl = rest.find('\n');
    std::string_view paragraph = rest.substr(0, nl);
    if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
    break_paragraph(paragraph, max_width, measure, lines);
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  return lines;
}

}  // namespace

MessageBoxLayout layout_message_box(const std::string& text, int buttons, int screen_width,
                                    int screen_height, const std::function<int(std::string_view)>& measure,
                                    int line_height) {
  MessageBoxLayout layout;
  // With 0 buttons the row's width would come out as -10, and a line_height of 0 would divide by
  // zero below.
  buttons = std::max(buttons, 1);
  line_height = std::max(line_height, 1);
  const int buttons_width = buttons * (kMessageButtonWidth + kMessageButtonGap) - kMessageButtonGap;
  const int widest_box = std::max(screen_width - kFrameAllowance, buttons_width + 2 * kMessageMargin);
  const int widest_text = std::max(widest_box - 2 * kMessageMargin, 1);
  const int chrome_height = kTextTop + kButtonsTop + kMessageButtonHeight + kButtonsBottom;
  // On a 320 by 240 screen with one button and 16-pixel lines, widest_text is 264, chrome_height
  // 73 and max_lines (240 - 16 - 73) / 16 = 9.
  const int max_lines = std::max((screen_height - kFrameAllowance - chrome_height) / line_height, 1);

  layout.lines = break_text(text, std::min(kMessagePreferredTextWidth, widest_text), measure);
  if (static_cast<int>(layout.lines.size()) > max_lines && widest_text > kMessagePreferredTextWidth)
    layout.lines = break_text(text, widest_text, measure);
  if (static_cast<int>(layout.lines.size()) > max_lines) {
    layout.lines.resize(static_cast<std::size_t>(max_lines));
    // Lines that get here were broken to widest_text, in the first pass or the second, so the dots
    // are fitted to that width.
    std::string& last = layout.lines.back();
    while (!last.empty() && measure(last + "...") > widest_text) last.pop_back();
    last += "...";
  }
  for (const std::string& line : layout.lines) layout.text_width = std::max(layout.text_width, measure(line));
  layout.text_height = static_cast<int>(layout.lines.size()) * line_height;
  // widest_box has room for the button row, so this cap cannot cut into it.
  layout.width = std::min(std::max(layout.text_width, buttons_width) + 2 * kMessageMargin, std::max(widest_box, 1));
  layout.height = layout.text_height + chrome_height;
  return layout;
}

}  // namespace orvel::platform::ui
