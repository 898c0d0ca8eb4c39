/*
 * Paints frame `index` as 8-bit grey. The top 30% of rows shows bits 15..0 of the index as 16
 * blocks, white for one. The next 30% shows the same blocks inverted, and the remaining rows hold
 * a ramp that shifts by 4 per frame.
 */
#include "FrameBarcode.h"

namespace videogen
{

void DrawFrame(std::vector<std::uint8_t>& grey, int width, int height, std::uint32_t index)
{
    grey.assign(static_cast<std::size_t>(width) * height, 0);
    const int bandHeight = height * 3 / 10;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = grey.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            const int bit = x * kBarcodeBits / width;
            const bool one = ((index >> (kBarcodeBits - 1 - bit)) & 1u) != 0;
            if (y < bandHeight)
                row[x] = one ? 255 : 0;
            else if (y < 2 * bandHeight)
                row[x] = one ? 0 : 255;
            else
                row[x] = static_cast<std::uint8_t>(64 + ((x + y + static_cast<int>(index) * 4) & 127));
        }
    }
}

} // namespace videogen
