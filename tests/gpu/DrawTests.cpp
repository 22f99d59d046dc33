/*
 * Draws small known shapes into a 16x16 float target, reads the pixels back and checks what the
 * recorded calls did. The fixture compiles one flat-colour vertex and pixel stage; Set changes
 * only a stage's shadow bytes, and DrawFlat uploads them, binds everything and draws. Bindings and
 * the target's contents stay between draws, so a test that changes state must bind or clear again
 * where it matters. Reading back submits what was recorded before it. Queue and pipeline counters
 * run on from set-up, so tests compare the values before and after a stretch of work.
 */
#include "tests/gpu/GpuTestSupport.h"

#include <cstdlib>

namespace gpu::testing {
namespace {

// Both stages see the same constants but have a buffer each, so fScale and v2Offset are set on the
// vertex stage and v4Colour on the pixel stage. v2Offset lies at byte 0 and fScale at 8; v4Colour
// would cross a 16-byte boundary at 12, so it starts at 16 and the buffer takes 32 bytes.
const char* kFlatSource = R"(
cbuffer constants { float2 v2Offset; float fScale; float4 v4Colour; };
float4 vs_main(float3 p : POSITION) : SV_POSITION { return float4(p.xy * fScale + v2Offset, p.z, 1); }
float4 ps_main(float4 p : SV_POSITION) : SV_TARGET { return v4Colour; }
)";

// Clockwise on screen (Direct3D's front face): top-left, top-right, bottom-left.
const float kUpperLeftHalf[] = {-1, 1, 0.5f, 1, 1, 0.5f, -1, -1, 0.5f};
// The same screen corners wound the other way round: a back face.
const float kLowerRightHalfBackFacing[] = {1, -1, 0.5f, 1, 1, 0.5f, -1, -1, 0.5f};
// Two clockwise triangles that share the diagonal from bottom-left to top-right and fill the whole
// target at depth 0.
const float kQuad[] = {-1, 1, 0, 1, 1, 0, -1, -1, 0, -1, -1, 0, 1, 1, 0, 1, -1, 0};

// One compiled stage with its dynamic constant buffer, set by name through
// reflection the way the renderer does it.
struct Stage {
  RefPtr<Blob> code;
  RefPtr<ShaderReflection> reflection;
  RefPtr<Buffer> constants;
  // The whole buffer's bytes on the CPU. A discarding map does not keep the old contents, so each
  // upload writes all of it, including values that were not changed.
  std::vector<uint8_t> shadow;

  // Compiles and reflects the code, then makes a buffer of the size reflection reports for the
  // first constant buffer; further ones are not looked at. A stage with no constant buffer
  // succeeds with shadow and constants left empty, which Set and Upload take as nothing to do.
  bool Init(Device* device, const std::string& source, const char* entry, const char* profile) {
    code = CompileOrFail(source, entry, profile);
    if (!code || Reflect(code->GetBufferPointer(), code->GetBufferSize(), reflection.Put()) != kOk) return false;
    ShaderDesc d;
    reflection->GetDesc(&d);
    if (d.ConstantBuffers == 0) return true;
    ShaderBufferDesc bd;
    reflection->GetConstantBufferByIndex(0)->GetDesc(&bd);
    // Values that are not set read 0: v2Offset stays (0, 0) until a test moves it.
    shadow.assign(bd.Size, 0);
    BufferDesc b;
    b.ByteWidth = bd.Size;
    b.Usage = Usage::Dynamic;
    b.BindFlags = kBindConstantBuffer;
    b.CPUAccessFlags = kCpuAccessWrite;
    return device->CreateBuffer(&b, nullptr, constants.Put()) == kOk;
  }
  // Finds the variable's byte offset by name and copies the floats into the shadow only; the GPU
  // sees them after the next Upload. An unknown name changes nothing, and the list must not be
  // longer than the variable.
  void Set(const char* name, std::initializer_list<float> values) {
    if (shadow.empty()) return;
    ShaderVariableDesc v;
    if (reflection->GetConstantBufferByIndex(0)->GetVariableByName(name)->GetDesc(&v) != kOk) return;
    std::memcpy(shadow.data() + v.StartOffset, values.begin(), values.size() * sizeof(float));
  }
  void Upload(DeviceContext* ctx) {
    if (!constants) return;
    MappedSubresource m;
    ASSERT_EQ(ctx->Map(constants.get(), 0, MapType::WriteDiscard, 0, &m), kOk);
    std::memcpy(m.pData, shadow.data(), shadow.size());
    ctx->Unmap(constants.get(), 0);
  }
};

class DrawTest : public GpuTest {
 protected:
  // Clip space is 2 wide, so one pixel is 0.125 of it and clip x lands at pixel (x + 1) * 8.
  static constexpr uint32_t kSize = 16;

