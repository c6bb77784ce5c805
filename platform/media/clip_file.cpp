/*
 * Reads the length, channels and sample rate of WAV and Ogg Vorbis clips, and decodes whole clips
 * to 16-bit samples. Data that starts with "RIFF" is parsed as WAV and anything else is tried as
 * Ogg. parseWav serves both the header read and decodeWav; for Ogg, parseVorbisId takes the format
 * from the first page and lastGranule the length from the last, while stb_vorbis does the
 * decoding. The parsers work on spans of bytes, so readClipInfo can give them just the start and
 * end of a file.
 */
#include "platform/media/clip_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <span>
#include <string>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace sk {

namespace {

using Bytes = std::span<const unsigned char>;

// These three build little-endian numbers byte by byte, so the result does not depend on the
// machine's byte order. They do not check the span: the caller must know that 2, 4 or 8 bytes are
// there.
std::uint32_t u16(Bytes b, std::size_t at) { return b[at] | (b[at + 1] << 8); }
std::uint32_t u32(Bytes b, std::size_t at) { return u16(b, at) | (u16(b, at + 2) << 16); }
std::uint64_t u64(Bytes b, std::size_t at) { return u32(b, at) | (static_cast<std::uint64_t>(u32(b, at + 4)) << 32); }
bool tagAt(Bytes b, std::size_t at, const char* tag) {
    return at + 4 <= b.size() && std::memcmp(b.data() + at, tag, 4) == 0;
}

// ---- WAV ------------------------------------------------------------------------------

enum class WavSample { Int8, Int16, Float32 };

struct WavLayout {
    ClipFileInfo info;
    WavSample sample = WavSample::Int16;
    std::size_t dataAt = 0;  // offset of the first sample
};

// `head` is the start of the file (at least up to the data chunk's header); `fileSize`
// the whole file's, so a data chunk cut short is caught without reading it.
Result<WavLayout> parseWav(Bytes head, std::uint64_t fileSize, const std::string& name) {
    auto bad = [&](const std::string& why) { return Status::error(name + ": " + why); };
    if (!tagAt(head, 0, "RIFF") || !tagAt(head, 8, "WAVE")) return bad("not a RIFF WAVE file");
    WavLayout out;
    bool haveFormat = false;
    std::size_t at = 12;
    while (at + 8 <= head.size()) {
        const std::uint32_t size = u32(head, at + 4);
        if (tagAt(head, at, "fmt ")) {
            if (size < 16 || at + 8 + 16 > head.size()) return bad("format chunk is too short");
            std::uint32_t format = u16(head, at + 8);
            // In the extensible format the real format code is the first two bytes of a field 24
            // bytes into the chunk. If the chunk or the head ends before it, 0xFFFE stays and is
            // refused below.
            if (format == 0xFFFE && size >= 40 && at + 8 + 26 <= head.size()) format = u16(head, at + 8 + 24);
            const int channels = static_cast<int>(u16(head, at + 10));
            const int rate = static_cast<int>(u32(head, at + 12));
            const int bits = static_cast<int>(u16(head, at + 22));
            if (format == 1 && bits == 8) out.sample = WavSample::Int8;
            else if (format == 1 && bits == 16) out.sample = WavSample::Int16;
            else if (format == 3 && bits == 32) out.sample = WavSample::Float32;
            else return bad("sample format " + std::to_string(format) + " at " + std::to_string(bits) +
                            " bits is not one the game plays (8 or 16-bit PCM, 32-bit float)");
            if (channels < 1 || channels > 2) return bad(std::to_string(channels) + " channels: mono or stereo only");
            // A rate too large for an int has turned negative in the cast and is refused here as
            // well.
            if (rate < 1000 || rate > 192000) return bad("sample rate " + std::to_string(rate) + " Hz is out of range");
            out.info.channels = channels;
            out.info.sampleRate = rate;
            haveFormat = true;
        } else if (tagAt(head, at, "data")) {
            if (!haveFormat) return bad("data comes before the format chunk");
            // A frame is one sample for every channel, 4 bytes in 16-bit stereo. A data chunk of
            // 10 bytes then gives 2 frames, and the 2 bytes left over are dropped.
            const std::uint64_t frameBytes = static_cast<std::uint64_t>(out.info.channels) *
                                             (out.sample == WavSample::Int8 ? 1 : out.sample == WavSample::Int16 ? 2 : 4);
            // Summed in 64 bits, so a size near 4 GB cannot wrap round and pass the test.
            if (at + 8 + static_cast<std::uint64_t>(size) > fileSize)
                return bad("data chunk of " + std::to_string(size) + " bytes runs past the end of the file");
            out.info.frames = static_cast<std::int64_t>(size / frameBytes);
            if (out.info.frames == 0) return bad("the data chunk holds no sound");
            out.dataAt = at + 8;
            return out;
        }
        // A chunk of odd size is followed by a pad byte that its size does not count: one of 5
        // bytes moves at by 8 + 5 + 1 = 14.
        at += 8 + static_cast<std::size_t>(size) + (size & 1);
    }
    return bad(haveFormat ? "no data chunk" : "no format chunk");
}

Result<ClipPcm> decodeWav(Bytes bytes, const std::string& name) {
    auto layout = parseWav(bytes, bytes.size(), name);
    if (!layout) return layout.status();
    ClipPcm pcm;
    pcm.info = layout->info;
    const std::size_t count = static_cast<std::size_t>(pcm.info.frames) * pcm.info.channels;
    pcm.samples.resize(count);
    // parseWav was given the real byte count and checked the data chunk against it, so the indices
    // below stay inside the span.
    Bytes data = bytes.subspan(layout->dataAt);
    for (std::size_t i = 0; i < count; ++i) {
        switch (layout->sample) {
            // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0
            // and 255 becomes 32512.
            case WavSample::Int8: pcm.samples[i] = static_cast<std::int16_t>((data[i] - 128) << 8); break;
            case WavSample::Int16: pcm.samples[i] = static_cast<std::int16_t>(u16(data, 2 * i)); break;
            case WavSample::Float32: {
                const std::uint32_t raw = u32(data, 4 * i);
                float f;
                std::memcpy(&f, &raw, sizeof f);
                // clamp would let NaN through, and converting NaN to an integer is undefined, so
                // it becomes silence first.
                const float clamped = std::isnan(f) ? 0.0f : std::clamp(f, -1.0f, 1.0f);
                pcm.samples[i] = static_cast<std::int16_t>(clamped * 32767.0f);
                break;
            }
        }
    }
    return pcm;
}

// ---- Ogg Vorbis -------------------------------------------------------------------------

constexpr std::size_t kPageHeader = 27;

// Ogg's CRC takes the high bit first, starts at zero and has no final inversion, so a routine for
// the common reflected CRC-32 would not match. The table, built on the first call, holds the
// remainder of each byte value, which lets the loop below take a byte at a time.
std::uint32_t oggCrc(Bytes page) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < page.size(); ++i) {
        const unsigned char byte = (i >= 22 && i < 26) ? 0 : page[i];  // the CRC field counts as zero
        crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xFF];
    }
    return crc;
}

