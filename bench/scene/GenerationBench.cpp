// Prints what the CPU side of the scene costs: the generated content of the
// set-up (median of several runs) and the script plus eye matrices of one
// frame.
//
//   scene_generation_bench [runs]      (default 5)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "scene/EyeView.h"
#include "scene/SceneLayout.h"
#include "scene/SceneScript.h"
#include "geometry/BlockSphere.h"
#include "geometry/VoxelSurface.h"
#include "platform/Random.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs must be at least 1, or the median would index an empty list. With an even count the upper
// middle value is returned.
template <class Work>
double MedianMilliseconds(int runs, Work work) {
  std::vector<double> times;
  for (int r = 0; r < runs; ++r) {
    const auto start = Clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  // Gathers something from most of the results and decides the exit code, so the compiler can't
  // discard that work as unused.
  size_t sink = 0;
  // Both layouts write here, the rocks over the tiles, so it has to hold the larger of the two.
  std::vector<scene::InstanceRecord> scratch(scene::kTileCount);
  platform::Random random;

  const double streaks = MedianMilliseconds(runs, [&] { sink += scene::MakeStreakTexels(random).size(); });
  const double slab = MedianMilliseconds(runs, [&] {
    // Reseeding inside the timed work starts each run from the same state, so the runs build the
    // same mesh and their times compare like with like.
    random.Seed(1);
    geometry::VoxelGrid g;
    geometry::FillSlab(g, random);
    sink += geometry::BuildVoxelSurface(g).size();
  });
  const double walk = MedianMilliseconds(runs, [&] {
    random.Seed(2);
    geometry::VoxelGrid g;
    geometry::FillWalk(g, random);
    sink += geometry::BuildVoxelSurface(g).size();
  });
  double sphere[2];
  // Index 0 is double precision and 1 is single, the order in which the results are printed.
  for (int p = 0; p < 2; ++p) {
    geometry::BlockSphereDesc desc;
    desc.precision = p == 0 ? geometry::SpherePrecision::Double : geometry::SpherePrecision::Single;
    sphere[p] = MedianMilliseconds(runs, [&] { sink += geometry::BuildBlockSphere(desc, random).size(); });
  }
  const double layouts = MedianMilliseconds(runs, [&] {
    scene::LayOutTiles(scratch.data(), random);
    scene::LayOutRocks(scratch.data(), random);
  });

  // One frame is too short to time alone, so a batch is timed. Steps of 0.0082 s carry the script
  // from 0 to about 81.99 s.
  constexpr int kFrames = 10000;
  const double frames = MedianMilliseconds(runs, [&] {
    for (int f = 0; f < kFrames; ++f) {
      const scene::ScriptValues v = scene::EvaluateScript(f * 0.0082f);
      const geometry::Matrix4 view = scene::ViewFromWorld(scene::WorldFromEye(headset::EyePose{}, v.pitch, v.camera));
      // Reading one element of the view makes the sum depend on the matrices.
      sink += view.m[3][2] > 0.0f ? 1 : 0;
    }
  });

  std::printf("scene generation (median of %d runs)\n", runs);
  std::printf("  streak texture        %8.3f ms\n", streaks);
  std::printf("  floor tile mesh       %8.3f ms\n", slab);
  std::printf("  rock mesh             %8.3f ms\n", walk);
  std::printf("  block sphere, double  %8.3f ms\n", sphere[0]);
  std::printf("  block sphere, single  %8.3f ms\n", sphere[1]);
  std::printf("  tile and rock layouts %8.3f ms\n", layouts);
  // Milliseconds per batch become microseconds per frame: 25 ms would print as 2.5.
  std::printf("  script + eye matrices %8.3f us per frame\n", frames * 1000.0 / kFrames);
  return sink == 0 ? 1 : 0;
}
