// Full stereo frames of the show at the headset's eye size, each frame drawn
// by every draw path in turn (the paths interleaved, so a busy machine
// slows them alike). Per path and show time it prints the whole frame's time
// and its ratio to the full work, the time of the scene pass, the post chain
// and the read-back summed over both eyes (measured in a second frame that
// waits for the GPU after each stage), the instances and vertex-stage runs
// per eye, and whether both eye images are byte for byte those of the full
// work. Below that, per path, each scene stage's and each post step's time
// (both eyes), so the separate post chain stands beside the fused one.
//
// First, frames as the program draws them: the saving path, eyes handed on
// unread, each frame ended as a presented one is (two frames in flight): the
// time a frame takes when nothing waits for the GPU but the frame before
// last, and the queue's submissions, CPU waits and blocked time per frame.
//
// With --two-devices it also draws the two eyes at once, each on a device
// and scene of its own on its own thread (every saving on), to show what
// rendering the eyes side by side would gain on a driver that runs one
// queue serially, and what the second device and scene cost in memory.
//
//   scene_frame_bench [--program ovr|openvr] [--size WxH] [--runs N] [--times T,T,...] [--two-devices]
//   (defaults: ovr, 1344x1600, 1 run, 15,40,60)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "scene/FrameRenderer.h"
#include "scene/Scene.h"
#include "render/PostChain.h"
#include "device/FrameQueueCounts.h"
#include "device/RenderDevice.h"
#include "platform/Random.h"
#include "scene/OffscreenSession.h"
#include "tools/showcapture/CaptureEye.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Variant {
  const char* name;
  scene::DrawPath path;
};

const Variant kVariants[] = {
    {"full work", {false, false, false}}, {"culled", {true, false, false}},     {"indexed", {false, true, false}},
    {"both", {true, true, false}},        {"fused post", {false, false, true}}, {"all", {true, true, true}},
};

struct Options {
  bool openvr = false;
  uint32_t width = 1344, height = 1600;
  int runs = 1;
  std::vector<float> times = {15.0f, 40.0f, 60.0f};
  bool twoDevices = false;
};

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--two-devices") {
      o.twoDevices = true;
      continue;
    }
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!value) return false;
    ++i;
    if (arg == "--program") {
      o.openvr = std::strcmp(value, "openvr") == 0;
    } else if (arg == "--size") {
      if (std::sscanf(value, "%ux%u", &o.width, &o.height) != 2 || o.width == 0 || o.height == 0) return false;
    } else if (arg == "--runs") {
      o.runs = std::max(1, std::atoi(value));
    } else if (arg == "--times") {
      o.times.clear();
      for (const char* p = value; *p;) {
        char* end = nullptr;
        o.times.push_back(std::strtof(p, &end));
        if (end == p) return false;
        p = *end == ',' ? end + 1 : end;
      }
    } else {
      return false;
    }
  }
  return true;
}