// The length of a whole, checksummed page at `at`, or 0.
std::size_t pageAt(Bytes b, std::size_t at) {
    if (!tagAt(b, at, "OggS") || at + kPageHeader > b.size() || b[at + 4] != 0) return 0;
    // Byte 26 counts the segments, and a table of one length byte for each follows the header.
    // Lengths of 255, 255 and 10 give a body of 520 and a page of 27 + 3 + 520 = 550 bytes.
    const std::size_t segments = b[at + 26];
    if (at + kPageHeader + segments > b.size()) return 0;
    std::size_t body = 0;
    for (std::size_t i = 0; i < segments; ++i) body += b[at + kPageHeader + i];
    const std::size_t length = kPageHeader + segments + body;
    if (at + length > b.size()) return 0;
    // The checksum tells a real page from the letters "OggS" turning up by chance in audio data,
    // which lastGranule's backward search relies on.
    return oggCrc(b.subspan(at, length)) == u32(b, at + 22) ? length : 0;
}

struct VorbisId {
    int channels = 0;
    int sampleRate = 0;
    std::uint32_t serial = 0;
};

Result<VorbisId> parseVorbisId(Bytes head, const std::string& name) {
    auto bad = [&](const std::string& why) { return Status::error(name + ": " + why); };
    if (!tagAt(head, 0, "OggS")) return bad("neither an Ogg nor a WAV file");
    if (pageAt(head, 0) == 0) return bad("the first Ogg page is damaged");
    // The packet starts after the segment table, at 28 when there is one segment. It holds a type
    // byte, "vorbis", a 4-byte version, the channels at 11 and the rate at 12, hence the 16 bytes
    // required.
    const std::size_t packet = kPageHeader + head[26];
    if (packet + 16 > head.size() || head[packet] != 1 || std::memcmp(head.data() + packet + 1, "vorbis", 6) != 0)
        return bad("the Ogg stream is not Vorbis");
    VorbisId id;
    id.channels = head[packet + 11];
    id.sampleRate = static_cast<int>(u32(head, packet + 12));
    // lastGranule uses this to pass over pages that belong to another stream in the file.
    id.serial = u32(head, 14);
    if (id.channels < 1 || id.channels > 2) return bad(std::to_string(id.channels) + " channels: mono or stereo only");
    if (id.sampleRate < 1000 || id.sampleRate > 192000)
        return bad("sample rate " + std::to_string(id.sampleRate) + " Hz is out of range");
    return id;
}

