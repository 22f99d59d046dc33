// Vell GPU layer: a small device / immediate-context / swap-chain interface with
// the meaning of the Direct3D 11 calls the renderer is written against, run on
// Vulkan 1.3 underneath. Nothing Vulkan leaks through this header.
//
// Reading guide
//  - Every object is reference counted: creation hands out one reference, each
//    AddRef adds one, Release drops one and frees the object at zero. Owners
//    release in reverse order of creation.
//  - Every creating call returns a Result; kOk (0) is success. On failure the out
//    pointer is set to nullptr. The first failure of the process is said once
//    on stderr; with VELL_GPU_VALIDATION=1 every refusal is said with its reason.
//  - Binding nullptr anywhere means "bind nothing" at that slot, never an error.
//  - Slots are per stage, exactly as in Direct3D 11: constant buffers b#,
//    shader resources t#, samplers s#, unordered-access views u# (compute only).
//    The shader compiler (ShaderCompiler.h) reports these slot numbers as the
//    resources' bind points.
//  - Conventions on screen are Direct3D's: viewport origin top-left, clip depth
//    0..1, clockwise front faces, row-major CPU matrices with mul(M, v) in HLSL.
//  - Numeric codes (formats, bind flags, topologies) are the DXGI / Direct3D 11
//    values, so the renderer's tables can be written as numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/NativeWindow.h"

