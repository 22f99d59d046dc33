// Every refused creation names its reason: a table of bad descriptions, each
// made through the device as a caller would, each giving no object, the
// reason's Result and the one line "gpu: <call> refused: <why>".
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "gpu/impl/Refusal.h"
#include "gpu/VulkanInterop.h"
#include "tests/gpu/GpuTestSupport.h"

namespace gpu::testing {
namespace {

// Asks the layer for things it must refuse and checks three traces of each refusal: the Result, an
// out pointer set to null and the reason given. The fixture switches validation on, collects
// Detail log lines in detail_, and offers helpers that start from a good description and let a
// lambda spoil it. Refused creations are read from the log, refused copies from the validation
// messages, and both are compared with what Describe says for the reason. The last tests check
// that the reasons stay unsaid without validation and that no two share a text.
const char* const kShaders = R"(
struct VsIn { float4 pos : POSITION; };
float4 vs_main(VsIn v) : SV_POSITION { return v.pos; }
float4 ps_main(float4 p : SV_POSITION) : SV_TARGET { return 1; }
)";

class RefusalTest : public GpuTest {
 protected:
  void SetUp() override {
    // Comes before the base SetUp so that validation is already on when the device is created.
    EnableValidation(true);
    GpuTest::SetUp();
    // The sink holds this fixture's address, so TearDown must remove it before the fixture goes
    // away. Lines of other levels are dropped, as refusals are expected at Detail.
    platform::SetLogSink([this](platform::LogLevel level, const std::string& line) {
      if (level == platform::LogLevel::Detail) detail_.push_back(line);
    });
    vsCode_ = CompileOrFail(kShaders, "vs_main", "vs_4_0");
    psCode_ = CompileOrFail(kShaders, "ps_main", "ps_4_0");
    ASSERT_TRUE(vsCode_ && psCode_);
  }
  void TearDown() override {
    // Removed first, so that nothing logged while the device is released reaches detail_.
    platform::SetLogSink({});
    GpuTest::TearDown();
  }

  // Each attempt checks that no object came out and returns the Result.
  Result Texture(const std::function<void(Texture2DDesc&, SubresourceData&)>& edit) {
    // The starting point is a texture the layer accepts, a 4x4 float image for shader reading, so
    // what edit changes is what gets refused.
    Texture2DDesc d;
    d.Width = d.Height = 4;
    d.Format = kFormatR32G32B32A32Float;
    d.BindFlags = kBindShaderResource;
    SubresourceData init;
    edit(d, init);
    // A made-up non-null address, there only to show that the call overwrites it with null. It is
    // not dereferenced.
    Texture2D* out = reinterpret_cast<Texture2D*>(1);
    // Initial data is passed only if edit supplied some, which is how the ImmutableWithoutData row
    // gets a null pointer.
    const Result r = device_->CreateTexture2D(&d, init.pSysMem ? &init : nullptr, &out);
    EXPECT_EQ(out, nullptr);
    return r;
  }
  Result Buffer(const std::function<void(BufferDesc&)>& edit) {
    // Again a good description to spoil: 16 bytes, bound as a vertex buffer.
    BufferDesc d;
    d.ByteWidth = 16;
    d.BindFlags = kBindVertexBuffer;
    edit(d);
    gpu::Buffer* out = reinterpret_cast<gpu::Buffer*>(1);
    const Result r = device_->CreateBuffer(&d, nullptr, &out);
    EXPECT_EQ(out, nullptr);
    return r;
  }
  Result Layout(std::vector<InputElementDesc> elements, Blob* code = nullptr) {
    // The vertex shader's code by default, since a layout is checked against a shader's inputs;
    // one row passes pixel shader code to have it refused.
    code = code ? code : vsCode_.get();
    InputLayout* out = reinterpret_cast<InputLayout*>(1);
    const Result r = device_->CreateInputLayout(elements.data(), static_cast<uint32_t>(elements.size()),
                                                code->GetBufferPointer(), code->GetBufferSize(), &out);
    EXPECT_EQ(out, nullptr);
    return r;
  }
  // Desc cannot be deduced from a nullptr argument, so callers without a description name both
  // View and Desc, while callers with one name only View.
  template <typename View, typename Desc, typename Make>
  Result MakeView(Resource* resource, const Desc* desc, Make make) {
    View* out = reinterpret_cast<View*>(1);
    // make is a pointer to one of Device's creation methods, so one helper serves all the view
    // kinds.
    const Result r = (device_.get()->*make)(resource, desc, &out);
    EXPECT_EQ(out, nullptr);
    return r;
  }
  // Makes good textures for the view rows to build bad views on, so a failure here is a fault in
  // the setup and not a refusal under test.
  RefPtr<Texture2D> Made(Format format, uint32_t bind) {
    Texture2DDesc d;
    d.Width = d.Height = 4;
    d.Format = format;
    d.BindFlags = bind;
    RefPtr<Texture2D> t;
    EXPECT_EQ(device_->CreateTexture2D(&d, nullptr, t.Put()), kOk);
    return t;
  }