// The granule position of the stream's last whole page in `tail`: the count of samples per
// channel at the end of the stream, for the streams our encoder writes (they start at 0).
Result<std::int64_t> lastGranule(Bytes tail, std::uint32_t serial, const std::string& name) {
    // Searches backwards from the last offset where a page header still fits: 73 in a tail of 100
    // bytes. The test comes before the decrement, so offset 0 is tried too, and a tail under 27
    // bytes skips the loop and ends in the error.
    for (std::size_t at = tail.size() >= kPageHeader ? tail.size() - kPageHeader + 1 : 0; at-- > 0;) {
        // The one-letter test spares most offsets the checksum, and the serial is read only once
        // pageAt has shown that the page is whole.
        if (tail[at] != 'O' || pageAt(tail, at) == 0 || u32(tail, at + 14) != serial) continue;
        const std::uint64_t granule = u64(tail, at + 6);
        if (granule == std::numeric_limits<std::uint64_t>::max()) continue;  // a page that ends no packet
        if (granule > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return Status::error(name + ": the last Ogg page has an impossible sample position");
        return static_cast<std::int64_t>(granule);
    }
    return Status::error(name + ": no whole Ogg page at the end of the file (is it cut short?)");
}

Result<ClipFileInfo> vorbisInfo(Bytes head, Bytes tail, const std::string& name) {
    auto id = parseVorbisId(head, name);
    if (!id) return id.status();
    auto frames = lastGranule(tail, id->serial, name);
    if (!frames) return frames.status();
    if (*frames == 0) return Status::error(name + ": the Vorbis stream holds no sound (is it cut short?)");
    return ClipFileInfo{id->channels, id->sampleRate, *frames};
}

Result<ClipPcm> decodeVorbis(Bytes bytes, const std::string& name) {
    // stb_vorbis takes the length as an int, so the cast below must not overflow.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return Status::error(name + ": too large to decode");
    int channels = 0, rate = 0;
    short* out = nullptr;
    // The decoder allocates out with malloc and leaves it to the caller, so both ways out free it;
    // free accepts null.
    const int frames = stb_vorbis_decode_memory(bytes.data(), static_cast<int>(bytes.size()), &channels, &rate, &out);
    if (frames < 0 || !out) {
        std::free(out);
        return Status::error(name + ": the Vorbis stream cannot be decoded");
    }
    ClipPcm pcm;
    pcm.info = {channels, rate, frames};
    pcm.samples.assign(out, out + static_cast<std::size_t>(frames) * channels);
    std::free(out);
    return pcm;
}

// Enough of the start of a file for the headers we read (a WAV's format and data chunk
// headers, the first Ogg page), and of its end for the last Ogg page: pages are a few KB,
// at most 65307 bytes, so the tail read starts small and grows only when it must.
constexpr std::size_t kHeadBytes = 8 * 1024;
constexpr std::size_t kFirstTailBytes = 8 * 1024;
// Above the largest page size, so a last page that ends with the file lies whole within a tail of
// this length.
constexpr std::size_t kTailBytes = 66 * 1024;

Result<std::vector<unsigned char>> readRange(std::ifstream& in, std::uint64_t at, std::size_t count,
                                             const std::string& name) {
    std::vector<unsigned char> buf(count);
    in.seekg(static_cast<std::streamoff>(at));
    in.read(reinterpret_cast<char*>(buf.data()), static_cast<std::streamsize>(count));
    // A read that comes up short sets the stream's fail state, so a partly filled buffer is not
    // returned.
    if (!in) return Status::error(name + ": cannot be read");
    return buf;
}

}  // namespace

