// One headless device for every GPU test of the binary, with the validation
// layer on; each test fails if the layer reported anything while it ran.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "device/RenderDevice.h"
#include "render/FixedStates.h"
#include "render/RenderTarget.h"

// RGBA float image, rows top first.
struct Image {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<float> texels;  // 4 per texel

  Image() = default;
  Image(uint32_t width, uint32_t height) : width(width), height(height), texels(size_t(width) * height * 4, 0.0f) {}
  float& at(uint32_t x, uint32_t y, int c) { return texels[(size_t(y) * width + x) * 4 + c]; }
  float at(uint32_t x, uint32_t y, int c) const { return texels[(size_t(y) * width + x) * 4 + c]; }
};

// Values in [0, 1) from a fixed seed, so a failure repeats.
Image RandomImage(uint32_t width, uint32_t height, uint32_t seed);
Image ConstantImage(uint32_t width, uint32_t height, const float colour[4]);

class GpuTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  static device::RenderDevice& Device() { return *device; }
  // Copies `image` into a target of its size.
  void Upload(render::RenderTarget& target, const Image& image);
  Image ReadBack(render::Texture& texture);

  static device::RenderDevice* device;
  static render::FixedStates* states;
};