  // Detail lines since the last clear; the table test empties it before each attempt.
  std::vector<std::string> detail_;
  RefPtr<Blob> vsCode_, psCode_;
};

// Never touched: each refusal comes before the image is looked at.
const VkImage kSomeImage = reinterpret_cast<VkImage>(uintptr_t{1});

// The remaining fields keep their defaults, so a row sets only the one it wants to get wrong.
InputElementDesc Element(const char* semantic, Format format = kFormatR32G32B32A32Float) {
  InputElementDesc e;
  e.SemanticName = semantic;
  e.Format = format;
  return e;
}

TEST_F(RefusalTest, EachBrokenRuleGivesItsNamedReason) {
  // 4 * 4 texels of 4 floats make 64 floats, or 256 bytes, and a row takes 4 * 16 = 64 bytes. A
  // pitch of 64 is therefore exact, and the RowPitchTooSmall row uses 60. The CreateVertexShader
  // row also passes these zeros as something that is not compiled code.
  const float texels[16 * 4] = {};
  const auto data = [&](SubresourceData& init, uint32_t pitch) {
    init.pSysMem = texels;
    init.SysMemPitch = pitch;
  };
  // Each of the three lacks something a view row relies on: readOnly has no render target binding,
  // typeless names no format to read it by, and depth takes a view with bad flags.
  RefPtr<Texture2D> readOnly = Made(kFormatR32G32B32A32Float, kBindShaderResource);
  RefPtr<Texture2D> typeless = Made(kFormatR8G8B8A8Typeless, kBindShaderResource | kBindUnorderedAccess);
  RefPtr<Texture2D> depth = Made(kFormatD24UnormS8Uint, kBindDepthStencil);
  // Written gpu::Buffer because the fixture's method Buffer hides the type's name here.
  RefPtr<gpu::Buffer> vertices;
  {
    BufferDesc bd;
    bd.ByteWidth = 16;
    bd.BindFlags = kBindVertexBuffer;
    ASSERT_EQ(device_->CreateBuffer(&bd, nullptr, vertices.Put()), kOk);
  }
  ASSERT_TRUE(readOnly && typeless && depth);

  // The attempts capture locals by reference and run in the loop at the end of this test, while
  // those locals are still alive.
  struct Case {
    const char* call;
    Refusal reason;
    std::function<Result()> attempt;
  };
  // A row should break one rule only. If a description breaks two, the reason logged depends on
  // which check the layer makes first, and the row would fail or pass by that order.
  const Case cases[] = {
      // Textures.
      {"CreateTexture2D", Refusal::NoDescription,
       [&] {
         Texture2D* out = nullptr;
         return device_->CreateTexture2D(nullptr, nullptr, &out);
       }},
      {"CreateTexture2D", Refusal::UnknownTextureFormat,
       [&] { return Texture([](auto& d, auto&) { d.Format = kFormatR32G32B32Float; }); }},
      {"CreateTexture2D", Refusal::EmptyTexture, [&] { return Texture([](auto& d, auto&) { d.Height = 0; }); }},
      {"CreateTexture2D", Refusal::TextureTooLarge,
       [&] { return Texture([](auto& d, auto&) { d.Width = 1u << 20; }); }},
      {"CreateTexture2D", Refusal::MipLevels, [&] { return Texture([](auto& d, auto&) { d.MipLevels = 2; }); }},
      {"CreateTexture2D", Refusal::ArraySlices, [&] { return Texture([](auto& d, auto&) { d.ArraySize = 6; }); }},
      {"CreateTexture2D", Refusal::Multisampled,
       [&] { return Texture([](auto& d, auto&) { d.SampleDesc.Count = 4; }); }},
      {"CreateTexture2D", Refusal::TextureCpuAccess,
       [&] { return Texture([](auto& d, auto&) { d.Usage = Usage::Staging; }); }},
      {"CreateTexture2D", Refusal::TextureBufferBinding,
       [&] { return Texture([](auto& d, auto&) { d.BindFlags |= kBindConstantBuffer; }); }},
      {"CreateTexture2D", Refusal::DepthFormatNotBoundAsDepth,
       [&] { return Texture([](auto& d, auto&) { d.Format = kFormatD24UnormS8Uint; }); }},
      {"CreateTexture2D", Refusal::DepthBindingOfColourFormat,
       [&] { return Texture([](auto& d, auto&) { d.BindFlags = kBindDepthStencil; }); }},
      {"CreateTexture2D", Refusal::DepthAlsoBoundOtherwise,
       [&] {
         return Texture([](auto& d, auto&) {
           d.Format = kFormatD24UnormS8Uint;
           // The same format bound as depth alone is accepted, as the depth texture above shows,
           // so the added shader binding is the cause.
           d.BindFlags = kBindDepthStencil | kBindShaderResource;
         });
       }},
      {"CreateTexture2D", Refusal::SrgbUnorderedAccess,
       [&] {
         return Texture([](auto& d, auto&) {
           d.Format = kFormatR8G8B8A8UnormSrgb;
           d.BindFlags = kBindUnorderedAccess;
         });
       }},
      {"CreateTexture2D", Refusal::ImmutableWithoutData,
       [&] { return Texture([](auto& d, auto&) { d.Usage = Usage::Immutable; }); }},
      {"CreateTexture2D", Refusal::ImmutableBoundForWriting,
       [&] {
         return Texture([&](auto& d, auto& init) {
           d.Usage = Usage::Immutable;
           d.BindFlags |= kBindRenderTarget;
           // Good data with an exact pitch, so that ImmutableWithoutData cannot be the reason
           // instead.
           data(init, 64);
         });
       }},
      {"CreateTexture2D", Refusal::UnknownMiscFlags,
       [&] { return Texture([](auto& d, auto&) { d.MiscFlags = 0x1; }); }},
      {"CreateTexture2D", Refusal::ImmutableCopyDestination,
       [&] {
         return Texture([&](auto& d, auto& init) {
           d.Usage = Usage::Immutable;
           // Being copied into is a write after creation, which an immutable texture rules out
           // even though its bindings only read.
           d.MiscFlags = kMiscCopyDestination;
           data(init, 64);
         });
       }},
      {"CreateTexture2D", Refusal::TextureUsedNowhere,
       [&] { return Texture([](auto& d, auto&) { d.BindFlags = 0; }); }},
      {"CreateTexture2D", Refusal::InitialDataForDepth,
       [&] {
         return Texture([&](auto& d, auto& init) {
           d.Format = kFormatD24UnormS8Uint;
           // Format and binding agree here, leaving the initial data as the one thing wrong.
           d.BindFlags = kBindDepthStencil;
           data(init, 64);
         });
       }},
      {"CreateTexture2D", Refusal::RowPitchTooSmall,
       [&] { return Texture([&](auto&, auto& init) { data(init, 60); }); }},
      // Buffers.
      {"CreateBuffer", Refusal::EmptyBuffer, [&] { return Buffer([](auto& d) { d.ByteWidth = 0; }); }},
      {"CreateBuffer", Refusal::BufferTextureBinding,
       [&] { return Buffer([](auto& d) { d.BindFlags = kBindShaderResource; }); }},
      {"CreateBuffer", Refusal::ConstantsNotWholeRegisters,
       [&] {
         return Buffer([](auto& d) {
           d.BindFlags = kBindConstantBuffer;
           // Constants are counted in registers of 16 bytes, and 20 bytes is one register and a
           // quarter.
           d.ByteWidth = 20;
         });
       }},
      {"CreateBuffer", Refusal::ConstantsTooLarge,
       [&] {
         return Buffer([](auto& d) {
           d.BindFlags = kBindConstantBuffer;
           // 65552 bytes is exactly 4097 registers, so the whole-register rule is met and only the
           // limit of 65536 bytes, or 4096 registers, is broken.
           d.ByteWidth = 65536 + 16;
         });
       }},
      {"CreateBuffer", Refusal::DynamicNotWritable, [&] { return Buffer([](auto& d) { d.Usage = Usage::Dynamic; }); }},
      {"CreateBuffer", Refusal::StagingBound,
       [&] {
         return Buffer([](auto& d) {
           d.Usage = Usage::Staging;
           // CPU access is given, so the vertex binding kept from the helper's description is what
           // conflicts with staging.
           d.CPUAccessFlags = kCpuAccessRead;
         });
       }},
      {"CreateBuffer", Refusal::StagingWithoutCpuAccess,
       [&] {
         return Buffer([](auto& d) {
           d.Usage = Usage::Staging;
           // The binding is cleared to get past StagingBound, which leaves the missing CPU access
           // to be refused.
           d.BindFlags = 0;
         });
       }},
      {"CreateBuffer", Refusal::BoundNowhere, [&] { return Buffer([](auto& d) { d.BindFlags = 0; }); }},
      {"CreateBuffer", Refusal::ImmutableWithoutData,
       [&] { return Buffer([](auto& d) { d.Usage = Usage::Immutable; }); }},
      // Views.
      {"CreateShaderResourceView", Refusal::NotATexture,
       [&] {
         return MakeView<ShaderResourceView, ShaderResourceViewDesc>(vertices.get(), nullptr,
                                                                     &Device::CreateShaderResourceView);
       }},
      {"CreateRenderTargetView", Refusal::TextureNotBoundForView,
       [&] {
         return MakeView<RenderTargetView, RenderTargetViewDesc>(readOnly.get(), nullptr,
                                                                 &Device::CreateRenderTargetView);
       }},
      {"CreateShaderResourceView", Refusal::ViewFormat,
       [&] {
         // Without a description the view would take the texture's own format, and a typeless one
         // does not say how to read the texels.
         return MakeView<ShaderResourceView, ShaderResourceViewDesc>(typeless.get(), nullptr,
                                                                     &Device::CreateShaderResourceView);
       }},
      {"CreateShaderResourceView", Refusal::ViewMips,
       [&] {
         ShaderResourceViewDesc d;
         // Level 1 does not exist: a texture with two levels is itself refused above, so a view
         // has only level 0 to start from.
         d.MostDetailedMip = 1;
         return MakeView<ShaderResourceView>(readOnly.get(), &d, &Device::CreateShaderResourceView);
       }},
      {"CreateDepthStencilView", Refusal::DepthViewFlags,
       [&] {
         DepthStencilViewDesc d;
         d.Flags = 1;
         return MakeView<DepthStencilView>(depth.get(), &d, &Device::CreateDepthStencilView);
       }},
      {"CreateUnorderedAccessView", Refusal::SrgbUnorderedAccess,
       [&] {
         UnorderedAccessViewDesc d;
         // This texture was made with the unordered access binding, so the binding check passes
         // and the sRGB format is the reason.
         d.Format = kFormatR8G8B8A8UnormSrgb;
         return MakeView<UnorderedAccessView>(typeless.get(), &d, &Device::CreateUnorderedAccessView);
       }},
      // States.
      {"CreateSamplerState", Refusal::NoOutPointer,
       [&] {
         SamplerDesc d;
         // The out pointer itself is null, so there is no object to check and only the Result and
         // the log line count.
         return device_->CreateSamplerState(&d, nullptr);
       }},
      {"CreateSamplerState", Refusal::Injected,
       [&] {
         SamplerDesc d;
         RefPtr<SamplerState> s;
         // The description is a good default one, and the failure comes from the injection alone.
         // It is switched off again before the return so that the rows after this one are not
         // affected.
         InjectCreationFailure(1);
         const Result r = device_->CreateSamplerState(&d, s.Put());
         InjectCreationFailure(0);
         EXPECT_FALSE(s);
         return r;
       }},
      {"CreateRasterizerState", Refusal::FillMode,
       [&] {
         RasterizerDesc d;
         // The cast makes a value outside the modes the layer accepts, as a caller's stray integer
         // would.
         d.FillMode = static_cast<FillMode>(7);
         RefPtr<RasterizerState> s;
         return device_->CreateRasterizerState(&d, s.Put());
       }},
      {"CreateRasterizerState", Refusal::CullMode,
       [&] {
         RasterizerDesc d;
         d.CullMode = static_cast<CullMode>(0);
         RefPtr<RasterizerState> s;
         return device_->CreateRasterizerState(&d, s.Put());
       }},
      // Input layouts against `float4 pos : POSITION`.
      {"CreateInputLayout", Refusal::NoElements, [&] { return Layout({}); }},
      {"CreateInputLayout", Refusal::TooManyElements,
       [&] { return Layout(std::vector<InputElementDesc>(33, Element("POSITION"))); }},
      {"CreateInputLayout", Refusal::LayoutCodeNotVertexShader,
       [&] { return Layout({Element("POSITION")}, psCode_.get()); }},
      {"CreateInputLayout", Refusal::NoSemanticName, [&] { return Layout({Element(nullptr)}); }},
      {"CreateInputLayout", Refusal::VertexFormat,
       [&] { return Layout({Element("POSITION", kFormatR8G8B8A8UnormSrgb)}); }},
      {"CreateInputLayout", Refusal::InputSlotPast15,
       [&] {
         InputElementDesc e = Element("POSITION");
         // Slots run from 0 to 15, so 16 is the first one refused.
         e.InputSlot = 16;
         return Layout({e});
       }},
      {"CreateInputLayout", Refusal::Classification,
       [&] {
         InputElementDesc e = Element("POSITION");
         e.InputSlotClass = static_cast<InputClassification>(2);
         return Layout({e});
       }},
      {"CreateInputLayout", Refusal::PerVertexStepRate,
       [&] {
         InputElementDesc e = Element("POSITION");
         // The element is per vertex by default, and a step rate has meaning only for per-instance
         // data, so anything but 0 is refused.
         e.InstanceDataStepRate = 1;
         return Layout({e});
       }},
      {"CreateInputLayout", Refusal::InstanceStepRate,
       [&] {
         InputElementDesc e = Element("POSITION");
         e.InputSlotClass = InputClassification::PerInstance;
         // A step rate of 1 is accepted for per-instance data, as the next row relies on; 2 is
         // not.
         e.InstanceDataStepRate = 2;
         return Layout({e});
       }},
      {"CreateInputLayout", Refusal::SlotBothClasses,
       [&] {
         // Both elements keep the default slot, one per vertex and one per instance. The step rate
         // of 1 and the appended offset are good values, so the mixed slot is the reason and not
         // one of the rules around it.
         InputElementDesc instanced = Element("TEXCOORD");
         instanced.InputSlotClass = InputClassification::PerInstance;
         instanced.InstanceDataStepRate = 1;
         instanced.AlignedByteOffset = kAppendAlignedElement;
         return Layout({Element("POSITION"), instanced});
       }},
      {"CreateInputLayout", Refusal::ElementOffset,
       [&] {
         InputElementDesc e = Element("POSITION");
         // An offset of 2 does not fall on a 4-byte boundary, which the element's float components
         // need.
         e.AlignedByteOffset = 2;
         return Layout({e});
       }},
      {"CreateInputLayout", Refusal::DuplicateSemantic,
       [&] {
         // Semantic names are compared without regard to case, so these two count as the same one.
         return Layout({Element("POSITION"), Element("position")});
       }},
      {"CreateInputLayout", Refusal::ShaderInputMissing, [&] { return Layout({Element("TEXCOORD")}); }},
      {"CreateInputLayout", Refusal::ShaderInputNumberKind,
       [&] { return Layout({Element("POSITION", kFormatR32Uint)}); }},
      // Shaders.
      {"CreateVertexShader", Refusal::NotCompiledCode,
       [&] {
         RefPtr<VertexShader> s;
         return device_->CreateVertexShader(texels, sizeof texels, s.Put());
       }},
      {"CreatePixelShader", Refusal::WrongStage,
       [&] {
         RefPtr<PixelShader> s;
         // Sound compiled code, but for the other stage, so it gets past NotCompiledCode and fails
         // on the stage.
         return device_->CreatePixelShader(vsCode_->GetBufferPointer(), vsCode_->GetBufferSize(), s.Put());
       }},
      // Wrapped images and devices.
      {"WrapImage", Refusal::NotThisLayersDevice,
       [&] {
         RefPtr<Texture2D> t;
         return WrapImage(nullptr, kSomeImage, VK_FORMAT_R8G8B8A8_UNORM, 0, kFormatR8G8B8A8Unorm, 4, 4,
                          VK_IMAGE_LAYOUT_UNDEFINED, t.Put());
       }},
      {"WrapImage", Refusal::NoImage,
       [&] {
         RefPtr<Texture2D> t;
         // The same arguments as the row above except for a real device and a null image, so the
         // two checks are told apart.
         return WrapImage(device_.get(), VK_NULL_HANDLE, VK_FORMAT_R8G8B8A8_UNORM, 0, kFormatR8G8B8A8Unorm, 4, 4,
                          VK_IMAGE_LAYOUT_UNDEFINED, t.Put());
       }},
      {"WrapImage", Refusal::ImageFormat,
       [&] {
         RefPtr<Texture2D> t;
         // Both formats have four 8-bit channels, but in a different order, so equal size is not
         // enough to match.
         return WrapImage(device_.get(), kSomeImage, VK_FORMAT_B8G8R8A8_UNORM, 0, kFormatR8G8B8A8Unorm, 4, 4,
                          VK_IMAGE_LAYOUT_UNDEFINED, t.Put());
       }},
      {"CreateDeviceAndSwapChain", Refusal::NoOutputWindow,
       [&] {
         // A default description names no window to present to.
         SwapChainDesc d;
         RefPtr<SwapChain> chain;
         RefPtr<Device> other;
         return CreateDeviceAndSwapChain(&d, chain.Put(), other.Put(), nullptr);
       }},
  };
  for (const Case& c : cases) {
    // Result and text both come from Describe, so rewording a reason needs no change here.
    const RefusalInfo expected = Describe(c.reason);
    SCOPED_TRACE(std::string(c.call) + ": " + expected.text);
    // Drops lines left by the setup or the previous row, so that the comparison below sees this
    // attempt alone.
    detail_.clear();
    EXPECT_EQ(c.attempt(), expected.result);
    // The whole list is compared, so a second line fails the row just as a missing or different
    // one does.
    EXPECT_EQ(detail_, std::vector<std::string>{std::string("gpu: ") + c.call + " refused: " + expected.text});
  }
}

// A copy, blit or read-back of a texture not made for it does nothing and
// says the rule, as a validation finding; the same with the flags works.
TEST_F(RefusalTest, CopiesNeedTheCopyFlagsTheTexturesWereMadeWith) {
  const auto make = [&](uint32_t misc, const uint8_t* fill) {
    Texture2DDesc d;
    d.Width = d.Height = 4;
    d.Format = kFormatR8G8B8A8Unorm;
    d.BindFlags = kBindShaderResource;
    d.MiscFlags = misc;
    SubresourceData init;
    init.pSysMem = fill;
    // Four texels of 4 bytes make a row of 16 bytes, and four rows make the 64 bytes that fill
    // must point to.
    init.SysMemPitch = 16;
    RefPtr<Texture2D> t;
    EXPECT_EQ(device_->CreateTexture2D(&d, &init, t.Put()), kOk);
    return t;
  };
  const std::vector<uint8_t> ones(64, 0xFF), zeros(64, 0);  // 4x4 RGBA8 texels
  RefPtr<Texture2D> source = make(kMiscCopySource, ones.data());
  // Carries the source flag as well, because ReadBack demands it and the test has to see what was
  // written.
  RefPtr<Texture2D> destination = make(kMiscCopyDestination | kMiscCopySource, zeros.data());
  RefPtr<Texture2D> neither = make(0, ones.data());
  // Filled with zeros like destination, so that one saved copy of zeros can serve for checking
  // both.
  RefPtr<Texture2D> sourceOnly = make(kMiscCopySource, zeros.data());
  ASSERT_TRUE(source && destination && neither && sourceOnly);
  std::vector<uint8_t> before;
  ASSERT_EQ(context_->ReadBack(destination.get(), &before), kOk);

  struct Case {
    const char* call;
    Refusal reason;
    std::function<void()> attempt;
  };
  // Declared ahead of the table because the ReadBack attempt writes through a reference to it.
  std::vector<uint8_t> texels;
  const Case cases[] = {
      {"CopyResource", Refusal::NotACopySource, [&] { context_->CopyResource(destination.get(), neither.get()); }},
      {"CopyResource", Refusal::NotACopyDestination, [&] { context_->CopyResource(sourceOnly.get(), source.get()); }},
      {"BlitScaled", Refusal::NotACopySource,
       [&] {
         context_->BlitScaled(destination.get(), Rect{0, 0, 2, 2}, neither.get());
       }},
      {"BlitScaled", Refusal::NotACopyDestination,
       [&] {
         context_->BlitScaled(sourceOnly.get(), Rect{0, 0, 2, 2}, source.get());
       }},
      {"ReadBack", Refusal::NotACopySource,
       [&] { EXPECT_EQ(context_->ReadBack(neither.get(), &texels), kInvalidArg); }},
      {"StartReadBack", Refusal::NotACopySource,
       [&] {
         // Starts at 1 so that the 0 checked below shows the refused call reset it.
         uint64_t id = 1;
         EXPECT_EQ(context_->StartReadBack(neither.get(), &id), kInvalidArg);
         EXPECT_EQ(id, 0u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    c.attempt();
    // Taking the messages also empties the list, so each case sees only its own. The text is the
    // one used in the log, without the "gpu: " in front.
    EXPECT_EQ(TakeValidationMessages(),
              std::vector<std::string>{std::string(c.call) + " refused: " + Describe(c.reason).text});
  }
  std::vector<uint8_t> after, zeroTexels;
  ASSERT_EQ(context_->ReadBack(destination.get(), &after), kOk);
  ASSERT_EQ(context_->ReadBack(sourceOnly.get(), &zeroTexels), kOk);
  EXPECT_EQ(after, before) << "a refused copy or blit wrote";
  // Comparing with destination's first contents works because both began as zeros; a copy that
  // slipped through from the 0xFF textures would differ.
  EXPECT_EQ(zeroTexels, before) << "a refused copy or blit wrote";

  // The counterpart to the refusals: with the right flags on both sides, 0xFF replaces the zeros
  // and no message is left behind.
  context_->CopyResource(destination.get(), source.get());
  ASSERT_EQ(context_->ReadBack(destination.get(), &after), kOk);
  EXPECT_NE(after, before) << "a copy between textures made for it did nothing";
  EXPECT_EQ(TakeValidationMessages(), std::vector<std::string>{});
}

TEST_F(RefusalTest, ReasonsAreSaidOnlyWithValidation) {
  EnableValidation(false);
  // The refusal itself does not depend on validation: the Result is the same and only the
  // explanation is missing. EXPECT lets the test go on to the next line even on failure, so the
  // setting is put back.
  EXPECT_EQ(Texture([](auto& d, auto&) { d.Width = 0; }), kInvalidArg);
  EnableValidation(true);
  EXPECT_EQ(detail_, std::vector<std::string>{});
}

TEST(RefusalNames, EveryReasonHasItsOwnText) {
  std::vector<std::string> seen;
  // Value 0 is passed over and kCount only marks the end, so a reason added between them is
  // covered without a change here.
  for (size_t i = 1; i < static_cast<size_t>(Refusal::kCount); ++i) {
    const RefusalInfo info = Describe(static_cast<Refusal>(i));
    // A reason paired with a success code would let a caller take a refused creation for a good
    // one.
    EXPECT_FALSE(Succeeded(info.result)) << info.text;
    // The text alone identifies a reason in the log, so two reasons sharing one could not be told
    // apart.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), info.text), 0) << info.text;
    seen.push_back(info.text);
  }
}

}  // namespace
}  // namespace gpu::testing
