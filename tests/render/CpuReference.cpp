/*
 * Works out blurred, summed, sharpened and anti-aliased images texel by texel in float arithmetic.
 * Blur, add and anti-aliasing read their input through SampleClamped at normalised coordinates
 * that run from 0 to 1 across the output, while sharpening loads whole texels and counts those
 * outside the image as zero. Anti-aliasing also reports the texels whose comparisons were nearly
 * ties, so that a caller can treat them apart.
 */
#include "tests/render/CpuReference.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace {
const float kPoissonDisc[32][2] = {
    {0.00765049f, -0.00298278f}, {0.3703752f, -0.5510928f},  {0.7397233f, 0.1963606f},   {0.9631703f, 0.0597415f},
    {0.3058292f, -0.1531571f},   {0.5449132f, -0.06493016f}, {0.7374964f, -0.5524386f},  {0.3969666f, 0.3991965f},
    {0.1005934f, 0.1149167f},    {0.6613356f, 0.6880853f},   {0.8474696f, 0.4420295f},   {0.2120757f, 0.6764852f},
    {0.07824071f, 0.4066002f},   {-0.3758405f, 0.3607154f},  {-0.02451896f, 0.8124223f}, {-0.1715173f, 0.1293031f},
    {-0.6590942f, 0.1762535f},   {-0.3230772f, -0.1070815f}, {-0.523091f, 0.7081024f},   {-0.6366614f, 0.4648632f},
    {-0.2580664f, 0.688525f},    {0.3490851f, 0.9124466f},   {-0.3321458f, 0.9335627f},  {-0.1182792f, -0.2795437f},
    {0.1650501f, -0.4074251f},   {0.4539726f, -0.8407056f},  {0.117203f, -0.932584f},    {-0.1193839f, -0.5295609f},
    {-0.6119307f, -0.1087354f},  {-0.6372787f, -0.3819547f}, {0.4984271f, -0.3271379f},  {-0.9345228f, 0.1344223f},
};

int ClampIndex(int i, uint32_t size) { return std::clamp(i, 0, static_cast<int>(size) - 1); }
}  // namespace

std::array<float, 4> SampleClamped(const Image& image, float u, float v) {
  // Subtracting half a texel makes a texel centre a whole number. With width 4, u = 0 gives x =
  // -0.5: floor yields -1 and fx 0.5, both columns clamp to 0 and the border texel comes back
  // unblended. Truncating would give 0 and a negative weight.
  float x = u * image.width - 0.5f;
  float y = v * image.height - 0.5f;
  float x0 = std::floor(x), y0 = std::floor(y);
  float fx = x - x0, fy = y - y0;
  int xa = ClampIndex(int(x0), image.width), xb = ClampIndex(int(x0) + 1, image.width);
  int ya = ClampIndex(int(y0), image.height), yb = ClampIndex(int(y0) + 1, image.height);
  std::array<float, 4> out{};
  for (int c = 0; c < 4; ++c) {
    float top = image.at(xa, ya, c) * (1 - fx) + image.at(xb, ya, c) * fx;
    float bottom = image.at(xa, yb, c) * (1 - fx) + image.at(xb, yb, c) * fx;
    out[c] = top * (1 - fy) + bottom * fy;
  }
  return out;
}

// Needs a size of at least 2. The results are not texel centres: for 5 texels, x = 1 maps to 0.25,
// which SampleClamped turns into 0.75, a blend of texels 0 and 1, so even a pass between equal
// sizes filters.
float PassCoordinate(uint32_t x, uint32_t size) { return static_cast<float>(x) / static_cast<float>(size - 1); }

float MaxDifference(const Image& a, const Image& b) {
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  float worst = 0;
  for (size_t i = 0; i < std::min(a.texels.size(), b.texels.size()); ++i)
    worst = std::max(worst, std::fabs(a.texels[i] - b.texels[i]));
  return worst;
}

// The offsets scale with the whole image, not with texels: at blurWidth 0.03 an input 64 wide is
// read up to about 1.9 texels to either side.
Image ReferenceBlur(const Image& input, uint32_t width, uint32_t height, float blurWidth) {
  Image out(width, height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      float u = PassCoordinate(x, width), v = PassCoordinate(y, height);
      for (const auto& offset : kPoissonDisc) {
        std::array<float, 4> s = SampleClamped(input, u + offset[0] * blurWidth, v + offset[1] * blurWidth);
        // Dividing by the number of offsets makes the weights sum to 1; change both together.
        for (int c = 0; c < 4; ++c) out.at(x, y, c) += s[c] / 32.0f;
      }
    }
  return out;
}

