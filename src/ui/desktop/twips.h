#pragma once
// The unit the panel's windows and controls are placed in: twips (1/1440
// inch), the unit the panel was laid out in; 15 twips make one
// device-independent pixel.

namespace kerrow::ui {

inline constexpr int kTwipsPerPixel = 15;

// Twips to device-independent pixels, to the nearest pixel.
constexpr int TwipsToPixels(int twips) {
  return twips >= 0 ? (twips + kTwipsPerPixel / 2) / kTwipsPerPixel
                    : -((-twips + kTwipsPerPixel / 2) / kTwipsPerPixel);
}

}  // namespace kerrow::ui
