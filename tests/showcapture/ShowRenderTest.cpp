// The captured pictures themselves, small, rendered in this process on the
// software GPU with the validation layer watching.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "gpu/Gpu.h"
#include "simhmd/Png.h"
#include "tools/showcapture/FrameWorkers.h"
#include "tools/showcapture/ShowRenderer.h"

using namespace showcapture;

namespace {

constexpr uint32_t kWidth = 160;
constexpr uint32_t kHeight = 90;

struct Picture {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* At(uint32_t x, uint32_t y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

// Set VELL_CAPTURE_DUMP to a folder to look at the pictures.
void Dump(const Picture& p, const std::string& name) {
  if (const char* folder = std::getenv("VELL_CAPTURE_DUMP")) {
    std::string error;
    simhmd::WritePng(std::string(folder) + "/" + name + ".png", p.rgba.data(), p.width, p.height, &error);
  }
}

// Lit block edges of the sphere are cyan: strong green and blue over red.
bool Cyan(const uint8_t* p) { return p[1] > 2 * p[0] + 30 && p[2] > 2 * p[0] + 30; }

struct Centroid {
  int count = 0;
  double x = 0, y = 0;  // fractions of the width and height
};

template <class Test>
Centroid Find(const Picture& p, uint32_t x0, uint32_t x1, Test test) {
  Centroid c;
  for (uint32_t y = 0; y < p.height; ++y)
    for (uint32_t x = x0; x < x1; ++x)
      if (test(p.At(x, y))) {
        ++c.count;
        c.x += (x - x0 + 0.5) / (x1 - x0);
        c.y += (y + 0.5) / p.height;
      }
  if (c.count > 0) c.x /= c.count, c.y /= c.count;
  return c;
}

double Lit(const Picture& p) {
  double sum = 0;
  for (size_t i = 0; i < p.rgba.size(); i += 4) sum += p.rgba[i] + p.rgba[i + 1] + p.rgba[i + 2];
  return sum / (p.rgba.size() / 4);
}

class ShowRender : public ::testing::Test {
 protected:
  static void TearDownTestSuite() { renderers.clear(); }
  void SetUp() override { gpu::TakeValidationMessages(); }
  void TearDown() override {
    for (const std::string& m : gpu::TakeValidationMessages()) ADD_FAILURE() << "validation: " << m;
  }

  static ShowSettings Settings(View view, Program program, uint32_t width = kWidth) {
    ShowSettings s;
    s.view = view;
    s.program = program;
    s.width = width;
    s.height = kHeight;
    return s;
  }

  // One renderer per kind of picture, kept for the whole suite: the scene
  // set-up is the slow part.
  static ShowRenderer& RendererFor(const ShowSettings& s) {
    auto key = std::make_tuple(int(s.view), int(s.program), s.width, s.head.yawDegrees, s.head.x);
    std::unique_ptr<ShowRenderer>& r = renderers[key];
    if (!r) {
      r = std::make_unique<ShowRenderer>(s);
      std::string error;
      EXPECT_TRUE(r->Create(error)) << error;
    }
    return *r;
  }

  static Picture Render(const ShowSettings& s, float t) {
    ShowRenderer& r = RendererFor(s);
    Picture p{r.Width(), r.Height(), {}};
    std::string error;
    EXPECT_TRUE(r.Render(t, p.rgba, error)) << error;
    EXPECT_EQ(p.rgba.size(), size_t(p.width) * p.height * 4);
    return p;
  }

  static inline std::map<std::tuple<int, int, uint32_t, float, float>, std::unique_ptr<ShowRenderer>> renderers;
};

TEST_F(ShowRender, AfterTheFadeEveryViewIsBlackAndOpaque) {
  for (View view : {View::Flat, View::Both}) {
    for (Program program : {Program::Ovr, Program::OpenVr}) {
      const Picture p = Render(Settings(view, program, view == View::Both ? 2 * kWidth : kWidth), 80.0f);
      ASSERT_FALSE(p.rgba.empty());
      size_t lit = 0, seeThrough = 0;
      for (size_t i = 0; i < p.rgba.size(); i += 4) {
        lit += (p.rgba[i] | p.rgba[i + 1] | p.rgba[i + 2]) != 0;
        seeThrough += p.rgba[i + 3] != 255;
      }
      EXPECT_EQ(lit, 0u) << "view " << int(view) << " program " << int(program);
      EXPECT_EQ(seeThrough, 0u);
    }
  }
}

TEST_F(ShowRender, AtFifteenSecondsTheFloorStreaksLightThePicture) {
  // Straight down onto the floor: at the start only a tile's highlight, by
  // 15 s the three streak layers have come up and scroll across it.
  const Picture start = Render(Settings(View::Flat, Program::Ovr), 0.0f);
  const Picture streaks = Render(Settings(View::Flat, Program::Ovr), 15.0f);
  Dump(streaks, "flat_t15");
  EXPECT_GT(Lit(streaks), 20.0);
  EXPECT_GT(Lit(streaks), 2.0 * Lit(start));
  // Streaks run along the picture's columns: some column is lit from top to
  // bottom.
  bool litColumn = false;
  for (uint32_t x = 0; x < kWidth && !litColumn; ++x) {
    bool all = true;
    for (uint32_t y = 0; y < kHeight && all; ++y) all = streaks.At(x, y)[2] >= 40;
    litColumn = all;
  }
  EXPECT_TRUE(litColumn);
}

TEST_F(ShowRender, AtSixtySecondsTheSphereIsAheadInTheFlatViewAndEachEye) {
  const Picture flat = Render(Settings(View::Flat, Program::Ovr), 60.0f);
  const Picture both = Render(Settings(View::Both, Program::OpenVr, 2 * kWidth), 60.0f);
  Dump(flat, "flat_t60");
  Dump(both, "both_t60");
  // The sphere stands straight ahead, somewhat above the level camera.
  const Centroid c = Find(flat, 0, kWidth, Cyan);
  EXPECT_GT(c.count, 200);
  EXPECT_NEAR(c.x, 0.5, 0.08);
  EXPECT_GT(c.y, 0.15);
  EXPECT_LT(c.y, 0.5);
  for (int eye = 0; eye < 2; ++eye) {
    const Centroid e = Find(both, eye * kWidth, (eye + 1) * kWidth, Cyan);
    EXPECT_GT(e.count, 100) << "eye " << eye;
    EXPECT_NEAR(e.x, 0.5, 0.12) << "eye " << eye;
    EXPECT_LT(e.y, 0.6) << "eye " << eye;
  }
}

TEST_F(ShowRender, SideBySideHoldsTheLeftAndRightViewsAndTheHeadMovesThem) {
  const Picture both = Render(Settings(View::Both, Program::Ovr, 2 * kWidth), 60.0f);
  const Picture left = Render(Settings(View::Left, Program::Ovr), 60.0f);
  const Picture right = Render(Settings(View::Right, Program::Ovr), 60.0f);
  ASSERT_EQ(both.width, 2 * kWidth);
  size_t leftDiffers = 0, rightDiffers = 0, eyesDiffer = 0;
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x)
      for (int ch = 0; ch < 4; ++ch) {
        leftDiffers += both.At(x, y)[ch] != left.At(x, y)[ch];
        rightDiffers += both.At(kWidth + x, y)[ch] != right.At(x, y)[ch];
        eyesDiffer += left.At(x, y)[ch] != right.At(x, y)[ch];
      }
  EXPECT_EQ(leftDiffers, 0u);
  EXPECT_EQ(rightDiffers, 0u);
  EXPECT_GT(eyesDiffer, 0u);

  // Turning the head 40 degrees to the left moves the sphere to the right.
  ShowSettings turned = Settings(View::Flat, Program::Ovr);
  turned.head.yawDegrees = 40.0f;
  const Centroid c = Find(Render(turned, 60.0f), 0, kWidth, Cyan);
  EXPECT_GT(c.x, 0.65);
}

TEST_F(ShowRender, AHeadMovedRightMovesThePictureLeft) {
  // The pose-shaped program, whose tracked position goes through the rig's
  // half turn; the sphere stands 200 units ahead.
  const Centroid atRest = Find(Render(Settings(View::Flat, Program::Ovr), 60.0f), 0, kWidth, Cyan);
  ShowSettings moved = Settings(View::Flat, Program::Ovr);
  moved.head.x = 30.0f;
  const Centroid right = Find(Render(moved, 60.0f), 0, kWidth, Cyan);
  ASSERT_GT(atRest.count, 100);
  ASSERT_GT(right.count, 100);
  // 30 units across at 200 ahead with a 90 degree field: 0.075 of the width.
  EXPECT_LT(right.x, atRest.x - 0.04);
}

TEST_F(ShowRender, OpenVrStoresTheOvrValuesSrgbEncoded) {
  // Looking down at the streaks there is no sphere, so the programs differ
  // only in storage: openvr's byte is the sRGB encoding of ovr's value.
  const Picture ovr = Render(Settings(View::Flat, Program::Ovr), 15.0f);
  const Picture openvr = Render(Settings(View::Flat, Program::OpenVr), 15.0f);
  auto encode = [](double v) { return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055; };
  size_t checked = 0, off = 0, brighter = 0;
  for (size_t i = 0; i < ovr.rgba.size(); i += 4) {
    for (int ch = 0; ch < 3; ++ch) {
      // ovr's byte is the value rounded, so the value lies within half a
      // step of it; openvr's byte is that value's encoding, rounded.
      const int b = ovr.rgba[i + ch];
      const double lowest = 255.0 * encode(std::max(0.0, b - 0.5) / 255.0) - 1.0;
      const double highest = 255.0 * encode(std::min(255.0, b + 0.5) / 255.0) + 1.0;
      ++checked;
      off += openvr.rgba[i + ch] < lowest || openvr.rgba[i + ch] > highest;
      brighter += openvr.rgba[i + ch] > b;
    }
  }
  EXPECT_EQ(off, 0u) << "of " << checked;
  EXPECT_GT(brighter, checked / 10);
}

// A short flat video at the test size.
CaptureOptions Video(double from, double to, int fps) {
  CaptureOptions options;
  options.from = from;
  options.to = to;
  options.fps = FrameRate{uint32_t(fps), 1};
  options.width = kWidth;
  options.height = kHeight;
  return options;
}

TEST_F(ShowRender, FramesFromSeveralRenderersMatchOneRenderersBytes) {
  const CaptureOptions options = Video(14.0, 14.2, 20);  // 4 frames
  const ShowSettings s = SettingsFrom(options);
  ShowRenderer& single = RendererFor(s);

  FrameWorkers workers(single, s, options, WorkerPlan{3, 7});
  std::string error;
  ASSERT_TRUE(workers.Start(error)) << error;
  std::vector<std::vector<uint8_t>> parallel(FrameCount(options));
  for (uint32_t f = 0; f < parallel.size(); ++f) ASSERT_TRUE(workers.Take(f, parallel[f], error)) << error;
  workers.Stop();

  for (uint32_t f = 0; f < parallel.size(); ++f) {
    std::vector<uint8_t> alone;
    ASSERT_TRUE(single.Render(float(FrameTime(options, f)), alone, error)) << error;
    EXPECT_TRUE(alone == parallel[f]) << "frame " << f;
  }
  // The streaks scroll, so neighbouring frames differ.
  EXPECT_FALSE(parallel[0] == parallel[1]);
}

TEST_F(ShowRender, ARendererDrawsAheadWhileTheWriterIsBusy) {
  const CaptureOptions options = Video(30.0, 30.4, 20);  // 8 frames
  const ShowSettings s = SettingsFrom(options);
  FrameWorkers workers(RendererFor(s), s, options, WorkerPlan{1, 4});
  std::string error;
  ASSERT_TRUE(workers.Start(error)) << error;
  // Nothing is taken: the one renderer fills the ring, then waits.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (workers.FramesWaiting() < 4 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(workers.FramesWaiting(), 4u);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(workers.FramesWaiting(), 4u) << "it drew into a place still taken";
  std::vector<uint8_t> rgba;
  for (uint32_t f = 0; f < FrameCount(options); ++f) ASSERT_TRUE(workers.Take(f, rgba, error)) << f << ": " << error;
  workers.Stop();
  const FrameWorkers::Times times = workers.RendererTimes();
  EXPECT_GT(times.drawing, 0.0);
  EXPECT_GE(times.waiting, 0.2);
}

}  // namespace
