// Plain CPU versions of the post-processing arithmetic, for comparing the
// compute passes against on small images.
#pragma once

#include <array>
#include <vector>

#include "tests/render/GpuFixture.h"

// Bilinear filtering with clamped addressing at a normalised coordinate,
// texel centres at (i + 0.5) / size.
std::array<float, 4> SampleClamped(const Image& image, float u, float v);

// Normalised coordinate of output texel x of a row `size` texels long: the
// first and last texel map to exactly 0 and 1.
float PassCoordinate(uint32_t x, uint32_t size);

// Largest difference over all channels; the images must have the same size.
float MaxDifference(const Image& a, const Image& b);

Image ReferenceBlur(const Image& input, uint32_t width, uint32_t height, float blurWidth);
Image ReferenceAdd(const Image& input1, const Image& input2);
Image ReferenceSharpen(const Image& input, float strength);
// Edge-directed anti-aliasing at the pass coordinate, green as luma: the
// neighbours one texel away, the edge's direction, the walk along it in steps
// of 1, 1.5, 2, 4 and 12 texels (the last without a read), and the centre
// re-read shifted across the edge. Alpha comes out 1. Texels where one of its
// comparisons is too close to call are marked undecided: rounding on the
// device may send them the other way.
struct FxaaReference {
  Image image;
  std::vector<bool> undecided;  // per texel, row by row
};
FxaaReference ReferenceFxaa(const Image& input);
