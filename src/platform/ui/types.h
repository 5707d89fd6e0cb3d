// Value types shared by the controls, the canvas and the backends: colours, fonts,
// pens, brushes, rectangles, shift state and modal results.
#pragma once

#include <cstdint>
#include <string>

namespace orvel::platform::ui {

// A colour as $BBGGRR (blue in the high byte, red in the low byte), or one of the
// system colours below (high byte 0xFF), which the backend resolves.
using TColor = int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;

// System colours.
constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000Fu);
constexpr TColor clWindow = static_cast<TColor>(0xFF000005u);
constexpr TColor clWindowText = static_cast<TColor>(0xFF000008u);
constexpr TColor clHighlight = static_cast<TColor>(0xFF00000Du);
constexpr TColor clHighlightText = static_cast<TColor>(0xFF00000Eu);
constexpr TColor clBtnText = static_cast<TColor>(0xFF000012u);

// The $BBGGRR value of a colour: system colours resolved to the program's fixed
// palette (button face $F0F0F0, window $FFFFFF, texts black, highlight $D77800);
// any other value is masked to its low three bytes.
TColor ColorToRGB(TColor color);

constexpr TColor RGB(int red, int green, int blue) {
  return static_cast<TColor>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}
constexpr int GetRValue(TColor c) { return c & 0xFF; }
constexpr int GetGValue(TColor c) { return (c >> 8) & 0xFF; }
constexpr int GetBValue(TColor c) { return (c >> 16) & 0xFF; }

// A font as the program names it. Size is in points (pixels = points * 96 / 72).
struct TFont {
  std::string Name = "MS Sans Serif";
  int Size = 8;
  bool Bold = false;
  TColor Color = clWindowText;

  bool operator==(const TFont&) const = default;
};

enum class TPenStyle : uint8_t { psSolid, psDash, psDot, psClear };
struct TPen {
  TColor Color = clBlack;
  int Width = 1;
  TPenStyle Style = TPenStyle::psSolid;

  bool operator==(const TPen&) const = default;
};

enum class TBrushStyle : uint8_t { bsSolid, bsClear };
struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = TBrushStyle::bsSolid;

  bool operator==(const TBrush&) const = default;
};

// Right and Bottom are exclusive, as on the Windows platform.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool operator==(const TRect&) const = default;
};

// Shift state of a key or mouse event: a set of the bits below.
using TShiftState = uint8_t;
constexpr TShiftState ssShift = 1;
constexpr TShiftState ssAlt = 2;
constexpr TShiftState ssCtrl = 4;
constexpr TShiftState ssLeft = 8;
constexpr TShiftState ssRight = 16;
constexpr TShiftState ssMiddle = 32;

enum class TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };

enum class TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };

// Modal results of a form or a button.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrAbort = 3;
constexpr int mrRetry = 4;
constexpr int mrIgnore = 5;
constexpr int mrYes = 6;
constexpr int mrNo = 7;

}  // namespace orvel::platform::ui
