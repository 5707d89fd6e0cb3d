// The program's fixed font sizes: small captions, texts, and dialogs. Nothing
// changes them at run time.
#pragma once

#include <cstdint>

namespace orvel {

inline constexpr int32_t SmallFontSize = 11;
inline constexpr int32_t NormalFontSize = 12;
inline constexpr int32_t DialogFontSize = 12;

}  // namespace orvel
