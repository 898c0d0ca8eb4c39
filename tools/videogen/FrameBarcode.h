#pragma once
// The frame barcode shared by the video generator and the tests that read frames back.
//
// Two bands of 16 blocks span the full picture width: the upper band holds the 16 bits of the
// frame index (most significant bit left, white = 1), the lower band the same bits inverted.
// A reader samples the centre of each block, so the code survives scaling and lossy
// compression; the inverted band turns a misread into "no code" instead of a wrong number.

#include <cstdint>
#include <vector>

namespace videogen
{

constexpr int kBarcodeBits = 16;

// Fills an 8-bit grey picture (width x height, row stride = width) with the barcode of `index`
// in its upper half and a mid-grey pattern below it that moves with the frame so that encoders
// see real motion.
void DrawFrame(std::vector<std::uint8_t>& grey, int width, int height, std::uint32_t index);

// Reads the index back from a picture given as a luminance lookup: `luma(x, y)` returns 0..255.
// Returns -1 when the two bands do not agree.
template <typename LumaFn> int ReadBarcode(int width, int height, LumaFn luma)
{
    int value = 0;
    for (int bit = 0; bit < kBarcodeBits; ++bit) {
        const int x = static_cast<int>((bit + 0.5) * width / kBarcodeBits);
        const int yTop = height * 3 / 20; // centre of the upper band (0 .. 0.3 h)
        const int yBottom = height * 9 / 20; // centre of the lower band (0.3 .. 0.6 h)
        const bool top = luma(x, yTop) >= 128;
        const bool bottom = luma(x, yBottom) >= 128;
        if (top == bottom)
            return -1;
        value = (value << 1) | (top ? 1 : 0);
    }
    return value;
}

} // namespace videogen
