#pragma once
// Audio files of clips: Ogg Vorbis (.ogg) or PCM WAV (.wav), told apart by their contents.
//
// readClipInfo reads only what the length needs (the WAV header; the Vorbis header and
// the last Ogg page), so a headless run learns every length without decoding a sample.
// decodeClip decodes the whole file, for an audio output that plays it.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/core/status.h"

namespace sk {

struct ClipFileInfo {
    int channels = 0;
    int sampleRate = 0;
    std::int64_t frames = 0;  // samples per channel
    double seconds() const { return sampleRate > 0 ? static_cast<double>(frames) / sampleRate : 0.0; }
};

struct ClipPcm {
    ClipFileInfo info;
    std::vector<std::int16_t> samples;  // interleaved, info.frames × info.channels
};

// Errors name the file and what is wrong with it.
Result<ClipFileInfo> readClipInfo(const std::filesystem::path& file);
Result<ClipPcm> decodeClip(const std::filesystem::path& file);

// The same, for a file already in memory (`name` is what messages call it).
Result<ClipFileInfo> readClipInfo(const std::vector<unsigned char>& bytes, const std::string& name);
Result<ClipPcm> decodeClip(const std::vector<unsigned char>& bytes, const std::string& name);

}  // namespace sk
