// Two small controls of the self-closing message box and the progress window
// that the UI layer does not offer: a progress bar and a label that can wrap
// its text. Both draw themselves through the canvas, so they look the same on
// every backend.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/controls.h"

namespace orvel::mainwindow {

namespace ui = platform::ui;

// A smooth bar filled from the left in proportion to Position within Min .. Max.
class ProgressBar : public ui::Control {
 public:
  explicit ProgressBar(ui::Control* parent);

  int32_t Min() const { return min_; }
  int32_t Max() const { return max_; }
  int32_t Position() const { return position_; }
  // A range whose Max is below Min becomes Min .. Min; the position is kept
  // within the range.
  void SetRange(int32_t min, int32_t max);
  // Kept within Min .. Max; a change asks the bar to be painted again.
  void SetPosition(int32_t position);
  // The filled width in pixels inside the frame.
  int32_t FilledWidth() const;

  ui::TColor BarColor = ui::clHighlight;
  void paint(ui::TCanvas& canvas) override;

 private:
  int32_t min_ = 0;
  int32_t max_ = 100;
  int32_t position_ = 0;
};

// A label that, with WordWrap, also breaks the lines of its caption at blanks
// into lines no wider than the label (a longer word keeps a line of its own).
class WrapLabel : public ui::Label {
 public:
  explicit WrapLabel(ui::Control* parent) : ui::Label(parent) {}

  bool WordWrap = false;
  // The lines the caption is painted in (its own lines without WordWrap).
  std::vector<std::string> PaintedLines(ui::TCanvas& canvas) const override;
};

}  // namespace orvel::mainwindow