namespace gpu {

using Result = int32_t;
constexpr Result kOk = 0;
constexpr Result kFail = static_cast<Result>(0x80004005u);        // generic failure
constexpr Result kInvalidArg = static_cast<Result>(0x80070057u);  // bad description or pairing
constexpr Result kOutOfMemory = static_cast<Result>(0x8007000Eu);
constexpr Result kUnsupported = static_cast<Result>(0x80004001u);
inline bool Succeeded(Result r) { return r >= 0; }

// --- numeric codes ------------------------------------------------------------

using Format = uint32_t;  // DXGI_FORMAT numbering
constexpr Format kFormatUnknown = 0;
constexpr Format kFormatR32G32B32A32Float = 2;
constexpr Format kFormatR32G32B32Float = 6;  // vertex input only
constexpr Format kFormatR32G32Float = 16;    // vertex input only
constexpr Format kFormatR8G8B8A8Typeless = 27;
constexpr Format kFormatR8G8B8A8Unorm = 28;
constexpr Format kFormatR8G8B8A8UnormSrgb = 29;
constexpr Format kFormatR32Float = 41;
constexpr Format kFormatR32Uint = 42;  // index buffers
constexpr Format kFormatD24UnormS8Uint = 45;
constexpr Format kFormatR16Uint = 57;  // index buffers

enum BindFlag : uint32_t {
  kBindVertexBuffer = 0x1,
  kBindIndexBuffer = 0x2,
  kBindConstantBuffer = 0x4,
  kBindShaderResource = 0x8,
  kBindRenderTarget = 0x20,
  kBindDepthStencil = 0x40,
  kBindUnorderedAccess = 0x80,
};

enum class Usage : uint32_t { Default = 0, Immutable = 1, Dynamic = 2, Staging = 3 };
constexpr uint32_t kCpuAccessWrite = 0x10000;
constexpr uint32_t kCpuAccessRead = 0x20000;

enum class MapType : uint32_t { Read = 1, Write = 2, ReadWrite = 3, WriteDiscard = 4, WriteNoOverwrite = 5 };

using PrimitiveTopology = uint32_t;  // D3D11_PRIMITIVE_TOPOLOGY numbering
constexpr PrimitiveTopology kTopologyUndefined = 0;
constexpr PrimitiveTopology kTopologyPointList = 1;
constexpr PrimitiveTopology kTopologyLineList = 2;
constexpr PrimitiveTopology kTopologyLineStrip = 3;
constexpr PrimitiveTopology kTopologyTriangleList = 4;
constexpr PrimitiveTopology kTopologyTriangleStrip = 5;

// Texture2DDesc::MiscFlags: the copies a texture takes part in, stated when
// it is made so that its image carries no use it never has. These are the
// layer's own bits (Direct3D lets any texture be copied); no other misc
// flag is taken. Initial data needs neither: its upload is the layer's.
//  - kMiscCopySource: copied (CopyResource) or blitted (BlitScaled) from, or
//    read back (ReadBack, StartReadBack);
//  - kMiscCopyDestination: copied or blitted into.
// A copy, blit or read-back of a texture not made for it does nothing (the
// read-back returns kInvalidArg) and says the rule it broke.
constexpr uint32_t kMiscCopySource = 0x10000000;
constexpr uint32_t kMiscCopyDestination = 0x20000000;

constexpr uint32_t kClearDepth = 0x1;
constexpr uint32_t kClearStencil = 0x2;
constexpr uint32_t kAppendAlignedElement = 0xFFFFFFFFu;

// --- descriptions ---------------------------------------------------------------

struct SampleDesc {
  uint32_t Count = 1;
  uint32_t Quality = 0;
};

struct Texture2DDesc {
  uint32_t Width = 0;
  uint32_t Height = 0;
  uint32_t MipLevels = 1;  // only 1 is supported
  uint32_t ArraySize = 1;  // only 1 is supported
  ::gpu::Format Format = kFormatUnknown;
  ::gpu::SampleDesc SampleDesc;  // only {1, 0} is supported
  ::gpu::Usage Usage = Usage::Default;
  uint32_t BindFlags = 0;
  uint32_t CPUAccessFlags = 0;
  uint32_t MiscFlags = 0;
};

struct BufferDesc {
  uint32_t ByteWidth = 0;
  ::gpu::Usage Usage = Usage::Default;
  uint32_t BindFlags = 0;
  uint32_t CPUAccessFlags = 0;
  uint32_t MiscFlags = 0;
  uint32_t StructureByteStride = 0;
};

struct SubresourceData {
  const void* pSysMem = nullptr;
  uint32_t SysMemPitch = 0;  // bytes from one row to the next (textures)
  uint32_t SysMemSlicePitch = 0;
};

// Views: Format kFormatUnknown means "the texture's format". Only 2-D, mip 0.
struct ShaderResourceViewDesc {
  ::gpu::Format Format = kFormatUnknown;
  uint32_t MostDetailedMip = 0;
  uint32_t MipLevels = 1;
};
struct RenderTargetViewDesc {
  ::gpu::Format Format = kFormatUnknown;
  uint32_t MipSlice = 0;
};
struct UnorderedAccessViewDesc {
  ::gpu::Format Format = kFormatUnknown;
  uint32_t MipSlice = 0;
};
struct DepthStencilViewDesc {
  ::gpu::Format Format = kFormatUnknown;
  uint32_t Flags = 0;
  uint32_t MipSlice = 0;
};

enum class Filter : uint32_t { MinMagMipPoint = 0, MinMagLinearMipPoint = 0x14, MinMagMipLinear = 0x15 };
enum class AddressMode : uint32_t { Wrap = 1, Mirror = 2, Clamp = 3, Border = 4 };
enum class ComparisonFunc : uint32_t {
  Never = 1,
  Less = 2,
  Equal = 3,
  LessEqual = 4,
  Greater = 5,
  NotEqual = 6,
  GreaterEqual = 7,
  Always = 8
};

// Defaults are Direct3D 11's default sampler description.
struct SamplerDesc {
  ::gpu::Filter Filter = Filter::MinMagMipLinear;
  AddressMode AddressU = AddressMode::Clamp;
  AddressMode AddressV = AddressMode::Clamp;
  AddressMode AddressW = AddressMode::Clamp;
  float MipLODBias = 0.0f;
  uint32_t MaxAnisotropy = 1;
  ::gpu::ComparisonFunc ComparisonFunc = ComparisonFunc::Never;
  float BorderColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float MinLOD = -3.402823466e+38f;
  float MaxLOD = 3.402823466e+38f;
};

enum class FillMode : uint32_t { Wireframe = 2, Solid = 3 };
enum class CullMode : uint32_t { None = 1, Front = 2, Back = 3 };

// Defaults are Direct3D 11's default rasteriser description.
struct RasterizerDesc {
  ::gpu::FillMode FillMode = FillMode::Solid;
  ::gpu::CullMode CullMode = CullMode::Back;
  bool FrontCounterClockwise = false;
  int32_t DepthBias = 0;
  float DepthBiasClamp = 0.0f;
  float SlopeScaledDepthBias = 0.0f;
  bool DepthClipEnable = true;
  bool ScissorEnable = false;
  bool MultisampleEnable = false;
  bool AntialiasedLineEnable = false;
};

enum class InputClassification : uint32_t { PerVertex = 0, PerInstance = 1 };

struct InputElementDesc {
  const char* SemanticName = nullptr;
  uint32_t SemanticIndex = 0;
  ::gpu::Format Format = kFormatUnknown;
  uint32_t InputSlot = 0;
  uint32_t AlignedByteOffset = 0;  // or kAppendAlignedElement
  InputClassification InputSlotClass = InputClassification::PerVertex;
  uint32_t InstanceDataStepRate = 0;
};

struct Viewport {
  float TopLeftX = 0.0f;
  float TopLeftY = 0.0f;
  float Width = 0.0f;
  float Height = 0.0f;
  float MinDepth = 0.0f;
  float MaxDepth = 1.0f;
};

// A rectangle of texels: left and top inside, right and bottom just past it.
struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

struct MappedSubresource {
  void* pData = nullptr;
  uint32_t RowPitch = 0;
  uint32_t DepthPitch = 0;
};

struct Rational {
  uint32_t Numerator = 0;
  uint32_t Denominator = 0;
};

// One display mode as the display reports it.
struct ModeDesc {
  uint32_t Width = 0;
  uint32_t Height = 0;
  Rational RefreshRate;
  ::gpu::Format Format = kFormatUnknown;
  uint32_t ScanlineOrdering = 0;
  uint32_t Scaling = 0;
};

// --- objects --------------------------------------------------------------------

class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  uint32_t AddRef();
  uint32_t Release();  // frees the object when the count reaches zero

