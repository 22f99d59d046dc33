// The caches kept between runs in the user's cache folder: a source compiled
// once is never compiled again, a damaged or foreign file is ignored with one
// line and replaced, a folder that cannot be written costs only the saving,
// and the driver's pipeline cache comes back for the next device.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/os/Environment.h"
#include "platform/os/Files.h"
#include "gpu/impl/DiskCache.h"
#include "tests/gpu/GpuTestSupport.h"

namespace gpu::testing {
namespace {

namespace fs = std::filesystem;

// Writes 1 to the third component of each texel it covers, which is the value DispatchOnce looks
// for.
const char* const kSource = R"(
RWTexture2D<float4> gOutputBuffer;
[numthreads(8, 8, 1)]
void main(uint3 t : SV_DispatchThreadID) { gOutputBuffer[t.xy] = float4(t.x, t.y, 1, 1); }
)";

#ifdef _WIN32
// The variable that names the user's cache folder on this platform; pointing it elsewhere moves
// the whole cache.
const char* const kCacheVariable = "LOCALAPPDATA";
#else
const char* const kCacheVariable = "XDG_CACHE_HOME";
#endif

// Gives a test a cache folder of its own by redirecting the environment variable, and collects the
// log lines about the cache so that a test can also demand silence. The variable is put back
// afterwards, whether it was set before or not.
class CacheTest : public GpuTest {
 protected:
  void SetUp() override {
    const char* old = std::getenv(kCacheVariable);
    // Copied at once, because the pointer from getenv may go stale when the variable is changed
    // below.
    if (old) saved_ = old;
    hadOld_ = old != nullptr;
    // The process id and the test's name keep test runs going on side by side out of each other's
    // folders.
    root_ = fs::temp_directory_path() / ("vell-cache-test-" + std::to_string(platform::os::ProcessId()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    UseCacheRoot(root_.string());
    // The cache's own lines; a device may say other things (under Wine, that
    // the validation layer comes from outside).
    platform::SetLogSink([this](platform::LogLevel, const std::string& line) {
      if (line.find("cache") != std::string::npos) lines_.push_back(line);
    });
    // Comes last, so that whatever the base fixture sets up already meets the redirected folder
    // and the log sink.
    GpuTest::SetUp();
  }
  void TearDown() override {
    // Runs while the temporary folder is still in force, since a device saves its pipeline cache
    // as it goes. The sink is removed only after that, and must be, as it captures this fixture.
    GpuTest::TearDown();
    platform::SetLogSink(nullptr);
    if (hadOld_)
      platform::os::SetEnvironment(kCacheVariable, saved_);
    else
      platform::os::UnsetEnvironment(kCacheVariable);
    std::error_code ec;
    // The error code form does not throw, so a file still held open cannot turn cleanup into a
    // test failure.
    fs::remove_all(root_, ec);
  }
  void UseCacheRoot(const std::string& root) { platform::os::SetEnvironment(kCacheVariable, root); }
  fs::path Folder() const { return root_ / "vell"; }
  std::vector<fs::path> Files(const std::string& prefix) const {
    std::vector<fs::path> out;
    // Iterating over a missing folder would throw; before the first save there is simply nothing
    // to list.
    if (!fs::is_directory(Folder())) return out;
    for (const auto& e : fs::directory_iterator(Folder()))
      if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
    return out;
  }
  // Compiles kSource (plus `extra`) and says how many real compilations that took.
  uint32_t CompileCounting(std::vector<uint8_t>* blob = nullptr, const std::string& extra = "") {
    // The counter runs on across compilations, so only the difference tells: 1 for a real
    // compilation, 0 for a blob taken from the cache.
    const uint32_t before = ShadersCompiled();
    RefPtr<Blob> code = CompileOrFail(kSource + extra, "main", "cs_5_0");
    if (code && blob) {
      const auto* bytes = static_cast<const uint8_t*>(code->GetBufferPointer());
      blob->assign(bytes, bytes + code->GetBufferSize());
    }
    return ShadersCompiled() - before;
  }
  // Runs one dispatch, which builds a compute pipeline through the driver's cache.
  void DispatchOnce() {
    RefPtr<Blob> code = CompileOrFail(kSource, "main", "cs_5_0");
    ASSERT_TRUE(code);
    RefPtr<ComputeShader> cs;
    ASSERT_EQ(device_->CreateComputeShader(code->GetBufferPointer(), code->GetBufferSize(), cs.Put()), kOk);
    Target t = MakeTarget(8, 8);
    context_->CSSetShader(cs.get());
    UnorderedAccessView* uav = t.uav.get();
    context_->CSSetUnorderedAccessViews(0, 1, &uav, nullptr);
    context_->Dispatch(1, 1, 1);
    // Takes the output off its slot again before the texture is read back.
    UnorderedAccessView* none = nullptr;
    context_->CSSetUnorderedAccessViews(0, 1, &none, nullptr);
    EXPECT_EQ(ReadFloats(t.texture.get())[2], 1.0f);
  }
  // Lets go of the context and the device before creating the next one, so the old device has
  // saved its pipeline cache by the time the new one looks for it.
  void RestartDevice() {
    context_.Reset();
    device_.Reset();
    ASSERT_EQ(CreateDevice(device_.Put(), context_.Put()), kOk);
  }

  fs::path root_;
  std::string saved_;
  // Tells a variable that was unset from one that was set to nothing.
  bool hadOld_ = false;
  std::vector<std::string> lines_;
};

TEST_F(CacheTest, ASourceCompiledOnceIsNeverCompiledAgain) {
  std::vector<uint8_t> first, second;
  EXPECT_EQ(CompileCounting(&first), 1u);
  ASSERT_EQ(Files("shader-").size(), 1u);
  EXPECT_EQ(CompileCounting(&second), 0u);
  EXPECT_EQ(first, second) << "the cached blob is the compiled one";
  // Any change to the source is another entry.
  EXPECT_EQ(CompileCounting(nullptr, " "), 1u);
  EXPECT_EQ(Files("shader-").size(), 2u);
  EXPECT_TRUE(lines_.empty()) << lines_.front();
}

TEST_F(CacheTest, ADamagedOrForeignFileIsIgnoredWithOneLineAndReplaced) {
  // One way to spoil a cache file, with the words the log line must then contain. The key is
  // needed only by the case that writes a well-formed file.
  struct Damage {
    const char* name;
    void (*spoil)(const fs::path& file, uint64_t key);
    const char* said;
  };
  const Damage damages[] = {
      {"cut short", [](const fs::path& f, uint64_t) { fs::resize_file(f, 12); }, "shorter than its header"},
      {"cut in its payload", [](const fs::path& f, uint64_t) { fs::resize_file(f, fs::file_size(f) - 1); },
       "shorter than its header says"},
      {"one payload byte changed",
       [](const fs::path& f, uint64_t) {
         // Opening for both reading and writing keeps the contents; writing alone would empty the
         // file. The length stays the same, so the checksum is what has to notice the change.
         std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
         io.seekp(static_cast<std::streamoff>(fs::file_size(f) - 3));
         io.put('\x5a');
       },
       "its checksum does not match"},
      {"another program's file",
       [](const fs::path& f, uint64_t) { std::ofstream(f, std::ios::binary) << "PNG and other bytes of no cache"; },
       "not a cache file of this program"},
      {"an envelope around bytes that are no shader",
       [](const fs::path& f, uint64_t key) {
         const char junk[] = "no shader blob at all";
         // Saved under the right name, kind and key, so the envelope holds up and the refusal has
         // to come from looking at the payload itself.
         ASSERT_TRUE(DiskCache(f.parent_path().string())
                         .Save(f.filename().string(), CacheKind::CompiledShader, key, junk, sizeof(junk)));
       },
       "not a compiled shader of this source"},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    // Starts from an empty folder, so the one file found below is the one just written.
    fs::remove_all(Folder());
    ASSERT_EQ(CompileCounting(), 1u);
    const std::vector<fs::path> files = Files("shader-");
    ASSERT_EQ(files.size(), 1u);
    const std::string stem = files[0].stem().string();  // shader-<key in hex>
    // The hex digits after the dash are the key: a stem of shader-1f would give 31.
    d.spoil(files[0], std::stoull(stem.substr(stem.find('-') + 1), nullptr, 16));
    lines_.clear();
    EXPECT_EQ(CompileCounting(), 1u) << "a spoilt file is compiled afresh";
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_NE(lines_[0].find("ignoring the cache file"), std::string::npos) << lines_[0];
    EXPECT_NE(lines_[0].find(d.said), std::string::npos) << lines_[0];
    lines_.clear();
    EXPECT_EQ(CompileCounting(), 0u) << "the spoilt file was replaced by a good one";
    EXPECT_TRUE(lines_.empty());
  }
}

TEST_F(CacheTest, AFolderThatCannotBeWrittenCostsOnlyTheSaving) {
  // The cache root is a plain file, so no folder can be made under it.
  const fs::path notAFolder = root_ / "plain-file";
  // The temporary stream closes at the end of the statement, so the file exists before the cache
  // root points at it.
  std::ofstream(notAFolder) << "x";
  UseCacheRoot(notAFolder.string());
  EXPECT_EQ(CompileCounting(), 1u);
  // Still one real compilation, as the first result could not be kept. The failed saving is not
  // logged either.
  EXPECT_EQ(CompileCounting(), 1u);
  EXPECT_TRUE(lines_.empty()) << lines_.front();
}

TEST_F(CacheTest, TheDriversPipelineCacheIsKeptForTheNextDevice) {
  DispatchOnce();
  RestartDevice();
  const std::vector<fs::path> files = Files("pipelines-");
  ASSERT_EQ(files.size(), 1u) << "saved as the device went";
  const auto saved = fs::last_write_time(files[0]);
  // Builds the same pipeline on the second device, which has the saved data to start from, so its
  // going should leave the file's time as it was.
  DispatchOnce();
  RestartDevice();
  EXPECT_EQ(fs::last_write_time(files[0]), saved) << "nothing new to save the second time";
  EXPECT_TRUE(lines_.empty()) << lines_.front();

  // The device alive at this point has built no pipeline, so its going does not replace the
  // damaged file and the next device finds it.
  std::ofstream(files[0], std::ios::binary | std::ios::trunc) << "damaged";
  lines_.clear();
  RestartDevice();
  DispatchOnce();
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_NE(lines_[0].find("ignoring the cache file"), std::string::npos) << lines_[0];
}

}  // namespace
}  // namespace gpu::testing
