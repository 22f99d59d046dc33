// Why a creating call gave no object, or a copy did nothing: one named
// reason per rule the layer checks, each with the Result it returns and the
// text it prints. Every refused creation goes through diag::Refuse, so with
// VELL_GPU_VALIDATION=1 each one says why, as "gpu: CreateTexture2D refused:
// a width or height of zero"; a refused copy goes through diag::RefuseCall.
#pragma once

#include "gpu/impl/Private.h"

#include <cstdint>

#include "gpu/Gpu.h"

namespace gpu {

enum class Refusal : uint8_t {
  None,  // not a refusal: the description passed
  // Any call.
  NoOutPointer,
  NoDescription,
  Injected,
  OutOfMemory,
  UploadFailed,
  // Textures (also the swap chain's back buffer and wrapped images).
  UnknownTextureFormat,
  EmptyTexture,
  TextureTooLarge,
  MipLevels,
  ArraySlices,
  Multisampled,
  TextureCpuAccess,
  TextureBufferBinding,
  DepthFormatNotBoundAsDepth,
  DepthBindingOfColourFormat,
  DepthAlsoBoundOtherwise,
  SrgbUnorderedAccess,
  ImmutableWithoutData,
  ImmutableBoundForWriting,
  InitialDataForDepth,
  RowPitchTooSmall,
  FormatNotOnDevice,
  UnknownMiscFlags,
  ImmutableCopyDestination,
  TextureUsedNowhere,
  // Buffers.
  EmptyBuffer,
  BufferTextureBinding,
  ConstantsNotWholeRegisters,
  ConstantsTooLarge,
  DynamicNotWritable,
  StagingBound,
  StagingWithoutCpuAccess,
  BoundNowhere,
  // Views.
  NotATexture,
  TextureNotBoundForView,
  ViewFormat,
  ViewMips,
  DepthViewFlags,
  // States.
  FillMode,
  CullMode,
  // Input layouts.
  NoElements,
  TooManyElements,
  LayoutCodeNotVertexShader,
  NoSemanticName,
  VertexFormat,
  InputSlotPast15,
  Classification,
  PerVertexStepRate,
  InstanceStepRate,
  SlotBothClasses,
  ElementOffset,
  DuplicateSemantic,
  ShaderInputMissing,
  ShaderInputNumberKind,
  // Shaders.
  NotCompiledCode,
  WrongStage,
  NoGeometryShaders,
  ShaderModuleFailed,
  // Devices, swap chains and wrapped images.
  NoDeviceOutPointer,
  NoSwapChainOutPointer,
  NoOutputWindow,
  NoVulkanDevice,
  NoCommandBuffer,
  BufferIndex,
  NoBackBuffer,
  NotThisLayersDevice,
  NoImage,
  ImageFormat,
  // Copies and read-backs (the calls do nothing; the reason is said as a
  // validation finding).
  NotACopySource,
  NotACopyDestination,
  kCount,
};

struct RefusalInfo {
  Result result;
  const char* text;
};

// The Result and the text of `reason`, both from one switch.
RefusalInfo Describe(Refusal reason);

}  // namespace gpu