 protected:
  Object();  // one reference, for the creator
  virtual ~Object() = default;

 private:
  uint32_t refs_ = 1;
};

class Device;

class Resource : public Object {
 public:
  // The device the resource was made on, with a reference added; null once
  // that device is gone. A runtime handed the resource finds the device (and
  // through it the context) this way.
  virtual void GetDevice(Device** out) const = 0;
};

class Texture2D : public Resource {
 public:
  virtual void GetDesc(Texture2DDesc* desc) const = 0;
};

class Buffer : public Resource {
 public:
  virtual void GetDesc(BufferDesc* desc) const = 0;
};

class View : public Object {
 public:
  // The resource the view was made on (no reference added).
  virtual Resource* GetResource() const = 0;
};
class ShaderResourceView : public View {};
class RenderTargetView : public View {};
class UnorderedAccessView : public View {};
class DepthStencilView : public View {};

class SamplerState : public Object {};
class RasterizerState : public Object {};
class InputLayout : public Object {};
class VertexShader : public Object {};
class PixelShader : public Object {};
class GeometryShader : public Object {};
class ComputeShader : public Object {};

// A block of bytes: compiled shader code, or a compiler's error text.
class Blob : public Object {
 public:
  virtual const void* GetBufferPointer() const = 0;
  virtual size_t GetBufferSize() const = 0;
};

// The immediate context: all state setting, drawing and dispatching. State is
// kept per slot exactly as Direct3D 11 keeps it, and persists until replaced.
class DeviceContext : public Object {
 public:
  virtual void ClearRenderTargetView(RenderTargetView* view, const float colour[4]) = 0;
  virtual void ClearDepthStencilView(DepthStencilView* view, uint32_t clearFlags, float depth, uint8_t stencil) = 0;
  // The contents of the view's texture are no longer needed: a rendering
  // pass that drew into it just before does not store them (the pass ends
  // here; later draws start one of their own and are kept), a clear still
  // waiting is dropped, and the next use of the texture finds its contents
  // undefined. For a depth buffer nothing reads after the pass.
  virtual void DiscardView(View* view) = 0;

  virtual void OMSetRenderTargets(uint32_t count, RenderTargetView* const* views, DepthStencilView* depth) = 0;
  virtual void RSSetViewports(uint32_t count, const Viewport* viewports) = 0;
  virtual void RSSetState(RasterizerState* state) = 0;

  virtual void IASetInputLayout(InputLayout* layout) = 0;
  virtual void IASetVertexBuffers(uint32_t startSlot, uint32_t count, Buffer* const* buffers, const uint32_t* strides,
                                  const uint32_t* offsets) = 0;
  virtual void IASetIndexBuffer(Buffer* buffer, Format format, uint32_t offset) = 0;
  virtual void IASetPrimitiveTopology(PrimitiveTopology topology) = 0;

