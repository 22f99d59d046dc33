/*
 * Pairs a refusal reason with the Result the call returns and the words that explain it. Describe
 * keeps no state and hands out string literals, so a RefusalInfo can be copied and kept freely.
 * kInvalidArg marks a request that breaks a rule, kUnsupported one outside what the layer or the
 * device offers, and kFail or kOutOfMemory work that did not succeed. The texts are fragments that
 * follow a colon in the printed message, hence no capital or full stop.
 */
#include "gpu/impl/Refusal.h"

namespace gpu {

// A switch rather than a table in enum order: each reason sits beside its
// Result and text, and the compiler names a reason that has none.
RefusalInfo Describe(Refusal reason) {
  // Keep this without a default label: one would silence the compiler's warning about an
  // enumerator that has no case.
  switch (reason) {
    // The only reason that maps to kOk, so a check that found nothing wrong can be described like
    // the others.
    case Refusal::None:
      return {kOk, "no refusal"};
    case Refusal::NoOutPointer:
      return {kInvalidArg, "no out pointer"};
    case Refusal::NoDescription:
      return {kInvalidArg, "no description"};
    case Refusal::Injected:
      return {kFail, "the injected failure (VELL_GPU_FAIL_AT or InjectCreationFailure)"};
    // The only reason that gives kOutOfMemory, which lets a caller tell exhausted memory from
    // other failures.
    case Refusal::OutOfMemory:
      return {kOutOfMemory, "the GPU could not allocate it"};
    case Refusal::UploadFailed:
      return {kFail, "its initial data could not be copied to the GPU"};

    case Refusal::UnknownTextureFormat:
      return {kInvalidArg, "a format this layer makes no textures of"};
    case Refusal::EmptyTexture:
      return {kInvalidArg, "a width or height of zero"};
    case Refusal::TextureTooLarge:
      return {kInvalidArg, "a side longer than the device's largest image"};
    // The wording covers 0 as well, which in Direct3D asks for a full mip chain.
    case Refusal::MipLevels:
      return {kUnsupported, "mip levels other than 1"};
    case Refusal::ArraySlices:
      return {kUnsupported, "an array size other than 1"};
    case Refusal::Multisampled:
      return {kUnsupported, "a sample description other than one sample, quality 0"};
    case Refusal::TextureCpuAccess:
      return {kUnsupported, "dynamic or staging usage (textures are for the GPU only)"};
    case Refusal::TextureBufferBinding:
      return {kInvalidArg, "a vertex, index or constant buffer bind flag"};
    // This reason and the next two form one rule: a depth format and the depth-stencil flag come
    // together or not at all, and no other binding joins them.
    case Refusal::DepthFormatNotBoundAsDepth:
      return {kInvalidArg, "a depth format without the depth-stencil bind flag"};
    case Refusal::DepthBindingOfColourFormat:
      return {kInvalidArg, "the depth-stencil bind flag on a format that is not a depth format"};
    case Refusal::DepthAlsoBoundOtherwise:
      return {kInvalidArg, "a depth format also bound for reading, rendering or unordered access"};
    case Refusal::SrgbUnorderedAccess:
      return {kInvalidArg, "unordered access to an sRGB format"};
    case Refusal::ImmutableWithoutData:
      return {kInvalidArg, "immutable usage without initial data"};
    case Refusal::ImmutableBoundForWriting:
      return {kInvalidArg, "immutable usage bound for more than reading"};
    case Refusal::InitialDataForDepth:
      return {kInvalidArg, "initial data for a depth format"};
    // For example, 100 texels of 4 bytes need 400 bytes, so a pitch of 396 is too small. A larger
    // pitch is only padding between rows.
    case Refusal::RowPitchTooSmall:
      return {kInvalidArg, "an initial data row pitch shorter than a row of texels"};
    // The answer depends on the GPU, so the same description may pass on another device.
    case Refusal::FormatNotOnDevice:
      return {kUnsupported, "a format this device cannot use for these bind flags"};
    case Refusal::UnknownMiscFlags:
      return {kUnsupported, "a misc flag other than copy source and copy destination"};
    // A copy into the texture would change contents that immutable usage fixes at creation, just
    // as a writable binding would.
    case Refusal::ImmutableCopyDestination:
      return {kInvalidArg, "immutable usage with the copy-destination flag"};
    case Refusal::TextureUsedNowhere:
      return {kInvalidArg, "no bind flags, copy flags or initial data: a texture nothing can use"};

    case Refusal::EmptyBuffer:
      return {kInvalidArg, "a byte width of zero"};
    case Refusal::BufferTextureBinding:
      return {kUnsupported, "a bind flag other than vertex, index or constant buffer"};
    // 20 bytes is a register and a quarter and is refused; 32 bytes is two whole registers.
    case Refusal::ConstantsNotWholeRegisters:
      return {kInvalidArg, "a constant buffer that is not a whole number of 16-byte registers"};
    // The limit is 4096 registers of 16 bytes. 65536 itself passes, and the next whole-register
    // size, 65552, does not.
    case Refusal::ConstantsTooLarge:
      return {kInvalidArg, "a constant buffer larger than 65536 bytes"};
    case Refusal::DynamicNotWritable:
      return {kInvalidArg, "dynamic usage without CPU write access"};
    // Staging buffers serve the CPU and copies: they take no bind flags and need CPU access, while
    // other buffers need at least one bind flag.
    case Refusal::StagingBound:
      return {kInvalidArg, "a staging buffer with bind flags"};
    case Refusal::StagingWithoutCpuAccess:
      return {kInvalidArg, "a staging buffer without CPU access"};
    case Refusal::BoundNowhere:
      return {kInvalidArg, "no bind flags on a buffer that is not a staging buffer"};

    case Refusal::NotATexture:
      return {kInvalidArg, "a resource that is not a texture of this layer"};
    case Refusal::TextureNotBoundForView:
      return {kInvalidArg, "a texture made without this view's bind flag"};
    case Refusal::ViewFormat:
      return {kInvalidArg, "a view format that does not fit the texture's (a typeless texture needs a typed view)"};
    case Refusal::ViewMips:
      return {kInvalidArg, "a mip range other than mip 0 alone"};
    case Refusal::DepthViewFlags:
      return {kInvalidArg, "depth-stencil view flags (read-only views are not made here)"};

    case Refusal::FillMode:
      return {kInvalidArg, "a fill mode that is neither solid nor wireframe"};
    case Refusal::CullMode:
      return {kInvalidArg, "a cull mode that is not none, front or back"};

    case Refusal::NoElements:
      return {kInvalidArg, "no input elements"};
    // 32 elements are still accepted; the 33rd is one too many.
    case Refusal::TooManyElements:
      return {kInvalidArg, "more than 32 input elements"};
    case Refusal::LayoutCodeNotVertexShader:
      return {kInvalidArg, "shader code that is not a compiled vertex shader"};
    case Refusal::NoSemanticName:
      return {kInvalidArg, "an input element without a semantic name"};
    case Refusal::VertexFormat:
      return {kInvalidArg, "an input element format vertices cannot have"};
    // Slots count from 0, so sixteen are usable.
    case Refusal::InputSlotPast15:
      return {kInvalidArg, "an input slot past 15"};
    case Refusal::Classification:
      return {kInvalidArg, "an input classification neither per vertex nor per instance"};
    case Refusal::PerVertexStepRate:
      return {kInvalidArg, "a per-vertex element with an instance step rate"};
    // A rate of 0 on a per-instance element falls here too, since only 1 is accepted.
    case Refusal::InstanceStepRate:
      return {kUnsupported, "an instance step rate other than 1"};
    // Vulkan sets the input rate on the whole vertex binding, not on each attribute, so one slot
    // cannot advance both ways.
    case Refusal::SlotBothClasses:
      return {kInvalidArg, "one input slot both per vertex and per instance"};
    // Two checks share this reason: an offset of 6 fails the first, while 8 passes it and must
    // still be within the device's limit.
    case Refusal::ElementOffset:
      return {kInvalidArg, "an element offset not a multiple of 4 or past the device's largest"};
    // InputLayoutImpl::Find returns the first match on name and index, so a second such element
    // could never be reached.
    case Refusal::DuplicateSemantic:
      return {kInvalidArg, "two input elements with the same semantic and index"};
    // Only this direction is a refusal: no reason here covers an element that the shader does not
    // read.
    case Refusal::ShaderInputMissing:
      return {kInvalidArg, "a vertex shader input no element supplies"};
    // Vulkan does not convert between integer and float when it feeds an attribute to a shader, so
    // the two kinds have to agree.
    case Refusal::ShaderInputNumberKind:
      return {kInvalidArg, "a vertex shader input and its element differ in integer or float"};

    case Refusal::NotCompiledCode:
      return {kInvalidArg, "code that is not a shader compiled by this layer"};
    case Refusal::WrongStage:
      return {kInvalidArg, "code compiled for another shader stage"};
    // Geometry shaders are an optional Vulkan feature, so valid code can still be refused on some
    // devices.
    case Refusal::NoGeometryShaders:
      return {kUnsupported, "a geometry shader on a device without them"};
    case Refusal::ShaderModuleFailed:
      return {kFail, "Vulkan did not make the shader module"};

    case Refusal::NoDeviceOutPointer:
      return {kInvalidArg, "no device out pointer"};
    case Refusal::NoSwapChainOutPointer:
      return {kInvalidArg, "a swap chain description without a swap chain out pointer"};
    case Refusal::NoOutputWindow:
      return {kInvalidArg, "no output window, or one without an SDL window"};
    case Refusal::NoVulkanDevice:
      return {kFail, "no Vulkan device could be made"};
    case Refusal::NoCommandBuffer:
      return {kFail, "the immediate context's command buffer could not be made"};
    case Refusal::BufferIndex:
      return {kInvalidArg, "a buffer index other than 0"};
    case Refusal::NoBackBuffer:
      return {kInvalidArg, "a swap chain without a back buffer"};
    case Refusal::NotThisLayersDevice:
      return {kInvalidArg, "no device, or one this layer did not make"};
    case Refusal::NoImage:
      return {kInvalidArg, "no image"};
    case Refusal::ImageFormat:
      return {kInvalidArg, "an image format that does not fit the texture format"};

    // Copy rights are fixed when a texture is created, so the flag named here belongs in the
    // creating call, not in the copy.
    case Refusal::NotACopySource:
      return {kInvalidArg, "a texture made without kMiscCopySource copied, blitted or read back from"};
    case Refusal::NotACopyDestination:
      return {kInvalidArg, "a texture made without kMiscCopyDestination copied or blitted into"};
    // Not a reason but the end marker, listed so that the switch names every enumerator.
    case Refusal::kCount:
      break;
  }
  // Reached by kCount or by a number cast to Refusal that matches no case. It reports failure, so
  // a bad value is never taken for success.
  return {kFail, "an unnamed reason"};
}

}  // namespace gpu