  void SetUp() override {
    GpuTest::SetUp();
    ASSERT_TRUE(vs_.Init(device_.get(), kFlatSource, "vs_main", "vs_4_0"));
    ASSERT_TRUE(ps_.Init(device_.get(), kFlatSource, "ps_main", "ps_4_0"));
    ASSERT_EQ(device_->CreateVertexShader(vs_.code->GetBufferPointer(), vs_.code->GetBufferSize(), vertexShader_.Put()),
              kOk);
    ASSERT_EQ(device_->CreatePixelShader(ps_.code->GetBufferPointer(), ps_.code->GetBufferSize(), pixelShader_.Put()),
              kOk);
    InputElementDesc e{"POSITION", 0, kFormatR32G32B32Float, 0, 0, InputClassification::PerVertex, 0};
    ASSERT_EQ(device_->CreateInputLayout(&e, 1, vs_.code->GetBufferPointer(), vs_.code->GetBufferSize(), layout_.Put()),
              kOk);
    target_ = MakeTarget(kSize, kSize);
    const float black[4] = {0, 0, 0, 0};
    context_->ClearRenderTargetView(target_.rtv.get(), black);
    SetTarget(target_.rtv.get(), kSize, kSize);
    // The shadow starts at zero, and a scale of 0 would put every vertex on one point.
    vs_.Set("fScale", {1});
    ps_.Set("v4Colour", {1, 0, 0, 1});
  }

  // The second argument counts floats, not vertices: 18 floats are six vertices of 12 bytes. A
  // failed creation is reported and gives a null buffer.
  RefPtr<Buffer> Vertices(const float* data, size_t floats) {
    BufferDesc d;
    d.ByteWidth = static_cast<uint32_t>(floats * sizeof(float));
    d.BindFlags = kBindVertexBuffer;
    SubresourceData init{data, 0, 0};
    RefPtr<Buffer> b;
    EXPECT_EQ(device_->CreateBuffer(&d, &init, b.Put()), kOk);
    return b;
  }

  // Uploads both stages' constants, binds everything and draws.
  void DrawFlat(Buffer* vertices, uint32_t count, PrimitiveTopology topology = kTopologyTriangleList) {
    const uint32_t stride = 12;
    // Uploading before each draw gives that draw its own constants. With a count of 0 the call
    // only binds, which some tests use to set up a draw of their own.
    vs_.Upload(context_.get());
    ps_.Upload(context_.get());
    Buffer* vcb = vs_.constants.get();
    Buffer* pcb = ps_.constants.get();
    context_->VSSetShader(vertexShader_.get());
    context_->PSSetShader(pixelShader_.get());
    context_->VSSetConstantBuffers(0, 1, &vcb);
    context_->PSSetConstantBuffers(0, 1, &pcb);
    context_->IASetInputLayout(layout_.get());
    const uint32_t offset = 0;
    context_->IASetVertexBuffers(0, 1, &vertices, &stride, &offset);
    context_->IASetPrimitiveTopology(topology);
    context_->Draw(count, 0);
  }

  // Red component at pixel (x, y), top row first.
  static float Red(const std::vector<float>& px, uint32_t x, uint32_t y) { return px[(y * kSize + x) * 4]; }

  // A depth buffer of the target's size; its view holds the texture.
  RefPtr<DepthStencilView> MakeDepth() {
    Texture2DDesc dd;
    dd.Width = dd.Height = kSize;
    dd.Format = kFormatD24UnormS8Uint;
    dd.BindFlags = kBindDepthStencil;
    RefPtr<Texture2D> depth;
    RefPtr<DepthStencilView> dsv;
    EXPECT_EQ(device_->CreateTexture2D(&dd, nullptr, depth.Put()), kOk);
    if (depth) {
      EXPECT_EQ(device_->CreateDepthStencilView(depth.get(), nullptr, dsv.Put()), kOk);
    }
    return dsv;
  }