  virtual void VSSetShader(VertexShader* shader) = 0;
  virtual void VSSetConstantBuffers(uint32_t startSlot, uint32_t count, Buffer* const* buffers) = 0;
  virtual void VSSetShaderResources(uint32_t startSlot, uint32_t count, ShaderResourceView* const* views) = 0;
  virtual void VSSetSamplers(uint32_t startSlot, uint32_t count, SamplerState* const* samplers) = 0;

  virtual void GSSetShader(GeometryShader* shader) = 0;
  virtual void GSSetConstantBuffers(uint32_t startSlot, uint32_t count, Buffer* const* buffers) = 0;
  virtual void GSSetShaderResources(uint32_t startSlot, uint32_t count, ShaderResourceView* const* views) = 0;
  virtual void GSSetSamplers(uint32_t startSlot, uint32_t count, SamplerState* const* samplers) = 0;

  virtual void PSSetShader(PixelShader* shader) = 0;
  virtual void PSSetConstantBuffers(uint32_t startSlot, uint32_t count, Buffer* const* buffers) = 0;
  virtual void PSSetShaderResources(uint32_t startSlot, uint32_t count, ShaderResourceView* const* views) = 0;
  virtual void PSSetSamplers(uint32_t startSlot, uint32_t count, SamplerState* const* samplers) = 0;

  virtual void CSSetShader(ComputeShader* shader) = 0;
  virtual void CSSetConstantBuffers(uint32_t startSlot, uint32_t count, Buffer* const* buffers) = 0;
  virtual void CSSetShaderResources(uint32_t startSlot, uint32_t count, ShaderResourceView* const* views) = 0;
  virtual void CSSetSamplers(uint32_t startSlot, uint32_t count, SamplerState* const* samplers) = 0;
  virtual void CSSetUnorderedAccessViews(uint32_t startSlot, uint32_t count, UnorderedAccessView* const* views,
                                         const uint32_t* initialCounts) = 0;

  // Draws with no vertex or pixel shader, no topology, no viewport, no
  // render target or a vertex input the input layout does not supply draw
  // nothing. Empty resource slots a shader reads give zeros, as in Direct3D;
  // a texture bound for reading and as this draw's target reads as empty.
  // Dispatch with no shader or a zero group count does nothing.
  virtual void Draw(uint32_t vertexCount, uint32_t startVertex) = 0;
  virtual void DrawInstanced(uint32_t vertexCountPerInstance, uint32_t instanceCount, uint32_t startVertex,
                             uint32_t startInstance) = 0;
  // Vertices from the bound index buffer (16- or 32-bit), each index plus
  // baseVertex. Without an index buffer, or with indices past its end, the
  // draw draws nothing.
  virtual void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) = 0;
  virtual void DrawIndexedInstanced(uint32_t indexCountPerInstance, uint32_t instanceCount, uint32_t startIndex,
                                    int32_t baseVertex, uint32_t startInstance) = 0;
  virtual void Dispatch(uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ) = 0;

  // Dynamic buffers: WriteDiscard hands out fresh memory every call.
  virtual Result Map(Resource* resource, uint32_t subresource, MapType type, uint32_t flags,
                     MappedSubresource* mapped) = 0;
  virtual void Unmap(Resource* resource, uint32_t subresource) = 0;

  // Textures: the source made with kMiscCopySource, the destination with
  // kMiscCopyDestination (see there).
  virtual void CopyResource(Resource* destination, Resource* source) = 0;
  // The whole of `source` into `to` of `destination`, scaled with linear
  // filtering, as a mirror window shows an eye image. Stored values keep
  // their bytes across the 8-bit RGBA formats: an sRGB texture's land in a
  // UNORM one as they are, so the display shows what the headset does.
  // Nothing happens for a rectangle that is empty or not inside the
  // destination, or for depth textures; the textures need the copy flags
  // CopyResource does.
  virtual void BlitScaled(Texture2D* destination, const Rect& to, Texture2D* source) = 0;

  // Submits everything recorded so far and waits for the GPU to finish it
  // (tests and benchmarks; a frame never needs it).
  virtual void Flush() = 0;

  // Test and compositor helper: submits, waits, and copies a 2-D texture's
  // texels (mip 0) into `texels`, rows tightly packed, top row first. The
  // texture must have been made with kMiscCopySource.
  virtual Result ReadBack(Texture2D* texture, std::vector<uint8_t>* texels) = 0;

  // The same in two halves, so that the CPU reads frame k while the GPU draws
  // frame k+1. StartReadBack records the copy of the texture as it is at this
  // point of the command stream (it runs with the next submission, which it
  // does not force) and names it in *id. FinishReadBack(id) waits only for the
  // submission that holds that copy (submitting it first if it is still being
  // recorded), fills `texels` as ReadBack does and lets the name go. Each
  // started read-back keeps a buffer of its own until it is finished; one
  // never finished is let go with the context.
  virtual Result StartReadBack(Texture2D* texture, uint64_t* id) = 0;
  virtual Result FinishReadBack(uint64_t id, std::vector<uint8_t>* texels) = 0;
};

