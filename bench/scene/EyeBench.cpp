// Prints the GPU time of one eye of the show (scene pass, post chain, the
// final quad into the eye image) at a given eye size, median of several runs,
// at three moments of the script.
//
//   scene_eye_bench [width height [runs]]      (default 672 800 3)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "scene/FrameRenderer.h"
#include "scene/Scene.h"
#include "render/PostChain.h"
#include "device/RenderDevice.h"
#include "tests/scene/RestingEyes.h"

int main(int argc, char** argv) {
  const uint32_t width = argc > 2 ? static_cast<uint32_t>(std::atoi(argv[1])) : 672;
  const uint32_t height = argc > 2 ? static_cast<uint32_t>(std::atoi(argv[2])) : 800;
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;

  device::RenderDevice device;
  if (!device.CreateHeadless()) {
    std::fprintf(stderr, "scene_eye_bench: no GPU device\n");
    return 1;
  }
  int status = 0;
  {
    scene::Scene scene(device, geometry::SpherePrecision::Single);
    const auto setUpStart = std::chrono::steady_clock::now();
    platform::Random random;
    scene.Create(width, height, random);
    render::PostChain post(device, scene.sceneTarget);
    post.Create(width, height);
    device.GetContext()->Flush();
    const double setUp =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - setUpStart).count();
    scene::OffscreenSession session(device, {width, height, scene::OffscreenSession::Shape::EyeTransforms});
    GiveRestingEyes(session, 1.0f);
    if (!session.Create()) {
      std::fprintf(stderr, "scene_eye_bench: cannot make the eye images\n");
      status = 1;
    } else {
      scene::FrameRenderer renderer(scene, post);
      std::printf("one eye at %u x %u (median of %d runs); set-up %.1f ms\n", width, height, runs, setUp);
      for (float t : {0.0f, 40.0f, 60.0f}) {
        std::vector<double> times;
        for (int r = 0; r < runs; ++r) {
          const auto start = std::chrono::steady_clock::now();
          renderer.RenderEye(session, 0, scene::EvaluateScript(t), t);  // commit reads the image back
          times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        std::sort(times.begin(), times.end());
        std::printf("  t = %4.1f s  %8.1f ms\n", t, times[times.size() / 2]);
      }
      session.Shutdown();
    }
    scene.ReleaseFixedStates();
  }
  device.Destroy();
  return status;
}
