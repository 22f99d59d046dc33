// Where a capture writes, checked before any slow work starts so a typo in
// the output name costs nothing.
#pragma once

#include <cstdint>
#include <string>

namespace showcapture {

// False, with the reason, when `path` cannot be created or overwritten: its
// folder is missing or read-only, or it names a folder.
bool CheckWritable(const std::string& path, std::string& error);

// The folder of PNG frames and the soundtrack written in place of a video
// when ffmpeg is missing: "show.mp4" gives "show-frames".
std::string FallbackFolder(const std::string& output);

// The frames in that folder: "frame-000000.png", ... and the same as a
// printf pattern for ffmpeg.
std::string FrameFileName(uint32_t frame);
extern const char* const kFramePattern;

// Removes the frames an earlier run left in `folder`, which a new run's
// fewer frames would not all replace: the muxed video would go on past the
// soundtrack. Other files stay. The number removed, or -1 with the reason.
long RemoveOldFrames(const std::string& folder, std::string& error);

// A fresh, empty file beside `output` for the soundtrack ffmpeg reads, which
// an interrupt removes too; platform::cli::RemoveScratchFile ends it. Empty, with the
// reason, when none could be made.
std::string MakeTemporaryAudioFile(const std::string& output, std::string& error);

// The same for the video while ffmpeg writes it, with the output's
// extension, from which ffmpeg picks the container. It is renamed over the
// output only once the video is whole.
std::string MakeTemporaryVideoFile(const std::string& output, std::string& error);

}  // namespace showcapture
