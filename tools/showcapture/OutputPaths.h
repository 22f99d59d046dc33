// Where a capture writes, checked before any slow work starts so a typo in
// the output name costs nothing.
#pragma once

#include <string>

namespace showcapture {

// False, with the reason, when `path` cannot be created or overwritten: its
// folder is missing or read-only, or it names a folder.
bool CheckWritable(const std::string& path, std::string& error);

// The folder of PNG frames and the soundtrack written in place of a video
// when ffmpeg is missing: "show.mp4" gives "show-frames".
std::string FallbackFolder(const std::string& output);

// A fresh, empty file beside `output` for the soundtrack ffmpeg reads, which
// an interrupt removes too; platform::cli::RemoveScratchFile ends it. Empty, with the
// reason, when none could be made.
std::string MakeTemporaryAudioFile(const std::string& output, std::string& error);

}  // namespace showcapture
