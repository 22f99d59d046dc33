/*
 * Records GPU commands into a primary command buffer, with each rendering pass kept in a secondary
 * buffer until its place in the primary is needed. BeginRendering opens a pass, EndRendering marks
 * it as waiting, and the next call that needs the primary writes it there, so commands keep the
 * order they were made in. Layout changes collect in a barrier list that must be flushed before
 * the work depending on them. Submit closes all of this, stamps the buffer with its serial and
 * picks a buffer for the next recording.
 */
#include "gpu/impl/CommandRecorder.h"

#include "gpu/impl/Diagnostics.h"

namespace gpu {

bool CommandRecorder::Init() {
  barriers_.reserve(16);
  // Two frames in flight with a few submissions each rarely need more.
  buffers_.reserve(8);
  return StartRecording();
}

CommandRecorder::~CommandRecorder() {
  // Destroying a pool frees its primary and secondary buffers too, so the GPU must have finished
  // with them by now.
  for (const InFlight& b : buffers_) vkDestroyCommandPool(core_->device, b.pool, nullptr);
}

// The arrays have no initialisers of their own, and BeginRendering copies the whole struct, so
// unused slots get defined values here.
CommandRecorder::Pass::Pass() {
  for (VkRenderingAttachmentInfo& c : colours) c = {VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  for (VkFormat& f : colourFormats) f = VK_FORMAT_UNDEFINED;
  for (uint64_t& t : colourTextures) t = 0;
}

bool CommandRecorder::StartRecording() {
  for (size_t i = 0; i < buffers_.size(); ++i) {
    if (!core_->timeline.IsComplete(buffers_[i].serial)) continue;
    current_ = i;
    cmd_ = buffers_[i].commands;
    // Resetting the pool keeps its secondary buffers allocated and ready to be begun again, so
    // only the count of those in use goes back to zero.
    buffers_[i].passesUsed = 0;
    vkResetCommandPool(core_->device, buffers_[i].pool, 0);
    return true;
  }
  // Every existing buffer is still in flight, so the list grows by one instead of waiting for the
  // GPU.
  VkCommandPoolCreateInfo pci{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
  pci.queueFamilyIndex = core_->queueFamily;
  VkCommandPool pool = VK_NULL_HANDLE;
  if (vkCreateCommandPool(core_->device, &pci, nullptr, &pool) != VK_SUCCESS) return false;
  VkCommandBufferAllocateInfo ai{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  ai.commandPool = pool;
  ai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  ai.commandBufferCount = 1;
  VkCommandBuffer cb = VK_NULL_HANDLE;
  if (vkAllocateCommandBuffers(core_->device, &ai, &cb) != VK_SUCCESS) {
    vkDestroyCommandPool(core_->device, pool, nullptr);
    return false;
  }
  buffers_.push_back({pool, cb, 0});
  current_ = buffers_.size() - 1;
  cmd_ = cb;
  return true;
}

// Begins the primary buffer on first use, then writes out a waiting pass, so whatever the caller
// records next follows that pass.
VkCommandBuffer CommandRecorder::Primary() {
  if (!recording_) {
    if (!cmd_) StartRecording();
    VkCommandBufferBeginInfo bi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(cmd_, &bi);
    recording_ = true;
    core_->SetCommandsPending(true);
  }
  if (passWaiting_) RecordPass();
  return cmd_;
}

VkCommandBuffer CommandRecorder::OutsideRendering() {
  EndRendering();
  return Primary();
}

void CommandRecorder::BeginRendering(const Pass& pass) {
  // The pass before it goes into the primary buffer first, so the order holds.
  VkCommandBuffer primary = OutsideRendering();
  if (!primary) return;
  InFlight& b = buffers_[current_];
  // Secondary buffers are allocated only when a submission has more passes than its pool has
  // served before: after one with three passes, the next on that pool allocates at its fourth.
  if (b.passesUsed == b.passes.size()) {
    VkCommandBufferAllocateInfo ai{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    ai.commandPool = b.pool;
    ai.level = VK_COMMAND_BUFFER_LEVEL_SECONDARY;
    ai.commandBufferCount = 1;
    VkCommandBuffer cb = VK_NULL_HANDLE;
    if (vkAllocateCommandBuffers(core_->device, &ai, &cb) != VK_SUCCESS) return;
    b.passes.push_back(cb);
  }
  // Assigning through the base copies the attachments and leaves the command buffer field alone.
  // The copy is what Discard edits and RecordPass reads later, so the caller's Pass need not
  // outlive this call.
  static_cast<Pass&>(pass_) = pass;
  pass_.commands = b.passes[b.passesUsed++];
  // A secondary buffer cannot see the rendering it will run in, so the formats are declared here
  // and must match the attachments RecordPass begins with.
  VkCommandBufferInheritanceRenderingInfo formats{VK_STRUCTURE_TYPE_COMMAND_BUFFER_INHERITANCE_RENDERING_INFO};
  formats.colorAttachmentCount = pass.colourCount;
  formats.pColorAttachmentFormats = pass_.colourFormats;
  formats.depthAttachmentFormat = pass.depthTexture ? pass.depthFormat : VK_FORMAT_UNDEFINED;
  formats.stencilAttachmentFormat = pass.depthTexture && pass.hasStencil ? pass.depthFormat : VK_FORMAT_UNDEFINED;
  formats.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
  VkCommandBufferInheritanceInfo inherited{VK_STRUCTURE_TYPE_COMMAND_BUFFER_INHERITANCE_INFO};
  inherited.pNext = &formats;
  VkCommandBufferBeginInfo bi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT | VK_COMMAND_BUFFER_USAGE_RENDER_PASS_CONTINUE_BIT;
  bi.pInheritanceInfo = &inherited;
  vkBeginCommandBuffer(pass_.commands, &bi);
  rendering_ = true;
}

void CommandRecorder::EndRendering() {
  if (!rendering_) return;
  vkEndCommandBuffer(pass_.commands);
  rendering_ = false;
  passWaiting_ = true;
}

void CommandRecorder::RecordPass() {
  passWaiting_ = false;
  VkRenderingInfo ri{VK_STRUCTURE_TYPE_RENDERING_INFO};
  // With this flag the pass may contain only vkCmdExecuteCommands, no draws recorded directly in
  // the primary buffer.
  ri.flags = VK_RENDERING_CONTENTS_SECONDARY_COMMAND_BUFFERS_BIT;
  ri.renderArea = pass_.area;
  ri.layerCount = 1;
  ri.colorAttachmentCount = pass_.colourCount;
  ri.pColorAttachments = pass_.colours;
  if (pass_.depthTexture) {
    ri.pDepthAttachment = &pass_.depth;
    if (pass_.hasStencil) ri.pStencilAttachment = &pass_.stencil;
  }
  vkCmdBeginRendering(cmd_, &ri);
  vkCmdExecuteCommands(cmd_, 1, &pass_.commands);
  vkCmdEndRendering(cmd_);
  ++passes_;
  // Each comparison adds 0 or 1, and empty slots are skipped. With two of three colours stored and
  // the depth discarded, the count rises by two; stencil is not counted apart from depth.
  for (uint32_t i = 0; i < pass_.colourCount; ++i)
    attachmentsNotStored_ += pass_.colourTextures[i] && pass_.colours[i].storeOp != VK_ATTACHMENT_STORE_OP_STORE;
  attachmentsNotStored_ += pass_.depthTexture && pass_.depth.storeOp != VK_ATTACHMENT_STORE_OP_STORE;
}

void CommandRecorder::Discard(TextureImpl* t) {
  if (!t) return;
  bool inPass = false;
  // Only while the pass is still outside the primary buffer can its store operations change; once
  // RecordPass has run, pass_ is a stale copy.
  if (rendering_ || passWaiting_) {
    for (uint32_t i = 0; i < pass_.colourCount; ++i)
      if (pass_.colourTextures[i] == t->id()) {
        pass_.colours[i].storeOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        inPass = true;
      }
    if (pass_.depthTexture == t->id()) {
      pass_.depth.storeOp = pass_.stencil.storeOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
      inPass = true;
    }
  }
  // Draws after the discard belong to a pass of their own, which stores them.
  if (inPass) EndRendering();
  // Nothing of the old contents is kept: the next use moves the image out of
  // an undefined layout, still after every earlier access.
  t->state.layout = VK_IMAGE_LAYOUT_UNDEFINED;
}

// Barriers go in before rendering begins, since layout changes cannot be recorded inside it.
void CommandRecorder::RenderOnce(const VkRenderingInfo& info) {
  VkCommandBuffer cb = OutsideRendering();
  FlushBarriers();
  vkCmdBeginRendering(cb, &info);
  vkCmdEndRendering(cb);
  ++passes_;
  Recorded();
}

// A pending clear counts even when the layout already fits, because it has to be recorded as a
// pass before the texture is used.
bool CommandRecorder::NeedsBarrier(const TextureImpl* t, ImageUse use) {
  return t->clearPending || gpu::NeedsBarrier(t->state, StateFor(use));
}

void CommandRecorder::UseTexture(TextureImpl* t, const ImageState& next) {
  if (!t) return;
  // The clear runs before the states are compared, so the transition starts from the state the
  // clear left behind.
  if (t->clearPending && runPendingClear_) runPendingClear_(t);
  TransitionImage(t->image(), t->aspect(), t->state, next);
}

void CommandRecorder::TransitionImage(VkImage image, VkImageAspectFlags aspect, ImageState& state,
                                      const ImageState& next) {
  VkImageMemoryBarrier2 b;
  if (!Transition(state, next, &b)) return;
  b.image = image;
  // Covers mip level 0 and array layer 0 only.
  b.subresourceRange = {aspect, 0, 1, 0, 1};
  barriers_.push_back(b);
}

void CommandRecorder::FlushBarriers() {
  // Returning early matters: going on would end an open pass for nothing. With barriers queued, a
  // flush does end it, so draws that follow need a new pass.
  if (barriers_.empty()) return;
  VkDependencyInfo di{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
  di.imageMemoryBarrierCount = static_cast<uint32_t>(barriers_.size());
  di.pImageMemoryBarriers = barriers_.data();
  vkCmdPipelineBarrier2(OutsideRendering(), &di);
  imageBarriers_ += barriers_.size();
  barriers_.clear();
}

// Adds to the caller's totals. These three run on across submissions, unlike commandsRecorded_,
// which Submit resets.
void CommandRecorder::AddCounts(QueueCounts* counts) const {
  counts->passes += passes_;
  counts->attachmentsNotStored += attachmentsNotStored_;
  counts->imageBarriers += imageBarriers_;
}

bool CommandRecorder::Submit(VkSemaphore wait, VkPipelineStageFlags2 waitStage, VkSemaphore signal) {
  // Pending clears come before the test below because they can start a recording where there was
  // none.
  if (runAllPendingClears_) runAllPendingClears_();
  if (!recording_ && !wait && !signal) return !core_->lost;
  EndRendering();
  // Flushing after the pass has ended puts barriers queued during it behind its draws. Primary
  // then writes out a pass still waiting if there was nothing to flush, or begins an empty buffer
  // when only semaphores were given.
  FlushBarriers();
  VkCommandBuffer cb = Primary();
  Serial serial = 0;
  if (!core_->lost && vkEndCommandBuffer(cb) == VK_SUCCESS)
    serial = core_->timeline.Submit(cb, wait, waitStage, signal);
  const bool ok = serial != 0;
  // Setting lost here means the failure is reported once; later submissions skip the queue and
  // return false.
  if (!ok && !core_->lost) {
    core_->lost = true;
    diag::Report("the GPU stopped accepting work; later commands are dropped");
  }
  if (!ok) {
    // The pool may be reset only when the GPU is not using it. The buffer keeps its earlier
    // serial, already complete when it was chosen, so it can be picked again.
    vkDeviceWaitIdle(core_->device);
    vkResetCommandPool(core_->device, buffers_[current_].pool, 0);
  } else {
    buffers_[current_].serial = serial;
  }
  cmd_ = VK_NULL_HANDLE;
  recording_ = false;
  passWaiting_ = false;
  commandsRecorded_ = 0;
  barriers_.clear();
  core_->SetCommandsPending(false);
  core_->CollectGarbage();
  if (onSubmitted_) onSubmitted_();
  // The next recording's buffer is chosen now, while nothing waits on it.
  StartRecording();
  return ok;
}

// If 7 was submitted last and 8 is being recorded, Finish(8) submits and then waits, while
// Finish(5) waits without submitting. When nothing has been recorded for 8, it returns true at
// once.
bool CommandRecorder::Finish(Serial serial) {
  if (serial == core_->timeline.recording() && recording_ && !Submit()) return false;
  if (core_->lost) return false;
  // A number never submitted was never recorded: nothing to wait for.
  return serial > core_->timeline.submitted() || core_->timeline.WaitFor(serial);
}

}  // namespace gpu