  Stage vs_, ps_;
  RefPtr<VertexShader> vertexShader_;
  RefPtr<PixelShader> pixelShader_;
  RefPtr<InputLayout> layout_;
  Target target_;
};

TEST_F(DrawTest, ClipSpaceTopIsTheTopRowAndClockwiseFacesAreFront) {
  float both[18];
  std::memcpy(both, kUpperLeftHalf, sizeof kUpperLeftHalf);
  std::memcpy(both + 9, kLowerRightHalfBackFacing, sizeof kLowerRightHalfBackFacing);
  RefPtr<Buffer> vb = Vertices(both, 18);
  // The triangles meet on the line from bottom-left to top-right. Pixel (12, 1) lies above it as
  // 12 + 1 is less than 15, and (14, 14) lies below.
  DrawFlat(vb.get(), 6);
  std::vector<float> px = ReadFloats(target_.texture.get());
  EXPECT_EQ(Red(px, 1, 1), 1.0f);    // top left
  EXPECT_EQ(Red(px, 12, 1), 1.0f);   // top right, above the diagonal
  EXPECT_EQ(Red(px, 1, 12), 1.0f);   // bottom left, above the diagonal
  EXPECT_EQ(Red(px, 14, 14), 0.0f);  // the back-facing half is culled
  EXPECT_EQ(Red(px, 12, 14), 0.0f);

  // With culling off the back face is drawn as well.
  RasterizerDesc rd;
  rd.CullMode = CullMode::None;
  RefPtr<RasterizerState> noCull;
  ASSERT_EQ(device_->CreateRasterizerState(&rd, noCull.Put()), kOk);
  context_->RSSetState(noCull.get());
  DrawFlat(vb.get(), 6);
  EXPECT_EQ(Red(ReadFloats(target_.texture.get()), 14, 14), 1.0f);
}

TEST_F(DrawTest, EveryDiscardingMapGivesItsDrawItsOwnConstants) {
  RefPtr<Buffer> vb = Vertices(kQuad, 18);
  // Half scale makes the quad one quadrant in size. With the offset (-0.5, 0.5) it spans x from -1
  // to 0 and y from 0 to 1, which is pixels 0 to 7 both ways, and (4, 4) lies inside.
  vs_.Set("fScale", {0.5f});
  struct Quadrant {
    float offset[2];
    float colour[4];
    uint32_t x, y;
  };
  const Quadrant quadrants[] = {{{-0.5f, 0.5f}, {0.25f, 0, 0, 1}, 4, 4},
                                {{0.5f, -0.5f}, {0.5f, 0, 0, 1}, 12, 12},
                                {{0.5f, 0.5f}, {0.75f, 0, 0, 1}, 12, 4}};
  // If the draws shared one copy of the constants, all of them would land in the last quadrant
  // with red 0.75.
  for (const Quadrant& q : quadrants) {  // all recorded before one submission
    vs_.Set("v2Offset", {q.offset[0], q.offset[1]});
    ps_.Set("v4Colour", {q.colour[0], q.colour[1], q.colour[2], q.colour[3]});
    DrawFlat(vb.get(), 6);
  }
  std::vector<float> px = ReadFloats(target_.texture.get());
  for (const Quadrant& q : quadrants) EXPECT_EQ(Red(px, q.x, q.y), q.colour[0]) << q.x << "," << q.y;
  EXPECT_EQ(Red(px, 4, 12), 0.0f);  // the quadrant nobody drew
}

TEST_F(DrawTest, MappedConstantsOutliveTheSubmissionTheyWereWrittenIn) {
  RefPtr<Buffer> vb = Vertices(kQuad, 18);
  ps_.Set("v4Colour", {0.25f, 0, 0, 1});
  DrawFlat(vb.get(), 6);
  EXPECT_EQ(Red(ReadFloats(target_.texture.get()), 8, 8), 0.25f);  // submits
  const float black[4] = {0, 0, 0, 0};
  // Without the clear, the first draw's 0.25 would still be there and the second read would prove
  // nothing.
  context_->ClearRenderTargetView(target_.rtv.get(), black);
  context_->Draw(6, 0);  // the same constants, not mapped again
  EXPECT_EQ(Red(ReadFloats(target_.texture.get()), 8, 8), 0.25f);
}

TEST_F(DrawTest, ConstantsMappedOnceOutliveTheRingGoingRoundForManyFrames) {
  RefPtr<Buffer> vb = Vertices(kQuad, 18);
  ps_.Set("v4Colour", {0.25f, 0, 0, 1});
  DrawFlat(vb.get(), 6);
  // Frames of other discarding maps, each more than a ring chunk's worth,
  // none waited for by the test: the slice holding the pixel stage's
  // constants must not be handed out again while the buffer still reads it.
  BufferDesc bd;
  // Two maps of 600 KiB in each of 24 frames come to 28800 KiB of dynamic data. The buffer is
  // never bound; its maps only use up the ring.
  bd.ByteWidth = 600 * 1024;
  bd.Usage = Usage::Dynamic;
  bd.BindFlags = kBindVertexBuffer;
  bd.CPUAccessFlags = kCpuAccessWrite;
  RefPtr<Buffer> busy;
  ASSERT_EQ(device_->CreateBuffer(&bd, nullptr, busy.Put()), kOk);
  const QueueCounts before = GetQueueCounts(device_.get());
  constexpr int kFrames = 24;
  for (int frame = 0; frame < kFrames; ++frame) {
    for (int map = 0; map < 2; ++map) {
      MappedSubresource m;
      ASSERT_EQ(context_->Map(busy.get(), 0, MapType::WriteDiscard, 0, &m), kOk);
      // Bytes of 0x7f read as floats of about 3.4e38, so constants overwritten by this fill could
      // not give 0.25.
      std::memset(m.pData, 0x7f, bd.ByteWidth);
    }
    context_->Draw(6, 0);  // the same constants, not mapped again
    EndFrame(context_.get());
  }
  const QueueCounts after = GetQueueCounts(device_.get());
  EXPECT_GE(after.submissions - before.submissions, uint64_t{kFrames});
  // At most one wait for each frame is allowed, and none of them for the submission just made,
  // which would stall the CPU on its own newest work.
  EXPECT_LE(after.waits - before.waits, uint64_t{kFrames});
  EXPECT_EQ(after.waitsForNewest, before.waitsForNewest) << "a frame waited for the work it had just submitted";
  const float black[4] = {0, 0, 0, 0};
  context_->ClearRenderTargetView(target_.rtv.get(), black);
  context_->Draw(6, 0);
  EXPECT_EQ(Red(ReadFloats(target_.texture.get()), 8, 8), 0.25f);
}

// Two copies of the same texture are started with a draw between them, then finished in reverse
// order, so each name has to lead to its own copy.
TEST_F(DrawTest, AStartedReadBackHoldsTheImageAsItWasAtThatPointOfTheStream) {
  RefPtr<Buffer> vb = Vertices(kQuad, 18);
  ps_.Set("v4Colour", {0.25f, 0, 0, 1});
  DrawFlat(vb.get(), 6);
  uint64_t first = 0, second = 0;
  ASSERT_EQ(context_->StartReadBack(target_.texture.get(), &first), kOk);
  ps_.Set("v4Colour", {0.75f, 0, 0, 1});
  DrawFlat(vb.get(), 6);
  ASSERT_EQ(context_->StartReadBack(target_.texture.get(), &second), kOk);
  ASSERT_NE(first, second);
  std::vector<uint8_t> bytes;
  auto red = [&] {
    float r = 0;
    // Pixel (8, 8) has index 8 * 16 + 8 = 136, and at 16 bytes a pixel its red starts at byte
    // 2176.
    std::memcpy(&r, bytes.data() + (8 * kSize + 8) * 16, 4);
    return r;
  };
  ASSERT_EQ(context_->FinishReadBack(second, &bytes), kOk);
  EXPECT_EQ(red(), 0.75f);
  // The later copy is already finished, so the commands before it are done too and the first one
  // must need no further wait.
  const QueueCounts before = GetQueueCounts(device_.get());
  ASSERT_EQ(context_->FinishReadBack(first, &bytes), kOk);
  EXPECT_EQ(red(), 0.25f);
  EXPECT_EQ(GetQueueCounts(device_.get()).waits, before.waits) << "its submission had already been waited for";
  EXPECT_EQ(context_->FinishReadBack(first, &bytes), kInvalidArg) << "a finished read-back's name is let go";
}

TEST_F(DrawTest, RepeatedStateReusesItsPipeline) {
  RefPtr<Buffer> vb = Vertices(kQuad, 18);
  DrawFlat(vb.get(), 6);
  // The flush comes before the count so that a pipeline made as late as submission is included.
  context_->Flush();
  const uint32_t afterFirst = PipelinesCreated();
  for (int i = 0; i < 3; ++i) DrawFlat(vb.get(), 6);
  context_->Flush();
  EXPECT_EQ(PipelinesCreated(), afterFirst);
  RasterizerDesc rd;
  // Culling the front drops the whole quad, but the changed state still needs a pipeline of its
  // own: one for both draws, hence the +1 below.
  rd.CullMode = CullMode::Front;
  RefPtr<RasterizerState> state;
  ASSERT_EQ(device_->CreateRasterizerState(&rd, state.Put()), kOk);
  context_->RSSetState(state.get());
  DrawFlat(vb.get(), 6);
  DrawFlat(vb.get(), 6);
  context_->Flush();
  EXPECT_EQ(PipelinesCreated(), afterFirst + 1);
}

TEST_F(DrawTest, DepthDefaultsToLessWithWrites) {
  RefPtr<DepthStencilView> dsv = MakeDepth();
  ASSERT_TRUE(dsv);
  context_->ClearDepthStencilView(dsv.get(), kClearDepth, 1.0f, 0);
  SetTarget(target_.rtv.get(), kSize, kSize, dsv.get());
  // Red equals depth, so the pixel tells which quad won. 0.7 passes against the clear value 1, 0.3
  // is less than 0.7, and 0.5 then fails against 0.3; without depth writes the last quad would
  // show 0.5.
  const float z[3] = {0.7f, 0.3f, 0.5f}, red[3] = {0.7f, 0.3f, 0.5f};
  for (int i = 0; i < 3; ++i) {
    float quad[18];
    std::memcpy(quad, kQuad, sizeof quad);
    for (int v = 0; v < 6; ++v) quad[v * 3 + 2] = z[i];
    RefPtr<Buffer> vb = Vertices(quad, 18);
    ps_.Set("v4Colour", {red[i], 0, 0, 1});
    DrawFlat(vb.get(), 6);
  }
  std::vector<float> px = ReadFloats(target_.texture.get());
  EXPECT_FLOAT_EQ(Red(px, 8, 8), 0.3f);  // the nearest quad, whatever the order
}

// A discarded depth buffer is not stored by the pass that drew with it,
// whether the pass is still open at the discard or already ended by a state
// change; once the pass is recorded (a read-back needed the commands) its
// store stands. Each time the buffer then starts again from its clear.
TEST_F(DrawTest, ADiscardedDepthIsNotStoredUnlessThePassIsAlreadyRecorded) {
  RefPtr<DepthStencilView> dsv = MakeDepth();
  ASSERT_TRUE(dsv);
  RefPtr<Buffer> quad = Vertices(kQuad, 18);          // z 0
  RefPtr<Buffer> half = Vertices(kUpperLeftHalf, 9);  // z 0.5
  enum Between { Nothing, TargetsChanged, ReadBack };
  struct Case {
    Between between;
    // How far attachmentsNotStored should rise over the case: 1 where the discard still reaches
    // the pass, 0 once the read-back has had it recorded.
    uint64_t notStored;
  } cases[] = {{Nothing, 1}, {TargetsChanged, 1}, {ReadBack, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.between);
    context_->Flush();
    const QueueCounts before = GetQueueCounts(device_.get());
    context_->ClearDepthStencilView(dsv.get(), kClearDepth, 1.0f, 0);
    SetTarget(target_.rtv.get(), kSize, kSize, dsv.get());
    ps_.Set("v4Colour", {0.25f, 0, 0, 1});
    DrawFlat(quad.get(), 6);
    if (c.between == TargetsChanged) SetTarget(target_.rtv.get(), kSize, kSize);
    if (c.between == ReadBack) ReadFloats(target_.texture.get());
    context_->DiscardView(dsv.get());
    // The depth starts again from a clear, which a quad behind the one drawn
    // passes; the colour drawn before the discard stays where it is not drawn over.
    context_->ClearDepthStencilView(dsv.get(), kClearDepth, 1.0f, 0);
    SetTarget(target_.rtv.get(), kSize, kSize, dsv.get());
    ps_.Set("v4Colour", {0.75f, 0, 0, 1});
    // At z 0.5 this passes only against the new clear to 1; against the first quad's 0 it would
    // fail and leave 0.25 at (1, 1).
    DrawFlat(half.get(), 3);
    std::vector<float> px = ReadFloats(target_.texture.get());
    ASSERT_FALSE(px.empty());
    EXPECT_FLOAT_EQ(Red(px, 1, 1), 0.75f);
    EXPECT_FLOAT_EQ(Red(px, 14, 14), 0.25f);
    const QueueCounts after = GetQueueCounts(device_.get());
    EXPECT_EQ(after.attachmentsNotStored - before.attachmentsNotStored, c.notStored);
  }
}

// A discard ends the pass drawing into the texture: what is drawn after it
// is a pass of its own, stored.
TEST_F(DrawTest, DrawsAfterADiscardAreKept) {
  RefPtr<Buffer> quad = Vertices(kQuad, 18);
  RefPtr<Buffer> half = Vertices(kUpperLeftHalf, 9);
  // The set-up's clear is sent off first so that it adds no pass to the difference.
  context_->Flush();
  const QueueCounts before = GetQueueCounts(device_.get());
  DrawFlat(quad.get(), 6);
  context_->DiscardView(target_.rtv.get());
  ps_.Set("v4Colour", {0, 1, 0, 1});
  DrawFlat(half.get(), 3);
  std::vector<float> px = ReadFloats(target_.texture.get());
  ASSERT_FALSE(px.empty());
  // Index (1 * 16 + 1) * 4 + 1 = 69 is the green of pixel (1, 1), which the red quad leaves at 0.
  EXPECT_EQ(px[(1 * kSize + 1) * 4 + 1], 1.0f) << "the draw after the discard was lost";
  const QueueCounts after = GetQueueCounts(device_.get());
  EXPECT_EQ(after.attachmentsNotStored - before.attachmentsNotStored, 1u);
  EXPECT_EQ(after.passes - before.passes, 2u);
}

TEST_F(DrawTest, MissingStagesOrInputsDrawNothing) {
  RefPtr<Buffer> vb = Vertices(kQuad, 18);
  context_->PSSetShader(nullptr);
  vs_.Upload(context_.get());
  context_->VSSetShader(vertexShader_.get());
  context_->IASetInputLayout(layout_.get());
  const uint32_t stride = 12, offset = 0;
  Buffer* b = vb.get();
  context_->IASetVertexBuffers(0, 1, &b, &stride, &offset);
  context_->IASetPrimitiveTopology(kTopologyTriangleList);
  context_->Draw(6, 0);  // no pixel stage
  // The pixel stage is put back before the layout is taken away, and the layout before the
  // topology, so one missing piece does not hide the next.
  context_->PSSetShader(pixelShader_.get());
  context_->IASetInputLayout(nullptr);
  context_->Draw(6, 0);  // the vertex stage's input is not supplied
  context_->IASetInputLayout(layout_.get());
  context_->IASetPrimitiveTopology(kTopologyUndefined);
  context_->Draw(6, 0);  // no topology
  std::vector<float> px = ReadFloats(target_.texture.get());
  EXPECT_EQ(Red(px, 8, 8), 0.0f);
}

TEST_F(DrawTest, DroppedDrawsAreCountedByReasonAndPrintedWhenTheDeviceGoes) {
  RefPtr<Buffer> vb = Vertices(kQuad, 18);
  DrawFlat(vb.get(), 6);
  EXPECT_EQ(SkippedWork(context_.get()), std::vector<std::string>{}) << "a draw that runs is not counted";
  DrawFlat(vb.get(), 0);
  context_->IASetPrimitiveTopology(kTopologyUndefined);
  context_->Draw(6, 0);
  context_->Draw(6, 0);  // the failed pipeline is kept, yet each draw it drops counts
  context_->IASetPrimitiveTopology(kTopologyTriangleList);
  // The topology is valid again by now, so this draw can be counted only for its missing viewport.
  context_->RSSetViewports(0, nullptr);
  context_->Draw(6, 0);
  context_->Dispatch(1, 1, 1);  // no compute shader bound
  // The comparison includes order: the viewport line stands before the topology line although its
  // draw came later.
  const std::vector<std::string> expected = {
      "draws skipped, zero vertices, instances or groups: 1",
      "draws skipped, no viewport of non-zero size: 1",
      "draws skipped, no primitive topology: 2",
      "dispatches skipped, no compute shader: 1",
  };
  EXPECT_EQ(SkippedWork(context_.get()), expected);

  const char* validation = std::getenv("VELL_GPU_VALIDATION");
  if (!validation || validation[0] != '1') GTEST_SKIP() << "the counts are printed only with VELL_GPU_VALIDATION=1";
  ::testing::internal::CaptureStderr();
  context_.Reset();
  device_.Reset();
  const std::string printed = ::testing::internal::GetCapturedStderr();
  for (const std::string& line : expected) EXPECT_NE(printed.find("gpu: " + line + "\n"), std::string::npos) << printed;
}

// Each quad spans 0.125 either side of its centre, two pixels across. InstancePosition.z is
// multiplied by 10, so a 1 in the missing third component would throw the quad off the target, and
// the empty texture slot must read 0 to leave red at exactly 1.
const char* kInstancedSource = R"(
Texture2D<float4> texMissing; SamplerState smp;
struct VI { float3 Pos : POSITION0; float3 InstancePosition : TEXCOORD0; };
float4 vs_main(VI i) : SV_POSITION { return float4(i.Pos.xy * 0.125 + i.InstancePosition.xy + i.InstancePosition.z * 10, 0.5, 1); }
float4 ps_main(float4 p : SV_POSITION) : SV_TARGET { return texMissing.SampleLevel(smp, 0.5, 0) + float4(1, 0, 0, 1); }
)";