struct Figures {
  std::vector<double> frame, scene, post, readBack;
  std::vector<double> sceneStages[std::size(scene::kSceneStages)];
  std::vector<std::vector<double>> postSteps;  // by position in the path's step list
  scene::SceneDrawCounts counts[2];
  std::vector<uint8_t> images[2];
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Measure(scene::Scene& scene, render::PostChain& post, device::RenderDevice& device,
             scene::OffscreenSession& session, const scene::DrawPath& path, float t, Figures& f) {
  scene::FrameRenderer renderer(scene, post, path);
  const auto frameStart = Clock::now();
  renderer.RenderFrame(session, t);  // each commit reads its eye back, so the frame has finished
  f.frame.push_back(MsSince(frameStart));
  for (int eye = 0; eye < 2; ++eye) f.images[eye] = session.Committed(eye);

  // The same frame again, waiting after the scene pass, the post chain and
  // the read-back of each eye.
  const scene::ScriptValues values = scene::EvaluateScript(t);
  double sceneMs = 0, postMs = 0, readMs = 0;
  session.BeginFrame();
  for (int eye = 0; eye < 2; ++eye) {
    auto start = Clock::now();
    const scene::EyeMatrices matrices = EyeMatricesFrom(session, eye, values);
    renderer.SetSceneConstants(matrices, values, t);
    renderer.DrawScene(matrices);
    device.GetContext()->Flush();
    sceneMs += MsSince(start);
    f.counts[eye] = renderer.LastSceneCounts();
    start = Clock::now();
    renderer.RunPostChain(session.SetEyeTarget(eye), values.fade);
    device.GetContext()->Flush();
    postMs += MsSince(start);
    start = Clock::now();
    session.CommitEye(eye);
    readMs += MsSince(start);
  }
  session.EndFrame();
  f.scene.push_back(sceneMs);
  f.post.push_back(postMs);
  f.readBack.push_back(readMs);

  // And once more, waiting after every scene stage and every post step; each
  // wait adds a submission, so these sum to a little more than the above.
  const std::span<const render::PostStep> steps = render::PostChain::Steps(path.fusedPost);
  double stageMs[std::size(scene::kSceneStages)] = {};
  std::vector<double> stepMs(steps.size(), 0.0);
  f.postSteps.resize(steps.size());
  session.BeginFrame();
  for (int eye = 0; eye < 2; ++eye) {
    const scene::EyeMatrices matrices = EyeMatricesFrom(session, eye, values);
    renderer.SetSceneConstants(matrices, values, t);
    for (size_t s = 0; s < std::size(scene::kSceneStages); ++s) {
      const auto start = Clock::now();
      renderer.DrawSceneStage(scene::kSceneStages[s], matrices);
      device.GetContext()->Flush();
      stageMs[s] += MsSince(start);
    }
    const render::DrawTarget eyeTarget = session.SetEyeTarget(eye);
    for (size_t s = 0; s < steps.size(); ++s) {
      const auto start = Clock::now();
      post.RunStep(steps[s], eyeTarget, values.fade, path.fusedPost);
      device.GetContext()->Flush();
      stepMs[s] += MsSince(start);
    }
    session.CommitEye(eye);
  }
  session.EndFrame();
  for (size_t s = 0; s < std::size(scene::kSceneStages); ++s) f.sceneStages[s].push_back(stageMs[s]);
  for (size_t s = 0; s < steps.size(); ++s) f.postSteps[s].push_back(stepMs[s]);
}

// A capture session whose committed eyes go on unread, as a headset's do.
class UnreadSession final : public headset::HeadsetSession {
 public:
  UnreadSession(device::RenderDevice& device, headset::HeadsetSession& inner) : HeadsetSession(device), inner_(inner) {}
  bool Create() override { return true; }
  bool Shutdown() override { return true; }
  void GetEyeImageSize(uint32_t& width, uint32_t& height) override { inner_.GetEyeImageSize(width, height); }
  bool BeginFrame() override { return inner_.BeginFrame(); }
  headset::EyeData GetEyeData(int eye, float nearPlane, float farPlane) override {
    return inner_.GetEyeData(eye, nearPlane, farPlane);
  }
  render::DrawTarget SetEyeTarget(int eye) override { return inner_.SetEyeTarget(eye); }
  void CommitEye(int) override {}
  bool EndFrame() override { return inner_.EndFrame(); }

