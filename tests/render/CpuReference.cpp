#include "tests/render/CpuReference.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace {
const float kPoissonDisc[32][2] = {
    {0.00765049f, -0.00298278f}, {0.3703752f, -0.5510928f},   {0.7397233f, 0.1963606f},   {0.9631703f, 0.0597415f},
    {0.3058292f, -0.1531571f},   {0.5449132f, -0.06493016f},  {0.7374964f, -0.5524386f},  {0.3969666f, 0.3991965f},
    {0.1005934f, 0.1149167f},    {0.6613356f, 0.6880853f},    {0.8474696f, 0.4420295f},   {0.2120757f, 0.6764852f},
    {0.07824071f, 0.4066002f},   {-0.3758405f, 0.3607154f},   {-0.02451896f, 0.8124223f}, {-0.1715173f, 0.1293031f},
    {-0.6590942f, 0.1762535f},   {-0.3230772f, -0.1070815f},  {-0.523091f, 0.7081024f},   {-0.6366614f, 0.4648632f},
    {-0.2580664f, 0.688525f},    {0.3490851f, 0.9124466f},    {-0.3321458f, 0.9335627f},  {-0.1182792f, -0.2795437f},
    {0.1650501f, -0.4074251f},   {0.4539726f, -0.8407056f},   {0.117203f, -0.932584f},    {-0.1193839f, -0.5295609f},
    {-0.6119307f, -0.1087354f},  {-0.6372787f, -0.3819547f},  {0.4984271f, -0.3271379f},  {-0.9345228f, 0.1344223f},
};

int ClampIndex(int i, uint32_t size) { return std::clamp(i, 0, static_cast<int>(size) - 1); }
}  // namespace

std::array<float, 4> SampleClamped(const Image& image, float u, float v) {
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

float PassCoordinate(uint32_t x, uint32_t size) { return static_cast<float>(x) / static_cast<float>(size - 1); }

float MaxDifference(const Image& a, const Image& b) {
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  float worst = 0;
  for (size_t i = 0; i < std::min(a.texels.size(), b.texels.size()); ++i)
    worst = std::max(worst, std::fabs(a.texels[i] - b.texels[i]));
  return worst;
}

Image ReferenceBlur(const Image& input, uint32_t width, uint32_t height, float blurWidth) {
  Image out(width, height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      float u = PassCoordinate(x, width), v = PassCoordinate(y, height);
      for (const auto& offset : kPoissonDisc) {
        std::array<float, 4> s = SampleClamped(input, u + offset[0] * blurWidth, v + offset[1] * blurWidth);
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
      std::array<float, 4> a = SampleClamped(input1, u, v), b = SampleClamped(input2, u, v);
      for (int c = 0; c < 4; ++c) out.at(x, y, c) = a[c] + b[c];
    }
  return out;
}

Image ReferenceSharpen(const Image& input, float strength) {
  Image out(input.width, input.height);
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
