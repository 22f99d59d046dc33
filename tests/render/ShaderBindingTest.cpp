// Constant layouts as reflection reports them, and the set-by-name rules:
// undeclared names and oversized writes change nothing, writes reach the GPU
// in one upload, stages without constants ignore setters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gpu/ReleaseIfPresent.h"
#include "platform/Log.h"
#include "render/ComputePass.h"
#include "render/ComputeShader.h"
#include "render/PixelShader.h"
#include "render/PostChain.h"
#include "render/ShaderProgram.h"
#include "render/VertexShader.h"
#include "shaders/EmbeddedShaders.h"
#include "tests/render/GpuFixture.h"

namespace {

// Compiles the embedded shaders and compares the CPU copy of each constant buffer, the shadow,
// with a hand-written table of offsets and sizes. Setters write into the shadow and mark it dirty,
// and a bind uploads it only when needed, so the upload count shows which binds did work. The
// table drives the first two tests; the others pick single shaders to check refused writes, logged
// compile errors, validation messages for misspelled names, and programs that forward one setter
// to both stages.
struct Variable {
  const char* name;
  uint32_t offset;
  uint32_t size;
};

enum class Stage { Vertex, Pixel, Compute };

// One stage's expected reflection result. A bufferSize of 0 marks a stage without constants, whose
// variable list is then empty.
struct Layout {
  const char* label;
  const char* source;
  int32_t length;
  Stage stage;
  uint32_t bufferSize;
  std::vector<Variable> variables;
};

// Expands to two comma-separated values, text and length, so one use fills both the source and
// length members of a Layout or the first two arguments of Compile.
#define SOURCE(name) SourceText(k##name##Source), StoredLength(k##name##Source)

// A vector may not straddle a 16-byte register. The camera position ends at 204, and 12 more bytes
// would cross 208, so the light position starts at 208. It ends at 220, which rounds up to a
// buffer of 224 bytes.
const std::vector<Variable> kSceneCommon = {{"matWorld", 0, 64},
                                            {"matView", 64, 64},
                                            {"matProjection", 128, 64},
                                            {"v3CameraPosition", 192, 12},
                                            {"v3LightPosition", 208, 12}};

// Takes the base by value, so extending it leaves kSceneCommon as it was.
std::vector<Variable> With(std::vector<Variable> base, std::vector<Variable> more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

std::vector<Layout> Layouts() {
  // A lone float fits in the 4 bytes left after the light position, at 220. The four-float vector
  // then fills 224 to 240, which is the buffer size.
  std::vector<Variable> tile = With(kSceneCommon, {{"fTextureScroll", 220, 4}, {"fScrollStrength", 224, 16}});
  // The first vector ends at 236, too late for another 12 bytes before 240, so the second starts
  // there. It ends at 252, and the buffer rounds up to 256.
  std::vector<Variable> rock = With(kSceneCommon, {{"v3ClonePosition", 224, 12}, {"v3CloneRotation", 240, 12}});
  std::vector<Variable> final = {{"v2Sizes", 0, 8}, {"fFade", 8, 4}};
  // Both stages of a program normally list the same variables, because reflection reports the
  // whole buffer even when a stage reads only part of it. The backdrop's pixel stage reads no
  // constants and so has no buffer.
  return {
      {"tile vertex", SOURCE(TileProgram), Stage::Vertex, 240, tile},
      {"tile pixel", SOURCE(TileProgram), Stage::Pixel, 240, tile},
      {"rock vertex", SOURCE(RockProgram), Stage::Vertex, 256, rock},
      {"rock pixel", SOURCE(RockProgram), Stage::Pixel, 256, rock},
      {"sphere vertex", SOURCE(SphereProgram), Stage::Vertex, 224, kSceneCommon},
      {"sphere pixel", SOURCE(SphereProgram), Stage::Pixel, 224, kSceneCommon},
      {"backdrop vertex", SOURCE(BackdropProgram), Stage::Vertex, 224, kSceneCommon},
      {"backdrop pixel", SOURCE(BackdropProgram), Stage::Pixel, 0, {}},
      {"final vertex", SOURCE(FinalProgram), Stage::Vertex, 16, final},
      {"final pixel", SOURCE(FinalProgram), Stage::Pixel, 16, final},
      {"blur", SOURCE(BlurPass), Stage::Compute, 16, {{"fBlurWidth", 0, 4}}},
      {"sharpen", SOURCE(SharpenPass), Stage::Compute, 16, {{"fStrength", 0, 4}}},
      {"fxaa", SOURCE(FxaaPass), Stage::Compute, 0, {}},
      {"add", SOURCE(AddPass), Stage::Compute, 0, {}},
  };
}

class ShaderBindingTest : public GpuTest {
 protected:
  // Picks the shader class and entry point for the stage; compute stages keep the default "main".
  // A compile failure is recorded with EXPECT, since ASSERT cannot be used in a function that
  // returns a value, and the shader is handed back either way.
  std::unique_ptr<render::Shader> Compiled(const Layout& layout) {
    std::unique_ptr<render::Shader> shader;
    const char* entry = "main";
    switch (layout.stage) {
      case Stage::Vertex:
        shader = std::make_unique<render::VertexShader>(Device());
        entry = "vs_main";
        break;
      case Stage::Pixel:
        shader = std::make_unique<render::PixelShader>(Device());
        entry = "ps_main";
        break;
      case Stage::Compute:
        shader = std::make_unique<render::ComputeShader>(Device());
        break;
    }
    EXPECT_TRUE(shader->Compile(layout.source, layout.length, entry)) << layout.label;
    return shader;
  }
};

// Copies the bytes, so a snapshot taken before some writes can be compared with the shadow after
// them.
std::vector<uint8_t> Shadow(const render::Shader& shader) {
  return std::vector<uint8_t>(shader.GetShadow(), shader.GetShadow() + shader.GetConstantBufferSize());
}

}  // namespace

TEST_F(ShaderBindingTest, EveryVariableLandsAtItsOffsetAndNowhereElse) {
  for (const Layout& layout : Layouts()) {
    SCOPED_TRACE(layout.label);
    std::unique_ptr<render::Shader> shader = Compiled(layout);
    ASSERT_EQ(shader->GetConstantBufferSize(), layout.bufferSize);
    // Carried through all variables of the layout: each one adds its bytes and the earlier ones
    // must survive. Padding stays 0, so a write that spills into it is caught.
    std::vector<uint8_t> expected(layout.bufferSize, 0);
    EXPECT_EQ(Shadow(*shader), expected) << "the shadow starts zero-filled";
    uint8_t marker = 1;
    for (const Variable& variable : layout.variables) {
      SCOPED_TRACE(variable.name);
      std::vector<uint8_t> value(variable.size);
      // The marker runs on across variables and starts at 1, so no two bytes of a layout are alike
      // and none looks unwritten. The largest layout, rock, has 240 variable bytes, so the 8-bit
      // marker does not wrap.
      for (uint8_t& byte : value) byte = marker++;
      shader->SetVariable(variable.name, value.data(), variable.size);
      std::memcpy(expected.data() + variable.offset, value.data(), variable.size);
      // Compares the whole buffer after each write, which catches a stray byte at the variable
      // that caused it.
      ASSERT_EQ(Shadow(*shader), expected);
    }
  }
}

TEST_F(ShaderBindingTest, StagesWithoutConstantsIgnoreSettersAndNeverUpload) {
  for (const Layout& layout : Layouts()) {
    if (layout.bufferSize != 0) continue;
    SCOPED_TRACE(layout.label);
    std::unique_ptr<render::Shader> shader = Compiled(layout);
    const float m[16] = {1, 2, 3};
    shader->SetFloat("fBlurWidth", 1.0f);
    shader->SetMatrix("matWorld", m);
    shader->Bind();
    // Dispatching is a second point where an upload could happen. The cast gives null for the
    // backdrop's pixel stage, which is only bound.
    if (auto* compute = dynamic_cast<render::ComputeShader*>(shader.get())) compute->Dispatch();
    EXPECT_EQ(shader->GetConstantBufferSize(), 0u);
    EXPECT_EQ(shader->GetUploadCount(), 0u);
  }
}

TEST_F(ShaderBindingTest, RefusedWritesLeaveTheShadowIntact) {
  render::VertexShader shader(Device());
  ASSERT_TRUE(shader.Compile(SOURCE(TileProgram), "vs_main"));
  const float strength[4] = {1, 2, 3, 4};
  shader.SetVector4("fScrollStrength", strength);
  shader.SetFloat("fTextureScroll", 5.0f);
  // Uploads the two valid writes and clears the dirty flag, so that a refused write which still
  // marked the shader dirty would show up below.
  shader.Bind();
  ASSERT_FALSE(shader.IsDirty());
  std::vector<uint8_t> before = Shadow(shader);

  const float big[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  shader.SetFloat("fNoSuchVariable", 1.0f);        // undeclared
  shader.SetVector4("fTextureScroll", big);        // 16 bytes into a 4-byte float
  // The variable starts at 224, so 32 bytes would end at 256 in a buffer of 240.
  shader.SetVariable("fScrollStrength", big, 32);  // would run past the buffer
  shader.SetFloat(nullptr, 1.0f);
  EXPECT_EQ(Shadow(shader), before);
  EXPECT_FALSE(shader.IsDirty());
  shader.Bind();
  // The count stays at 1, the upload from before the refused writes.
  EXPECT_EQ(shader.GetUploadCount(), 1u);
}

// A shader that does not compile says so through the logger: its name, the
// stage's entry point and profile, and the compiler's own text.
TEST_F(ShaderBindingTest, ACompileErrorIsLoggedWithTheShadersNameAndTheCompilersText) {
  // Compiled directly first, to obtain the compiler's own message. The log line can then be
  // checked in full without fixing the compiler's wording in the test.
  const std::string broken = "float4 ps_main() : SV_Target { return undeclaredColour; }\n";
  gpu::Blob* code = nullptr;
  gpu::Blob* errors = nullptr;
  ASSERT_FALSE(gpu::Succeeded(gpu::Compile(broken.data(), broken.size(), "ps_main", "ps_4_0", &code, &errors)));
  ASSERT_NE(errors, nullptr);
  // Copied by explicit size into a string, because the blob is released right after.
  std::string compilerText(static_cast<const char*>(errors->GetBufferPointer()), errors->GetBufferSize());
  gpu::ReleaseIfPresent(errors);
  gpu::ReleaseIfPresent(code);
  while (!compilerText.empty() && (compilerText.back() == '\n' || compilerText.back() == '\0')) compilerText.pop_back();
  ASSERT_NE(compilerText.find("undeclaredColour"), std::string::npos) << compilerText;

  std::vector<std::string> lines;
  // The sink holds a reference to the local vector, so it has to be removed before the test
  // returns. That happens straight after the compile, ahead of any assertion that could leave
  // early.
  platform::SetLogSink([&](platform::LogLevel, const std::string& line) { lines.push_back(line); });
  render::ShaderProgram program(Device(), "BrokenProgram");
  const bool compiled =
      program.Compile(broken.c_str(), static_cast<int32_t>(broken.size()), render::kPixelStage | render::kVertexStage);
  platform::SetLogSink({});
  EXPECT_FALSE(compiled);
  // The pixel stage fails first; the vertex stage is not tried.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "render: BrokenProgram: ps_main (ps_4_0) did not compile:\n" + compilerText);
}

// A name no stage of a program or pass declares is a misspelling: under GPU
// validation (on in these tests) it is said once for each shader and name,
// as a validation message. A name some stage declares is not, nor is one
// given to a shader that never compiled, nor one given without validation.
TEST_F(ShaderBindingTest, NamesNoStageDeclaresAreReportedOnceEachUnderValidation) {
  ASSERT_TRUE(gpu::ValidationEnabled());
  // Builds the expected message. It names the setter that was called, so a wrong texture name and
  // a wrong float name read differently.
  const auto said = [](const char* shader, const char* setter, const char* name) {
    return std::string(shader) + ": " + setter + "(\"" + name + "\"): no stage of the shader declares that name";
  };
  render::ShaderProgram program(Device(), "FinalProgram");
  ASSERT_TRUE(program.Compile(SOURCE(FinalProgram), render::kPixelStage | render::kVertexStage));
  const float sizes[2] = {1.0f, 1.0f};
  program.SetVector2("v2Sizes", sizes);  // the vertex stage's only
  program.SetFloat("fFade", 1.0f);       // the pixel stage's only
  program.SetTexture("texInput", nullptr);
  // Taking the messages also empties the list, so each later check sees only what was said since
  // the previous one.
  EXPECT_EQ(gpu::TakeValidationMessages(), std::vector<std::string>{});

  // Set twice with different values but expected once below, since the report depends on the name
  // and not on the value.
  program.SetFloat("fFadee", 1.0f);
  program.SetFloat("fFadee", 0.5f);
  program.SetTexture("texInputt", nullptr);
  program.SetVector2("v2Size", sizes);
  EXPECT_EQ(gpu::TakeValidationMessages(), (std::vector<std::string>{said("FinalProgram", "SetFloat", "fFadee"),
                                                                     said("FinalProgram", "SetTexture", "texInputt"),
                                                                     said("FinalProgram", "SetVector2", "v2Size")}));

  render::ComputeShader pass(Device(), "BlurPass");
  ASSERT_TRUE(pass.Compile(SOURCE(BlurPass), "main"));
  render::RenderTarget input(Device()), output(Device());
  ASSERT_TRUE(render::CreateEyeTarget(input, 32, 16, false));
  ASSERT_TRUE(render::CreateEyeTarget(output, 16, 8, true));
  const render::ComputeInput misspelled[] = {{"gInputBufer", &input}};
  // The pass binds its inputs before it sets its float, so the texture message comes first in the
  // expected list.
  render::RunComputePass(pass, misspelled, output, {"fBlurWidht", 0.03f});
  EXPECT_EQ(gpu::TakeValidationMessages(), (std::vector<std::string>{said("BlurPass", "SetTexture", "gInputBufer"),
                                                                     said("BlurPass", "SetFloat", "fBlurWidht")}));

  const std::string broken = "float4 ps_main() : SV_Target { return undeclaredColour; }\n";
  render::ShaderProgram failed(Device(), "FailedProgram");
  platform::SetLogSink([](platform::LogLevel, const std::string&) {});  // its compile error is not the point here
  EXPECT_FALSE(failed.Compile(broken.c_str(), static_cast<int32_t>(broken.size()), render::kPixelStage));
  platform::SetLogSink({});
  // A shader that failed to compile declares no names at all, so reporting this one would only
  // repeat the compile error.
  failed.SetFloat("fAnything", 1.0f);
  gpu::EnableValidation(false);
  // A name not used before, so the once-per-name rule cannot be what keeps it silent.
  program.SetFloat("fUnchecked", 1.0f);
  // Switched back on before the check, as the fixture's tests rely on validation being enabled.
  gpu::EnableValidation(true);
  EXPECT_EQ(gpu::TakeValidationMessages(), std::vector<std::string>{});
}

// The dirty flag starts set, so the first bind uploads the zero-filled shadow. The three writes
// that follow cost one upload at the next bind, and a bind without writes costs none.
TEST_F(ShaderBindingTest, WritesBeforeABindMakeOneUpload) {
  render::PixelShader shader(Device());
  ASSERT_TRUE(shader.Compile(SOURCE(FinalProgram), "ps_main"));
  shader.Bind();
  EXPECT_EQ(shader.GetUploadCount(), 1u) << "the first bind uploads even with nothing set";
  shader.SetFloat("fFade", 0.1f);
  shader.SetFloat("fFade", 0.2f);
  shader.SetFloat("fFade", 0.3f);
  shader.Bind();
  EXPECT_EQ(shader.GetUploadCount(), 2u);
  shader.Bind();
  EXPECT_EQ(shader.GetUploadCount(), 2u) << "nothing changed, nothing uploaded";
}

TEST_F(ShaderBindingTest, ProgramSettersReachEveryStageThatKeepsTheBuffer) {
  render::ShaderProgram program(Device());
  ASSERT_TRUE(program.Compile(SOURCE(FinalProgram), render::kPixelStage | render::kVertexStage));
  const float sizes[2] = {0.5f, 2.0f};
  program.SetVector2("v2Sizes", sizes);  // read by the vertex stage only
  program.SetFloat("fFade", 0.75f);      // read by the pixel stage only
  // The casts give both elements the common base type; the two getters return different classes,
  // from which the list's type could not be deduced.
  for (render::Shader* stage : {static_cast<render::Shader*>(&program.GetPixelShader()),
                                static_cast<render::Shader*>(&program.GetVertexShader())}) {
    // Covers v2Sizes at offset 0 and fFade at offset 8. Each stage must hold all three floats,
    // including those only the other stage reads.
    float stored[3];
    std::memcpy(stored, stage->GetShadow(), sizeof(stored));
    EXPECT_EQ(stored[0], 0.5f);
    EXPECT_EQ(stored[1], 2.0f);
    EXPECT_EQ(stored[2], 0.75f);
  }

  render::ShaderProgram backdrop(Device());
  ASSERT_TRUE(backdrop.Compile(SOURCE(BackdropProgram), render::kPixelStage | render::kVertexStage));
  const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // The pixel stage has no buffer to write to, and that must not keep the value from the vertex
  // stage, where matWorld sits at offset 0.
  backdrop.SetMatrix("matWorld", m);
  float stored[16];
  std::memcpy(stored, backdrop.GetVertexShader().GetShadow(), sizeof(stored));
  EXPECT_EQ(0, std::memcmp(stored, m, sizeof(m)));
  EXPECT_EQ(backdrop.GetPixelShader().GetConstantBufferSize(), 0u);
}

TEST_F(ShaderBindingTest, CompileTakesStoredOrZeroTerminatedLengthAndReportsErrors) {
  // The copy gives the text a terminating zero, which compiling with kZeroTerminated needs to find
  // the end.
  std::string text(SourceText(kSharpenPassSource), StoredLength(kSharpenPassSource));
  render::ComputeShader terminated(Device());
  EXPECT_TRUE(terminated.Compile(text.c_str(), render::kZeroTerminated, "main"));
  uint32_t x, y, z;
  terminated.GetThreadGroupSize(&x, &y, &z);
  EXPECT_EQ(x, 32u);
  EXPECT_EQ(y, 16u);
  EXPECT_EQ(z, 1u);

  // Cut inside the text: the compiler must not read past the given length.
  render::ComputeShader truncated(Device());
  // The rest of the valid text still follows in memory, so a compiler that ran on to the
  // terminator would succeed here.
  EXPECT_FALSE(truncated.Compile(text.c_str(), static_cast<int32_t>(text.size() / 2), "main"));
  // An arbitrary negative length is refused, not taken as another way to say zero-terminated.
  EXPECT_FALSE(truncated.Compile(text.c_str(), -7, "main"));
  EXPECT_FALSE(truncated.Compile(nullptr, 10, "main"));
  // A failed stage stays usable and does nothing.
  truncated.SetFloat("fStrength", 1.0f);
  // With no compiled code there is nothing to run: the group counts read 0 and the earlier setter
  // leads to no upload.
  truncated.Dispatch();
  render::GroupCounts groups = truncated.GetGroupCounts();
  EXPECT_EQ(groups.x, 0u);
  EXPECT_EQ(truncated.GetUploadCount(), 0u);
}
