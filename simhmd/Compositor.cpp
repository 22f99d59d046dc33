/*
 * Takes a frame from pacing to output. ReserveRefresh hands out the refresh to wait for, the
 * submit calls count an eye and keep its pixels if DecideFrame or the preview wants them, and
 * EndFrame writes, previews and counts the frame before resetting its state. A width of 0 in size_
 * marks an eye without a usable image, while pixels_ may still hold old data. The class takes no
 * lock, so callers on several threads must serialise the calls that change state.
 */
#include "simhmd/Compositor.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/Log.h"
#include "simhmd/Png.h"
#include "gpu/RefPtr.h"
#include "platform/os/Directory.h"
#include "platform/window/Window.h"

namespace simhmd {
namespace {

// Limits for both eyes together. Eyes of 1600 x 1600 give a scale of min(1, 1280 / 3200, 720 /
// 1600) = 0.4 and a window of 1280 x 640.
constexpr uint32_t kPreviewMaxWidth = 1280;
constexpr uint32_t kPreviewMaxHeight = 720;

// Creates each prefix that ends at a slash, then the whole path: "a/b" makes "a" and then "a/b".
// The empty prefix before a leading slash is skipped.
bool MakeDirectories(const std::string& path, std::string* error) {
  std::string partial;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      if (!partial.empty() && platform::os::MakeDirectory(partial) != 0 && errno != EEXIST) {
        *error = partial + ": " + std::strerror(errno);
        return false;
      }
    }
    if (i < path.size()) partial.push_back(path[i]);
  }
  // EEXIST is also what an ordinary file of that name gives, so the final path is checked to be a
  // directory.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *error = path + ": not a directory";
    return false;
  }
  return true;
}

}  // namespace

Compositor::Compositor(const RuntimeSettings& settings, double refreshHz)
    : settings_(settings),
      refreshHz_(refreshHz),
      period_(1.0 / refreshHz),
      start_(Clock::now()),
      nextRefresh_(period_) {
  if (!settings_.dumpDirectory.empty()) {
    std::string error;
    if (MakeDirectories(settings_.dumpDirectory, &error)) {
      const DumpStride& every = settings_.dumpEvery;
      // A nonzero frame stride takes precedence over the stride in seconds, here as in DumpDue.
      if (every.frames)
        platform::Log("hmd", platform::LogLevel::Note, "writing eye images to %s, one frame in %u",
                      settings_.dumpDirectory.c_str(), every.frames);
      else
        platform::Log("hmd", platform::LogLevel::Note, "writing eye images to %s, the first frame of every %g s",
                      settings_.dumpDirectory.c_str(), every.seconds);
    } else {
      platform::Log("hmd", platform::LogLevel::Warning, "cannot write eye images: %s", error.c_str());
      dumpFailed_ = true;
    }
  }
  std::string error;
  if (settings_.preview && platform::VideoAvailable(&error)) {
    // Both eyes side by side, scaled down to fit a modest window.
    double scale = std::min(1.0, std::min(double(kPreviewMaxWidth) / (2.0 * settings_.eyeWidth),
                                          double(kPreviewMaxHeight) / settings_.eyeHeight));
    platform::WindowDesc desc;
    desc.title = "Vell headset preview";
    // The lower bounds keep at least one pixel per eye and one row when extreme proportions round
    // to 0.
    desc.width = std::max(2u, static_cast<uint32_t>(std::lround(2.0 * settings_.eyeWidth * scale)));
    desc.height = std::max(1u, static_cast<uint32_t>(std::lround(settings_.eyeHeight * scale)));
    desc.x = 0;
    desc.y = 0;
    desc.forSwapChain = false;
    // The user watches this window; Esc typed here is meant for the program.
    desc.passesKeysOn = true;
    preview_ = platform::CreateWindow(desc, &error);
    if (!preview_) platform::Log("hmd", platform::LogLevel::Warning, "no preview window: %s", error.c_str());
  }
}

Compositor::~Compositor() = default;

double Compositor::Now() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

double Compositor::NextDisplayTime() const { return nextRefresh_; }

void Compositor::WaitForRefresh() { SleepUntil(ReserveRefresh()); }

// Reads only the clock and the start time, which is fixed at construction, so it can run outside a
// caller's lock. A time already past returns at once.
void Compositor::SleepUntil(double seconds) const {
  double now = Now();
  if (now < seconds) std::this_thread::sleep_for(std::chrono::duration<double>(seconds - now));
}