Result<ClipFileInfo> readClipInfo(const std::vector<unsigned char>& bytes, const std::string& name) {
    Bytes all(bytes);
    if (tagAt(all, 0, "RIFF")) {
        auto layout = parseWav(all, all.size(), name);
        if (!layout) return layout.status();
        return layout->info;
    }
    return vorbisInfo(all, all, name);
}

Result<ClipFileInfo> readClipInfo(const std::filesystem::path& file) {
    const std::string name = file.string();
    std::ifstream in(file, std::ios::binary);
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(file, ec);
    // Checked before size is used, because file_size returns a huge value when it fails.
    if (!in || ec) return Status::error(name + ": cannot be read");
    auto head = readRange(in, 0, static_cast<std::size_t>(std::min<std::uint64_t>(size, kHeadBytes)), name);
    if (!head) return head.status();
    if (tagAt(*head, 0, "RIFF")) {
        auto layout = parseWav(*head, size, name);
        // A head that is too short and a malformed file fail alike, so any failure is tried again
        // if the file has more to read.
        if (!layout && size > head->size()) {
            // chunks before the data reach past the head: read the whole file this once
            head = readRange(in, 0, static_cast<std::size_t>(size), name);
            if (!head) return head.status();
            layout = parseWav(*head, size, name);
        }
        if (!layout) return layout.status();
        return layout->info;
    }
    auto id = parseVorbisId(*head, name);
    if (!id) return id.status();
    Result<std::int64_t> frames = Status::error(name + ": cannot be read");
    for (std::size_t want = kFirstTailBytes;; want *= 4) {
        // The tail grows from 8 KB to 32 KB and then to the 66 KB cap, each time read again from
        // an earlier start. A 20 KB file is done after the second round at the latest, when take
        // is its whole size.
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(size, std::min(want, kTailBytes)));
        auto tail = readRange(in, size - take, take, name);
        if (!tail) return tail.status();
        frames = lastGranule(*tail, id->serial, name);
        if (frames || take == size || take == kTailBytes) break;
    }
    if (!frames) return frames.status();
    if (*frames == 0) return Status::error(name + ": the Vorbis stream holds no sound (is it cut short?)");
    return ClipFileInfo{id->channels, id->sampleRate, *frames};
}

Result<ClipPcm> decodeClip(const std::vector<unsigned char>& bytes, const std::string& name) {
    Bytes all(bytes);
    if (tagAt(all, 0, "RIFF")) return decodeWav(all, name);
    // Called for its checks on channels and sample rate, which decodeVorbis does not make; the id
    // itself is dropped.
    if (auto id = parseVorbisId(all, name); !id) return id.status();
    return decodeVorbis(all, name);
}

Result<ClipPcm> decodeClip(const std::filesystem::path& file) {
    const std::string name = file.string();
    std::ifstream in(file, std::ios::binary);
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(file, ec);
    if (!in || ec) return Status::error(name + ": cannot be read");
    auto all = readRange(in, 0, static_cast<std::size_t>(size), name);
    if (!all) return all.status();
    return decodeClip(*all, name);
}

}  // namespace sk
