// The default window icon, rendered from the app's vector icon when the executable is built.
#pragma once

namespace tarnvale {

inline constexpr int WINDOW_ICON_SIZE = 32;

// 8-bit RGBA, straight alpha, rows top to bottom without padding: 32 × 32 × 4 = 4096 bytes.
extern const unsigned char window_icon_rgba[WINDOW_ICON_SIZE * WINDOW_ICON_SIZE * 4];

}  // namespace tarnvale
