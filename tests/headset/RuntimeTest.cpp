/*
 * Exercises the simulated headset's parts one at a time: reading settings, parsing eye sizes,
 * writing and reading PNG files, projection and pose arithmetic, head tracking and the
 * compositor's clock and counters. The settings tests fill a shared map and pass its lookup
 * function to the reader in place of the process environment. The PNG tests work in a temporary
 * directory that their fixture makes and removes. Both projection tests send points through one
 * helper and expect the edges of the field at plus or minus 1. The compositor tests switch the
 * preview off, and the pacing test depends on real time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "render/PostChain.h"
#include "simhmd/Compositor.h"
#include "simhmd/HeadsetMath.h"
#include "hmdapi/LibOvr.h"
#include "simhmd/Png.h"
#include "simhmd/RuntimeSettings.h"
#include "simhmd/Tracking.h"

namespace {

// Shared by the settings tests and not reset between them, so each test clears or reassigns the
// whole map before reading. FakeEnv returns pointers into these strings, which stay valid until
// the entry is changed or removed.
std::map<std::string, std::string> g_env;
const char* FakeEnv(const char* name) {
  auto it = g_env.find(name);
  return it == g_env.end() ? nullptr : it->second.c_str();
}

TEST(RuntimeSettings, DefaultsWithoutAnyVariable) {
  g_env.clear();
  simhmd::RuntimeSettings s = simhmd::ReadRuntimeSettings(FakeEnv);
  EXPECT_TRUE(s.present);
  EXPECT_EQ(s.eyeWidth, 1344u);
  EXPECT_EQ(s.eyeHeight, 1600u);
  EXPECT_TRUE(s.preview);
  EXPECT_TRUE(s.dumpDirectory.empty());
  EXPECT_FALSE(s.lookAround);
}

TEST(RuntimeSettings, ReadsEveryVariable) {
  // Presence, eye size, preview, dump directory and looking around get values unlike the defaults
  // checked above, so a variable that was ignored would show.
  g_env = {{"VELL_HMD", "absent"},         {"VELL_HMD_EYE", "64x48"},    {"VELL_HMD_PREVIEW", "0"},
           {"VELL_HMD_DUMP", "/tmp/eyes"}, {"VELL_HMD_DUMP_EVERY", "7"}, {"VELL_HMD_LOOK", "1"},
           {"VELL_HMD_STATS", "0"},        {"VELL_HMD_EXIT_AFTER", "12"}};
  simhmd::RuntimeSettings s = simhmd::ReadRuntimeSettings(FakeEnv);
  EXPECT_FALSE(s.present);
  EXPECT_EQ(s.eyeWidth, 64u);
  EXPECT_EQ(s.eyeHeight, 48u);
  EXPECT_FALSE(s.preview);
  EXPECT_EQ(s.dumpDirectory, "/tmp/eyes");
  EXPECT_EQ(s.dumpEvery.frames, 7u);
  EXPECT_TRUE(s.lookAround);
  EXPECT_FALSE(s.printStats);
  EXPECT_EQ(s.exitAfter, 12u);
}

TEST(RuntimeSettings, MalformedValuesKeepTheDefaults) {
  g_env = {{"VELL_HMD_EYE", "64x"}, {"VELL_HMD_DUMP_EVERY", "0"}, {"VELL_HMD_PREVIEW", "maybe"}};
  simhmd::RuntimeSettings s = simhmd::ReadRuntimeSettings(FakeEnv);
  EXPECT_EQ(s.eyeWidth, 1344u);
  // Zero frames together with 1.0 seconds is the default pair. Both fields are checked, because a
  // "0" taken as a frame count would look the same in the first one alone.
  EXPECT_EQ(s.dumpEvery.frames, 0u);
  EXPECT_EQ(s.dumpEvery.seconds, 1.0);
  EXPECT_TRUE(s.preview);
}

// The simulated headset offers only eyes the programs' post chain can take.
static_assert(simhmd::kSmallestEyeSide >= render::kSmallestEyeSide);

// The table brackets the accepted range: 8 and 16384 pass, 7 and 16385 do not. One bad side
// refuses the whole text, as 640x7 shows, and so do signs, spaces, a missing side and a number too
// large for 32 bits. The outputs are compared just for accepted texts.
TEST(RuntimeSettings, EyeSizeParsing) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t w, h;
  };
  // Below 8 a side the programs' blur pyramid would run out of texels.
  const Case cases[] = {{"64x64", true, 64, 64},       {"1344x1600", true, 1344, 1600},
                        {"16384x8", true, 16384, 8},   {"8x8", true, 8, 8},
                        {"7x7", false, 0, 0},          {"640x7", false, 0, 0},
                        {"16384x1", false, 0, 0},      {"16385x8", false, 0, 0},
                        {"0x10", false, 0, 0},         {"x10", false, 0, 0},
                        {"10x-1", false, 0, 0},        {"10 x 10", false, 0, 0},
                        {"99999999999x8", false, 0, 0}};
  for (const Case& c : cases) {
    uint32_t w = 0, h = 0;
    EXPECT_EQ(simhmd::ParseEyeSize(c.text, &w, &h), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(w, c.w) << c.text;
      EXPECT_EQ(h, c.h) << c.text;
    }
  }
}

// The process id in the directory name keeps test processes running side by side from deleting
// each other's files.
class PngFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("vell_png_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(PngFiles, RoundTripKeepsEveryByte) {
  const uint32_t w = 37, h = 11;
  std::vector<uint8_t> image(w * h * 4);
  // The i / 7 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, while byte 256
  // is 7936 + 36, which truncates to 36. Shifted or swapped rows therefore do not compare equal.
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 31 + i / 7);
  std::string path = (dir_ / "a.png").string();
  std::string error;
  ASSERT_TRUE(simhmd::WritePng(path, image.data(), w, h, &error)) << error;
  std::vector<uint8_t> back;
  uint32_t bw = 0, bh = 0;
  ASSERT_TRUE(simhmd::ReadPng(path, &back, &bw, &bh));
  EXPECT_EQ(bw, w);
  EXPECT_EQ(bh, h);
  EXPECT_EQ(back, image);
  // A successful write must leave no partial file beside the finished one.
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));
}

TEST_F(PngFiles, FileStartsWithTheSignatureAndHeader) {
  uint8_t pixel[4] = {1, 2, 3, 4};
  std::string path = (dir_ / "one.png").string();
  ASSERT_TRUE(simhmd::WritePng(path, pixel, 1, 1, nullptr));
  std::ifstream in(path, std::ios::binary);
  // 33 bytes are the 8 of the signature and the 25 of the IHDR chunk. The expected bytes stop
  // after 29, leaving out the chunk's 4-byte checksum. They hold big-endian sizes of 1 by 1, then
  // 8 bits a channel and colour type 6, which is RGBA.
  std::vector<uint8_t> head(33);
  in.read(reinterpret_cast<char*>(head.data()), 33);
  const uint8_t expected[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D',
                              'R',  0,   0,   0,   1,    0,    0,    0,    1, 8, 6, 0,  0,   0};
  EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), head.begin()));
}

TEST_F(PngFiles, DamagedFileAndUnwritablePathAreReported) {
  uint8_t pixels[16] = {};
  std::string path = (dir_ / "b.png").string();
  ASSERT_TRUE(simhmd::WritePng(path, pixels, 2, 2, nullptr));
  {
    // Opening for both reading and writing keeps the existing contents, where output alone would
    // truncate the file. Offset 40 is the last letter of the second chunk's type, which the
    // chunk's checksum covers. The enclosing block closes the stream, so the byte is on disk
    // before ReadPng runs.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(40);
    f.put('\x5a');
  }
  std::vector<uint8_t> back;
  uint32_t w, h;
  EXPECT_FALSE(simhmd::ReadPng(path, &back, &w, &h));
  std::string error;
  // The directory "missing" is never created, so the file cannot be opened, and the message has to
  // name the path.
  EXPECT_FALSE(simhmd::WritePng((dir_ / "missing" / "c.png").string(), pixels, 2, 2, &error));
  EXPECT_NE(error.find("missing"), std::string::npos);
}

// Column-vector projection of an eye-space point to normalised coordinates.
void Project(const float m[4][4], float x, float y, float z, float out[3]) {
  float v[4] = {x, y, z, 1.0f}, c[4] = {};
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) c[r] += m[r][k] * v[k];
  // The division by w makes the result independent of depth along a ray. A point whose w is 0 must
  // not be passed.
  for (int i = 0; i < 3; ++i) out[i] = c[i] / c[3];
}

TEST(HeadsetMath, ProjectionMapsTheFieldEdgesAndPlanes) {
  // Four different tangents, so that exchanging any two of them moves an edge and fails the test.
  simhmd::FovTangents fov{1.3f, 1.1f, 1.2f, 0.9f};
  float m[4][4];
  simhmd::ProjectionColumnMajorRows(fov, 1.0f, 3000.0f, m);
  float p[3];
  Project(m, 0.0f, 0.0f, -1.0f, p);
  EXPECT_NEAR(p[2], 0.0f, 1e-6f);
  Project(m, 0.0f, 0.0f, -3000.0f, p);
  EXPECT_NEAR(p[2], 1.0f, 1e-5f);
  // Points on the four edges of the field at depth 10.
  Project(m, 10.0f * fov.right, 10.0f * fov.up, -10.0f, p);
  EXPECT_NEAR(p[0], 1.0f, 1e-5f);
  EXPECT_NEAR(p[1], 1.0f, 1e-5f);
  Project(m, -10.0f * fov.left, -10.0f * fov.down, -10.0f, p);
  EXPECT_NEAR(p[0], -1.0f, 1e-5f);
  EXPECT_NEAR(p[1], -1.0f, 1e-5f);
}

TEST(HeadsetMath, LibOvrProjectionTakesTheTangentsInItsFieldOrder) {
  ovrFovPort fov{1.3f, 1.1f, 1.2f, 0.9f};  // up, down, left, right
  ovrMatrix4f m = ovrMatrix4f_Projection(fov, 1.0f, 3000.0f, ovrProjection_None);
  struct Corner {
    float x, y, ndcX, ndcY;
  };
  const Corner corners[] = {{fov.RightTan, fov.UpTan, 1, 1},
                            {-fov.LeftTan, fov.UpTan, -1, 1},
                            {fov.RightTan, -fov.DownTan, 1, -1},
                            {-fov.LeftTan, -fov.DownTan, -1, -1}};
  // Corners are given per unit of depth. The right edge, tangent 0.9, lies at x = 1.8 at depth 2
  // and at x = 45 at depth 50, and both must land on 1.
  for (float depth : {2.0f, 50.0f}) {
    for (const Corner& c : corners) {
      float p[3];
      Project(m.M, c.x * depth, c.y * depth, -depth, p);
      EXPECT_NEAR(p[0], c.ndcX, 1e-5f);
      EXPECT_NEAR(p[1], c.ndcY, 1e-5f);
    }
  }
}

TEST(HeadsetMath, ComposedEyeFollowsTheTurnedHead) {
  simhmd::Pose head;
  head.orientation = simhmd::QuatFromYawPitch(1.5707964f, 0.0f);  // quarter turn left
  head.position = {1.0f, 2.0f, 3.0f};
  simhmd::Pose eye;
  eye.position = {0.5f, 0.0f, 0.0f};  // to the head's right
  // The eye's offset is turned by the head's orientation before the head's position is added:
  // (0.5, 0, 0) becomes (0, 0, -0.5), which gives (1, 2, 2.5).
  simhmd::Pose composed = simhmd::Compose(head, eye);
  // Turned left by a quarter, the head's right points along -Z.
  EXPECT_NEAR(composed.position.x, 1.0f, 1e-6f);
  EXPECT_NEAR(composed.position.y, 2.0f, 1e-6f);
  EXPECT_NEAR(composed.position.z, 2.5f, 1e-6f);
  float rows[3][4];
  simhmd::PoseToRows3x4(composed, rows);
  EXPECT_NEAR(rows[2][0], -1.0f, 1e-6f);  // the X axis now points along -Z
  EXPECT_NEAR(rows[0][2], 1.0f, 1e-6f);   // the Z axis along +X
  EXPECT_FLOAT_EQ(rows[2][3], 2.5f);
}

TEST(Tracking, HeadRestsAtTheOriginUnlessLookingAround) {
  simhmd::Tracking rest(false, 0.064f);
  for (double t : {0.0, 3.0, 40.0}) {
    simhmd::Pose p = rest.HeadAt(t);
    EXPECT_EQ(p.orientation.w, 1.0f);
    EXPECT_EQ(p.position.x, 0.0f);
  }
  EXPECT_FLOAT_EQ(rest.HeadToEye(0).position.x, -0.032f);
  EXPECT_FLOAT_EQ(rest.HeadToEye(1).position.x, 0.032f);

  simhmd::Tracking look(true, 0.064f);
  float smallestW = 1.0f;
  // For a unit quaternion w is the cosine of half the angle turned. The two bounds below thus ask
  // for a largest turn between about 16 and 52 degrees within the 30 seconds sampled.
  for (double t = 0.0; t < 30.0; t += 0.5) smallestW = std::min(smallestW, look.HeadAt(t).orientation.w);
  EXPECT_LT(smallestW, 0.99f);  // it does turn
  EXPECT_GT(smallestW, 0.9f);   // but only slowly and a little
  look.Recenter(4.0);           // the heading at 4 s becomes straight ahead
  simhmd::Pose centred = look.HeadAt(4.0);
  EXPECT_NEAR(std::fabs(centred.orientation.y), 0.0f, 1e-3f);
}

TEST(Compositor, PacesOnTheRefreshGridAndCountsMissedRefreshes) {
  simhmd::RuntimeSettings settings;
  settings.preview = false;
  // A loaded machine may wake the test a whole refresh late, and then the
  // compositor rightly counts a miss. Such an attempt says nothing about a
  // frame that keeps up and is made again; a slow grid makes it rare.
  constexpr double kHz = 20.0, kPeriod = 1.0 / kHz;
  bool judged = false;
  for (int attempt = 0; attempt < 5 && !judged; ++attempt) {
    auto start = std::chrono::steady_clock::now();
    simhmd::Compositor compositor(settings, kHz);
    bool overslept = false;
    for (int i = 0; i < 5; ++i) {
      // Half a refresh of margin for the moment between this reading and
      // the compositor's own.
      if (i > 0 && compositor.Now() - compositor.NextDisplayTime() > kPeriod / 2) overslept = true;
      compositor.WaitForRefresh();
    }
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (overslept) continue;
    judged = true;
    // At 20 Hz a refresh lasts 0.05 s, so the five waits must take at least 0.225 s.
    EXPECT_GE(elapsed, 4.5 * kPeriod);  // five refreshes, less the part of the first already gone
    EXPECT_EQ(compositor.Stats().missedRefreshes, 0u);

    // A frame that takes five refreshes too long.
    std::this_thread::sleep_for(std::chrono::duration<double>(5.5 * kPeriod));
    double lateAt = compositor.Now();
    compositor.WaitForRefresh();
    // A stretch of 5.5 periods contains at least five grid points wherever it starts, so a floor
    // of 4 leaves one to spare.
    EXPECT_GE(compositor.Stats().missedRefreshes, 4u);
    EXPECT_LE(compositor.Stats().missedRefreshes, 30u);  // generous: a loaded machine oversleeps
    // The grid caught up: the next refresh lies after the late frame's end.
    EXPECT_GT(compositor.NextDisplayTime(), lateAt);
  }
  EXPECT_TRUE(judged) << "every attempt was woken a refresh late";
}

TEST(Compositor, CountsFramesAndEyes) {
  simhmd::RuntimeSettings settings;
  settings.preview = false;
  simhmd::Compositor compositor(settings, 90.0);
  compositor.SubmitEye(0, nullptr);
  compositor.SubmitEye(1, nullptr);
  compositor.EndFrame();
  // The second frame gets its left eye alone: it counts as submitted but not as complete, hence
  // two frames, one complete, and eye counts of 2 and 1.
  compositor.SubmitEye(0, nullptr);
  EXPECT_TRUE(compositor.FrameOpen());
  compositor.EndFrame();
  EXPECT_FALSE(compositor.FrameOpen());
  EXPECT_EQ(compositor.Stats().frames, 2u);
  EXPECT_EQ(compositor.Stats().completeFrames, 1u);
  EXPECT_EQ(compositor.Stats().eyeImages[0], 2u);
  EXPECT_EQ(compositor.Stats().eyeImages[1], 1u);
  EXPECT_NE(compositor.StatsLine(64, 64).find("2 frames submitted, 1 with both eyes"), std::string::npos);
}

}  // namespace