TEST_F(DrawTest, InstancedDrawAdvancesTheSecondStreamOncePerInstance) {
  RefPtr<VertexShader> ivs;
  RefPtr<PixelShader> ips;
  RefPtr<Blob> vsCode;
  ASSERT_NO_FATAL_FAILURE(MakeGraphics(kInstancedSource, &ivs, &ips, &vsCode));
  // The instance element has two components for a float3 input: the third reads 0.
  const InputElementDesc elements[] = {{"POSITION", 0, kFormatR32G32B32Float, 0, 0, InputClassification::PerVertex, 0},
                                       {"TEXCOORD", 0, kFormatR32G32Float, 1, 0, InputClassification::PerInstance, 1}};
  RefPtr<InputLayout> il;
  ASSERT_EQ(device_->CreateInputLayout(elements, 2, vsCode->GetBufferPointer(), vsCode->GetBufferSize(), il.Put()),
            kOk);
  RefPtr<Buffer> mesh = Vertices(kQuad, 18);
  // Four pairs of x and y. (-0.75, 0.75) becomes pixel x (-0.75 + 1) * 8 = 2 and y (1 - 0.75) * 8
  // = 2.
  const float offsets[] = {-0.75f, 0.75f, 0.25f, 0.75f, -0.25f, -0.25f, 0.75f, -0.75f};
  RefPtr<Buffer> instances = Vertices(offsets, 8);
  Buffer* streams[2] = {mesh.get(), instances.get()};
  const uint32_t strides[2] = {12, 8}, zero[2] = {0, 0};
  context_->IASetInputLayout(il.get());
  context_->IASetVertexBuffers(0, 2, streams, strides, zero);
  context_->IASetPrimitiveTopology(kTopologyTriangleList);
  context_->VSSetShader(ivs.get());
  context_->PSSetShader(ips.get());  // its texture slot stays empty and reads zero
  context_->DrawInstanced(6, 4, 0, 0);
  std::vector<float> px = ReadFloats(target_.texture.get());
  // Instance centres in pixels: (2,2), (10,2), (6,10), (14,14); one pixel either side of each.
  const uint32_t lit[][2] = {{2, 2}, {10, 2}, {6, 10}, {14, 14}};
  for (const auto& p : lit) EXPECT_EQ(Red(px, p[0], p[1]), 1.0f) << p[0] << "," << p[1];
  uint32_t litCount = 0;
  // Counting the whole image catches quads in wrong places that the four sampled pixels would
  // miss.
  for (uint32_t i = 0; i < kSize * kSize; ++i) litCount += px[i * 4] == 1.0f;
  EXPECT_EQ(litCount, 4u * 4u);  // four 2x2 quads and nothing else
}

