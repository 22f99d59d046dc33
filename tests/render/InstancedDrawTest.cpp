// One instanced draw places every record's copy of the mesh, reading the
// second stream once per instance; the mesh's own layout is not needed.
#include <gtest/gtest.h>

#include "render/InputElements.h"
#include "render/InstanceBuffer.h"
#include "render/Mesh.h"
#include "render/ShaderProgram.h"
#include "tests/render/GpuFixture.h"

namespace {

// Places a small square at the instance position (clip units) and colours it
// with the instance rotation.
const char kInstancedSource[] = R"(
struct I { float3 p : POSITION0; float3 n : NORMAL0; float3 P : TEXCOORD0; float3 R : TEXCOORD1; };
struct V { float4 s : SV_POSITION; float3 c : TEXCOORD0; };
V vs_main(I i) { V o; o.s = float4(i.p.xy + i.P.xy, 0.5, 1); o.c = i.R + i.n * 0; return o; }
float4 ps_main(V i) : SV_TARGET { return float4(i.c, 1); }
)";

// Must match kPositionNormalElements and the stride reported below: six floats, 24 bytes.
struct Vertex {
  float position[3];
  float normal[3];
};

// Two triangles forming a square around the origin, served straight from a member array, so the
// pointer from GetVertexData is good for as long as the mesh lives.
class SquareMesh final : public render::Mesh {
 public:
  using Mesh::Mesh;
  uint32_t GetInputElements(const gpu::InputElementDesc** elements) override {
    *elements = render::kPositionNormalElements;
    // Position and normal; the shader's two TEXCOORD inputs are left out on purpose, to be
    // supplied by the instance stream.
    return 2;
  }
  const void* GetVertexData() override { return vertices_; }
  uint32_t GetVertexStride() override { return sizeof(Vertex); }
  uint32_t GetVertexCount() override { return 6; }
  gpu::PrimitiveTopology GetTopology() override { return gpu::kTopologyTriangleList; }

 private:
  // Half the side in clip units. On a target 50 wide a square covers 0.3 / 2 * 50 = 7.5 columns,
  // which leaves gaps between copies 15 columns apart.
  static constexpr float h = 0.15f;
  Vertex vertices_[6] = {{{-h, -h, 0}, {0, 0, 1}}, {{-h, h, 0}, {0, 0, 1}}, {{h, -h, 0}, {0, 0, 1}},
                         {{h, -h, 0}, {0, 0, 1}},  {{-h, h, 0}, {0, 0, 1}}, {{h, h, 0}, {0, 0, 1}}};
};

class InstancedDrawTest : public GpuTest {};

}  // namespace

TEST_F(InstancedDrawTest, EveryRecordDrawsOneCopy) {
  render::ShaderProgram program(Device());
  ASSERT_TRUE(program.Compile(kInstancedSource, render::kZeroTerminated, render::kPixelStage | render::kVertexStage));
  SquareMesh mesh(Device(), program.GetVertexShader());
  // The failure is expected, yet the vertex buffer must exist afterwards, since the instanced draw
  // takes its vertices from this mesh.
  EXPECT_FALSE(mesh.CreateBuffers()) << "the stage wants instance inputs the mesh lacks";
  ASSERT_NE(mesh.GetVertexBuffer(), nullptr);

  render::InstanceBuffer instances(Device());
  ASSERT_TRUE(instances.Attach(mesh));
  // The rotations serve as colours: record i lights channel i alone, so a copy drawn with the
  // wrong record shows up in the loop below.
  render::InstanceData records[3] = {{{-0.6f, 0, 0}, {1, 0, 0}}, {{0, 0, 0}, {0, 1, 0}}, {{0.6f, 0, 0}, {0, 0, 1}}};
  ASSERT_TRUE(instances.Create(records, 3));
  // Were the caller's array read at draw time, green at column 25 would come out 0.5 instead of 1.
  records[1].rotation[1] = 0.5f;  // the buffer holds its own copy

  render::RenderTarget target(Device());
  ASSERT_TRUE(target.Create(50, 10, gpu::kFormatR32G32B32A32Float, nullptr));
  const float black[4] = {0, 0, 0, 0};
  target.Clear(black);
  target.SetAsTarget(nullptr);
  program.Apply();
  instances.Draw();
  Image image = ReadBack(target);

  // Instance centres at x = -0.6, 0, 0.6 in clip space: columns 10, 25 and 40.
  const uint32_t columns[3] = {10, 25, 40};
  for (int i = 0; i < 3; ++i)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(image.at(columns[i], 5, c), c == i ? 1.0f : 0.0f) << i << "/" << c;
  // Alpha tells drawn from cleared, as the pixel stage writes 1 and the clear 0. The squares span
  // columns 6.25 to 13.75, 21.25 to 28.75 and 36.25 to 43.75, so 17 and 33 lie in the gaps.
  EXPECT_EQ(image.at(17, 5, 3), 0.0f) << "nothing between the copies";
  EXPECT_EQ(image.at(33, 5, 3), 0.0f);
}

TEST_F(InstancedDrawTest, DrawWithoutAttachedMeshDoesNothing) {
  render::InstanceBuffer instances(Device());
  render::InstanceData record = {{0, 0, 0}, {1, 1, 1}};
  ASSERT_TRUE(instances.Create(&record, 1));
  // Besides the count checked below, TearDown would fail the test if this call drew a validation
  // message.
  instances.Draw();
  EXPECT_EQ(instances.GetInstanceCount(), 1u);
}