class Device : public Object {
 public:
  virtual Result CreateTexture2D(const Texture2DDesc* desc, const SubresourceData* initialData, Texture2D** out) = 0;
  virtual Result CreateBuffer(const BufferDesc* desc, const SubresourceData* initialData, Buffer** out) = 0;
  virtual Result CreateShaderResourceView(Resource* resource, const ShaderResourceViewDesc* desc,
                                          ShaderResourceView** out) = 0;
  virtual Result CreateRenderTargetView(Resource* resource, const RenderTargetViewDesc* desc,
                                        RenderTargetView** out) = 0;
  virtual Result CreateUnorderedAccessView(Resource* resource, const UnorderedAccessViewDesc* desc,
                                           UnorderedAccessView** out) = 0;
  virtual Result CreateDepthStencilView(Resource* resource, const DepthStencilViewDesc* desc,
                                        DepthStencilView** out) = 0;
  virtual Result CreateSamplerState(const SamplerDesc* desc, SamplerState** out) = 0;
  virtual Result CreateRasterizerState(const RasterizerDesc* desc, RasterizerState** out) = 0;

  // Checks the elements against the vertex shader's input signature carried in
  // `shaderCode` the way Direct3D 11 does: every input the shader reads must be
  // supplied with a matching semantic, index and compatible format, or the
  // call fails with kInvalidArg.
  virtual Result CreateInputLayout(const InputElementDesc* elements, uint32_t count, const void* shaderCode,
                                   size_t codeSize, InputLayout** out) = 0;

  // `code` is a blob produced by ShaderCompiler for the matching profile.
  virtual Result CreateVertexShader(const void* code, size_t size, VertexShader** out) = 0;
  virtual Result CreatePixelShader(const void* code, size_t size, PixelShader** out) = 0;
  virtual Result CreateGeometryShader(const void* code, size_t size, GeometryShader** out) = 0;
  virtual Result CreateComputeShader(const void* code, size_t size, ComputeShader** out) = 0;

  virtual void GetImmediateContext(DeviceContext** out) = 0;  // adds a reference

  // Supported depth format standing in for D24S8 on devices that lack it is
  // chosen inside; callers always ask for kFormatD24UnormS8Uint.
};

// The window layer's handle a swap chain presents into.
using NativeWindow = platform::NativeWindow;

struct SwapChainDesc {
  ModeDesc BufferDesc;  // Width, Height, Format (28), refresh rate 0/0 = any
  ::gpu::SampleDesc SampleDesc;
  uint32_t BufferUsage = 0x20;  // render-target output
  uint32_t BufferCount = 1;
  NativeWindow* OutputWindow = nullptr;
  bool Windowed = true;     // false: the window is made full-screen
  uint32_t SwapEffect = 0;  // discard
  uint32_t Flags = 0;
};

class SwapChain : public Object {
 public:
  // Buffer 0 is the back buffer to draw into; it stays valid across Present.
  virtual Result GetBuffer(uint32_t index, Texture2D** out) = 0;
  // syncInterval 1 waits for a vertical blank (paced at the display's refresh
  // rate where the presentation engine does not throttle, as under Xvfb); 0
  // never waits: the window shows the newest image in a mode that replaces
  // or tears where it has one, and a frame presented while no image is free
  // is not shown (its work still runs).
  virtual Result Present(uint32_t syncInterval, uint32_t flags) = 0;
};

class VulkanCreator;  // gpu/VulkanInterop.h

// Submits what `context` has recorded and ends a frame: waits, if need be,
// for the frame before this one (never for this one), so that at most two
// frames are in flight. A swap chain's Present does this itself; a loop that
// draws frames without presenting (a capture, a benchmark) calls it instead.
void EndFrame(DeviceContext* context);