 private:
  headset::HeadsetSession& inner_;
};

// Frames one after another from show time t, as the program's loop draws them.
void MeasureSteadyFrames(scene::Scene& scene, render::PostChain& post, device::RenderDevice& device,
                         UnreadSession& session, float t) {
  constexpr int kFrames = 60;
  scene::FrameRenderer renderer(scene, post, {true, true, false});
  device::FrameQueueCounts counts;
  Clock::time_point start{};
  for (uint64_t i = 0; i < device::FrameQueueCounts::kWarmUpFrames + kFrames; ++i) {
    if (i == device::FrameQueueCounts::kWarmUpFrames) start = Clock::now();
    renderer.RenderFrame(session, t + static_cast<float>(i) / 90.0f);
    gpu::EndFrame(device.GetContext());
    counts.EndFrame(gpu::GetQueueCounts(device.GetDevice()));
  }
  const double ms = MsSince(start) / kFrames;
  device.GetContext()->Flush();
  std::printf("steady frames from t = %.0f s (saving path, eyes unread, two in flight): %.1f ms a frame\n  %s\n", t, ms,
              counts.Summary().c_str());
}

// Per path, each scene stage's and each post step's median, both eyes.
void PrintStages(const std::vector<Figures>& figures) {
  std::printf("  %-10s", "stage ms");
  for (scene::SceneStage stage : scene::kSceneStages) std::printf(" %9s", SceneStageName(stage));
  std::printf("  |  post steps\n");
  for (size_t v = 0; v < std::size(kVariants); ++v) {
    const Figures& f = figures[v];
    std::printf("  %-10s", kVariants[v].name);
    for (const auto& stage : f.sceneStages) std::printf(" %9.1f", Median(stage));
    std::printf("  | ");
    const std::span<const render::PostStep> steps = render::PostChain::Steps(kVariants[v].path.fusedPost);
    for (size_t s = 0; s < steps.size(); ++s) std::printf(" %s %.1f", PostStepName(steps[s]), Median(f.postSteps[s]));
    std::printf("\n");
  }
}

double ResidentMiB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * 4096.0 / (1024.0 * 1024.0);
}

// A device with its own scene and eye images: what each eye needs to be
// drawn on a queue of its own.
struct EyeRig {
  device::RenderDevice device;
  std::unique_ptr<scene::Scene> scene;
  std::unique_ptr<render::PostChain> post;
  std::unique_ptr<scene::OffscreenSession> session;

  bool Create(const Options& o, const showcapture::CaptureEye (&eyes)[2]) {
    if (!device.CreateHeadless()) return false;
    scene = std::make_unique<scene::Scene>(
        device, o.openvr ? geometry::SpherePrecision::Single : geometry::SpherePrecision::Double);
    platform::Random random;  // as a fresh program thread's
    bool made = scene->Create(o.width, o.height, random);
    post = std::make_unique<render::PostChain>(device, scene->sceneTarget);
    made = post->Create(o.width, o.height) && made;
    device.GetContext()->Flush();
    session = std::make_unique<scene::OffscreenSession>(
        device, showcapture::CaptureImages(o.openvr ? showcapture::Program::OpenVr : showcapture::Program::Ovr, o.width,
                                           o.height));
    session->eyes[0] = eyes[0];
    session->eyes[1] = eyes[1];
    return session->Create() && made;
  }
  ~EyeRig() {
    if (session) session->Shutdown();
    if (scene) scene->ReleaseFixedStates();
    post.reset();
    scene.reset();
    device.Destroy();
  }
};

// Eye e of the frame at t on rig e, both at once.
double SideBySide(EyeRig (&rigs)[2], float t, std::vector<uint8_t> (&images)[2]) {
  const scene::ScriptValues values = scene::EvaluateScript(t);
  const auto start = Clock::now();
  std::thread second([&] {
    scene::FrameRenderer renderer(*rigs[1].scene, *rigs[1].post, {true, true, true});
    renderer.RenderEye(*rigs[1].session, 1, values, t);
  });
  scene::FrameRenderer renderer(*rigs[0].scene, *rigs[0].post, {true, true, true});
  renderer.RenderEye(*rigs[0].session, 0, values, t);
  second.join();
  const double ms = MsSince(start);
  for (int eye = 0; eye < 2; ++eye) images[eye] = rigs[eye].session->Committed(eye);
  return ms;
}

