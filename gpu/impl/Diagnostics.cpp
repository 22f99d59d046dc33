/*
 * Keeps the layer's process-wide diagnostic state in one object: the validation switch and its
 * messages, the count of creations and the failure injected into them. A creating call starts in
 * BeginCreation, which counts it and may name a refusal; Refuse then logs that refusal and gives
 * the Result to return. Calls that create nothing report through RefuseCall instead. One mutex
 * guards the plain fields, and it is not recursive, so a function must release it before calling
 * another that takes it. The atomics are used without it.
 */
#include "gpu/impl/Diagnostics.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/Log.h"
#include "platform/Settings.h"
#include "gpu/Gpu.h"

namespace gpu {

namespace {

struct State {
  std::mutex lock;
  std::vector<std::string> messages;
  int validation = -1;  // -1: not decided, read from the environment on first use
  // The value of `created` at which a creation fails, 0 for none: an absolute count, not a
  // distance from now.
  uint32_t failAt = 0;
  uint32_t settingFailAt = 0;  // VELL_GPU_FAIL_AT's, for when a test's own injection ends
  uint32_t created = 0;
  uint32_t failed = 0;
  bool envRead = false;
  // Two flags, so that a refused call does not use up the single line kept for the first failed
  // creation.
  bool failureNoted = false;
  bool callRefusalNoted = false;
  std::atomic<bool> copyable{false};
  std::atomic<uint32_t> pipelines{0};
  std::atomic<uint32_t> shaders{0};
};

State& Get() {
  static State state;
  return state;
}

// The caller holds the lock. The setting is read once, so a later change of the environment has no
// effect.
void ReadEnvironmentLocked(State& s) {
  if (s.envRead) return;
  s.envRead = true;
  // 0 is no injected failure, the same as leaving the setting out.
  s.settingFailAt = platform::Settings().Count("VELL_GPU_FAIL_AT", 0, 0xFFFFFFFFu, 0, "no injected failure");
  s.failAt = s.settingFailAt;
}

}  // namespace

std::vector<std::string> TakeValidationMessages() {
  State& s = Get();
  std::lock_guard<std::mutex> guard(s.lock);
  std::vector<std::string> out;
  out.swap(s.messages);
  return out;
}

void EnableValidation(bool enable) {
  State& s = Get();
  std::lock_guard<std::mutex> guard(s.lock);
  s.validation = enable ? 1 : 0;
  platform::ShowLogDetail("gpu", enable);
}

bool ValidationEnabled() { return diag::ValidationRequested(); }

void ReportValidationFinding(const std::string& message) { diag::RecordValidationMessage(message); }

void MakeTexturesCopyable(bool copyable) { Get().copyable = copyable; }

void InjectCreationFailure(uint32_t nth) {
  State& s = Get();
  std::lock_guard<std::mutex> guard(s.lock);
  // Must come before failAt is set: otherwise the first CreationFails would read the setting and
  // overwrite the value chosen here.
  ReadEnvironmentLocked(s);
  // Counted from now: after 5 creations, nth = 2 gives failAt = 7, so the second creation from
  // here fails.
  s.failAt = nth == 0 ? s.settingFailAt : s.created + nth;
}

uint32_t CreationCount() {
  State& s = Get();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.created;
}

uint32_t FailedCreations() {
  State& s = Get();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.failed;
}

uint32_t PipelinesCreated() { return Get().pipelines.load(); }

uint32_t ShadersCompiled() { return Get().shaders.load(); }

namespace diag {

bool ValidationRequested() {
  State& s = Get();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.validation < 0) {
    s.validation = platform::Settings().Flag("VELL_GPU_VALIDATION", false) ? 1 : 0;
    platform::ShowLogDetail("gpu", s.validation == 1);
  }
  return s.validation == 1;
}

void RecordValidationMessage(const std::string& message) {
  platform::Log("gpu validation", platform::LogLevel::Warning, "%s", message.c_str());
  State& s = Get();
  std::lock_guard<std::mutex> guard(s.lock);
  s.messages.push_back(message);
}

bool CreationFails() {
  State& s = Get();
  std::lock_guard<std::mutex> guard(s.lock);
  ReadEnvironmentLocked(s);
  ++s.created;
  // Equality makes the failure happen once: with failAt = 3 the third creation fails and the
  // fourth goes on.
  return s.failAt != 0 && s.created == s.failAt;
}

Refusal BeginCreation(bool hasOut, bool hasDescription) {
  // Calls without their pointers leave before the count, so they do not shift which creation is
  // the injected one.
  if (!hasOut) return Refusal::NoOutPointer;
  if (!hasDescription) return Refusal::NoDescription;
  return CreationFails() ? Refusal::Injected : Refusal::None;
}

void CountPipelineCreated() { ++Get().pipelines; }

void CountShaderCompiled() { ++Get().shaders; }

void Report(const std::string& message) { platform::Log("gpu", platform::LogLevel::Warning, "%s", message.c_str()); }

namespace {

RefusalInfo PrintRefusal(const char* call, Refusal reason) {
  ValidationRequested();  // decides whether the detail line is shown
  const RefusalInfo info = Describe(reason);
  platform::Log("gpu", platform::LogLevel::Detail, "%s refused: %s", call, info.text);
  return info;
}

}  // namespace

Result RefuseCall(const char* call, Refusal reason) {
  const RefusalInfo info = Describe(reason);
  // This path returns without touching callRefusalNoted, so the single line is still to come if
  // validation is switched off later.
  if (ValidationRequested()) {
    RecordValidationMessage(std::string(call) + " refused: " + info.text);
    return info.result;
  }
  State& s = Get();
  bool first = false;
  {
    // Test and set share one lock, so two threads refused together cannot both be first.
    std::lock_guard<std::mutex> guard(s.lock);
    first = !s.callRefusalNoted;
    s.callRefusalNoted = true;
  }
  if (first)
    platform::Log("gpu", platform::LogLevel::Warning,
                  "%s refused: %s (said once; VELL_GPU_VALIDATION=1 names every refused call)", call, info.text);
  return info.result;
}

bool TexturesMadeCopyable() { return Get().copyable; }

// Does not add to FailedCreations either, since only Refuse counts.
Result RefuseDevice(Refusal reason) { return PrintRefusal("CreateDeviceAndSwapChain", reason).result; }

Result Refuse(const char* call, Refusal reason) {
  const RefusalInfo info = PrintRefusal(call, reason);
  State& s = Get();
  bool first = false;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    first = !s.failureNoted;
    s.failureNoted = true;
    ++s.failed;
  }
  if (first)
    platform::Log("gpu", platform::LogLevel::Warning,
                  "%s failed: %s (said once; VELL_GPU_VALIDATION=1 names every refused creation)", call, info.text);
  return info.result;
}

}  // namespace diag
}  // namespace gpu
