// Where a capture writes, checked before any slow work starts so a typo in
// the output name costs nothing.
#pragma once

#include <cstdint>
#include <string>

namespace showcapture {

// False, with the reason, when `path` cannot be created or overwritten: its
// folder is missing or read-only, or it names a folder.
bool CheckWritable(const std::string& path, std::string& error);

// The extension of the file `path` names, with its dot ("show.mp4" gives
// ".mp4"); empty when it has none. From it ffmpeg picks the container.
std::string ExtensionOf(const std::string& path);

// Where a recording stopped before its end goes, so an earlier whole one
// stays as it was: "show.mp4" gives "show.partial.mp4".
std::string PartialName(const std::string& output);

// The folder of PNG frames and the soundtrack written in place of a video
// when ffmpeg is missing: "show.mp4" gives "show-frames". A series is made
// whole in a temporary folder and replaces an earlier one only then.
std::string FallbackFolder(const std::string& output);
extern const char* const kSoundtrackName;  // "soundtrack.wav" in that folder

// The frames in that folder: "frame-000000.png", ... and the same as a
// printf pattern for ffmpeg.
std::string FrameFileName(uint32_t frame);
extern const char* const kFramePattern;

// Puts the finished series in `scratch` at `folder`. An earlier series
// there goes, while other files of its folder move into the new one, so
// the frames and the soundtrack always belong together.
bool PlaceSeries(const std::string& scratch, const std::string& folder, std::string& error);

// Removes the frames and the soundtrack in `folder`, and the folder once
// that leaves it empty. False when something else stays in it.
bool RemoveSeries(const std::string& folder);

// Removes what killed runs into `output` left beside it (temporary videos,
// soundtracks, unfinished series), saying so for each.
void RemoveLeftoversOf(const std::string& output);

// A fresh, empty file beside `output` for the soundtrack ffmpeg reads, which
// an interrupt removes too; platform::cli::RemoveScratchFile ends it. Empty, with the
// reason, when none could be made.
std::string MakeTemporaryAudioFile(const std::string& output, std::string& error);

// The same for the video while ffmpeg writes it, with the output's
// extension, from which ffmpeg picks the container. It is renamed over the
// output only once the video is whole.
std::string MakeTemporaryVideoFile(const std::string& output, std::string& error);

}  // namespace showcapture
