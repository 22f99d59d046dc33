// The scene programs' shading against CPU versions of their arithmetic. A
// flat square about 16 units wide at z = 0.5 fills the target: the world
// transform (instance or matWorld) is undone by the view and the projection
// scales the square onto the whole target, so every pixel centre has a known
// object and world position. A transform the shader applied differently from
// the CPU would move the image.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "render/InputElements.h"
#include "render/InstanceBuffer.h"
#include "render/Mesh.h"
#include "render/ShaderProgram.h"
#include "render/Texture.h"
#include "shaders/EmbeddedShaders.h"
#include "tests/render/GpuFixture.h"

namespace {

constexpr uint32_t kWidth = 40, kHeight = 20;
// Half the square's side. Not a whole number, so that the pixel centres fall
// at many different places inside the voxel cells.
constexpr float kExtent = 8.1f;

using Vec3 = std::array<float, 3>;
using Colour = std::array<float, 4>;
using Matrix = std::array<float, 16>;  // row-vector convention, row by row

Vec3 Add(Vec3 a, Vec3 b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 Sub(Vec3 a, Vec3 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 Scale(Vec3 a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
float Dot(Vec3 a, Vec3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 Normalize(Vec3 a) { return Scale(a, 1.0f / std::sqrt(Dot(a, a))); }
float Saturate(float v) { return std::clamp(v, 0.0f, 1.0f); }

Matrix Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix out{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 4; ++k) out[r * 4 + c] += a[r * 4 + k] * b[k * 4 + c];
  return out;
}

Matrix Inverse(const Matrix& m) {
  double a[4][8];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 8; ++c) a[r][c] = c < 4 ? m[r * 4 + c] : (c - 4 == r ? 1.0 : 0.0);
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    for (int r = col + 1; r < 4; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    std::swap(a[col], a[pivot]);
    double p = a[col][col];
    for (double& v : a[col]) v /= p;
    for (int r = 0; r < 4; ++r)
      if (r != col) {
        double f = a[r][col];
        for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
      }
  }
  Matrix out{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[r * 4 + c] = static_cast<float>(a[r][c + 4]);
  return out;
}

Vec3 Transform(const Matrix& m, Vec3 p) {
  Vec3 out{};
  for (int c = 0; c < 3; ++c) out[c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + m[12 + c];
  return out;
}

Vec3 TransformNormal(const Matrix& m, Vec3 n) {
  Vec3 out{};
  for (int c = 0; c < 3; ++c) out[c] = n[0] * m[c] + n[1] * m[4 + c] + n[2] * m[8 + c];
  return out;
}

// The instance rotation of the vertex stages: about x, then y, then z.
void Rotate2D(float& a, float& b, float s) {
  float x = a * std::cos(s) - b * std::sin(s), y = b * std::cos(s) + a * std::sin(s);
  a = x;
  b = y;
}
Vec3 RotateInstance(Vec3 p, Vec3 r) {
  Rotate2D(p[1], p[2], r[0]);
  Rotate2D(p[0], p[2], r[1]);
  Rotate2D(p[0], p[1], r[2]);
  return p;
}

// Row-vector matrix of p -> RotateInstance(p, r) + t.
Matrix InstanceMatrix(Vec3 r, Vec3 t) {
  Matrix m = Identity();
  for (int row = 0; row < 3; ++row) {
    Vec3 axis{};
    axis[row] = 1;
    Vec3 turned = RotateInstance(axis, r);
    for (int c = 0; c < 3; ++c) m[row * 4 + c] = turned[c];
  }
  for (int c = 0; c < 3; ++c) m[12 + c] = t[c];
  return m;
}

const Matrix kProjection = {1 / kExtent, 0, 0, 0, 0, 1 / kExtent, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const Vec3 kCamera = {-3, 9, -20};
const Vec3 kLight = {4, -6, -12};
const Vec3 kNormal = {0.3f, -0.4f, -0.85f};

float Specular(Vec3 n, Vec3 world) {
  Vec3 v = Normalize(Sub(kCamera, world)), d = Normalize(Sub(kLight, world));
  Vec3 h = Normalize(Add(v, d));
  return std::pow(Saturate(Dot(n, h)), 32.0f);
}

// Object position at the centre of pixel (x, y).
Vec3 ObjectAt(uint32_t x, uint32_t y) {
  float cx = (x + 0.5f) / kWidth * 2 - 1, cy = 1 - (y + 0.5f) / kHeight * 2;
  return {cx * kExtent, cy * kExtent, 0.5f};
}

// A flat square from -kExtent to kExtent in x and y at z = 0.5, as two
// triangles.
class SquareMesh final : public render::Mesh {
 public:
  // Each vertex: position, normal, texture coordinate (0..range).
  SquareMesh(device::RenderDevice& device, render::VertexShader& stage, const gpu::InputElementDesc* elements,
             uint32_t count, bool withNormal, float range)
      : Mesh(device, stage), elements_(elements), count_(count) {
    const float corners[6][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (const auto& c : corners) {
      data_.insert(data_.end(), {c[0] * kExtent, c[1] * kExtent, 0.5f});
      if (withNormal) data_.insert(data_.end(), kNormal.begin(), kNormal.end());
      // Texture v runs down the image, u to the right.
      data_.insert(data_.end(), {(c[0] + 1) / 2 * range, (1 - c[1]) / 2 * range});
    }
    stride_ = (withNormal ? 8 : 5) * sizeof(float);
  }
  uint32_t GetInputElements(const gpu::InputElementDesc** out) override {
    *out = elements_;
    return count_;
  }
  const void* GetVertexData() override { return data_.data(); }
  uint32_t GetVertexStride() override { return stride_; }
  uint32_t GetVertexCount() override { return 6; }
  gpu::PrimitiveTopology GetTopology() override { return gpu::kTopologyTriangleList; }

 private:
  const gpu::InputElementDesc* elements_;
  uint32_t count_;
  std::vector<float> data_;
  uint32_t stride_ = 0;
};

template <size_t N>
void CompileProgram(render::ShaderProgram& program, const unsigned char (&source)[N]) {
  ASSERT_TRUE(program.Compile(SourceText(source), StoredLength(source), render::kPixelStage | render::kVertexStage));
}

class SceneProgramTest : public GpuTest {
 protected:
  void SetShared(render::ShaderProgram& program, const Matrix& view) {
    program.SetVector3("v3CameraPosition", kCamera.data());
    program.SetVector3("v3LightPosition", kLight.data());
    program.SetMatrix("matView", view.data());
    program.SetMatrix("matProjection", kProjection.data());
  }

  // Draws with `draw` into a fresh target and compares every pixel.
  void Expect(const std::function<void()>& draw, const std::function<Colour(uint32_t, uint32_t)>& expected) {
    render::RenderTarget target(Device());
    ASSERT_TRUE(target.Create(kWidth, kHeight, gpu::kFormatR32G32B32A32Float, nullptr));
    const float clear[4] = {-1, -1, -1, -1};
    target.Clear(clear);
    target.SetAsTarget(nullptr);
    draw();
    Image image = ReadBack(target);
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) {
        Colour want = expected(x, y);
        for (int c = 0; c < 4; ++c) ASSERT_NEAR(image.at(x, y, c), want[c], 2e-3f) << x << "," << y << " ch " << c;
      }
  }

  // Tile and rock: one instance turned and moved, undone by the view.
  void DrawInstanced(render::ShaderProgram& program, Vec3 rotation, Vec3 position) {
    SquareMesh mesh(Device(), program.GetVertexShader(), render::kPositionNormalElements, 2, true, 1.0f);
    mesh.CreateBuffers();  // the layout fails by design: the stage wants instance inputs
    render::InstanceBuffer instances(Device());
    ASSERT_TRUE(instances.Attach(mesh));
    render::InstanceData record = {{position[0], position[1], position[2]}, {rotation[0], rotation[1], rotation[2]}};
    ASSERT_TRUE(instances.Create(&record, 1));
    SetShared(program, Inverse(InstanceMatrix(rotation, position)));
    // Never applied by these programs: a scale here would shrink the image.
    const Matrix world = {3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0, 5, 5, 5, 1};
    program.SetMatrix("matWorld", world.data());
    program.Apply();
    instances.Draw();
  }

  // Sphere and backdrop: the square placed by matWorld, undone by the view.
  void DrawPlaced(render::ShaderProgram& program, const gpu::InputElementDesc* elements, uint32_t count,
                  bool withNormal, float range, const Matrix& world) {
    SquareMesh mesh(Device(), program.GetVertexShader(), elements, count, withNormal, range);
    ASSERT_TRUE(mesh.CreateBuffers());
    SetShared(program, Inverse(world));
    program.SetMatrix("matWorld", world.data());
    program.Apply();
    mesh.Bind();
    mesh.Draw();
  }
};

const Vec3 kRotation = {0.3f, 1.1f, -0.4f};
const Vec3 kPosition = {100, 2, -30};

}  // namespace

namespace {
// A single-channel square texture and its bilinear read with wrap addressing,
// texel centres at (i + 0.5) / size, as the pixel sampler reads it.
struct StreakTexels {
  uint32_t size;
  std::vector<float> texels;

  float Sample(float u, float v) const {
    const float x = u * size - 0.5f, y = v * size - 0.5f;
    const float x0 = std::floor(x), y0 = std::floor(y);
    const float fx = x - x0, fy = y - y0;
    auto at = [&](float column, float row) {
      const int n = static_cast<int>(size);
      const int c = ((static_cast<int>(column) % n) + n) % n, r = ((static_cast<int>(row) % n) + n) % n;
      return texels[static_cast<size_t>(r) * size + c];
    };
    const float top = at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx;
    const float bottom = at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx;
    return top * (1 - fy) + bottom * fy;
  }
};

StreakTexels ConstantStreaks(float value) { return {64, std::vector<float>(64 * 64, value)}; }

// Smooth along both axes, and different along each, so that a read at the
// wrong place, with the coordinates swapped or with the scroll on the wrong
// axis or with the wrong sign gives another value.
StreakTexels WavyStreaks() {
  StreakTexels t{64, std::vector<float>(64 * 64)};
  for (uint32_t r = 0; r < 64; ++r)
    for (uint32_t c = 0; c < 64; ++c)
      t.texels[r * 64 + c] =
          0.5f + 0.3f * std::sin(6.2831853f * c / 64.0f) + 0.15f * std::cos(6.2831853f * 2 * r / 64.0f);
  return t;
}
}  // namespace

TEST_F(SceneProgramTest, TileGlowsAtItsBorderAndAddsStreaks) {
  render::ShaderProgram tile(Device());
  CompileProgram(tile, kTileProgramSource);
  const float scroll = 3.0f;
  for (const StreakTexels& streakTexels : {ConstantStreaks(0.5f), WavyStreaks()}) {
    render::Texture streaks(Device());
    ASSERT_TRUE(streaks.Create(streakTexels.size, streakTexels.size, gpu::kFormatR32Float, streakTexels.texels.data()));
    for (auto strength : {std::array<float, 4>{0, 0, 0, 0}, std::array<float, 4>{0.2f, 0.5f, 1.0f, 7.0f}}) {
      SCOPED_TRACE(strength[2]);
      tile.SetTexture("texTerrain", &streaks);
      tile.SetVector4("fScrollStrength", strength.data());
      tile.SetFloat("fTextureScroll", scroll);
      Expect([&] { DrawInstanced(tile, kRotation, kPosition); },
             [&](uint32_t x, uint32_t y) {
               Vec3 object = ObjectAt(x, y);
               Vec3 world = Add(RotateInstance(object, kRotation), kPosition);
               Vec3 n = Normalize(RotateInstance(Normalize(kNormal), kRotation));
               float g = Saturate(std::fabs(object[0]) - 6), h = Saturate(std::fabs(object[2]) - 6);
               float e = std::max(g * g, h * h);
               float spec = Saturate(Specular(n, world));
               const float base[3] = {0.2f, 0.5f, 0.9f}, shine[3] = {0.3f, 0.4f, 0.5f};
               const float first[3] = {0.2f, 0.8f, 1.3f}, second[3] = {0.4f, 0.8f, 0.9f};
               // Three octaves, each read twice: along world z (texture u)
               // and x (texture v), the second read finer and scrolled 1.4
               // times as fast towards -u.
               float reads[3][2];
               float octave = 0.25f;
               for (auto& read : reads) {
                 read[0] = streakTexels.Sample(world[2] / 16 * octave - scroll * octave, world[0] / 16 * octave);
                 read[1] = streakTexels.Sample(world[2] / 15 * octave - scroll * octave * 1.4f, world[0] / 15 * octave);
                 octave *= 1.927f;
               }
               Colour out{};
               for (int c = 0; c < 3; ++c) {
                 float acc = 0;
                 for (int r = 0; r < 3; ++r)
                   acc += reads[r][0] * first[c] * strength[r] + reads[r][1] * second[c] * strength[r];
                 out[c] = (e * base[c] + spec * shine[c]) * 1.5f + std::max(acc, 0.0f);
               }
               out[3] = 1;
               return out;
             });
    }
    tile.SetTexture("texTerrain", nullptr);
  }
}

TEST_F(SceneProgramTest, RockDrawsCellLinesInsideEveryCell) {
  render::ShaderProgram rock(Device());
  CompileProgram(rock, kRockProgramSource);
  Expect([&] { DrawInstanced(rock, kRotation, kPosition); },
         [&](uint32_t x, uint32_t y) {
           Vec3 object = ObjectAt(x, y);
           Vec3 world = Add(RotateInstance(object, kRotation), kPosition);
           Vec3 n = Normalize(RotateInstance(Normalize(kNormal), kRotation));
           float spec = Saturate(Specular(n, world));
           float lit = Saturate(Dot(Scale(Sub(world, kLight), -1), n));
           auto thin = [](float v) { return Saturate(1 - std::fabs(v - 0.1f) * (1 / 0.1f) * 2); };
           float a = 0;
           for (float o : object) a = std::max(a, thin(std::fmod(o + 1000.5f, 1.0f)));
           const float base[3] = {0.2f, 0.5f, 0.9f}, shine[3] = {0.3f, 0.4f, 0.5f};
           Colour out{};
           for (int c = 0; c < 3; ++c) out[c] = Saturate(base[c] * (0.25f + 0.75f * lit) + spec * shine[c] - a) * 1.5f;
           out[3] = 1;
           return out;
         });
}

namespace {
// A turn about y and a move, undone by the view.
Matrix PlacedWorld() {
  Matrix turn = Identity();
  turn[0] = std::cos(0.7f);
  turn[2] = -std::sin(0.7f);
  turn[8] = std::sin(0.7f);
  turn[10] = std::cos(0.7f);
  Matrix move = Identity();
  move[12] = 5;
  move[13] = -3;
  move[14] = 40;
  return Multiply(turn, move);
}
}  // namespace

TEST_F(SceneProgramTest, SphereLightsTheEdgesOfEveryFace) {
  render::ShaderProgram sphere(Device());
  CompileProgram(sphere, kSphereProgramSource);
  const Matrix world = PlacedWorld();
  Expect([&] { DrawPlaced(sphere, render::kPositionNormalTexcoordElements, 3, true, 1.0f, world); },
         [&](uint32_t x, uint32_t y) {
           Vec3 position = Transform(world, ObjectAt(x, y));
           Vec3 n = Normalize(TransformNormal(world, kNormal));
           float u = (x + 0.5f) / kWidth, v = (y + 0.5f) / kHeight;
           float t = Saturate(Specular(n, position));
           auto thin = [](float value, float centre) { return 1 - Saturate(std::fabs(value - centre) * 16); };
           float w = std::max(std::max(thin(u, 0), thin(v, 0)), std::max(thin(u, 1), thin(v, 1)));
           const float shine[3] = {0.3f, 0.4f, 0.8f}, edge[3] = {0.1f, 0.8f, 0.9f};
           Colour out{};
           for (int c = 0; c < 3; ++c) out[c] = Saturate(t * shine[c] * 0.25f) * 1.5f + w * edge[c];
           out[3] = 1;
           return out;
         });
}

TEST_F(SceneProgramTest, BackdropDrawsAThirtyTwoCellGrid) {
  render::ShaderProgram backdrop(Device());
  CompileProgram(backdrop, kBackdropProgramSource);
  const Matrix world = PlacedWorld();
  // Texture coordinates over 1/32 put the pixel centres 0.025 apart in a
  // grid cell, so the ridges at 0.025 show.
  const float range = 1.0f / 32;
  Expect([&] { DrawPlaced(backdrop, render::kPositionTexcoordElements, 2, false, range, world); },
         [&](uint32_t x, uint32_t y) {
           float u = (x + 0.5f) / kWidth * range, v = (y + 0.5f) / kHeight * range;
           auto thin = [](float value) { return Saturate(1 - std::fabs(value - 0.025f) * (1 / 0.025f)); };
           float g = std::max(thin(std::fmod(u * 32, 1.0f)), thin(std::fmod(v * 32, 1.0f)));
           return Colour{g * 0.3f, g * 0.4f, g * 0.5f, 1};
         });
}