Image ReferenceAdd(const Image& input1, const Image& input2) {
  Image out(input1.width, input1.height);
  for (uint32_t y = 0; y < out.height; ++y)
    for (uint32_t x = 0; x < out.width; ++x) {
      float u = PassCoordinate(x, out.width), v = PassCoordinate(y, out.height);
      // Sampling by normalised coordinate stretches a smaller input2 over input1's size.
      std::array<float, 4> a = SampleClamped(input1, u, v), b = SampleClamped(input2, u, v);
      for (int c = 0; c < 4; ++c) out.at(x, y, c) = a[c] + b[c];
    }
  return out;
}

Image ReferenceSharpen(const Image& input, float strength) {
  Image out(input.width, input.height);
  // Coordinates are signed so that -1 is recognised as outside. The zeros brighten borders: on a
  // constant image of 1 an inner texel sums to 9 - 8 = 1 and stays, while a corner sums to 9 - 3 =
  // 6 and becomes 2.25 at strength 0.25.
  auto load = [&](int x, int y, int c) {
    if (x < 0 || y < 0 || x >= int(input.width) || y >= int(input.height)) return 0.0f;
    return input.at(x, y, c);
  };
  for (int y = 0; y < int(out.height); ++y)
    for (int x = 0; x < int(out.width); ++x)
      for (int c = 0; c < 4; ++c) {
        float centre = load(x, y, c);
        float sum = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) sum += load(x + dx, y + dy, c) * (dx == 0 && dy == 0 ? 9.0f : -1.0f);
        out.at(x, y, c) = std::max(0.0f, centre + (sum - centre) * strength);
      }
  return out;
}

