#include <cmath>
#include <gtest/gtest-spi.h>

#include "tests/gpu/GpuTestSupport.h"

namespace gpu::testing {
namespace {

using ResourceTest = GpuTest;

TEST_F(ResourceTest, ClearOfAFloatTargetReadsBackExactly) {
  Target t = MakeTarget(8, 4);
  const float colour[4] = {0.25f, -0.5f, 1e6f, 1.0f};
  context_->ClearRenderTargetView(t.rtv.get(), colour);
  std::vector<float> px = ReadFloats(t.texture.get());
  ASSERT_EQ(px.size(), 8u * 4u * 4u);
  for (size_t i = 0; i < px.size(); ++i) ASSERT_EQ(px[i], colour[i % 4]) << "component " << i;
}

struct ByteClearCase {
  const char* name;
  Format texture;
  // kFormatUnknown lets the view take the texture's own format: the expected bytes for "Srgb" are
  // encoded, those for "Unorm" are not.
  Format view;
  uint8_t expected[4];
};

// Clear colour (0.2, 0.6, 1.0, 0.2): UNORM stores it as is; an sRGB view
// encodes the colour channels (0.2 -> 124, 0.6 -> 203) but never alpha.
class ByteClearTest : public GpuTest, public ::testing::WithParamInterface<ByteClearCase> {};

TEST_P(ByteClearTest, ClearGoesThroughTheViewFormat) {
  const ByteClearCase& c = GetParam();
  Texture2DDesc d;
  d.Width = 4;
  d.Height = 2;
  d.Format = c.texture;
  d.BindFlags = kBindRenderTarget | kBindShaderResource;
  d.MiscFlags = kMiscCopySource;
  RefPtr<Texture2D> tex;
  ASSERT_EQ(device_->CreateTexture2D(&d, nullptr, tex.Put()), kOk);
  RenderTargetViewDesc rd;
  rd.Format = c.view;
  RefPtr<RenderTargetView> rtv;
  ASSERT_EQ(device_->CreateRenderTargetView(tex.get(), &rd, rtv.Put()), kOk);
  const float colour[4] = {0.2f, 0.6f, 1.0f, 0.2f};
  context_->ClearRenderTargetView(rtv.get(), colour);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(context_->ReadBack(tex.get(), &bytes), kOk);
  ASSERT_EQ(bytes.size(), 4u * 2u * 4u);
  for (size_t i = 0; i < bytes.size(); ++i) EXPECT_NEAR(bytes[i], c.expected[i % 4], 1) << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ByteClearTest,
    ::testing::Values(
        ByteClearCase{"Unorm", kFormatR8G8B8A8Unorm, kFormatUnknown, {51, 153, 255, 51}},
        ByteClearCase{"TypelessAsUnorm", kFormatR8G8B8A8Typeless, kFormatR8G8B8A8Unorm, {51, 153, 255, 51}},
        ByteClearCase{"TypelessAsSrgb", kFormatR8G8B8A8Typeless, kFormatR8G8B8A8UnormSrgb, {124, 203, 255, 51}},
        ByteClearCase{"Srgb", kFormatR8G8B8A8UnormSrgb, kFormatUnknown, {124, 203, 255, 51}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResourceTest, InitialDataHonoursTheRowPitch) {
  // Two rows of three R32F texels, each row padded to five floats.
  const float data[10] = {1, 2, 3, -1, -1, 4, 5, 6, -1, -1};
  Texture2DDesc d;
  d.Width = 3;
  d.Height = 2;
  d.Format = kFormatR32Float;
  d.BindFlags = kBindShaderResource;
  d.MiscFlags = kMiscCopySource;
  SubresourceData init{data, 5 * sizeof(float), 0};
  RefPtr<Texture2D> tex;
  ASSERT_EQ(device_->CreateTexture2D(&d, &init, tex.Put()), kOk);
  EXPECT_EQ(ReadFloats(tex.get()), (std::vector<float>{1, 2, 3, 4, 5, 6}));
}

TEST_F(ResourceTest, InvalidDescriptionsAreRefusedWithoutAnObject) {
  auto texture = [&](auto edit) {
    Texture2DDesc d;
    d.Width = 4;
    d.Height = 4;
    d.Format = kFormatR32G32B32A32Float;
    d.BindFlags = kBindShaderResource;
    edit(d);
    Texture2D* out = reinterpret_cast<Texture2D*>(1);
    Result r = device_->CreateTexture2D(&d, nullptr, &out);
    EXPECT_EQ(out, nullptr);
    return r;
  };
  EXPECT_EQ(texture([](Texture2DDesc& d) { d.Width = 0; }), kInvalidArg);
  EXPECT_EQ(texture([](Texture2DDesc& d) { d.MipLevels = 2; }), kUnsupported);
  EXPECT_EQ(texture([](Texture2DDesc& d) { d.Format = kFormatD24UnormS8Uint; }), kInvalidArg);  // depth read as texture
  EXPECT_EQ(texture([](Texture2DDesc& d) {
              d.Format = kFormatR8G8B8A8UnormSrgb;
              d.BindFlags = kBindUnorderedAccess;
            }),
            kInvalidArg);
  EXPECT_EQ(texture([](Texture2DDesc& d) { d.Usage = Usage::Immutable; }), kInvalidArg);  // immutable needs data

  auto buffer = [&](uint32_t bytes, Usage usage, uint32_t bind, uint32_t cpu) {
    BufferDesc d;
    d.ByteWidth = bytes;
    d.Usage = usage;
    d.BindFlags = bind;
    d.CPUAccessFlags = cpu;
    Buffer* out = reinterpret_cast<Buffer*>(1);
    Result r = device_->CreateBuffer(&d, nullptr, &out);
    EXPECT_EQ(out, nullptr);
    return r;
  };
  EXPECT_EQ(buffer(20, Usage::Dynamic, kBindConstantBuffer, kCpuAccessWrite), kInvalidArg);  // not whole registers
  EXPECT_EQ(buffer(16, Usage::Dynamic, kBindConstantBuffer, 0), kInvalidArg);                // dynamic, not writable
  EXPECT_EQ(buffer(0, Usage::Default, kBindVertexBuffer, 0), kInvalidArg);

  Texture2DDesc td;
  td.Width = td.Height = 2;
  td.Format = kFormatR8G8B8A8Typeless;
  td.BindFlags = kBindShaderResource;
  RefPtr<Texture2D> typeless;
  ASSERT_EQ(device_->CreateTexture2D(&td, nullptr, typeless.Put()), kOk);
  ShaderResourceView* srv = reinterpret_cast<ShaderResourceView*>(1);
  EXPECT_EQ(device_->CreateShaderResourceView(typeless.get(), nullptr, &srv), kInvalidArg);  // needs a typed view
  EXPECT_EQ(srv, nullptr);
  RenderTargetView* rtv = reinterpret_cast<RenderTargetView*>(1);
  EXPECT_EQ(device_->CreateRenderTargetView(typeless.get(), nullptr, &rtv), kInvalidArg);  // no RT bind flag
  EXPECT_EQ(rtv, nullptr);
}

TEST_F(ResourceTest, InjectedFailureHitsExactlyTheNthCreation) {
  SamplerDesc sd;
  RefPtr<SamplerState> a, b, c;
  const uint32_t before = CreationCount();
  InjectCreationFailure(2);
  EXPECT_EQ(device_->CreateSamplerState(&sd, a.Put()), kOk);
  EXPECT_EQ(device_->CreateSamplerState(&sd, b.Put()), kFail);
  EXPECT_FALSE(b);
  EXPECT_EQ(device_->CreateSamplerState(&sd, c.Put()), kOk);
  EXPECT_EQ(CreationCount(), before + 3);
  InjectCreationFailure(0);
}

// The helper the tests read targets with: a texture that cannot be read back
// gives no floats and one failure, and copies from nothing.
TEST_F(ResourceTest, ReadFloatsOfWhatCannotBeReadIsEmptyAndAFailure) {
  ::testing::TestPartResultArray failures;
  std::vector<float> read{1.0f};
  {
    ::testing::ScopedFakeTestPartResultReporter intercept(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    read = ReadFloats(nullptr);
  }
  EXPECT_TRUE(read.empty());
  ASSERT_EQ(failures.size(), 1);
  EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find("ReadBack failed"), std::string::npos);
}

// The account sees what owners leave behind: a reference kept, and a
// release too many, which would otherwise free an object twice.
TEST_F(ResourceTest, ObjectAccountTellsObjectsStillHeldFromObjectsReleasedTooOften) {
  SamplerDesc sd;
  StartObjectAccount();
  { Target released = MakeTarget(4, 4); }  // a texture and its three views, each released once
  ObjectAccount account = FinishObjectAccount();
  EXPECT_EQ(account.made, 4u);
  EXPECT_EQ(account.stillHeld, 0u);
  EXPECT_EQ(account.releasedTooOften, 0u);

  // No ASSERT between the start and the finish: a failed creation must
  // still close the account and release what was made.
  StartObjectAccount();
  SamplerState* kept = nullptr;
  SamplerState* twice = nullptr;
  EXPECT_EQ(device_->CreateSamplerState(&sd, &kept), kOk);
  EXPECT_EQ(device_->CreateSamplerState(&sd, &twice), kOk);
  if (twice) {
    twice->Release();
    twice->Release();
  }
  account = FinishObjectAccount();
  EXPECT_EQ(account.made, 2u);
  EXPECT_EQ(account.stillHeld, 1u);
  EXPECT_EQ(account.releasedTooOften, 1u);
  if (kept) {
    EXPECT_EQ(kept->Release(), 0u) << "the account left its own references on the kept object";
  }
}

TEST_F(ResourceTest, ObjectsReleasedWhileTheirCommandsArePendingStayValidUntilSubmitted) {
  {
    Target t = MakeTarget(16, 16);
    const float colour[4] = {1, 0, 0, 1};
    context_->ClearRenderTargetView(t.rtv.get(), colour);
  }  // every reference dropped with the clear still unsubmitted
  context_->Flush();
  Target other = MakeTarget(4, 4);
  const float colour[4] = {0, 1, 0, 1};
  context_->ClearRenderTargetView(other.rtv.get(), colour);
  EXPECT_EQ(ReadFloats(other.texture.get())[1], 1.0f);
}

// A runtime handed a texture or buffer finds the device it was made on, and
// no device once that one is gone.
TEST_F(ResourceTest, ResourcesNameTheirDeviceWhileItLives) {
  Target t = MakeTarget(4, 4);
  BufferDesc bd;
  bd.ByteWidth = 16;
  bd.BindFlags = kBindVertexBuffer;
  RefPtr<Buffer> buffer;
  ASSERT_EQ(device_->CreateBuffer(&bd, nullptr, buffer.Put()), kOk);
  for (Resource* resource : {static_cast<Resource*>(t.texture.get()), static_cast<Resource*>(buffer.get())}) {
    RefPtr<Device> named;
    resource->GetDevice(named.Put());
    EXPECT_EQ(named.get(), device_.get());
  }
  t = Target{};
  context_.Reset();
  device_.Reset();
  RefPtr<Device> named;
  buffer->GetDevice(named.Put());
  EXPECT_EQ(named.get(), nullptr);
}

TEST_F(ResourceTest, StagingBufferMapsWhatACopyPutThere) {
  const uint32_t words[4] = {1, 2, 3, 0xDEADBEEF};
  BufferDesc vd;
  vd.ByteWidth = sizeof words;
  vd.BindFlags = kBindVertexBuffer;
  SubresourceData init{words, 0, 0};
  RefPtr<Buffer> source, staging;
  ASSERT_EQ(device_->CreateBuffer(&vd, &init, source.Put()), kOk);
  BufferDesc sd;
  sd.ByteWidth = sizeof words;
  sd.Usage = Usage::Staging;
  sd.CPUAccessFlags = kCpuAccessRead;
  ASSERT_EQ(device_->CreateBuffer(&sd, nullptr, staging.Put()), kOk);
  context_->CopyResource(staging.get(), source.get());
  MappedSubresource m;
  ASSERT_EQ(context_->Map(staging.get(), 0, MapType::Read, 0, &m), kOk);
  EXPECT_EQ(std::memcmp(m.pData, words, sizeof words), 0);
  context_->Unmap(staging.get(), 0);
  // Buffers the CPU may not touch refuse to map.
  EXPECT_EQ(context_->Map(source.get(), 0, MapType::WriteDiscard, 0, &m), kInvalidArg);
}

// A mirror shows an eye image's stored bytes: a scaled copy keeps them across
// sRGB and UNORM textures (scaled 1:1 here, so each texel lands as it was),
// and leaves everything outside its rectangle alone.
TEST_F(ResourceTest, AScaledCopyKeepsTheStoredBytesInsideItsRectangle) {
  const uint8_t texels[2 * 2 * 4] = {10, 20, 30, 255, 200, 100, 50, 255, 0, 128, 255, 255, 64, 64, 64, 255};
  for (Format sourceFormat : {kFormatR8G8B8A8UnormSrgb, kFormatR8G8B8A8Unorm}) {
    SCOPED_TRACE(sourceFormat);
    Texture2DDesc sd;
    sd.Width = sd.Height = 2;
    sd.Format = sourceFormat;
    sd.BindFlags = kBindShaderResource;
    sd.MiscFlags = kMiscCopySource;
    SubresourceData init{texels, 2 * 4, 0};
    RefPtr<Texture2D> source, mirror;
    ASSERT_EQ(device_->CreateTexture2D(&sd, &init, source.Put()), kOk);
    Texture2DDesc md;
    md.Width = 6;
    md.Height = 4;
    md.Format = kFormatR8G8B8A8Unorm;
    md.BindFlags = kBindRenderTarget | kBindShaderResource;
    md.MiscFlags = kMiscCopySource | kMiscCopyDestination;
    ASSERT_EQ(device_->CreateTexture2D(&md, nullptr, mirror.Put()), kOk);
    RefPtr<RenderTargetView> view;
    ASSERT_EQ(device_->CreateRenderTargetView(mirror.get(), nullptr, view.Put()), kOk);
    const float black[4] = {0, 0, 0, 1};
    context_->ClearRenderTargetView(view.get(), black);
    context_->BlitScaled(mirror.get(), Rect{3, 1, 5, 3}, source.get());
    // Rectangles that are empty or reach outside copy nothing.
    for (const Rect& refused : {Rect{3, 1, 3, 3}, Rect{5, 1, 7, 3}, Rect{-1, 0, 1, 2}})
      context_->BlitScaled(mirror.get(), refused, source.get());
    std::vector<uint8_t> shown;
    ASSERT_EQ(context_->ReadBack(mirror.get(), &shown), kOk);
    for (uint32_t y = 0; y < 4; ++y)
      for (uint32_t x = 0; x < 6; ++x) {
        const bool inside = x >= 3 && x < 5 && y >= 1 && y < 3;
        const uint8_t* want = inside ? &texels[((y - 1) * 2 + (x - 3)) * 4] : nullptr;
        for (int c = 0; c < 4; ++c)
          EXPECT_EQ(shown[(y * 6 + x) * 4 + c], want ? want[c] : (c == 3 ? 255 : 0)) << x << "," << y << " " << c;
      }
  }
}

}  // namespace
}  // namespace gpu::testing
