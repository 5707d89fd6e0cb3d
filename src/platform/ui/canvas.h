// TCanvas: the drawing surface of forms, paint boxes and owner-drawn lists. The
// backend implements it: FLTK draws, headless records the calls and measures text
// with a fixed metric.
#pragma once

#include <string_view>

#include "platform/ui/types.h"

namespace orvel::platform::ui {

// Coordinates are in the control's client area. Pen draws outlines and lines,
// Brush fills, Font writes; texts are Windows-1251.
//
// In the real window drawing happens while a control paints (its OnPaint, OnDrawItem,
// or the control's own painting); drawing at any other time asks the control to be
// painted again, so every paint handler must draw its whole surface. Measuring
// works at any time.
class TCanvas {
 public:
  virtual ~TCanvas() = default;

  TPen Pen;
  TBrush Brush;
  TFont Font;

  // Fills the rectangle with the brush (Right and Bottom excluded).
  virtual void FillRect(const TRect& rect) = 0;
  // Fills with the brush and outlines with the pen.
  virtual void Rectangle(int left, int top, int right, int bottom) = 0;
  virtual void Ellipse(int left, int top, int right, int bottom) = 0;
  // The pen position and a line from it to (x, y), which becomes the new position.
  virtual void MoveTo(int x, int y) = 0;
  virtual void LineTo(int x, int y) = 0;
  // Writes the text with its top-left corner at (x, y); with a solid brush the text's
  // background box is filled first.
  virtual void TextOut(int x, int y, std::string_view text) = 0;
  virtual int TextWidth(std::string_view text) = 0;
  virtual int TextHeight(std::string_view text) = 0;

  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
};

}  // namespace orvel::platform::ui
