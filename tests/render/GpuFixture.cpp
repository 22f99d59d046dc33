/*
 * Keeps one device and one set of fixed states for the GPU tests and moves float images to and
 * from its textures. The first suite to start creates both. Around each test, SetUp discards old
 * validation messages and TearDown turns new ones into failures.
 */
#include "tests/render/GpuFixture.h"

#include <cstring>
#include <string>

#include "gpu/RefPtr.h"

device::RenderDevice* GpuTest::device = nullptr;
render::FixedStates* GpuTest::states = nullptr;

Image RandomImage(uint32_t width, uint32_t height, uint32_t seed) {
  Image image(width, height);
  uint32_t state = seed;
  for (float& v : image.texels) {
    state = state * 1664525u + 1013904223u;
    // The upper 24 bits fit a float exactly, so the largest value is 16777215 / 16777216, still
    // below 1. The state itself wraps modulo 2^32.
    v = static_cast<float>(state >> 8) / 16777216.0f;
  }
  return image;
}

Image ConstantImage(uint32_t width, uint32_t height, const float colour[4]) {
  Image image(width, height);
  for (size_t i = 0; i < image.texels.size(); ++i) image.texels[i] = colour[i % 4];
  return image;
}

void GpuTest::SetUpTestSuite() {
  if (device) return;  // one device for the whole binary, kept to the end
  gpu::EnableValidation(true);
  // The tests fill targets by copies and read back targets the programs never do.
  gpu::MakeTexturesCopyable(true);
  device = new device::RenderDevice();
  ASSERT_TRUE(device->CreateHeadless());
  states = new render::FixedStates(*device);
  ASSERT_TRUE(states->CreateSamplers());
  ASSERT_TRUE(states->CreateRasterizerState());
}

void GpuTest::SetUp() {
  ASSERT_NE(device, nullptr);
  // The pointer is set before CreateHeadless runs, so a non-null device alone does not show that
  // creation succeeded.
  ASSERT_NE(device->GetDevice(), nullptr);
  gpu::TakeValidationMessages();
}

void GpuTest::TearDown() {
  // Flushed first, so that messages about work still queued are counted against this test.
  device->GetContext()->Flush();
  std::vector<std::string> messages = gpu::TakeValidationMessages();
  for (const std::string& message : messages) ADD_FAILURE() << "validation: " << message;
}

void GpuTest::Upload(render::RenderTarget& target, const Image& image) {
  ASSERT_EQ(target.GetWidth(), image.width);
  ASSERT_EQ(target.GetHeight(), image.height);
  gpu::Texture2DDesc desc;
  desc.Width = image.width;
  desc.Height = image.height;
  desc.Format = gpu::kFormatR32G32B32A32Float;
  desc.BindFlags = gpu::kBindShaderResource;
  gpu::SubresourceData data;
  data.pSysMem = image.texels.data();
  // Four floats of 4 bytes per texel: a row of 24 texels takes 384 bytes.
  data.SysMemPitch = image.width * 16;
  gpu::RefPtr<gpu::Texture2D> staging;
  ASSERT_EQ(device->GetDevice()->CreateTexture2D(&desc, &data, staging.Put()), gpu::kOk);
  device->GetContext()->CopyResource(target.GetTexture(), staging.get());
}

Image GpuTest::ReadBack(render::Texture& texture) {
  Image image(texture.GetWidth(), texture.GetHeight());
  std::vector<uint8_t> bytes;
  EXPECT_EQ(device->GetContext()->ReadBack(texture.GetTexture(), &bytes), gpu::kOk);
  // A different size would overrun the image or fill it partly; the test then fails and the image
  // stays zero.
  if (bytes.size() == image.texels.size() * sizeof(float))
    std::memcpy(image.texels.data(), bytes.data(), bytes.size());
  else
    ADD_FAILURE() << "read back " << bytes.size() << " bytes";
  return image;
}
