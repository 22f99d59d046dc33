// Plain CPU versions of the post-processing arithmetic, for comparing the
// compute passes against on small images.
#pragma once

#include <array>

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
