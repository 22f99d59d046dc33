/*
 * Turns counts and times into the text a recording shows, and redraws one terminal line with it.
 * Duration, PaceLine and ProgressLine only build strings; ProgressBar adds the clock and the
 * stream. Update may be called for each frame, and Close must come before other output to the same
 * terminal.
 */
#include "tools/showcapture/ProgressBar.h"

#include <algorithm>
#include <cmath>

namespace showcapture {

std::string Duration(double seconds) {
  // Rounded before the form is chosen, so 59.6 gives "1:00" and not "60 s".
  const long total = std::lround(std::max(0.0, seconds));
  if (total < 60) return std::to_string(total) + " s";
  const long h = total / 3600, m = (total / 60) % 60, s = total % 60;
  char text[32];
  if (h > 0)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", h, m, s);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", m, s);
  return text;
}

std::string PaceLine(const RecordingPace& pace) {
  const double seconds = std::max(pace.seconds, 1e-9);
  auto percent = [](double part, double whole) { return int(std::lround(100.0 * part / std::max(whole, 1e-9))); };
  // Drawing and waiting are summed over the renderers, so their whole is the run's time multiplied
  // by their number: 2 renderers drawing 15 s in all during 10 s give 75 %.
  const double rendererTime = seconds * std::max(pace.renderers, 1);
  char text[256];
  std::snprintf(text, sizeof text,
                "%u frames in %.2f s, %.1f frames a second; the %d renderer(s) drew %d %% of the time and waited "
                "for the encoder %d %%; encoding took %d %%",
                pace.frames, pace.seconds, pace.frames / seconds, pace.renderers, percent(pace.drawing, rendererTime),
                percent(pace.waiting, rendererTime), percent(pace.encoding, seconds));
  std::string line = text;
  // Adding half of 2^20 before the shift rounds to the nearest unit.
  if (pace.peakBytes > 0) line += "; peak memory " + std::to_string((pace.peakBytes + (1u << 19)) >> 20) + " MB";
  return line;
}

std::string ProgressLine(uint32_t done, uint32_t total, double elapsedSeconds, int barWidth) {
  const double fraction = total == 0 ? 1.0 : double(done) / double(total);
  // `done` must not exceed `total`, or the count of dots below would turn negative and wrap as a
  // size_t.
  const int filled = int(fraction * barWidth);
  std::string line = "[" + std::string(size_t(filled), '#') + std::string(size_t(barWidth - filled), '.') + "] ";
  line += std::to_string(done) + "/" + std::to_string(total) + " frames";
  // 30 of 120 frames after 10 s leave 10 / 30 * 90 = 30 s.
  if (done > 0 && done < total) line += ", " + Duration(elapsedSeconds / done * (total - done)) + " left";
  return line;
}

ProgressBar::ProgressBar(uint32_t total, bool enabled, std::FILE* out)
    : total_(total), enabled_(enabled), out_(out), start_(std::chrono::steady_clock::now()) {}

void ProgressBar::Update(uint32_t done) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  // A few redraws a second are plenty, and tiny frames come fast.
  if (drawn_ && done < total_ && now - lastDraw_ < std::chrono::milliseconds(200)) return;
  lastDraw_ = now;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  // The carriage return goes back to the line's start, and the escape sequence clears what a
  // longer earlier text left behind.
  std::fprintf(out_, "\r%s\033[K", ProgressLine(done, total_, elapsed).c_str());
  std::fflush(out_);
  drawn_ = true;
}

void ProgressBar::Close() {
  if (!drawn_) return;
  std::fputc('\n', out_);
  std::fflush(out_);
  // Lets the next Update draw at once on a new line, whatever the time since the last redraw, and
  // makes a second Close do nothing.
  drawn_ = false;
}

}  // namespace showcapture
