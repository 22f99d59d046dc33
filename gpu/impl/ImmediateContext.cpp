/*
 * Turns Direct3D-style immediate calls into Vulkan commands. The setters mostly store what is
 * bound and raise dirty flags; DrawCommon and Dispatch then work out the pipeline, the barriers
 * and the descriptors from that stored state and record the command through recorder_. Clears are
 * held in pendingClears_ until a rendering pass takes them as its load operation or something else
 * needs the texture first. Barriers have to be recorded outside a pass, so each path settles its
 * image uses before rendering begins or after it has ended. A submission forgets the bound
 * pipelines and marks the state dirty, so nothing may be assumed to stay bound across one.
 */
#include "gpu/impl/ImmediateContext.h"

#include <algorithm>
#include <cstring>

#include "gpu/impl/Diagnostics.h"
#include "gpu/impl/Formats.h"
#include "gpu/impl/Validation.h"

namespace gpu {

namespace {

// Submitting now and then bounds the memory a long frame holds on to.
constexpr uint32_t kCommandsPerSubmission = 4096;
// 32 MiB. For example, 512 discarding maps of a 64 KiB buffer reach it, and the next draw or
// dispatch then submits before it records anything.
constexpr VkDeviceSize kRingBytesPerSubmission = 32u << 20;

// An unchecked downcast: the caller must pass an object that really is an Impl. Null stays null,
// which is how the setters unbind a slot. Where an argument may be one of several kinds, such as a
// Resource, the code uses dynamic_cast instead.
template <typename Impl, typename Iface>
Impl* As(Iface* p) {
  return static_cast<Impl*>(p);
}

}  // namespace

// The recorder and the pipelines are built from core_, not from the moved-from parameter, so core_
// must be declared before them in the class. The callbacks capture `this`, which ties them to this
// object's address.
ImmediateContext::ImmediateContext(std::shared_ptr<VulkanCore> core)
    : core_(std::move(core)), recorder_(core_.get()), pipelines_(core_.get()) {
  recorder_.OnSubmitted([this] { AfterSubmission(); });
  // The first callback settles the clear of one texture, the second settles the whole list.
  // RunPendingClear erases the entry it is given, so the loop shrinks the list from the back until
  // it is empty.
  recorder_.OnPendingClear([this](TextureImpl* t) { RunPendingClear(t); },
                           [this] {
                             while (!pendingClears_.empty()) RunPendingClear(pendingClears_.back().texture.get());
                           });
  pendingClears_.reserve(16);
}

bool ImmediateContext::Init() { return recorder_.Init(); }

// The GPU must be idle before the read-back buffers go, since Vulkan forbids destroying a buffer
// that a running command still uses.
ImmediateContext::~ImmediateContext() {
  Flush();
  ClearState();
  vkDeviceWaitIdle(core_->device);
  core_->SetCommandsPending(false);
  for (ReadBackBuffer& r : readBacks_) core_->DestroyBuffer(&r.buffer);
}

// Clears still pending are recorded, not dropped: they belong to the contents of their textures
// and not to the bindings being reset here.
void ImmediateContext::ClearState() {
  while (!pendingClears_.empty()) RunPendingClear(pendingClears_.back().texture.get());
  for (auto& s : slots_) s = StageSlots{};
  vertexShader_.Reset();
  geometryShader_.Reset();
  pixelShader_.Reset();
  computeShader_.Reset();
  for (auto& u : uavs_) u.Reset();
  inputLayout_.Reset();
  for (auto& s : streams_) s = VertexStream{};
  indexBuffer_.Reset();
  rasterizer_.Reset();
  for (auto& r : renderTargets_) r.Reset();
  depthStencil_.Reset();
  topology_ = kTopologyUndefined;
  // The old viewport values stay in viewport_, but with this flag down DrawCommon skips draws
  // until RSSetViewports supplies a usable one.
  hasViewport_ = false;
  dirty_.SetAll();
}

// --- submission ------------------------------------------------------------------

// The next command buffer starts with nothing bound.
void ImmediateContext::AfterSubmission() {
  // Counts from the latest submission, whatever caused it, so an explicit Flush also restarts the
  // budget that MaybeFlushLarge checks.
  ringBytesThisSubmission_ = 0;
  boundGraphics_ = boundCompute_ = VK_NULL_HANDLE;
  dirty_.SetAll();
}

// Keeps a single intermediate image and returns it again while format and size match; a request
// that differs in either replaces it. Repeating the same blit each frame therefore creates no
// image, while alternating between two sizes creates one each time. Returns null when the image
// cannot be created.
TextureImpl* ImmediateContext::BlitScratch(VkFormat format, uint32_t width, uint32_t height) {
  if (blitScratch_ && blitScratch_->format() == format && blitScratch_->desc().Width == width &&
      blitScratch_->desc().Height == height)
    return blitScratch_.get();
  blitScratch_.Reset();
  VkImageCreateInfo ici{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  ici.imageType = VK_IMAGE_TYPE_2D;
  ici.format = format;
  ici.extent = {width, height, 1};
  ici.mipLevels = 1;
  ici.arrayLayers = 1;
  ici.samples = VK_SAMPLE_COUNT_1_BIT;
  ici.tiling = VK_IMAGE_TILING_OPTIMAL;
  // Blitted into first and copied out of afterwards, so it needs both transfer usages. The two
  // copy flags set below match them.
  ici.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  VulkanImage image;
  if (!core_->CreateImage(ici, &image)) return nullptr;
  // Width and Height must be filled in, because the reuse test at the top compares against them.
  // The Vulkan format is handed to TextureImpl separately, and that is the one the test reads.
  Texture2DDesc desc;
  desc.Width = width;
  desc.Height = height;
  desc.Format = format == VK_FORMAT_R8G8B8A8_SRGB ? kFormatR8G8B8A8UnormSrgb : kFormatR8G8B8A8Unorm;
  blitScratch_ = RefPtr<TextureImpl>::Adopt(new TextureImpl(core_, desc, format, image));
  blitScratch_->copySource = blitScratch_->copyDestination = true;
  return blitScratch_.get();
}

// Stretches the whole source over the rectangle `to` of the destination with linear filtering.
// Unsuitable arguments leave the destination untouched: the same texture twice, depth formats,
// texels that are not 4 bytes, or a rectangle that is empty or reaches outside. A refusal by
// CheckCopy is reported as well.
void ImmediateContext::BlitScaled(Texture2D* destination, const Rect& to, Texture2D* source) {
  auto* dt = dynamic_cast<TextureImpl*>(destination);
  auto* st = dynamic_cast<TextureImpl*>(source);
  if (!dt || !st || dt == st || core_->lost) return;
  const Texture2DDesc &d = dt->desc(), &s = st->desc();
  const FormatInfo* fd = FindFormat(d.Format);
  const FormatInfo* fs = FindFormat(s.Format);
  if (!fd || !fs || fd->depth || fs->depth || fd->bytes != 4 || fs->bytes != 4 || to.left < 0 || to.top < 0 ||
      to.right <= to.left || to.bottom <= to.top || to.right > int32_t(d.Width) || to.bottom > int32_t(d.Height))
    return;
  if (Refusal why = CheckCopy(dt, st); why != Refusal::None) {
    diag::RefuseCall("BlitScaled", why);
    return;
  }
  // A blit between an sRGB and a UNORM image would decode or encode; the
  // bytes stay as stored when the scaling is done in the source's own format
  // and the result then copied, which keeps bytes.
  const uint32_t width = uint32_t(to.right - to.left), height = uint32_t(to.bottom - to.top);
  // With equal formats the blit goes straight into the destination. Otherwise it fills the scratch
  // image from its origin. For `to` = (10, 20, 110, 70) the scratch is 100 by 50, the blit covers
  // (0, 0) to (100, 50), and the copy then places it at (10, 20).
  TextureImpl* scaled = dt;
  int32_t x = to.left, y = to.top;
  if (st->format() != dt->format()) {
    scaled = BlitScratch(st->format(), width, height);
    if (!scaled) return;
    x = y = 0;
  }
  VkCommandBuffer cb = recorder_.OutsideRendering();
  recorder_.UseTexture(st, ImageUse::CopySource);
  recorder_.UseTexture(scaled, ImageUse::CopyDestination);
  // The barriers for both images must be recorded before the blit, which names the transfer
  // layouts they move the images into.
  recorder_.FlushBarriers();
  VkImageBlit blit{};
  blit.srcSubresource = blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  blit.srcOffsets[1] = {int32_t(s.Width), int32_t(s.Height), 1};
  blit.dstOffsets[0] = {x, y, 0};
  blit.dstOffsets[1] = {x + int32_t(width), y + int32_t(height), 1};
  vkCmdBlitImage(cb, st->image(), VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, scaled->image(),
                 VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &blit, VK_FILTER_LINEAR);
  // The scratch image changes from destination to source, so the copy waits for the blit's writes
  // and finds the layout it names.
  if (scaled != dt) {
    recorder_.UseTexture(scaled, ImageUse::CopySource);
    recorder_.UseTexture(dt, ImageUse::CopyDestination);
    recorder_.FlushBarriers();
    VkImageCopy region{};
    region.srcSubresource = region.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.dstOffset = {to.left, to.top, 0};
    region.extent = {width, height, 1};
    vkCmdCopyImage(cb, scaled->image(), VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, dt->image(),
                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
  }
  recorder_.Recorded();
}

// Blocks until the GPU has caught up, but only when Submit returns true; with nothing to wait for,
// it returns at once.
void ImmediateContext::Flush() {
  if (recorder_.Submit()) core_->timeline.WaitAll();
}

// Submitted, not waited for: the ring and the command buffers are reused as
// their submissions complete.
void ImmediateContext::MaybeFlushLarge() {
  // DrawCommon and Dispatch call this before they fetch the command buffer. A submission in
  // between would leave them recording into the old one, with bound-pipeline fields that
  // AfterSubmission has already reset.
  if (recorder_.commandsRecorded() >= kCommandsPerSubmission || ringBytesThisSubmission_ >= kRingBytesPerSubmission)
    recorder_.Submit();
}

// Compares textures, not views: a texture counts as an attachment even when it is bound through a
// different view from the one being asked about.
bool ImmediateContext::IsAttachment(const TextureImpl* t) const {
  if (depthStencil_ && depthStencil_->texture() == t) return true;
  for (const auto& r : renderTargets_)
    if (r && r->texture() == t) return true;
  return false;
}

bool ImmediateContext::IsBoundUav(const TextureImpl* t) const {
  for (const auto& u : uavs_)
    if (u && u->texture() == t) return true;
  return false;
}

// Gives the texture a shader may read in this slot, or null for an empty slot or a conflict.
// Compute stages conflict with bound unordered-access views, the graphics stages with the current
// attachments. Barriers and descriptors both ask here, so a texture left out of the barriers is
// also replaced by the dummy view in the descriptors.
TextureImpl* ImmediateContext::ReadableTexture(Stage stage, uint32_t slot) const {
  const SrvImpl* srv = slots_[stage].resources[slot].get();
  if (!srv) return nullptr;
  TextureImpl* t = srv->texture();
  // Direct3D never lets a resource be read and written by one command; the
  // read side gets nothing, as its hazard tracking would unbind it.
  if (stage == kCS ? IsBoundUav(t) : IsAttachment(t)) return nullptr;
  return t;
}

template <typename Use>
void ImmediateContext::ForEachSampledTexture(const ShaderInfo* const* infos, const Stage* stages, size_t count,
                                             Use use) const {
  // A null entry in infos is a stage with no shader, such as an unused geometry stage. `use` is
  // called once per declared slot: it receives null where ReadableTexture gives null, and the same
  // texture twice when it sits in two slots.
  for (size_t i = 0; i < count; ++i) {
    if (!infos[i]) continue;
    for (const auto& r : infos[i]->resources)
      if (r.kind == SlotKind::Texture)
        for (uint32_t e = 0; e < r.count; ++e) use(ReadableTexture(stages[i], r.slot + e));
  }
}

// Opens a pass on the bound targets unless one is already open. It works out the area, picks a
// load operation per attachment, takes over pending clears, queues the transitions, and only then
// begins. The caller must test rendering() afterwards, because the recorder may fail to start the
// pass.
void ImmediateContext::BeginRendering() {
  if (recorder_.rendering()) return;
  // The area is the smallest width and the smallest height among the targets, as a pass may not
  // reach outside an attachment. A 1920x1080 colour target with a 1024x1024 depth buffer gives
  // 1024x1024. DrawCommon comes here only with a target bound, so the starting maximum does not
  // survive.
  uint32_t width = UINT32_MAX, height = UINT32_MAX;
  for (const auto& rtv : renderTargets_) {
    if (!rtv) continue;
    width = std::min(width, rtv->texture()->desc().Width);
    height = std::min(height, rtv->texture()->desc().Height);
  }
  if (depthStencil_) {
    width = std::min(width, depthStencil_->texture()->desc().Width);
    height = std::min(height, depthStencil_->texture()->desc().Height);
  }
  renderArea_ = {{0, 0}, {width, height}};
  CommandRecorder::Pass pass;
  pass.area = renderArea_;
  // An attachment whose contents are undefined (never written, or
  // discarded) has nothing worth loading; a pending clear either becomes
  // the load or is recorded before the pass.
  const auto loadOp = [](const TextureImpl* t) {
    // A pending clear asks for LOAD even when the layout is still undefined. If TakeClear declines
    // it, the clear runs as its own pass first, and its result then has to be loaded.
    return t->clearPending || t->state.layout != VK_IMAGE_LAYOUT_UNDEFINED ? VK_ATTACHMENT_LOAD_OP_LOAD
                                                                           : VK_ATTACHMENT_LOAD_OP_DONT_CARE;
  };
  for (uint32_t i = 0; i < 8; ++i) {
    if (RtvImpl* rtv = renderTargets_[i].get()) {
      VkRenderingAttachmentInfo& colour = pass.colours[i];
      colour.imageView = rtv->view();
      colour.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
      // The order of these steps matters. The load operation is read from the layout before
      // UseTexture changes it, and TakeClear has to run before UseTexture, which would otherwise
      // record the pending clear as a separate pass.
      colour.loadOp = loadOp(rtv->texture());
      colour.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
      TakeClear(rtv->texture(), rtv->view(), renderArea_, &colour, nullptr);
      recorder_.UseTexture(rtv->texture(), ImageUse::ColourAttachment);
      pass.colourFormats[i] = rtv->format();
      pass.colourTextures[i] = rtv->texture()->id();
      // One past the highest bound slot, not the number of targets: with slots 0 and 2 bound the
      // count is 3, and slot 1 stays an unused gap. DrawCommon counts the same way for the
      // pipeline key, so pipeline and pass agree.
      pass.colourCount = i + 1;
    }
  }
  if (DsvImpl* dsv = depthStencil_.get()) {
    pass.depth.imageView = dsv->view();
    pass.depth.imageLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    pass.depth.loadOp = loadOp(dsv->texture());
    pass.depth.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    // Depth and stencil share one view and one layout. The copy is made before TakeClear, which
    // may then give the two aspects different load operations.
    pass.stencil = pass.depth;
    TakeClear(dsv->texture(), dsv->view(), renderArea_, &pass.depth, &pass.stencil);
    recorder_.UseTexture(dsv->texture(), ImageUse::DepthAttachment);
    pass.depthFormat = dsv->format();
    pass.hasStencil = HasStencil(dsv->format());
    pass.depthTexture = dsv->texture()->id();
  }
  // Records the attachment transitions together with those DrawCommon queued for sampled textures.
  // This is the last point at which they can still go ahead of the pass.
  recorder_.FlushBarriers();
  recorder_.BeginRendering(pass);
  if (!recorder_.rendering()) return;
  // The pass's commands start with nothing bound; compute's bindings in the
  // primary buffer are gone too once the pass runs there.
  boundGraphics_ = boundCompute_ = VK_NULL_HANDLE;
  dirty_.SetAll();
  VkCommandBuffer cb = recorder_.Commands();
  // Direct3D's viewport has its origin at the top left and y growing down;
  // a negative height gives Vulkan the same mapping of clip space.
  VkViewport vp{
      viewport_.TopLeftX, viewport_.TopLeftY + viewport_.Height,      viewport_.Width,
      -viewport_.Height,  std::clamp(viewport_.MinDepth, 0.0f, 1.0f), std::clamp(viewport_.MaxDepth, 0.0f, 1.0f)};
  // With TopLeftY 0 and Height 720, Vulkan gets y = 720 and height = -720: clip-space y of +1
  // lands on row 0 and -1 on row 720. The scissor is simply the whole render area.
  vkCmdSetViewport(cb, 0, 1, &vp);
  vkCmdSetScissor(cb, 0, 1, &renderArea_);
}

// --- clears -----------------------------------------------------------------------

ImmediateContext::PendingClear* ImmediateContext::FindClear(const TextureImpl* t) {
  // There is at most one entry per texture, because DeferClear replaces or runs an earlier one
  // before it adds another. The pointer is good only until pendingClears_ next changes.
  for (PendingClear& c : pendingClears_)
    if (c.texture.get() == t) return &c;
  return nullptr;
}

// Puts a clear on the list and raises the texture's clearPending flag. Flag and entry have to
// change together: TakeClear, RunPendingClear and DiscardView each lower the one and erase the
// other.
void ImmediateContext::DeferClear(PendingClear clear, bool coversEverything) {
  TextureImpl* t = clear.texture.get();
  if (PendingClear* earlier = FindClear(t)) {
    // A later clear of every aspect makes the earlier one moot; a partial one
    // (depth alone, stencil alone) lets it run first.
    if (coversEverything) {
      *earlier = std::move(clear);
      return;
    }
    // Clearing depth and then stencil of one texture ends up here. The depth clear is recorded as
    // its own pass, and the stencil clear waits with a LOAD for depth, which keeps the value just
    // cleared.
    RunPendingClear(t);
  }
  t->clearPending = true;
  pendingClears_.push_back(std::move(clear));
}

// Tries to fold a pending clear into the pass about to begin, and returns true when it did. The
// clear must have been made through the same view, since another view may have another format and
// would store the colour differently. The area must also cover the texture: clearing a 1024x1024
// texture through a 1024x768 pass would leave 256 rows as they were.
bool ImmediateContext::TakeClear(TextureImpl* t, VkImageView view, const VkRect2D& area,
                                 VkRenderingAttachmentInfo* attachment, VkRenderingAttachmentInfo* stencil) {
  if (!t->clearPending) return false;
  PendingClear* c = FindClear(t);
  const VkImageView made = c ? (c->rtv ? c->rtv->view() : c->dsv->view()) : VK_NULL_HANDLE;
  if (!c || made != view || area.extent.width != t->desc().Width || area.extent.height != t->desc().Height)
    return false;  // UseTexture records it as a pass of its own
  // Only the load operation and the clear value are taken over; BeginRendering has already filled
  // in view, layout and store operation. Colour targets pass null for stencil.
  attachment->loadOp = c->attachment.loadOp;
  attachment->clearValue = c->attachment.clearValue;
  if (stencil) {
    stencil->loadOp = c->stencil.loadOp;
    stencil->clearValue = c->stencil.clearValue;
  }
  t->clearPending = false;
  pendingClears_.erase(pendingClears_.begin() + (c - pendingClears_.data()));
  return true;
}

// Records a pending clear as a pass of its own, for when no later pass can absorb it. The load
// operation does the clearing, so no draw is involved.
void ImmediateContext::RunPendingClear(TextureImpl* t) {
  PendingClear* found = FindClear(t);
  // The flag has to fall before UseTexture below, which acts on pending clears and would otherwise
  // come back here for the same texture.
  t->clearPending = false;
  if (!found) return;
  // Moved out and erased before the recorder is called, so the list is consistent during those
  // calls. The local copy also keeps the attachment descriptions alive, which `ri` points into.
  PendingClear c = std::move(*found);
  pendingClears_.erase(pendingClears_.begin() + (found - pendingClears_.data()));
  // Rendering passes cannot be nested, so one that is open ends first. A later draw opens a new
  // one.
  recorder_.EndRendering();
  VkRenderingInfo ri{VK_STRUCTURE_TYPE_RENDERING_INFO};
  ri.renderArea = {{0, 0}, {t->desc().Width, t->desc().Height}};
  ri.layerCount = 1;
  if (c.rtv) {
    recorder_.UseTexture(t, ImageUse::ColourAttachment);
    ri.colorAttachmentCount = 1;
    ri.pColorAttachments = &c.attachment;
  } else {
    recorder_.UseTexture(t, ImageUse::DepthAttachment);
    ri.pDepthAttachment = &c.attachment;
    // A format without stencil must not be given a stencil attachment, though the entry always
    // carries a description for one.
    if (HasStencil(c.dsv->format())) ri.pStencilAttachment = &c.stencil;
  }
  recorder_.RenderOnce(ri);
}

// Records no clear yet, only describes it and hands it to DeferClear. If the next pass draws into
// the same view at full size, the clear then costs no pass of its own.
void ImmediateContext::ClearRenderTargetView(RenderTargetView* view, const float colour[4]) {
  auto* rtv = As<RtvImpl>(view);
  if (!rtv || !colour || core_->lost) return;
  // Rendering under way may be drawing into the texture: the clear comes after it.
  if (IsAttachment(rtv->texture())) recorder_.EndRendering();
  PendingClear c;
  c.texture = rtv->texture();
  c.rtv = rtv;
  // A clear through the view's own format: an sRGB view encodes the colour.
  c.attachment = {VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  c.attachment.imageView = rtv->view();
  c.attachment.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  c.attachment.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
  c.attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  // 16 bytes are four floats. They are copied because the clear may run long after the caller's
  // array is gone.
  std::memcpy(c.attachment.clearValue.color.float32, colour, 16);
  // A colour target has a single aspect, so a new clear replaces a waiting one completely.
  DeferClear(std::move(c), true);
}

// Clears depth, stencil or both, as the flags select. The aspect that was not selected gets LOAD
// and keeps its contents when the clear runs as a pass.
void ImmediateContext::ClearDepthStencilView(DepthStencilView* view, uint32_t clearFlags, float depth,
                                             uint8_t stencil) {
  auto* dsv = As<DsvImpl>(view);
  if (!dsv || core_->lost || !(clearFlags & (kClearDepth | kClearStencil))) return;
  if (IsAttachment(dsv->texture())) recorder_.EndRendering();
  PendingClear c;
  c.texture = dsv->texture();
  c.dsv = dsv;
  VkRenderingAttachmentInfo& d = c.attachment;
  d = {VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  d.imageView = dsv->view();
  d.imageLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
  d.loadOp = (clearFlags & kClearDepth) ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
  d.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  // Vulkan expects a depth clear value between 0 and 1, so 1.5 is stored as 1.0. Both values are
  // set whatever the flags are, and the load operations decide which of them is used.
  d.clearValue.depthStencil = {std::clamp(depth, 0.0f, 1.0f), stencil};
  c.stencil = d;
  c.stencil.loadOp = (clearFlags & kClearStencil) ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
  // On a format with no stencil, the depth flag alone covers everything. With stencil both flags
  // are needed, and a stencil-only clear never counts as complete. DeferClear relies on this to
  // know whether it may throw away an earlier clear.
  const bool everything = (clearFlags & kClearDepth) && (!HasStencil(dsv->format()) || (clearFlags & kClearStencil));
  DeferClear(std::move(c), everything);
}

// Drops the contents of the whole texture behind the view. An attachment with undefined contents
// is later given DONT_CARE by BeginRendering, which saves the load.
void ImmediateContext::DiscardView(View* view) {
  auto* t = view ? dynamic_cast<TextureImpl*>(view->GetResource()) : nullptr;
  if (!t || core_->lost) return;
  // A clear still waiting for its pass is moot.
  if (PendingClear* c = FindClear(t)) pendingClears_.erase(pendingClears_.begin() + (c - pendingClears_.data()));
  t->clearPending = false;
  recorder_.Discard(t);
}

// --- state --------------------------------------------------------------------------

void ImmediateContext::OMSetRenderTargets(uint32_t count, RenderTargetView* const* views, DepthStencilView* depth) {
  // The attachments of a pass are fixed when it begins, so the open one has to end here. Slots
  // from `count` upwards are unbound, as are all eight when views is null.
  recorder_.EndRendering();
  for (uint32_t i = 0; i < 8; ++i) renderTargets_[i] = (views && i < count) ? As<RtvImpl>(views[i]) : nullptr;
  depthStencil_ = As<DsvImpl>(depth);
  // Which textures shaders may read depends on the attachments: one that was just a target may now
  // be readable, and the reverse. The descriptors therefore have to be rebuilt.
  dirty_.Set(Dirty::GraphicsDescriptors);
}

void ImmediateContext::RSSetViewports(uint32_t count, const Viewport* viewports) {
  // Only the first viewport is used: no shader here selects another.
  hasViewport_ = count > 0 && viewports && viewports[0].Width > 0.0f && viewports[0].Height > 0.0f;
  if (count > 0 && viewports) viewport_ = viewports[0];
  recorder_.EndRendering();  // the next draw starts rendering again with the new viewport
}

// No dirty flag is needed: DrawCommon builds the pipeline key anew for each draw, so a changed
// state selects another pipeline by itself. The topology works the same way.
void ImmediateContext::RSSetState(RasterizerState* state) { rasterizer_ = As<RasterizerImpl>(state); }

void ImmediateContext::IASetInputLayout(InputLayout* layout) {
  inputLayout_ = As<InputLayoutImpl>(layout);
  dirty_.Set(Dirty::VertexBuffers);
}

void ImmediateContext::IASetVertexBuffers(uint32_t startSlot, uint32_t count, Buffer* const* buffers,
                                          const uint32_t* strides, const uint32_t* offsets) {
  // Streams past the last of the 16 slots are ignored: startSlot 14 with count 4 sets 14 and 15. A
  // null buffers array unbinds the range.
  for (uint32_t i = 0; i < count && startSlot + i < 16; ++i) {
    VertexStream& s = streams_[startSlot + i];
    s.buffer = buffers ? As<BufferImpl>(buffers[i]) : nullptr;
    s.stride = strides ? strides[i] : 0;
    s.offset = offsets ? offsets[i] : 0;
  }
  dirty_.Set(Dirty::VertexBuffers);
}

// Nothing is checked here. IndexRangeFits tests buffer, format and offset together when an indexed
// draw arrives.
void ImmediateContext::IASetIndexBuffer(Buffer* buffer, Format format, uint32_t offset) {
  indexBuffer_ = As<BufferImpl>(buffer);
  indexFormat_ = format;
  indexOffset_ = offset;
}

void ImmediateContext::IASetPrimitiveTopology(PrimitiveTopology topology) { topology_ = topology; }

// Dispatch pushes its descriptors each time, so compute needs no flag. The graphics stages share
// one flag because PushDescriptors writes them together.
void ImmediateContext::StageChanged(Stage stage) {
  if (stage != kCS) dirty_.Set(Dirty::GraphicsDescriptors);
}

void ImmediateContext::SetConstantBuffers(Stage stage, uint32_t start, uint32_t count, Buffer* const* buffers) {
  // Direct3D 11 has 14 constant buffer slots per stage, and anything past them is dropped. The two
  // setters below do the same with 128 resources and 16 samplers.
  for (uint32_t i = 0; i < count && start + i < 14; ++i)
    slots_[stage].constantBuffers[start + i] = buffers ? As<BufferImpl>(buffers[i]) : nullptr;
  StageChanged(stage);
}

void ImmediateContext::SetShaderResources(Stage stage, uint32_t start, uint32_t count,
                                          ShaderResourceView* const* views) {
  for (uint32_t i = 0; i < count && start + i < 128; ++i)
    slots_[stage].resources[start + i] = views ? As<SrvImpl>(views[i]) : nullptr;
  StageChanged(stage);
}

void ImmediateContext::SetSamplers(Stage stage, uint32_t start, uint32_t count, SamplerState* const* samplers) {
  for (uint32_t i = 0; i < count && start + i < 16; ++i)
    slots_[stage].samplers[start + i] = samplers ? As<SamplerImpl>(samplers[i]) : nullptr;
  StageChanged(stage);
}

void ImmediateContext::VSSetShader(VertexShader* s) {
  vertexShader_ = As<VsImpl>(s);
  // Marks the vertex streams as well as the descriptors, unlike the geometry and pixel shader
  // setters.
  dirty_.SetAll();
}
void ImmediateContext::VSSetConstantBuffers(uint32_t a, uint32_t n, Buffer* const* b) {
  SetConstantBuffers(kVS, a, n, b);
}
void ImmediateContext::VSSetShaderResources(uint32_t a, uint32_t n, ShaderResourceView* const* v) {
  SetShaderResources(kVS, a, n, v);
}
void ImmediateContext::VSSetSamplers(uint32_t a, uint32_t n, SamplerState* const* s) { SetSamplers(kVS, a, n, s); }
void ImmediateContext::GSSetShader(GeometryShader* s) {
  geometryShader_ = As<GsImpl>(s);
  dirty_.Set(Dirty::GraphicsDescriptors);
}
void ImmediateContext::GSSetConstantBuffers(uint32_t a, uint32_t n, Buffer* const* b) {
  SetConstantBuffers(kGS, a, n, b);
}
void ImmediateContext::GSSetShaderResources(uint32_t a, uint32_t n, ShaderResourceView* const* v) {
  SetShaderResources(kGS, a, n, v);
}
void ImmediateContext::GSSetSamplers(uint32_t a, uint32_t n, SamplerState* const* s) { SetSamplers(kGS, a, n, s); }
void ImmediateContext::PSSetShader(PixelShader* s) {
  pixelShader_ = As<PsImpl>(s);
  dirty_.Set(Dirty::GraphicsDescriptors);
}
void ImmediateContext::PSSetConstantBuffers(uint32_t a, uint32_t n, Buffer* const* b) {
  SetConstantBuffers(kPS, a, n, b);
}
void ImmediateContext::PSSetShaderResources(uint32_t a, uint32_t n, ShaderResourceView* const* v) {
  SetShaderResources(kPS, a, n, v);
}
void ImmediateContext::PSSetSamplers(uint32_t a, uint32_t n, SamplerState* const* s) { SetSamplers(kPS, a, n, s); }
void ImmediateContext::CSSetShader(ComputeShader* s) { computeShader_ = As<CsImpl>(s); }
void ImmediateContext::CSSetConstantBuffers(uint32_t a, uint32_t n, Buffer* const* b) {
  SetConstantBuffers(kCS, a, n, b);
}
void ImmediateContext::CSSetShaderResources(uint32_t a, uint32_t n, ShaderResourceView* const* v) {
  SetShaderResources(kCS, a, n, v);
}
void ImmediateContext::CSSetSamplers(uint32_t a, uint32_t n, SamplerState* const* s) { SetSamplers(kCS, a, n, s); }
// The initial counter values in the last parameter are ignored. No flag is raised, since Dispatch
// reads uavs_ afresh each time.
void ImmediateContext::CSSetUnorderedAccessViews(uint32_t start, uint32_t count, UnorderedAccessView* const* views,
                                                 const uint32_t*) {
  for (uint32_t i = 0; i < count && start + i < 8; ++i) uavs_[start + i] = views ? As<UavImpl>(views[i]) : nullptr;
}

// --- descriptors and vertex streams ------------------------------------------------

void ImmediateContext::PushDescriptors(VkPipelineBindPoint bindPoint, VkPipelineLayout layout,
                                       const ShaderInfo* const* infos, const Stage* stages, size_t count) {
  // Array elements are counted, not bindings: a texture array of 4 adds 4. With nothing declared
  // there is nothing to push.
  size_t total = 0;
  for (size_t i = 0; i < count; ++i)
    if (infos[i])
      for (const auto& r : infos[i]->resources) total += r.count;
  if (total == 0) return;
  // Kept between calls, so a steady frame allocates nothing; sized up front,
  // as the writes point into the other two.
  std::vector<VkWriteDescriptorSet>& writes = descriptorWrites_;
  std::vector<VkDescriptorImageInfo>& images = descriptorImages_;
  std::vector<VkDescriptorBufferInfo>& buffers = descriptorBuffers_;
  writes.clear();
  images.clear();
  buffers.clear();
  // Each element adds one write and one entry to either images or buffers, so `total` is enough
  // for each vector. The push_back calls below then never reallocate, and the pointers taken with
  // back() stay valid.
  writes.reserve(total);
  images.reserve(total);
  buffers.reserve(total);
  const VkDeviceSize maxRange = core_->properties.limits.maxUniformBufferRange;
  for (size_t i = 0; i < count; ++i) {
    if (!infos[i]) continue;
    const Stage stage = stages[i];
    const bool compute = stage == kCS;
    for (const ShaderResourceInfo& r : infos[i]->resources) {
      for (uint32_t e = 0; e < r.count; ++e) {
        const uint32_t slot = r.slot + e;
        VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
        // An array shares the binding of its first slot and is told apart by the element. A
        // texture array at slot 4 with 3 entries uses the binding for slot 4, elements 0 to 2, and
        // reads from slots 4, 5 and 6.
        w.dstBinding = VulkanBinding(infos[i]->stage, r.kind, r.slot);
        w.dstArrayElement = e;
        w.descriptorCount = 1;
        w.descriptorType = DescriptorType(r.kind);
        switch (r.kind) {
          case SlotKind::ConstantBuffer: {
            // Vulkan needs a valid buffer here, so an empty slot, or a buffer created without the
            // constant buffer flag, gets the dummy. The range is cut to the device limit: with a
            // limit of 65536, a buffer of 100000 bytes is bound as 65536.
            const BufferImpl* b = slots_[stage].constantBuffers[slot].get();
            if (b && (b->desc().BindFlags & kBindConstantBuffer))
              buffers.push_back(
                  {b->currentBuffer, b->currentOffset, std::min<VkDeviceSize>(b->desc().ByteWidth, maxRange)});
            else
              buffers.push_back(
                  {core_->dummyBuffer.buffer, 0, std::min<VkDeviceSize>(core_->dummyBuffer.size, maxRange)});
            w.pBufferInfo = &buffers.back();
            break;
          }
          case SlotKind::Texture: {
            // This is null for a texture that is also being written, and the dummy view then takes
            // its place. The slot's own view is used only for textures the barrier step has seen
            // as well.
            TextureImpl* t = ReadableTexture(stage, slot);
            images.push_back({VK_NULL_HANDLE, t ? slots_[stage].resources[slot]->view() : core_->dummyTextureView,
                              VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL});
            w.pImageInfo = &images.back();
            break;
          }
          case SlotKind::Sampler: {
            const SamplerImpl* s = slots_[stage].samplers[slot].get();
            images.push_back({s ? s->sampler() : core_->dummySampler, VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED});
            w.pImageInfo = &images.back();
            break;
          }
          case SlotKind::Uav: {
            // Unordered-access views exist for compute only; a graphics shader that declares one
            // gets the dummy view.
            const UavImpl* u = compute ? uavs_[slot].get() : nullptr;
            images.push_back({VK_NULL_HANDLE, u ? u->view() : core_->dummyStorageView, VK_IMAGE_LAYOUT_GENERAL});
            w.pImageInfo = &images.back();
            break;
          }
        }
        writes.push_back(w);
      }
    }
  }
  // The push copies the descriptors into the command buffer, so the three vectors can be reused as
  // soon as it returns.
  core_->cmdPushDescriptorSet(recorder_.Commands(), bindPoint, layout, 0, static_cast<uint32_t>(writes.size()),
                              writes.data());
}

// `count` comes from the pipeline and must not exceed the 16 entries of these arrays. Every
// binding up to it gets a buffer, real or dummy.
void ImmediateContext::BindVertexBuffers(uint32_t count) {
  if (count == 0) return;
  VkBuffer buffers[16];
  VkDeviceSize offsets[16], strides[16];
  for (uint32_t i = 0; i < count; ++i) {
    const VertexStream& s = streams_[i];
    const BufferImpl* b = s.buffer.get();
    // A stream is used only if its buffer was created for vertices, its offset lies inside the
    // buffer and the device accepts its stride. Anything else is treated as empty.
    if (b && (b->desc().BindFlags & kBindVertexBuffer) && s.offset < b->desc().ByteWidth &&
        s.stride <= core_->properties.limits.maxVertexInputBindingStride) {
      buffers[i] = b->currentBuffer;
      offsets[i] = b->currentOffset + s.offset;
      strides[i] = s.stride;
    } else {
      // An empty stream reads zeros, as it does in Direct3D.
      buffers[i] = core_->dummyBuffer.buffer;
      // With a stride of 0 each vertex reads the same bytes at the start of the dummy, so its size
      // need not match the number of vertices.
      offsets[i] = 0;
      strides[i] = 0;
    }
  }
  // The strides are supplied here as dynamic state. DrawCommon leaves them out of the pipeline
  // key, so changing a stride needs no new pipeline.
  vkCmdBindVertexBuffers2(recorder_.Commands(), 0, count, buffers, offsets, nullptr, strides);
}

// --- drawing ---------------------------------------------------------------------------

void ImmediateContext::Draw(uint32_t vertexCount, uint32_t startVertex) {
  DrawCommon(vertexCount, 1, startVertex, 0, nullptr);
}

void ImmediateContext::DrawInstanced(uint32_t vertexCountPerInstance, uint32_t instanceCount, uint32_t startVertex,
                                     uint32_t startInstance) {
  DrawCommon(vertexCountPerInstance, instanceCount, startVertex, startInstance, nullptr);
}

void ImmediateContext::DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) {
  DrawIndexedInstanced(indexCount, 1, startIndex, baseVertex, 0);
}

void ImmediateContext::DrawIndexedInstanced(uint32_t indexCountPerInstance, uint32_t instanceCount, uint32_t startIndex,
                                            int32_t baseVertex, uint32_t startInstance) {
  // An index range that does not fit is counted and skipped before Vulkan sees it. That includes
  // having no index buffer at all.
  if (!IndexRangeFits(indexCountPerInstance, startIndex)) return skipped_.Count(Work::Draw, SkipReason::BadIndexRange);
  // Passing this range is what tells DrawCommon that the draw is indexed; the other draws pass
  // null. It lives on the stack, for the length of the call only.
  const IndexRange range{startIndex, baseVertex};
  DrawCommon(indexCountPerInstance, instanceCount, 0, startInstance, &range);
}

// Checks that the draw stays inside the index buffer. With 16-bit indices, offset 4, start 6 and
// count 6, it needs 4 + (6 + 6) * 2 = 28 bytes, so a ByteWidth of 28 passes and 27 fails.
bool ImmediateContext::IndexRangeFits(uint32_t indexCount, uint32_t startIndex) const {
  const BufferImpl* b = indexBuffer_.get();
  if (!b || !(b->desc().BindFlags & kBindIndexBuffer)) return false;
  if (indexFormat_ != kFormatR32Uint && indexFormat_ != kFormatR16Uint) return false;
  // 64-bit arithmetic keeps a huge start plus count from wrapping round to a small number that
  // would seem to fit. The offset must also be a multiple of the index size.
  const uint64_t size = indexFormat_ == kFormatR32Uint ? 4 : 2;
  return indexOffset_ % size == 0 &&
         indexOffset_ + (static_cast<uint64_t>(startIndex) + indexCount) * size <= b->desc().ByteWidth;
}

// The common path of all draws. Missing state is checked and the pipeline looked up before the
// recorder is touched, so a draw skipped for those reasons neither submits nor ends a pass. Each
// skip is counted with its reason.
void ImmediateContext::DrawCommon(uint32_t vertexCount, uint32_t instanceCount, uint32_t startVertex,
                                  uint32_t startInstance, const IndexRange* indexed) {
  auto skip = [this](SkipReason why) { skipped_.Count(Work::Draw, why); };
  if (core_->lost) return skip(SkipReason::GpuLost);
  if (!vertexShader_) return skip(SkipReason::NoVertexShader);
  if (!pixelShader_) return skip(SkipReason::NoPixelShader);
  if (vertexCount == 0 || instanceCount == 0) return skip(SkipReason::NothingToDo);
  if (!hasViewport_) return skip(SkipReason::NoViewport);
  // Identifies the pipeline by object ids, with 0 for an absent geometry shader, input layout or
  // rasterizer state. Anything that changes how a pipeline is built has to be part of the key, or
  // two different states would share one.
  GraphicsPipelineKey key;
  key.vertexShader = vertexShader_->id();
  key.geometryShader = geometryShader_ ? geometryShader_->id() : 0;
  key.pixelShader = pixelShader_->id();
  key.inputLayout = inputLayout_ ? inputLayout_->id() : 0;
  key.rasterizer = rasterizer_ ? rasterizer_->id() : 0;
  key.topology = topology_;
  for (uint32_t i = 0; i < 8; ++i) {
    if (!renderTargets_[i]) continue;
    key.colorFormats[i] = renderTargets_[i]->format();
    // One past the highest bound slot, as in BeginRendering; a gap keeps the key's default format.
    key.colorCount = i + 1;
  }
  key.depthFormat = depthStencil_ ? depthStencil_->format() : VK_FORMAT_UNDEFINED;
  if (key.colorCount == 0 && !depthStencil_) return skip(SkipReason::NoTarget);

  GraphicsPipelineInputs inputs;
  inputs.vertexShader = vertexShader_.get();
  inputs.geometryShader = geometryShader_.get();
  inputs.pixelShader = pixelShader_.get();
  inputs.inputLayout = inputLayout_.get();
  if (rasterizer_) inputs.rasterizer = rasterizer_->desc();
  const PipelineEntry& pipeline = pipelines_.Graphics(key, inputs);
  if (!pipeline.pipeline) return skip(pipeline.failure);

  // Has to stay ahead of the rendering and bound-pipeline checks below, because a submission
  // changes what they test.
  MaybeFlushLarge();
  const ShaderInfo* infos[3] = {&vertexShader_->info(), geometryShader_ ? &geometryShader_->info() : nullptr,
                                &pixelShader_->info()};
  const Stage stages[3] = {kVS, kGS, kPS};
  // Textures read by the draw must be in the sampled layout before rendering starts.
  bool transitions = false;
  // This first pass over the textures only asks. Image transitions cannot be recorded inside the
  // pass, so it is ended when one is needed and otherwise kept open across draws.
  ForEachSampledTexture(infos, stages, 3, [&](const TextureImpl* t) {
    transitions |= t && CommandRecorder::NeedsBarrier(t, ImageUse::SampledByDraw);
  });
  if (transitions) recorder_.EndRendering();
  if (!recorder_.rendering()) {
    // The uses are queued here and recorded by BeginRendering just before the pass starts, along
    // with those of the attachments.
    ForEachSampledTexture(infos, stages, 3, [&](TextureImpl* t) { recorder_.UseTexture(t, ImageUse::SampledByDraw); });
    BeginRendering();
    if (!recorder_.rendering()) return skip(SkipReason::NoPassCommands);
  }
  VkCommandBuffer cb = recorder_.Commands();
  // Another pipeline may have another layout and another number of vertex bindings, so descriptors
  // and streams are set again along with it.
  if (boundGraphics_ != pipeline.pipeline) {
    vkCmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline.pipeline);
    boundGraphics_ = pipeline.pipeline;
    dirty_.SetAll();
  }
  if (dirty_.Take(Dirty::GraphicsDescriptors))
    PushDescriptors(VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline.layout, infos, stages, 3);
  if (dirty_.Take(Dirty::VertexBuffers)) BindVertexBuffers(pipeline.vertexBindingCount);
  if (indexed) {
    // Bound with every indexed draw: there are few, and the binding then
    // never outlives a submission or a buffer's move into the upload ring.
    const BufferImpl* b = indexBuffer_.get();
    // The buffer's current place and the bound offset add up in bytes: 256 and 64 give 320. The
    // start index is counted in indices and goes to the draw call instead.
    vkCmdBindIndexBuffer(cb, b->currentBuffer, b->currentOffset + indexOffset_,
                         indexFormat_ == kFormatR32Uint ? VK_INDEX_TYPE_UINT32 : VK_INDEX_TYPE_UINT16);
    vkCmdDrawIndexed(cb, vertexCount, instanceCount, indexed->start, indexed->baseVertex, startInstance);
  } else {
    vkCmdDraw(cb, vertexCount, instanceCount, startVertex, startInstance);
  }
  recorder_.Recorded();
}

// Runs the bound compute shader. Unlike a draw it has to sit outside a pass, so it ends an open
// one, and the next draw begins another.
void ImmediateContext::Dispatch(uint32_t x, uint32_t y, uint32_t z) {
  auto skip = [this](SkipReason why) { skipped_.Count(Work::Dispatch, why); };
  if (core_->lost) return skip(SkipReason::GpuLost);
  if (!computeShader_) return skip(SkipReason::NoComputeShader);
  if (x == 0 || y == 0 || z == 0) return skip(SkipReason::NothingToDo);
  const auto& limits = core_->properties.limits.maxComputeWorkGroupCount;
  // Direct3D rejects these too.
  if (x > limits[0] || y > limits[1] || z > limits[2]) return skip(SkipReason::TooManyGroups);
  const PipelineEntry& pipeline = pipelines_.Compute(*computeShader_.get());
  if (!pipeline.pipeline) return skip(pipeline.failure);
  MaybeFlushLarge();
  VkCommandBuffer cb = recorder_.OutsideRendering();
  const ShaderInfo* info = &computeShader_->info();
  const Stage stage = kCS;
  // Storage uses are declared for each bound view the shader names. Since a use after a write
  // waits for it, a second dispatch on the same texture sees what the first one wrote. A texture
  // bound for reading too is left out of the sampled list by ReadableTexture.
  for (const auto& r : info->resources)
    if (r.kind == SlotKind::Uav)
      for (uint32_t e = 0; e < r.count; ++e)
        if (uavs_[r.slot + e]) recorder_.UseTexture(uavs_[r.slot + e]->texture(), ImageUse::Storage);
  ForEachSampledTexture(&info, &stage, 1,
                        [&](TextureImpl* t) { recorder_.UseTexture(t, ImageUse::SampledByDispatch); });
  recorder_.FlushBarriers();
  if (boundCompute_ != pipeline.pipeline) {
    vkCmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline.pipeline);
    boundCompute_ = pipeline.pipeline;
  }
  // Pushed for each dispatch without a dirty flag, which is why the compute setters raise none.
  PushDescriptors(VK_PIPELINE_BIND_POINT_COMPUTE, pipeline.layout, &info, &stage, 1);
  vkCmdDispatch(cb, x, y, z);
  recorder_.Recorded();
}

// --- memory ------------------------------------------------------------------------------

Result ImmediateContext::Map(Resource* resource, uint32_t subresource, MapType type, uint32_t,
                             MappedSubresource* mapped) {
  // Reset first, so a failed call leaves no stale pointer in the caller's struct. Only buffers can
  // be mapped; texture contents are fetched with ReadBack.
  if (mapped) *mapped = {};
  auto* b = dynamic_cast<BufferImpl*>(resource);
  if (!b || !mapped || subresource != 0) return kInvalidArg;
  const BufferDesc& d = b->desc();
  if (d.Usage == Usage::Dynamic) {
    if (type == MapType::WriteNoOverwrite) {
      // Returns the memory already in use without waiting. The caller promises not to touch parts
      // that earlier draws may still be reading.
      mapped->pData = b->currentData;
    } else if (type == MapType::WriteDiscard) {
      // A discard moves the buffer to a fresh slice of the upload ring, so earlier draws keep
      // reading the old slice and nobody waits. If the ring has no room the buffer stays where it
      // was.
      RingSlice slice;
      // The slice may be bound as a constant buffer, so its offset must meet the device's
      // alignment, and at least 16: a limit of 64 gives 64, a limit of 4 gives 16.
      VkDeviceSize align = std::max<VkDeviceSize>(16, core_->properties.limits.minUniformBufferOffsetAlignment);
      if (!core_->ring->Allocate(d.ByteWidth, align, &slice)) return kOutOfMemory;
      ringBytesThisSubmission_ += d.ByteWidth;
      b->MoveTo(slice);
      mapped->pData = slice.data;
      // Descriptors and vertex streams pushed earlier still point to the old slice. The index
      // buffer needs no flag, being bound again with each indexed draw.
      dirty_.SetAll();
    } else {
      return kInvalidArg;
    }
  } else if (d.Usage == Usage::Staging) {
    const bool wantsRead = type == MapType::Read || type == MapType::ReadWrite;
    const bool wantsWrite = type != MapType::Read;
    // The access asked for must have been granted when the buffer was created. The discard and
    // no-overwrite types belong to dynamic buffers and are refused here.
    if ((wantsRead && !(d.CPUAccessFlags & kCpuAccessRead)) || (wantsWrite && !(d.CPUAccessFlags & kCpuAccessWrite)) ||
        type == MapType::WriteDiscard || type == MapType::WriteNoOverwrite)
      return kInvalidArg;
    // A staging buffer may be the target or source of copies: the CPU waits
    // for the newest of them alone.
    if (!recorder_.Finish(b->lastCopy)) return kFail;
    mapped->pData = b->currentData;
  } else {
    return kInvalidArg;
  }
  mapped->RowPitch = d.ByteWidth;
  mapped->DepthPitch = d.ByteWidth;
  return kOk;
}

void ImmediateContext::Unmap(Resource*, uint32_t) {
  // Buffer memory is coherent and stays mapped; nothing to hand back.
}

// Copies a whole buffer to a buffer or a whole texture to a texture. A mixed pair, or a pair whose
// sizes differ, is ignored.
void ImmediateContext::CopyResource(Resource* destination, Resource* source) {
  if (!destination || !source || destination == source || core_->lost) return;
  auto* db = dynamic_cast<BufferImpl*>(destination);
  auto* sb = dynamic_cast<BufferImpl*>(source);
  if (db && sb) {
    if (db->desc().ByteWidth != sb->desc().ByteWidth || db->desc().Usage == Usage::Dynamic ||
        db->desc().Usage == Usage::Immutable)
      return;
    VkCommandBuffer cb = recorder_.OutsideRendering();
    // Buffers are written only by copies and read by draws, dispatches,
    // copies and the host: the copy waits for earlier readers and copies,
    // and later readers wait for it.
    constexpr VkPipelineStageFlags2 kReaders =
        VK_PIPELINE_STAGE_2_VERTEX_INPUT_BIT | VK_PIPELINE_STAGE_2_PRE_RASTERIZATION_SHADERS_BIT |
        VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT | VK_PIPELINE_STAGE_2_COPY_BIT;
    VkMemoryBarrier2 before{VK_STRUCTURE_TYPE_MEMORY_BARRIER_2};
    // Earlier readers appear by stage alone: a write after a read needs them to finish but has no
    // data of theirs to make visible. Only earlier copies have writes to list.
    before.srcStageMask = kReaders;
    before.srcAccessMask = VK_ACCESS_2_TRANSFER_WRITE_BIT;
    before.dstStageMask = VK_PIPELINE_STAGE_2_COPY_BIT;
    before.dstAccessMask = VK_ACCESS_2_TRANSFER_READ_BIT | VK_ACCESS_2_TRANSFER_WRITE_BIT;
    VkMemoryBarrier2 after{VK_STRUCTURE_TYPE_MEMORY_BARRIER_2};
    after.srcStageMask = VK_PIPELINE_STAGE_2_COPY_BIT;
    after.srcAccessMask = VK_ACCESS_2_TRANSFER_WRITE_BIT;
    // The host stage is here for staging buffers, which Map lets the CPU read once the copy is
    // done.
    after.dstStageMask = kReaders | VK_PIPELINE_STAGE_2_HOST_BIT;
    after.dstAccessMask = VK_ACCESS_2_VERTEX_ATTRIBUTE_READ_BIT | VK_ACCESS_2_INDEX_READ_BIT |
                          VK_ACCESS_2_UNIFORM_READ_BIT | VK_ACCESS_2_TRANSFER_READ_BIT | VK_ACCESS_2_HOST_READ_BIT;
    VkDependencyInfo di{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    di.memoryBarrierCount = 1;
    di.pMemoryBarriers = &before;
    vkCmdPipelineBarrier2(cb, &di);
    VkBufferCopy region{sb->currentOffset, db->currentOffset, sb->desc().ByteWidth};
    vkCmdCopyBuffer(cb, sb->currentBuffer, db->currentBuffer, 1, &region);
    di.pMemoryBarriers = &after;
    vkCmdPipelineBarrier2(cb, &di);
    recorder_.Recorded();
    // Stamped on both buffers, since the CPU must neither read the destination too early nor
    // overwrite a source still being copied. Map waits for exactly this submission.
    sb->lastCopy = db->lastCopy = core_->timeline.recording();
    return;
  }
  auto* dt = dynamic_cast<TextureImpl*>(destination);
  auto* st = dynamic_cast<TextureImpl*>(source);
  if (!dt || !st) return;
  const Texture2DDesc &a = dt->desc(), &b = st->desc();
  const FormatInfo* fa = FindFormat(a.Format);
  const FormatInfo* fb = FindFormat(b.Format);
  // An image copy moves bytes without conversion, so the formats may differ as long as the texel
  // size matches and both or neither are depth.
  if (a.Width != b.Width || a.Height != b.Height || !fa || !fb || fa->bytes != fb->bytes || fa->depth != fb->depth ||
      a.Usage == Usage::Immutable)
    return;
  if (Refusal why = CheckCopy(dt, st); why != Refusal::None) {
    diag::RefuseCall("CopyResource", why);
    return;
  }
  VkCommandBuffer cb = recorder_.OutsideRendering();
  recorder_.UseTexture(st, ImageUse::CopySource);
  recorder_.UseTexture(dt, ImageUse::CopyDestination);
  recorder_.FlushBarriers();
  VkImageCopy region{};
  region.srcSubresource = {st->aspect(), 0, 0, 1};
  region.dstSubresource = {dt->aspect(), 0, 0, 1};
  region.extent = {a.Width, a.Height, 1};
  vkCmdCopyImage(cb, st->image(), VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, dt->image(),
                 VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
  recorder_.Recorded();
}

// The blocking form: starts a copy and waits for it at once. Callers who can wait a few frames use
// StartReadBack and FinishReadBack and avoid the stall.
Result ImmediateContext::ReadBack(Texture2D* texture, std::vector<uint8_t>* texels) {
  uint64_t id = 0;
  const Result started = StartReadBackOf("ReadBack", texture, &id);
  if (!Succeeded(started)) return started;
  return FinishReadBack(id, texels);
}

Result ImmediateContext::StartReadBack(Texture2D* texture, uint64_t* id) {
  return StartReadBackOf("StartReadBack", texture, id);
}

// Records a copy of the texture into a host-readable buffer and returns an id for FinishReadBack.
// `call` is the public name to report if the copy is refused. Depth formats are not supported.
Result ImmediateContext::StartReadBackOf(const char* call, Texture2D* texture, uint64_t* id) {
  auto* t = dynamic_cast<TextureImpl*>(texture);
  if (!t || !id) return kInvalidArg;
  *id = 0;
  const Texture2DDesc& d = t->desc();
  const FormatInfo* f = FindFormat(d.Format);
  if (!f || f->depth) return kUnsupported;
  if (Refusal why = CheckCopy(nullptr, t); why != Refusal::None) return diag::RefuseCall(call, why);
  if (core_->lost) return kFail;
  // Rows are packed without padding: 1920x1080 at 4 bytes gives 8294400. The cast comes first so
  // that the product is worked out in 64 bits.
  const VkDeviceSize size = static_cast<VkDeviceSize>(d.Width) * d.Height * f->bytes;
  // A free buffer that is large enough, else the largest free one grown, else a new one.
  ReadBackBuffer* slot = nullptr;
  // An id of 0 marks a free buffer. For a size of 100 with free buffers of 40, 60 and 200, the
  // choice moves from 40 to 60 to 200 and stays there; with 150 before 300 it keeps 150, the first
  // that fits.
  for (ReadBackBuffer& r : readBacks_)
    if (r.id == 0 && (!slot || (slot->buffer.size < size && r.buffer.size > slot->buffer.size))) slot = &r;
  if (!slot) slot = &readBacks_.emplace_back();
  if (slot->buffer.size < size) {
    // The last copy into it may still be running: its memory goes after that copy.
    VulkanCore* core = core_.get();
    VulkanBuffer old = slot->buffer;
    // The handle is captured by value because the slot is emptied on the next line. A brand new
    // slot has no old buffer to retire.
    if (old.buffer) core_->RetireAfter(slot->serial, [core, old]() mutable { core->DestroyBuffer(&old); });
    slot->buffer = {};
    if (!core_->CreateBuffer(size, 0, &slot->buffer, MemoryUse::ReadBack)) return kOutOfMemory;
  }
  VkCommandBuffer cb = recorder_.OutsideRendering();
  recorder_.UseTexture(t, ImageUse::CopySource);
  recorder_.FlushBarriers();
  // Row length and image height stay 0, which in Vulkan means tightly packed rows. The size
  // computed above depends on that.
  VkBufferImageCopy region{};
  region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  region.imageExtent = {d.Width, d.Height, 1};
  vkCmdCopyImageToBuffer(cb, t->image(), VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, slot->buffer.buffer, 1, &region);
  // The host reads the copy once its submission is done.
  VkMemoryBarrier2 toHost{VK_STRUCTURE_TYPE_MEMORY_BARRIER_2};
  toHost.srcStageMask = VK_PIPELINE_STAGE_2_COPY_BIT;
  toHost.srcAccessMask = VK_ACCESS_2_TRANSFER_WRITE_BIT;
  toHost.dstStageMask = VK_PIPELINE_STAGE_2_HOST_BIT;
  toHost.dstAccessMask = VK_ACCESS_2_HOST_READ_BIT;
  VkDependencyInfo di{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
  di.memoryBarrierCount = 1;
  di.pMemoryBarriers = &toHost;
  vkCmdPipelineBarrier2(cb, &di);
  recorder_.Recorded();
  // The slot is marked as taken only once its copy is recorded, so a failure before this point
  // leaves it free. Its serial tells FinishReadBack which submission to wait for.
  slot->id = ++lastReadBackId_;
  slot->serial = core_->timeline.recording();
  slot->bytes = size;
  *id = slot->id;
  return kOk;
}

// Waits for the copy behind the id and hands out its texels. An unknown id, or one already
// finished, is an invalid argument.
Result ImmediateContext::FinishReadBack(uint64_t id, std::vector<uint8_t>* texels) {
  if (id == 0 || !texels) return kInvalidArg;
  ReadBackBuffer* slot = nullptr;
  for (ReadBackBuffer& r : readBacks_)
    if (r.id == id) slot = &r;
  if (!slot) return kInvalidArg;
  // Freed before the wait, so an id works once even when the wait fails. The data is copied out
  // below, before another read-back can claim the buffer.
  slot->id = 0;
  if (!recorder_.Finish(slot->serial)) return kFail;
  // Has to come after the wait and before the CPU reads the mapped memory, or the CPU could see
  // old contents.
  core_->MakeVisibleToHost(slot->buffer);
  const auto* p = static_cast<const uint8_t*>(slot->buffer.mapped);
  // `bytes` is the size of this copy; a reused buffer may be larger than that.
  texels->assign(p, p + slot->bytes);
  return kOk;
}

// Submits what was recorded before the timeline moves on to the next frame, so the commands count
// towards the frame that issued them. Does nothing for a context of another class.
void EndFrame(DeviceContext* context) {
  auto* ctx = dynamic_cast<ImmediateContext*>(context);
  if (!ctx) return;
  ctx->recorder().Submit();
  ctx->core()->timeline.EndFrame();
}

// The reasons and counts that draws and dispatches left in skipped_, as lines of text; empty for a
// context of another class.
std::vector<std::string> SkippedWork(DeviceContext* context) {
  const auto* ctx = dynamic_cast<const ImmediateContext*>(context);
  return ctx ? ctx->skipped().Lines() : std::vector<std::string>{};
}

}  // namespace gpu