double Compositor::ReserveRefresh() {
  double now = Now();
  if (!paced_) {
    // The application's start-up is no frame missed: the refresh grid starts
    // with its first frame.
    paced_ = true;
    if (now > nextRefresh_) nextRefresh_ = now;
  }
  // With a period of 10 ms, a refresh due at 1.000 s and now at 1.025 s, two refreshes count as
  // missed. The frame gets 1.020 s, which has passed, so there is no sleep, and the next refresh
  // is 1.030 s. Whole periods are added so that the grid keeps its phase.
  if (now >= nextRefresh_) {
    // Refreshes that went by while the frame was still being drawn.
    double late = std::floor((now - nextRefresh_) / period_);
    stats_.missedRefreshes += static_cast<uint64_t>(late);
    nextRefresh_ += late * period_;
  }
  double wake = nextRefresh_;
  nextRefresh_ += period_;
  return wake;
}

bool Compositor::WantsPixels() {
  DecideFrame();
  return dumpThisFrame_ || preview_ != nullptr;
}

bool Compositor::DumpDue(double now) const {
  if (settings_.dumpDirectory.empty() || dumpFailed_) return false;
  const DumpStride& every = settings_.dumpEvery;
  // stats_.frames counts closed frames, so it is the index of the current one: a stride of 10
  // writes frames 0, 10, 20.
  if (every.frames) return stats_.frames % every.frames == 0;
  return now >= nextDumpAt_;
}

void Compositor::DecideFrame() {
  // EndFrame clears the flag. Without it the second eye would be tested against the nextDumpAt_
  // the first eye had just moved on.
  if (frameDecided_) return;
  frameDecided_ = true;
  const double now = Now();
  if (stats_.frames == 0) firstFrameAt_ = now;
  // Decided once per frame, so both eyes of a frame are written or neither.
  dumpThisFrame_ = DumpDue(now);
  if (dumpThisFrame_ && !settings_.dumpEvery.frames) {
    const double every = settings_.dumpEvery.seconds;
    // Moves to the next multiple of the stride, not to now plus the stride, so lateness does not
    // add up: at 7.3 s with a stride of 2 s the next is 8 s.
    nextDumpAt_ = (std::floor(now / every) + 1.0) * every;
  }
}

// Counts the eye whether or not its pixels are needed, and returns whether to keep them. The index
// is checked before it reaches the arrays.
bool Compositor::CountEye(int eye) {
  if (eye < 0 || eye > 1) return false;
  eyeSubmitted_[eye] = true;
  ++stats_.eyeImages[eye];
  return WantsPixels();
}

void Compositor::SubmitEyePixels(int eye, const uint8_t* rgba, uint32_t width, uint32_t height) {
  // A null image still counts as a submitted eye but leaves its size at 0, so nothing is written
  // or shown for it.
  if (!CountEye(eye) || !rgba) return;
  pixels_[eye].assign(rgba, rgba + size_t{width} * height * 4);
  size_[eye][0] = width;
  size_[eye][1] = height;
}

void Compositor::SubmitEye(int eye, gpu::Texture2D* texture) {
  if (!CountEye(eye) || !texture) return;
  // Read back on the context of the device the texture was made on, as a
  // runtime finds it from the texture it is handed.
  gpu::RefPtr<gpu::Device> device;
  texture->GetDevice(device.Put());
  gpu::RefPtr<gpu::DeviceContext> context;
  if (device) device->GetImmediateContext(context.Put());
  if (!context) {
    size_[eye][0] = size_[eye][1] = 0;
    return;
  }
  gpu::Texture2DDesc desc;
  texture->GetDesc(&desc);
  // WriteFrame and ShowPreview address the pixels by width and height, so a read-back of another
  // length is dropped by setting the size to 0.
  if (!gpu::Succeeded(context->ReadBack(texture, &pixels_[eye])) ||
      pixels_[eye].size() != size_t{desc.Width} * desc.Height * 4) {
    size_[eye][0] = size_[eye][1] = 0;
    return;
  }
  size_[eye][0] = desc.Width;
  size_[eye][1] = desc.Height;
}