TEST_F(DrawTest, IndexedDrawsReadTheirVerticesThroughTheIndexBuffer) {
  // The quad's four corners: top-left, top-right, bottom-left, bottom-right.
  const float corners[] = {-1, 1, 0, 1, 1, 0, -1, -1, 0, 1, -1, 0};
  RefPtr<Buffer> vb = Vertices(corners, 12);
  const uint32_t wide[] = {0, 1, 2, 2, 1, 3};
  // Starting at index 3 gives 2, 1, 3. The 9s name no corner, as there are four, so reading from
  // the start would not draw the expected triangle.
  const uint16_t narrow[] = {9, 9, 9, 2, 1, 3};  // the first three are skipped by startIndex
  auto indexBuffer = [&](const void* data, uint32_t bytes, uint32_t bind) {
    BufferDesc d;
    d.ByteWidth = bytes;
    d.BindFlags = bind;
    SubresourceData init{data, 0, 0};
    RefPtr<Buffer> b;
    EXPECT_EQ(device_->CreateBuffer(&d, &init, b.Put()), kOk);
    return b;
  };
  RefPtr<Buffer> wideIndices = indexBuffer(wide, sizeof wide, kBindIndexBuffer);
  RefPtr<Buffer> narrowIndices = indexBuffer(narrow, sizeof narrow, kBindIndexBuffer);
  RefPtr<Buffer> notIndices = indexBuffer(wide, sizeof wide, kBindVertexBuffer);
  struct Case {
    const char* what;
    Buffer* indices;
    Format format;
    uint32_t count, start;
    bool upperLeftLit, lowerRightLit;
  };
  // Reading six indices from start 1 would need seven of the buffer's six, and the draw is
  // expected to be dropped whole, not cut to the first triangle.
  const Case cases[] = {
      {"both triangles, 32-bit", wideIndices.get(), kFormatR32Uint, 6, 0, true, true},
      {"the second triangle, 16-bit, from index 3", narrowIndices.get(), kFormatR16Uint, 3, 3, false, true},
      {"no index buffer", nullptr, kFormatR32Uint, 6, 0, false, false},
      {"indices past the buffer's end", wideIndices.get(), kFormatR32Uint, 6, 1, false, false},
      {"a buffer not made for indices", notIndices.get(), kFormatR32Uint, 6, 0, false, false},
      {"an index format that is none", wideIndices.get(), kFormatR32G32B32Float, 6, 0, false, false},
  };
  const float black[4] = {0, 0, 0, 0};
  for (const Case& c : cases) {
    context_->ClearRenderTargetView(target_.rtv.get(), black);
    DrawFlat(vb.get(), 0);  // binds everything, draws nothing
    context_->IASetIndexBuffer(c.indices, c.format, 0);
    context_->DrawIndexed(c.count, c.start, 0);
    std::vector<float> px = ReadFloats(target_.texture.get());
    // (2, 2) lies in the first triangle and (13, 13) in the second, so the two pixels show which
    // triangles were drawn.
    EXPECT_EQ(Red(px, 2, 2), c.upperLeftLit ? 1.0f : 0.0f) << c.what;
    EXPECT_EQ(Red(px, 13, 13), c.lowerRightLit ? 1.0f : 0.0f) << c.what;
  }
  // The base vertex is added to each index: corners 2, 1, 3 from indices 1, 0, 2.
  const uint32_t shifted[] = {1, 0, 2};
  RefPtr<Buffer> shiftedIndices = indexBuffer(shifted, sizeof shifted, kBindIndexBuffer);
  context_->ClearRenderTargetView(target_.rtv.get(), black);
  context_->IASetIndexBuffer(shiftedIndices.get(), kFormatR32Uint, 0);
  // With the base ignored the corners would be 1, 0, 2, the upper-left triangle wound backwards,
  // and (13, 13) would stay black. Vertices and layout are still bound from the last DrawFlat.
  context_->DrawIndexedInstanced(3, 1, 0, 1, 0);
  std::vector<float> px = ReadFloats(target_.texture.get());
  EXPECT_EQ(Red(px, 13, 13), 1.0f);
  EXPECT_EQ(Red(px, 2, 2), 0.0f);
}

