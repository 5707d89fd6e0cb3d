/*
 * Keeps the bar's position within its range and turns it into a pixel width, and breaks a caption
 * into lines by measuring it on the canvas.
 */
#include "mainwindow/dialogs/message_controls.h"

#include <algorithm>

namespace orvel::mainwindow {

ProgressBar::ProgressBar(ui::Control* parent) : ui::Control(parent) {
  TabStop = false;
  Height = 16;
}

void ProgressBar::SetRange(int32_t min, int32_t max) {
  min_ = min;
  // Max is raised to Min first, because std::clamp needs its bounds in order. Position 80 in a new
  // range 0 .. 50 becomes 50.
  max_ = std::max(min, max);
  position_ = std::clamp(position_, min_, max_);
  Invalidate();
}

void ProgressBar::SetPosition(int32_t position) {
  position = std::clamp(position, min_, max_);
  if (position == position_) return;
  position_ = position;
  Invalidate();
}

int32_t ProgressBar::FilledWidth() const {
  // One pixel on each side is the frame. The sums are in 64 bits, as a span of two int32_t values
  // can exceed 32. At width 102, position 50 of 0 .. 100 fills 50 pixels.
  const int64_t inner = std::max(0, Width - 2);
  const int64_t span = static_cast<int64_t>(max_) - min_;
  if (span <= 0) return 0;
  return static_cast<int32_t>(inner * (static_cast<int64_t>(position_) - min_) / span);
}

void ProgressBar::paint(ui::TCanvas& canvas) {
  canvas.Pen = {ui::clGray, 1, ui::TPenStyle::psSolid};
  canvas.Brush = {ui::clWindow, ui::TBrushStyle::bsSolid};
  canvas.Rectangle(0, 0, Width, Height);
  const int32_t filled = FilledWidth();
  if (filled > 0) {
    canvas.Brush = {BarColor, ui::TBrushStyle::bsSolid};
    canvas.FillRect({1, 1, 1 + filled, Height - 1});
  }
}

std::vector<std::string> WrapLabel::PaintedLines(ui::TCanvas& canvas) const {
  if (!WordWrap) return ui::text_lines(Caption);
  // Set before measuring, since TextWidth depends on the font.
  canvas.Font = Font;
  std::vector<std::string> out;
  for (const std::string& paragraph : ui::text_lines(Caption)) {
    std::string line;
    std::size_t pos = 0;
    while (pos < paragraph.size()) {
      std::size_t word_end = paragraph.find(' ', pos);
      if (word_end == std::string::npos) word_end = paragraph.size();
      const std::string word = paragraph.substr(pos, word_end - pos);
      const std::string joined = line.empty() ? word : line + " " + word;
      if (!line.empty() && canvas.TextWidth(joined) > Width) {
        out.push_back(line);
        line = word;
      } else {
        line = joined;
      }
      pos = word_end + 1;
    }
    // Adds the unfinished line; an empty paragraph thus keeps its blank line.
    out.push_back(line);
  }
  return out;
}

}  // namespace orvel::mainwindow