// Creates the device and its immediate context; with a non-null `desc` also a
// swap chain for desc->OutputWindow. A null `swapChain` out with a null desc
// makes a headless device (tests, offline tools). A `creator` makes the Vulkan
// instance and device in the layer's place (a headset runtime sharing them).
Result CreateDeviceAndSwapChain(const SwapChainDesc* desc, SwapChain** swapChain, Device** device,
                                DeviceContext** context, VulkanCreator* creator = nullptr);
inline Result CreateDevice(Device** device, DeviceContext** context) {
  return CreateDeviceAndSwapChain(nullptr, nullptr, device, context);
}

// Whether `device` can make a width x height texture of `format`: each side
// within the device's largest image and the texels within what one
// allocation may hold. False with the limit that stops it in *why.
bool TextureFits(Device* device, uint32_t width, uint32_t height, Format format, std::string* why);

// --- diagnostics and test hooks ----------------------------------------------

// Validation messages (errors and warnings) the Vulkan validation layer has
// reported since the last call; the layer is enabled when VELL_GPU_VALIDATION=1
// or when the test harness turns it on. Each message is also printed to stderr.
std::vector<std::string> TakeValidationMessages();
void EnableValidation(bool enable);  // before the first device creation
// Whether validation is on, by VELL_GPU_VALIDATION=1 or the test harness.
bool ValidationEnabled();
// A fault the layers above find in their own use of the GPU (a constant no
// shader declares): printed and kept with the validation layer's messages,
// so whatever checks those sees it too.
void ReportValidationFinding(const std::string& message);

// Test hook: textures made while this is on may be copied, blitted and read
// back whatever their misc flags say, so that a test can look at a target
// its program never reads back. Off by default; programs never turn it on.
void MakeTexturesCopyable(bool copyable);

// Failure injection: the Nth object creation (counting from 1 after the call,
// across every Create* of Device and the swap chain's GetBuffer) returns kFail.
// Also read once from VELL_GPU_FAIL_AT=N, counting from the process's first
// creation. 0 ends the injection a call asked for: VELL_GPU_FAIL_AT's failure,
// if one is set and not yet reached, applies again.
void InjectCreationFailure(uint32_t nth);
uint32_t CreationCount();  // object creations attempted so far
// Object creations refused or failed so far (each said on stderr: the first
// always, every one under VELL_GPU_VALIDATION=1). The layer cannot tell what
// its caller does without the object; the caller says so.
uint32_t FailedCreations();

// Object accounting, for tests of the owners above the layer: from
// StartObjectAccount to FinishObjectAccount every object made is also held by
// the account, so no release frees it early and a release too many is seen
// instead of freeing it twice. Finish drops the account's holds, newest object
// first (a view lets go of its texture as it goes), and says what the owners
// left: objects someone still references, and objects released more often
// than they were referenced.
struct ObjectAccount {
  uint32_t made = 0;
  uint32_t stillHeld = 0;
  uint32_t releasedTooOften = 0;
};
void StartObjectAccount();
ObjectAccount FinishObjectAccount();

// What a device's queue has done so far: submissions, the CPU's waits for the
// GPU (how many of them were for the newest submission, which a steady frame
// never needs) and the time those waits blocked. Zeros for a null device.
// Also what was recorded: rendering passes, the attachments those passes
// did not store (discarded, DeviceContext::DiscardView) and image barriers.
struct QueueCounts {
  uint64_t submissions = 0;
  uint64_t waits = 0;
  uint64_t waitsForNewest = 0;
  double blockedSeconds = 0;
  uint64_t passes = 0;
  uint64_t attachmentsNotStored = 0;
  uint64_t imageBarriers = 0;
};
QueueCounts GetQueueCounts(Device* device);

// Graphics and compute pipelines built so far, process-wide; a draw that
// repeats an earlier state combination reuses its pipeline and adds nothing.
uint32_t PipelinesCreated();

// HLSL sources compiled so far, process-wide. A source compiled before, by
// this run or an earlier one, comes from the compiled-shader cache in the
// user's cache folder and adds nothing (gpu/README.md, "Caches").
uint32_t ShadersCompiled();

// The draws and dispatches `context` has dropped instead of recording (no
// shader, viewport, target, topology, a lost GPU, ...), one line per reason
// with a non-zero count, as "draws skipped, no viewport: 3". With
// VELL_GPU_VALIDATION=1 the device prints these lines as it goes.
std::vector<std::string> SkippedWork(DeviceContext* context);

}  // namespace gpu