// Turns one point into a strip of four corners, fHalfSize to each side; if the constants did not
// arrive, a size of 0 would cover no pixel.
const char* kExpandSource = R"(
cbuffer gsConstants { float fHalfSize; };
struct GO { float4 p : SV_POSITION; };
[maxvertexcount(4)]
void gs_main(point GO i[1], inout TriangleStream<GO> s) {
  GO o; float h = fHalfSize;
  o.p = i[0].p + float4(-h, h, 0, 0); s.Append(o);
  o.p = i[0].p + float4(h, h, 0, 0); s.Append(o);
  o.p = i[0].p + float4(-h, -h, 0, 0); s.Append(o);
  o.p = i[0].p + float4(h, -h, 0, 0); s.Append(o);
}
)";

TEST_F(DrawTest, GeometryStageTakesItsOwnConstantBuffer) {
  Stage gs;
  ASSERT_TRUE(gs.Init(device_.get(), kExpandSource, "gs_main", "gs_4_0"));
  RefPtr<GeometryShader> geometry;
  ASSERT_EQ(device_->CreateGeometryShader(gs.code->GetBufferPointer(), gs.code->GetBufferSize(), geometry.Put()), kOk);
  gs.Set("fHalfSize", {0.25f});
  gs.Upload(context_.get());
  Buffer* gcb = gs.constants.get();
  context_->GSSetShader(geometry.get());
  context_->GSSetConstantBuffers(0, 1, &gcb);
  RasterizerDesc rd;
  rd.CullMode = CullMode::None;
  RefPtr<RasterizerState> noCull;
  ASSERT_EQ(device_->CreateRasterizerState(&rd, noCull.Put()), kOk);
  context_->RSSetState(noCull.get());
  const float centre[3] = {0, 0, 0.5f};
  RefPtr<Buffer> point = Vertices(centre, 3);
  DrawFlat(point.get(), 1, kTopologyPointList);
  std::vector<float> px = ReadFloats(target_.texture.get());
  uint32_t lit = 0;
  for (uint32_t y = 0; y < kSize; ++y)
    for (uint32_t x = 0; x < kSize; ++x) {
      // A half size of 0.25 is 0.25 * 8 = 2 pixels around the centre at 8, so pixels 6 to 9 are
      // lit each way, 16 in all.
      const bool inside = x >= 6 && x < 10 && y >= 6 && y < 10;
      EXPECT_EQ(Red(px, x, y), inside ? 1.0f : 0.0f) << x << "," << y;
      lit += Red(px, x, y) == 1.0f;
    }
  EXPECT_EQ(lit, 16u);
  context_->GSSetShader(nullptr);
}

