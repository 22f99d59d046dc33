// A steady frame allocates nothing on the heap. This executable replaces the
// global operator new, so it counts every allocation the test's own thread
// makes while a few frames are drawn after the warm-up frames (the GPU
// driver's threads are not counted: their work is not the frame code's).
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "scene/FrameRenderer.h"
#include "scene/OffscreenSession.h"
#include "scene/Scene.h"
#include "render/PostChain.h"
#include "device/RenderDevice.h"
#include "gpu/Gpu.h"
#include "platform/Random.h"
#include "tests/scene/RestingEyes.h"

namespace {
thread_local bool t_counting = false;
std::atomic<uint64_t> g_allocations{0};

void* Allocate(std::size_t size) {
  if (t_counting) ++g_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(SteadyFrame, DrawsBothEyesWithoutAHeapAllocation) {
  constexpr uint32_t kWidth = 160, kHeight = 144;
  device::RenderDevice device;
  ASSERT_TRUE(device.CreateHeadless());
  {
    scene::Scene scene(device, geometry::SpherePrecision::Single);
    platform::Random random;  // as a fresh program thread's
    ASSERT_TRUE(scene.Create(kWidth, kHeight, random));
    render::PostChain post(device, scene.sceneTarget);
    ASSERT_TRUE(post.Create(kWidth, kHeight));
    scene::OffscreenSession::Settings settings{kWidth, kHeight, scene::OffscreenSession::Shape::PoseAndFov};
    scene::OffscreenSession session(device, settings);
    GiveRestingEyes(session, 1.0f);
    ASSERT_TRUE(session.Create());
    scene::FrameRenderer renderer(scene, post);
    // Warm-up: pipelines, ring chunks, command buffers and read-back buffers are made here.
    float t = 40.0f;
    for (int frame = 0; frame < 12; ++frame, t += 1.0f / 90) {
      renderer.RenderFrame(session, t);
      gpu::EndFrame(device.GetContext());
    }
    const uint64_t before = g_allocations;
    t_counting = true;
    for (int frame = 0; frame < 6; ++frame, t += 1.0f / 90) {
      renderer.RenderFrame(session, t);
      gpu::EndFrame(device.GetContext());
    }
    t_counting = false;
    EXPECT_EQ(g_allocations - before, 0u) << "heap allocations in 6 steady frames";
    EXPECT_EQ(session.Committed(0).size(), size_t{kWidth} * kHeight * 4) << "the frames were drawn and committed";
    session.Shutdown();
    scene.ReleaseFixedStates();
  }
  device.Destroy();
}

}  // namespace