void Compositor::EndFrame() {
  bool complete = eyeSubmitted_[0] && eyeSubmitted_[1];
  if (dumpThisFrame_ || preview_) {
    // Runs before the frame count goes up, because the file name carries the index of this frame.
    if (dumpThisFrame_ && !dumpFailed_) WriteFrame();
    ShowPreview();
  }
  PumpPreview();
  dumpThisFrame_ = false;
  frameDecided_ = false;
  lastFrameEndAt_ = Now();
  ++stats_.frames;
  if (complete) ++stats_.completeFrames;
  // Depth counts only in a frame that also has both eyes, so depthFrames cannot exceed
  // completeFrames.
  if (complete && depthSubmitted_) ++stats_.depthFrames;
  eyeSubmitted_[0] = eyeSubmitted_[1] = false;
  depthSubmitted_ = false;
  // The sizes are zeroed but the pixel vectors keep their memory; an eye missing from the next
  // frame is then skipped, not repeated.
  size_[0][0] = size_[0][1] = size_[1][0] = size_[1][1] = 0;
}

void MakeOpaque(std::vector<uint8_t>& rgba) {
  // Alpha is the fourth byte of each pixel: offsets 3, 7, 11 and so on.
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
}

void Compositor::WriteFrame() {
  static const char* const kEyeNames[2] = {"left", "right"};
  for (int eye = 0; eye < 2; ++eye) {
    if (size_[eye][0] == 0) continue;
    char name[64];
    // The left eye of frame 12 becomes "/frame-000012-left.png".
    std::snprintf(name, sizeof name, "/frame-%06llu-%s.png", static_cast<unsigned long long>(stats_.frames),
                  kEyeNames[eye]);
    // Changes the kept pixels in place, so a preview of the same frame gets the opaque image too.
    MakeOpaque(pixels_[eye]);
    std::string error;
    if (!WritePng(settings_.dumpDirectory + name, pixels_[eye].data(), size_[eye][0], size_[eye][1], &error)) {
      platform::Log("hmd", platform::LogLevel::Warning, "stopped writing eye images: %s", error.c_str());
      // One failed write ends the dump for the rest of the run, since DumpDue tests this flag.
      dumpFailed_ = true;
      return;
    }
    ++stats_.imagesWritten;
  }
}

void Compositor::ShowPreview() {
  // The joined image needs both eyes at one size; otherwise the window is not given a new image.
  if (!preview_ || size_[0][0] == 0 || size_[0][0] != size_[1][0] || size_[0][1] != size_[1][1]) return;
  uint32_t w = size_[0][0], h = size_[0][1];
  size_t row = size_t{w} * 4;
  sideBySide_.resize(row * 2 * h);
  for (uint32_t y = 0; y < h; ++y) {
    for (int eye = 0; eye < 2; ++eye) {
      // Each output row is the left eye's row followed by the right's. At width 2 a row has 8
      // bytes, so for y = 1 the left goes to offset 16 and the right to 24.
      std::memcpy(&sideBySide_[(row * 2) * y + row * eye], &pixels_[eye][row * y], row);
    }
  }
  preview_->ShowImage(sideBySide_.data(), w * 2, h, static_cast<uint32_t>(row * 2));
}

void Compositor::PumpPreview() {
  if (!preview_) return;
  // Handles one event per frame. Once the window is gone, WantsPixels asks for pixels only in
  // frames to be written.
  if (preview_->PumpOne() == platform::WindowEvent::Close) {
    // Closing the preview only stops the preview; the headset keeps running.
    preview_.reset();
  }
}

double Compositor::FramesPerSecond() const {
  // For example, 900 frames over 10 s give 90. With no closed frame or no positive span the result
  // is 0, which avoids the division.
  const double span = lastFrameEndAt_ - firstFrameAt_;
  return stats_.frames > 0 && span > 0.0 ? double(stats_.frames) / span : 0.0;
}

std::string Compositor::StatsLine(uint32_t eyeWidth, uint32_t eyeHeight) const {
  // Depth is counted only by runtimes that take it.
  char depth[48] = "";
  // At zero the text stays empty, and the line reads on without a depth part.
  if (stats_.depthFrames > 0)
    std::snprintf(depth, sizeof depth, ", %llu with depth", static_cast<unsigned long long>(stats_.depthFrames));
  char line[256];
  std::snprintf(line, sizeof line,
                "%llu frames submitted, %llu with both eyes%s, %llu refreshes missed at %.0f Hz, "
                "%.1f frames per second, eye images %ux%u, %llu written",
                static_cast<unsigned long long>(stats_.frames), static_cast<unsigned long long>(stats_.completeFrames),
                depth, static_cast<unsigned long long>(stats_.missedRefreshes), refreshHz_, FramesPerSecond(), eyeWidth,
                eyeHeight, static_cast<unsigned long long>(stats_.imagesWritten));
  return line;
}

}  // namespace simhmd