TEST_F(DrawTest, InputLayoutsAreCheckedAgainstTheSignature) {
  RefPtr<Blob> vsCode = CompileOrFail(kInstancedSource, "vs_main", "vs_4_0");
  ASSERT_TRUE(vsCode);
  using E = InputElementDesc;
  const E position{"POSITION", 0, kFormatR32G32B32Float, 0, 0, InputClassification::PerVertex, 0};
  const E instance{"TEXCOORD", 0, kFormatR32G32B32Float, 1, 0, InputClassification::PerInstance, 1};
  const E lowerCase{"texcoord", 0, kFormatR32G32B32Float, 1, 0, InputClassification::PerInstance, 1};
  const E wrongIndex{"TEXCOORD", 1, kFormatR32G32B32Float, 1, 0, InputClassification::PerInstance, 1};
  // The appended element follows POSITION in slot 0, at byte 12.
  const E extra{"NORMAL", 0, kFormatR32G32B32Float, 0, kAppendAlignedElement, InputClassification::PerVertex, 0};
  // Fewer components are fine, as the instanced test shows with two floats for a float3; here it
  // is the number type that does not match.
  const E integer{"POSITION", 0, kFormatR32Uint, 0, 0, InputClassification::PerVertex, 0};
  struct Case {
    const char* what;
    std::vector<E> elements;
    Result expected;
  };
  const Case cases[] = {{"both inputs", {position, instance}, kOk},
                        {"semantics ignore case", {position, lowerCase}, kOk},
                        {"extra elements are fine", {position, extra, instance}, kOk},
                        {"missing instance input", {position}, kInvalidArg},
                        {"wrong semantic index", {position, wrongIndex}, kInvalidArg},
                        {"integer for a float input", {integer, instance}, kInvalidArg}};
  for (const Case& c : cases) {
    RefPtr<InputLayout> il;
    EXPECT_EQ(device_->CreateInputLayout(c.elements.data(), static_cast<uint32_t>(c.elements.size()),
                                         vsCode->GetBufferPointer(), vsCode->GetBufferSize(), il.Put()),
              c.expected)
        << c.what;
    EXPECT_EQ(static_cast<bool>(il), c.expected == kOk) << c.what;
  }
}

}  // namespace
}  // namespace gpu::testing