namespace {

struct FxaaInput {
  const Image& image;
  std::array<float, 4> At(float u, float v) const { return SampleClamped(image, u, v); }
  // A read whole texels away from (u, v), as a sample with an offset is.
  float Luma(float u, float v, int dx = 0, int dy = 0) const {
    return At(u + static_cast<float>(dx) / image.width, v + static_cast<float>(dy) / image.height)[1];
  }
};

// Every decision of the pass compares two numbers; where they are closer than
// the device's filtering and rounding can be trusted to keep apart, the
// texel could go either way and is marked as such.
struct Decisions {
  bool close = false;
  // The flag is sticky over a texel's comparisons and does not alter the answer: 0.20005 against
  // 0.2 returns true and sets close.
  bool AtLeast(float a, float b) {
    close |= std::fabs(a - b) < 1e-4f;
    return a >= b;
  }
};

std::array<float, 4> FxaaAt(const FxaaInput& in, float u, float v, float rx, float ry, Decisions& decide) {
  constexpr float kSubpixel = 0.75f, kThreshold = 0.166f, kThresholdMin = 0.02f;
  constexpr float kSteps[5] = {1.0f, 1.5f, 2.0f, 4.0f, 12.0f};
  const std::array<float, 4> centre = in.At(u, v);
  const float m = centre[1];
  float n = in.Luma(u, v, 0, -1), s = in.Luma(u, v, 0, 1);
  const float e = in.Luma(u, v, 1, 0), w = in.Luma(u, v, -1, 0);
  const float highest = std::max({n, s, e, w, m}), lowest = std::min({n, s, e, w, m});
  const float range = highest - lowest;
  // Low contrast leaves the texel as read: with highest 1 and lowest 0.9 the range 0.1 misses
  // 0.166. Passing also guarantees a range of at least 0.02 for the division below.
  if (!decide.AtLeast(range, std::max(kThresholdMin, highest * kThreshold))) return centre;

  const float nw = in.Luma(u, v, -1, -1), ne = in.Luma(u, v, 1, -1);
  const float sw = in.Luma(u, v, -1, 1), se = in.Luma(u, v, 1, 1);
  // Second differences, with the middle line counted twice. If just the upper row is 1 and the
  // rest 0, this gives 1 + 2 + 1 = 4 and the other sum 0, so the edge is horizontal.
  const float edgeAcrossRows =
      std::fabs(-2 * w + nw + sw) + std::fabs(-2 * m + n + s) * 2 + std::fabs(-2 * e + ne + se);
  const float edgeAcrossColumns =
      std::fabs(-2 * s + sw + se) + std::fabs(-2 * m + w + e) * 2 + std::fabs(-2 * n + nw + ne);
  // A horizontal edge: walk along x, shift along y.
  const bool horizontal = decide.AtLeast(edgeAcrossRows, edgeAcrossColumns);

  // Compares the centre with its neighbours' weighted mean. A lone bright texel gives 1 and a
  // final 0.75; a ratio of 0.5 stays 0.5 after smoothing, then becomes 0.25 * 0.75 = 0.1875.
  float subpixel = std::clamp(std::fabs(((n + s + w + e) * 2 + nw + sw + ne + se) / 12 - m) / range, 0.0f, 1.0f);
  subpixel = (-2 * subpixel + 3) * subpixel * subpixel;
  subpixel = subpixel * subpixel * kSubpixel;

  // From here n and s stand for the neighbours at the lower and higher coordinate across the edge,
  // whichever its direction.
  if (!horizontal) {
    n = w;
    s = e;
  }
  float across = horizontal ? ry : rx;
  const bool towardsN = decide.AtLeast(std::fabs(n - m), std::fabs(s - m));
  const float gradient = std::max(std::fabs(n - m), std::fabs(s - m)) * 0.25f;
  if (towardsN) across = -across;
  const float pairLuma = (towardsN ? n : s) + m;

  const float stepU = horizontal ? rx : 0, stepV = horizontal ? 0 : ry;
  // Half a step towards the steeper neighbour, a filtered read mixes both sides of the edge, so
  // its luma stays near half of pairLuma until the edge ends.
  float startU = u, startV = v;
  (horizontal ? startV : startU) += across * 0.5f;
  float nU = startU - stepU * kSteps[0], nV = startV - stepV * kSteps[0];
  float pU = startU + stepU * kSteps[0], pV = startV + stepV * kSteps[0];
  float endN = in.Luma(nU, nV) - pairLuma * 0.5f, endP = in.Luma(pU, pV) - pairLuma * 0.5f;
  bool doneN = decide.AtLeast(std::fabs(endN), gradient), doneP = decide.AtLeast(std::fabs(endP), gradient);
  // Reads fall 1, 2.5, 4.5 and 8.5 steps out; a side still open then is put at 20.5 and keeps its
  // last endN or endP. A finished side stays put.
  for (int step = 1; step < 5; ++step) {
    if (!doneN) nU -= stepU * kSteps[step], nV -= stepV * kSteps[step];
    if (!doneP) pU += stepU * kSteps[step], pV += stepV * kSteps[step];
    if (step == 4 || (doneN && doneP)) break;
    if (!doneN) doneN = decide.AtLeast(std::fabs(endN = in.Luma(nU, nV) - pairLuma * 0.5f), gradient);
    if (!doneP) doneP = decide.AtLeast(std::fabs(endP = in.Luma(pU, pV) - pairLuma * 0.5f), gradient);
  }
  const float distanceN = horizontal ? u - nU : v - nV, distanceP = horizontal ? pU - u : pV - v;
  const bool centreBelow = !decide.AtLeast(m - pairLuma * 0.5f, 0);
  // An end is good if its luma lies on the other side of the pair's mean from the centre's.
  const bool goodN = !decide.AtLeast(endN, 0) != centreBelow, goodP = !decide.AtLeast(endP, 0) != centreBelow;
  // Ends found equally far away pick the same span either way unless the
  // two ends disagree.
  if (goodN != goodP) decide.AtLeast(distanceP, distanceN);
  const bool goodSpan = distanceN < distanceP ? goodN : goodP;
  // A nearer end shifts more: distances of 1 and 2.5 steps give 0.5 - 1 / 3.5, about 0.21 of a
  // step.
  const float offset = goodSpan ? std::min(distanceN, distanceP) * (-1 / (distanceN + distanceP)) + 0.5f : 0.0f;
  const float shift = std::max(offset, subpixel) * across;
  return horizontal ? in.At(u, v + shift) : in.At(u + shift, v);
}

}  // namespace

FxaaReference ReferenceFxaa(const Image& input) {
  FxaaReference reference{Image(input.width, input.height), std::vector<bool>(size_t(input.width) * input.height)};
  const FxaaInput in{input};
  // The spacing of pass coordinates, slightly wider than the 1 / width that Luma steps by. Both
  // sides must be at least 2.
  const float rx = 1.0f / (input.width - 1), ry = 1.0f / (input.height - 1);
  for (uint32_t y = 0; y < input.height; ++y)
    for (uint32_t x = 0; x < input.width; ++x) {
      Decisions decide;
      const std::array<float, 4> c = FxaaAt(in, x * rx, y * ry, rx, ry, decide);
      for (int ch = 0; ch < 3; ++ch) reference.image.at(x, y, ch) = std::max(c[ch], 0.0f);
      reference.image.at(x, y, 3) = 1.0f;
      reference.undecided[size_t(y) * input.width + x] = decide.close;
    }
  return reference;
}