int Run(const Options& o, const showcapture::CaptureEye (&eyes)[2]) {
  const auto setUpStart = Clock::now();
  EyeRig rigs[2];
  const bool made = rigs[0].Create(o, eyes);
  std::printf("%s program, stereo frames at %u x %u per eye, median of %d run(s); set-up %.0f ms\n",
              o.openvr ? "openvr" : "ovr", o.width, o.height, o.runs, MsSince(setUpStart));
  if (!made) {
    std::fprintf(stderr, "scene_frame_bench: the scene or the eye images could not be made\n");
    return 1;
  }
  scene::Scene& scene = *rigs[0].scene;
  render::PostChain& post = *rigs[0].post;
  device::RenderDevice& device = rigs[0].device;
  scene::OffscreenSession& session = *rigs[0].session;
  // Pipelines are built on first use; keep that out of the figures. Memory
  // is counted after a frame, when the targets have been written.
  for (const Variant& variant : kVariants) scene::FrameRenderer(scene, post, variant.path).RenderFrame(session, 79.0f);
  {
    UnreadSession unread(device, session);
    MeasureSteadyFrames(scene, post, device, unread, o.times.empty() ? 40.0f : o.times[0]);
  }
  if (o.twoDevices) {
    const double residentOne = ResidentMiB();
    if (!rigs[1].Create(o, eyes)) {
      std::fprintf(stderr, "scene_frame_bench: the second device could not be made\n");
      return 1;
    }
    std::vector<uint8_t> unused[2];
    SideBySide(rigs, 79.0f, unused);
    std::printf("second device, scene and eye images after a frame: %.0f MiB more resident\n",
                ResidentMiB() - residentOne);
  }
  bool allIdentical = true;
  for (float t : o.times) {
    std::vector<Figures> figures(std::size(kVariants));
    std::vector<double> sideBySide;
    std::vector<uint8_t> sideBySideImages[2];
    for (int run = 0; run < o.runs; ++run) {
      for (size_t v = 0; v < std::size(kVariants); ++v)
        Measure(scene, post, device, session, kVariants[v].path, t, figures[v]);
      if (o.twoDevices) sideBySide.push_back(SideBySide(rigs, t, sideBySideImages));
    }
    std::printf("\nt = %.1f s\n", t);
    std::printf("  %-10s %9s %6s %9s %8s %8s  %-13s %-11s %-19s %s\n", "path", "frame ms", "ratio", "scene ms",
                "post ms", "read ms", "tiles L/R", "rocks L/R", "vertex runs L/R", "images");
    const double fullFrame = Median(figures[0].frame);
    auto sameAsFull = [&](const std::vector<uint8_t>(&images)[2]) {
      return images[0] == figures[0].images[0] && images[1] == figures[0].images[1] && !images[0].empty() &&
             !images[1].empty();
    };
    for (size_t v = 0; v < std::size(kVariants); ++v) {
      const Figures& f = figures[v];
      const bool identical = sameAsFull(f.images);
      allIdentical = allIdentical && identical;
      char tiles[32], rocks[32], runs[48];
      std::snprintf(tiles, sizeof tiles, "%u/%u", f.counts[0].tiles, f.counts[1].tiles);
      std::snprintf(rocks, sizeof rocks, "%u/%u", f.counts[0].rocks, f.counts[1].rocks);
      std::snprintf(runs, sizeof runs, "%llu/%llu", static_cast<unsigned long long>(f.counts[0].vertexRuns),
                    static_cast<unsigned long long>(f.counts[1].vertexRuns));
      std::printf("  %-10s %9.1f %6.2f %9.1f %8.1f %8.1f  %-13s %-11s %-19s %s\n", kVariants[v].name, Median(f.frame),
                  Median(f.frame) / fullFrame, Median(f.scene), Median(f.post), Median(f.readBack), tiles, rocks, runs,
                  v == 0      ? "reference"
                  : identical ? "identical"
                              : "DIFFERENT");
    }
    if (o.twoDevices) {
      const bool identical = sameAsFull(sideBySideImages);
      allIdentical = allIdentical && identical;
      std::printf("  %-10s %9.1f %6.2f %9s %8s %8s  %-13s %-11s %-19s %s\n", "all, 2 dev", Median(sideBySide),
                  Median(sideBySide) / fullFrame, "-", "-", "-", "as all", "", "",
                  identical ? "identical" : "DIFFERENT");
    }
    PrintStages(figures);
    std::fflush(stdout);
  }
  std::printf("\nevery image %s\n", allIdentical ? "identical to the full work's" : "NOT identical");
  return allIdentical ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: scene_frame_bench [--program ovr|openvr] [--size WxH] [--runs N] [--times T,T,...] "
                 "[--two-devices]\n");
    return 2;
  }
  const showcapture::CaptureEye eyes[2] = {showcapture::HeadsetEye(0, {}), showcapture::HeadsetEye(1, {})};
  return Run(o, eyes);
}
