/*
 * Builds Vulkan pipelines the first time a state combination is asked for and hands back the
 * stored entry from then on. Graphics and compute lookups both go through one layout table keyed
 * by shader ids, so pipelines that differ only in fixed state share a pipeline layout. Failures
 * are stored like successes: an entry with a null handle tells the caller to skip the draw or
 * dispatch. The layout table owns the layout handles, pipeline entries only copy them, and the
 * destructor releases everything.
 */
#include "gpu/impl/PipelineCache.h"

#include <algorithm>
#include <vector>

#include "gpu/impl/Diagnostics.h"
#include "gpu/impl/Formats.h"

namespace gpu {

// Textures and samplers map to separate descriptor types because Direct3D binds them in separate
// slots; a combined image sampler would tie each pair together. Vulkan requires a descriptor
// written to a binding to have the type its layout declared, so writers must agree with this
// mapping.
VkDescriptorType DescriptorType(SlotKind kind) {
  switch (kind) {
    case SlotKind::ConstantBuffer:
      return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    case SlotKind::Texture:
      return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
    case SlotKind::Sampler:
      return VK_DESCRIPTOR_TYPE_SAMPLER;
    case SlotKind::Uav:
      return VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
  }
  return VK_DESCRIPTOR_TYPE_SAMPLER;
}

VkShaderStageFlagBits StageBit(ShaderStage stage) {
  switch (stage) {
    case ShaderStage::Vertex:
      return VK_SHADER_STAGE_VERTEX_BIT;
    case ShaderStage::Geometry:
      return VK_SHADER_STAGE_GEOMETRY_BIT;
    case ShaderStage::Pixel:
      return VK_SHADER_STAGE_FRAGMENT_BIT;
    case ShaderStage::Compute:
      return VK_SHADER_STAGE_COMPUTE_BIT;
  }
  return VK_SHADER_STAGE_ALL;
}

namespace {

// Returns false for a topology not listed here, the undefined one included, and leaves `out`
// unwritten, so the caller must test the result before reading it.
bool MapTopology(PrimitiveTopology t, VkPrimitiveTopology* out) {
  switch (t) {
    case kTopologyPointList:
      *out = VK_PRIMITIVE_TOPOLOGY_POINT_LIST;
      return true;
    case kTopologyLineList:
      *out = VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
      return true;
    case kTopologyLineStrip:
      *out = VK_PRIMITIVE_TOPOLOGY_LINE_STRIP;
      return true;
    case kTopologyTriangleList:
      *out = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
      return true;
    case kTopologyTriangleStrip:
      *out = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
      return true;
    default:
      return false;
  }
}

VkCullModeFlags MapCull(CullMode m) {
  switch (m) {
    case CullMode::Front:
      return VK_CULL_MODE_FRONT_BIT;
    case CullMode::Back:
      return VK_CULL_MODE_BACK_BIT;
    default:
      return VK_CULL_MODE_NONE;
  }
}

}  // namespace

// Vulkan requires that no pending command buffer still uses these pipelines, so the GPU must be
// done with them before this runs. Null handles are entries whose build failed.
PipelineCache::~PipelineCache() {
  VkDevice d = core_->device;
  for (auto& [k, e] : graphics_)
    if (e.pipeline) vkDestroyPipeline(d, e.pipeline, nullptr);
  for (auto& [k, e] : compute_)
    if (e.pipeline) vkDestroyPipeline(d, e.pipeline, nullptr);
  for (auto& [k, l] : layouts_) {
    if (l.layout) vkDestroyPipelineLayout(d, l.layout, nullptr);
    if (l.setLayout) vkDestroyDescriptorSetLayout(d, l.setLayout, nullptr);
  }
}

// Returns the layout for a shader combination, or null when it cannot be had. `stages` and `ids`
// run in parallel, and a null stage adds no bindings. The pointer leads into the cache's own
// table, so the caller must not destroy what it holds.
const PipelineLayoutEntry* PipelineCache::Layout(const ShaderInfo* const* stages, const uint64_t* ids, size_t count) {
  LayoutKey key;
  for (size_t i = 0; i < count; ++i) key.shaders[i] = ids[i];
  auto it = layouts_.find(key);
  // An entry without a layout records an earlier failure, so the same combination gets null at
  // once without another attempt.
  if (it != layouts_.end()) return it->second.layout ? &it->second : nullptr;

  std::vector<VkDescriptorSetLayoutBinding> bindings;
  uint32_t descriptors = 0;
  for (size_t i = 0; i < count; ++i) {
    if (!stages[i]) continue;
    for (const ShaderResourceInfo& r : stages[i]->resources) {
      VkDescriptorSetLayoutBinding b{};
      // All stages share one descriptor set, so the binding number is made from stage, kind and
      // slot together; slot 0 of the vertex stage and slot 0 of the pixel stage must not meet.
      b.binding = VulkanBinding(stages[i]->stage, r.kind, r.slot);
      b.descriptorType = DescriptorType(r.kind);
      b.descriptorCount = r.count;
      b.stageFlags = StageBit(stages[i]->stage);
      bindings.push_back(b);
      // Arrays count in full, because the device limit is on descriptors, not bindings: one
      // resource with a count of 4 and two single ones make 6.
      descriptors += r.count;
    }
  }
  PipelineLayoutEntry entry;
  if (descriptors > core_->maxPushDescriptors) {
    // Said once per cache, not once per combination; later combinations over the limit are refused
    // silently.
    if (!reportedLimit_)
      diag::Report("a shader combination uses " + std::to_string(descriptors) + " resources, more than the device's " +
                   std::to_string(core_->maxPushDescriptors) + "; its draws are skipped");
    reportedLimit_ = true;
  } else {
    VkDescriptorSetLayoutCreateInfo dci{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    // With this flag descriptors are pushed straight into the command buffer, so no descriptor
    // pool or set is allocated.
    dci.flags = VK_DESCRIPTOR_SET_LAYOUT_CREATE_PUSH_DESCRIPTOR_BIT_KHR;
    dci.bindingCount = static_cast<uint32_t>(bindings.size());
    dci.pBindings = bindings.data();
    if (vkCreateDescriptorSetLayout(core_->device, &dci, nullptr, &entry.setLayout) == VK_SUCCESS) {
      VkPipelineLayoutCreateInfo pci{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
      pci.setLayoutCount = 1;
      pci.pSetLayouts = &entry.setLayout;
      // The set layout stays in the entry even when this fails, so the destructor still finds and
      // frees it.
      if (vkCreatePipelineLayout(core_->device, &pci, nullptr, &entry.layout) != VK_SUCCESS)
        entry.layout = VK_NULL_HANDLE;
    } else {
      entry.setLayout = VK_NULL_HANDLE;
    }
  }
  auto& stored = layouts_[key];
  stored = entry;
  return stored.layout ? &stored : nullptr;
}

// `inputs` is read only on a miss, so whatever in it shapes the pipeline must also be told apart
// by `key`; otherwise two different states would share one pipeline.
const PipelineEntry& PipelineCache::Graphics(const GraphicsPipelineKey& key, const GraphicsPipelineInputs& inputs) {
  auto it = graphics_.find(key);
  if (it != graphics_.end()) return it->second;
  // A failed build is cached too, so a broken combination is not retried every draw.
  return graphics_[key] = BuildGraphics(key, inputs);
}

PipelineEntry PipelineCache::BuildGraphics(const GraphicsPipelineKey& key, const GraphicsPipelineInputs& in) {
  PipelineEntry entry;
  VkPrimitiveTopology topology;
  if (!in.vertexShader || !in.pixelShader) return entry;
  if (!MapTopology(key.topology, &topology)) {
    entry.failure = SkipReason::NoTopology;
    return entry;
  }
  // Tested before the layout is made, since Vulkan accepts the geometry stage only where the
  // feature is enabled.
  if (in.geometryShader && !core_->enabledFeatures.geometryShader) {
    entry.failure = SkipReason::NoGeometryShaders;
    return entry;
  }
  const ShaderInfo* stages[3] = {&in.vertexShader->info(), in.geometryShader ? &in.geometryShader->info() : nullptr,
                                 &in.pixelShader->info()};
  const uint64_t ids[3] = {key.vertexShader, key.geometryShader, key.pixelShader};
  const PipelineLayoutEntry* layout = Layout(stages, ids, 3);
  if (!layout) return entry;

  // Vertex streams: every shader input must come from an element of the layout.
  std::vector<VkVertexInputAttributeDescription> attributes;
  std::vector<VkVertexInputBindingDescription> bindings;
  // Driven by what the shader reads: layout elements it does not use are ignored, and a shader
  // without inputs needs no input layout.
  for (const ShaderInputInfo& input : in.vertexShader->info().inputs) {
    const VertexElement* e = in.inputLayout ? in.inputLayout->Find(input.semanticName, input.semanticIndex) : nullptr;
    const FormatInfo* f = e ? FindFormat(e->format) : nullptr;
    if (!f) {
      entry.failure = SkipReason::InputNotInLayout;
      return entry;
    }
    attributes.push_back({input.location, e->slot, f->vk, e->offset});
    // Elements sharing a slot share one binding, whose step rate comes from the first element met.
    // Inputs in slots 0, 0 and 2 give two bindings but a vertexBindingCount of 3, as that is the
    // highest slot plus one and includes the gap at 1.
    auto b = std::find_if(bindings.begin(), bindings.end(), [&](const auto& x) { return x.binding == e->slot; });
    if (b == bindings.end())
      bindings.push_back({e->slot, 0, e->perInstance ? VK_VERTEX_INPUT_RATE_INSTANCE : VK_VERTEX_INPUT_RATE_VERTEX});
    entry.vertexBindingCount = std::max(entry.vertexBindingCount, e->slot + 1);
  }

  std::vector<VkPipelineShaderStageCreateInfo> shaderStages;
  auto addStage = [&](const ShaderInfo& info, VkShaderModule module) {
    VkPipelineShaderStageCreateInfo s{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
    s.stage = StageBit(info.stage);
    s.module = module;
    // Points into the shader's own string, so the shader must live until the pipeline is created.
    s.pName = info.entryPoint.c_str();
    shaderStages.push_back(s);
  };
  addStage(in.vertexShader->info(), in.vertexShader->module());
  if (in.geometryShader) addStage(in.geometryShader->info(), in.geometryShader->module());
  addStage(in.pixelShader->info(), in.pixelShader->module());

  VkPipelineVertexInputStateCreateInfo vi{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  vi.vertexBindingDescriptionCount = static_cast<uint32_t>(bindings.size());
  vi.pVertexBindingDescriptions = bindings.data();
  vi.vertexAttributeDescriptionCount = static_cast<uint32_t>(attributes.size());
  vi.pVertexAttributeDescriptions = attributes.data();
  VkPipelineInputAssemblyStateCreateInfo ia{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
  ia.topology = topology;
  VkPipelineViewportStateCreateInfo vp{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
  // Only the counts are fixed here; the rectangles are dynamic state, set while recording.
  vp.viewportCount = 1;
  vp.scissorCount = 1;

  const RasterizerDesc& r = in.rasterizer;
  VkPipelineRasterizationStateCreateInfo rs{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
  // Without the device feature, wireframe falls back to solid fill.
  rs.polygonMode = r.FillMode == FillMode::Wireframe && core_->enabledFeatures.fillModeNonSolid ? VK_POLYGON_MODE_LINE
                                                                                                : VK_POLYGON_MODE_FILL;
  rs.cullMode = MapCull(r.CullMode);
  // The viewport is flipped (negative height) to put Direct3D's origin at the
  // top left; with it, Direct3D's clockwise is Vulkan's clockwise.
  rs.frontFace = r.FrontCounterClockwise ? VK_FRONT_FACE_COUNTER_CLOCKWISE : VK_FRONT_FACE_CLOCKWISE;
  // Direct3D's "no depth clip" becomes Vulkan's depth clamp, which also turns off near and far
  // clipping. Without the feature, geometry is still clipped.
  rs.depthClampEnable = !r.DepthClipEnable && core_->enabledFeatures.depthClamp;
  rs.depthBiasEnable = r.DepthBias != 0 || r.SlopeScaledDepthBias != 0.0f;
  rs.depthBiasConstantFactor = static_cast<float>(r.DepthBias);
  // Vulkan demands a clamp of zero when the feature is off.
  rs.depthBiasClamp = core_->enabledFeatures.depthBiasClamp ? r.DepthBiasClamp : 0.0f;
  rs.depthBiasSlopeFactor = r.SlopeScaledDepthBias;
  rs.lineWidth = 1.0f;
  VkPipelineMultisampleStateCreateInfo ms{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
  ms.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
  // Direct3D's default depth-stencil state: less-than test with writes, no stencil.
  VkPipelineDepthStencilStateCreateInfo ds{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
  const VkFormat depthFormat = static_cast<VkFormat>(key.depthFormat);
  ds.depthTestEnable = ds.depthWriteEnable = depthFormat != VK_FORMAT_UNDEFINED;
  ds.depthCompareOp = VK_COMPARE_OP_LESS;
  ds.maxDepthBounds = 1.0f;
  VkPipelineColorBlendAttachmentState blend[8] = {};
  // A zeroed mask would write no channel at all; blending itself stays off.
  for (auto& b : blend)
    b.colorWriteMask =
        VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
  VkPipelineColorBlendStateCreateInfo cb{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
  cb.attachmentCount = key.colorCount;
  cb.pAttachments = blend;
  std::vector<VkDynamicState> dynamic = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
  // Direct3D gives strides with the vertex buffers, not the layout, so the bindings above carry 0
  // and the real stride must be supplied when the buffers are bound. One pipeline then serves any
  // stride.
  if (!bindings.empty()) dynamic.push_back(VK_DYNAMIC_STATE_VERTEX_INPUT_BINDING_STRIDE);
  VkPipelineDynamicStateCreateInfo dyn{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
  dyn.dynamicStateCount = static_cast<uint32_t>(dynamic.size());
  dyn.pDynamicStates = dynamic.data();

  VkFormat colorFormats[8];
  // The arrays hold eight targets, so key.colorCount must not exceed 8.
  for (uint32_t i = 0; i < key.colorCount; ++i) colorFormats[i] = static_cast<VkFormat>(key.colorFormats[i]);
  // Dynamic rendering: the attachment formats stand in for a render pass and must match those of
  // the rendering the pipeline is used in.
  VkPipelineRenderingCreateInfo ri{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
  ri.colorAttachmentCount = key.colorCount;
  ri.pColorAttachmentFormats = colorFormats;
  ri.depthAttachmentFormat = depthFormat;
  ri.stencilAttachmentFormat = HasStencil(depthFormat) ? depthFormat : VK_FORMAT_UNDEFINED;

  VkGraphicsPipelineCreateInfo gp{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
  gp.pNext = &ri;
  gp.stageCount = static_cast<uint32_t>(shaderStages.size());
  gp.pStages = shaderStages.data();
  gp.pVertexInputState = &vi;
  gp.pInputAssemblyState = &ia;
  gp.pViewportState = &vp;
  gp.pRasterizationState = &rs;
  gp.pMultisampleState = &ms;
  gp.pDepthStencilState = &ds;
  gp.pColorBlendState = &cb;
  gp.pDynamicState = &dyn;
  gp.layout = layout->layout;
  if (vkCreateGraphicsPipelines(core_->device, driverCache_.Handle(), 1, &gp, nullptr, &entry.pipeline) != VK_SUCCESS) {
    entry.pipeline = VK_NULL_HANDLE;
    diag::Report("a graphics pipeline could not be built; its draws are skipped");
    return entry;
  }
  diag::CountPipelineCreated();
  // Set only on success, so an entry with a layout also has a pipeline.
  entry.layout = layout->layout;
  return entry;
}

// The shader alone decides a compute pipeline, so its id is the whole key.
const PipelineEntry& PipelineCache::Compute(const CsImpl& shader) {
  ComputePipelineKey key{shader.id()};
  auto it = compute_.find(key);
  if (it != compute_.end()) return it->second;
  PipelineEntry entry;
  const ShaderInfo* stages[1] = {&shader.info()};
  const uint64_t ids[1] = {shader.id()};
  if (const PipelineLayoutEntry* layout = Layout(stages, ids, 1)) {
    VkComputePipelineCreateInfo ci{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
    ci.stage = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
    ci.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    ci.stage.module = shader.module();
    ci.stage.pName = shader.info().entryPoint.c_str();
    ci.layout = layout->layout;
    if (vkCreateComputePipelines(core_->device, driverCache_.Handle(), 1, &ci, nullptr, &entry.pipeline) ==
        VK_SUCCESS) {
      diag::CountPipelineCreated();
      entry.layout = layout->layout;
    } else {
      entry.pipeline = VK_NULL_HANDLE;
      diag::Report("a compute pipeline could not be built; its dispatches are skipped");
    }
  }
  // Reached on failure as well, so a shader that cannot be built is tried and reported once, not
  // at every dispatch.
  return compute_[key] = entry;
}

}  // namespace gpu
