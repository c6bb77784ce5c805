// Clip files: lengths read from headers alone, whole decodes, and the load errors that
// name the clip and the file. The Ogg cases use a clip the content generator wrote.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "platform/media/audio_clip.h"
#include "platform/media/clip_file.h"
#include "tests/support/world_fixture.h"

namespace sk {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// Low byte first, as WAV stores its numbers: 22050 is 0x5622 and goes out as 22 then 56. Bits
// above the sixteenth are dropped, which put32 avoids by passing the two halves separately.
void put16(Bytes& b, std::uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// Takes exactly four characters with no length check, so a tag must have at least four.
void putTag(Bytes& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(tag[i]));
}

// A PCM WAV of a rising ramp; `dataBytes` overrides the data chunk's stated size, and
// `padding` puts a chunk of that many bytes between the format and the data.
Bytes wav(int frames, int rate = 22050, int channels = 1, int bits = 16, std::int64_t dataBytes = -1,
          std::uint32_t padding = 0) {
    // Bytes for one frame over all channels: 2 for 16-bit mono, 4 for 16-bit stereo, 1 for 8-bit
    // mono.
    const std::uint32_t block = static_cast<std::uint32_t>(channels * bits / 8);
    const std::uint32_t size = static_cast<std::uint32_t>(frames) * block;
    Bytes b;
    putTag(b, "RIFF");
    // The 36 is the WAVE tag (4), the format chunk with its header (24) and the data chunk's
    // header (8).
    put32(b, 36 + size);
    putTag(b, "WAVE");
    putTag(b, "fmt ");
    // The format chunk's body is 16 bytes, and the 1 that follows marks plain PCM. The fields
    // after it must keep this order and these widths.
    put32(b, 16);
    put16(b, 1);
    put16(b, static_cast<std::uint32_t>(channels));
    put32(b, static_cast<std::uint32_t>(rate));
    put32(b, static_cast<std::uint32_t>(rate) * block);
    put16(b, block);
    put16(b, static_cast<std::uint32_t>(bits));
    if (padding) {
        putTag(b, "LIST");
        put32(b, padding);
        // The padding's content is zeros. Its purpose is to push the data chunk further into the
        // file, so a reader has to walk the chunks to find it.
        b.resize(b.size() + padding);
    }
    putTag(b, "data");
    // A negative dataBytes means the true size. A larger one makes a file that promises more sound
    // than it holds, with the bytes written below unchanged.
    put32(b, dataBytes >= 0 ? static_cast<std::uint32_t>(dataBytes) : size);
    // The ramp is per byte and wraps at 256, so a sample joins two neighbouring steps: bytes 0 and
    // 7 make 0x0700.
    for (std::uint32_t i = 0; i < size; ++i) b.push_back(static_cast<unsigned char>(i * 7));
    return b;
}

// A file that cannot be opened gives an empty vector rather than an error, so a caller that needs
// the content checks the size.
Bytes readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The content directory is a macro set by the build, so these tests need the generated content to
// be in place.
const fs::path kShippedOgg = fs::path(SKIRMISH_CONTENT_DIR) / "audio" / "voice_joke_1.ogg";

class ClipFileTest : public testing::WorldTest {
protected:
    ClipFileTest() {
        // mkdtemp writes the chosen name over the X characters in the buffer it is given, so the
        // pattern must be a writable string and not a literal. Each test gets a directory of its
        // own.
        std::string pattern = (fs::path(::testing::TempDir()) / "skirmish-clips-XXXXXX").string();
        dir = mkdtemp(pattern.data());
    }
    ~ClipFileTest() override {
        // The error_code form is used because the throwing one could end the program from inside a
        // destructor.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path write(const std::string& name, const Bytes& bytes) {
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // on disk before its path is returned.
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<std::streamsize>(bytes.size()));
        return dir / name;
    }
    AudioLibrary& library() { return world->service<AudioLibrary>(); }

    fs::path dir;
};

TEST_F(ClipFileTest, LengthFromTheHeaderIsTheLengthOfTheDecodedSound) {
    Bytes ogg = readAll(kShippedOgg);
    ASSERT_GT(ogg.size(), 1000u);
    // a file larger than what the header read takes in: only its two ends are read
    Bytes longWav = wav(200000, 44100, 2);
    struct Case {
        const char* name;
        Bytes bytes;
        int channels, rate;
    };
    // The cases vary channels, sample rate, sample width, container and the place of the data
    // chunk. The tagged one puts 40000 bytes between format and data.
    for (const Case& c : {Case{"a.wav", wav(11025), 1, 22050}, Case{"stereo.wav", longWav, 2, 44100},
                          Case{"b8.wav", wav(800, 8000, 1, 8), 1, 8000},
                          Case{"tagged.wav", wav(3000, 22050, 1, 16, -1, 40000), 1, 22050}, Case{"voice.ogg", ogg, 1, 22050}}) {
        SCOPED_TRACE(c.name);
        const fs::path file = write(c.name, c.bytes);
        auto info = readClipInfo(file);
        ASSERT_TRUE(info.ok()) << info.error();
        auto pcm = decodeClip(file);
        ASSERT_TRUE(pcm.ok()) << pcm.error();
        EXPECT_EQ(info->channels, c.channels);
        EXPECT_EQ(info->sampleRate, c.rate);
        EXPECT_GT(info->frames, 0);
        // The header's frame count must match a full decode exactly, since the library takes clip
        // lengths from it without decoding.
        EXPECT_EQ(info->frames, pcm->info.frames);
        // A frame is one sample for each channel, so stereo holds twice as many samples as frames.
        EXPECT_EQ(pcm->samples.size(), static_cast<std::size_t>(pcm->info.frames * pcm->info.channels));
    }
    auto pcm = decodeClip(write("ramp.wav", wav(4)));
    ASSERT_TRUE(pcm.ok());
    // The eight bytes are 00 07 0E 15 1C 23 2A 31, paired low byte first. Exact values catch
    // swapped bytes or a shifted start, which a count of frames would miss.
    EXPECT_EQ(pcm->samples, (std::vector<std::int16_t>{0x0700, 0x150E, 0x231C, 0x312A}));
}

TEST_F(ClipFileTest, UnreadableFilesSayWhatIsWrong) {
    Bytes ogg = readAll(kShippedOgg);
    Bytes damagedHead = ogg;
    damagedHead[40] ^= 0xFF;  // inside the first page: its checksum no longer holds
    // Long enough to hold the whole first page but not any sound, so the file passes as Ogg and
    // fails later than the two cases around it.
    Bytes headersOnly(ogg.begin(), ogg.begin() + 200);
    // Cut inside the first page, which is reported in the same words as a checksum that fails.
    Bytes noWholePage(ogg.begin(), ogg.begin() + 40);
    // A good start followed by zeros up to 204800 bytes: the first page reads well and the fault
    // shows when the end is searched for the last page.
    Bytes zeroTail(ogg.begin(), ogg.begin() + 4096);
    zeroTail.resize(200 * 1024);  // long enough that only its two ends are read
    struct Case {
        const char* name;
        Bytes bytes;
        const char* says;
    };
    // Each case has one fault. The cut WAV claims 100000 bytes of data while holding 20, and the
    // empty one is well formed with no frames.
    for (const Case& c : {
             Case{"text.ogg", Bytes{'h', 'e', 'l', 'l', 'o'}, "neither an Ogg nor a WAV file"},
             Case{"head.ogg", damagedHead, "the first Ogg page is damaged"},
             Case{"headers.ogg", headersOnly, "holds no sound"},
             Case{"cut.ogg", noWholePage, "the first Ogg page is damaged"},
             Case{"empty.wav", wav(0), "holds no sound"},
             Case{"tail.ogg", zeroTail, "no whole Ogg page at the end of the file"},
             Case{"24.wav", wav(10, 22050, 1, 24), "24 bits is not one the game plays"},
             Case{"cut.wav", wav(10, 22050, 1, 16, 100000), "runs past the end of the file"},
             Case{"5ch.wav", wav(10, 22050, 5), "mono or stereo only"},
         }) {
        SCOPED_TRACE(c.name);
        const fs::path file = write(c.name, c.bytes);
        auto info = readClipInfo(file);
        ASSERT_FALSE(info.ok());
        // The full path must stand in the message, so that a fault in a long clip list can be
        // traced to its file.
        EXPECT_NE(info.error().find(file.string() + ": "), std::string::npos) << info.error();
        EXPECT_NE(info.error().find(c.says), std::string::npos) << info.error();
    }
    EXPECT_NE(readClipInfo(dir / "none.ogg").error().find("none.ogg: cannot be read"), std::string::npos);
    // The right four letters and nothing after them: enough to be taken for Ogg, and the decode
    // must still fail instead of reading past the end.
    EXPECT_FALSE(decodeClip(write("text2.ogg", Bytes{'O', 'g', 'g', 'S'})).ok());
}

TEST_F(ClipFileTest, ClipDataTakesLengthsFromFilesAndRefusesWholeDocumentsOnAnyFault) {
    write("step.wav", wav(11025));  // half a second
    write("theme.wav", wav(22050 * 3));
    // File names in the document are relative to the directory passed in. The last argument is the
    // name that error messages give the document.
    Status ok = library().load(Json::parse(R"({"clips": [{"name": "Step", "file": "step.wav"},
        {"name": "Theme", "file": "theme.wav", "group": "music"}]})"), dir, "clips.json");
    ASSERT_TRUE(ok.ok()) << ok.message();
    ClipRef step = library().find("Step");
    ASSERT_TRUE(step);
    EXPECT_FLOAT_EQ(step->length, 0.5f);
    // Step names no group, so effects is the default.
    EXPECT_EQ(step->group, AudioGroup::Effects);
    EXPECT_EQ(step->file, dir / "step.wav");
    // 66150 frames at 22050 a second are 3 s.
    EXPECT_FLOAT_EQ(library().find("Theme")->length, 3.0f);
    EXPECT_EQ(library().find("Theme")->group, AudioGroup::Music);

    struct Case {
        const char* doc;
        // A string rather than a pointer because the first case builds its text at run time from
        // the temporary directory.
        std::string says;
    };
    // All the cases run against the library that already holds Step and Theme. A name is refused
    // both when it repeats within a document and when an earlier load registered it, and the two
    // messages differ in that only the first is checked with its index.
    for (const Case& c : {
             Case{R"({"clips": [{"name": "A", "file": "step.wav"}, {"name": "B", "file": "gone.ogg"}]})",
                  "clips.json: clips[1] ('B'): " + (dir / "gone.ogg").string() + ": cannot be read"},
             Case{R"({"clips": [{"name": "A", "file": "step.wav", "length": 2}]})",
                  "clips[0] ('A'): unknown key \"length\""},
             Case{R"({"clips": [{"name": "A"}]})", "clips[0] ('A'): needs a \"file\""},
             Case{R"({"clips": [{"name": "A", "file": "step.wav", "group": "voice"}]})", "\"music\" or \"effects\""},
             Case{R"({"clips": [{"name": "A", "file": "step.wav"}, {"name": "A", "file": "step.wav"}]})",
                  "clips[1]: audio clip 'A' is already registered"},
             Case{R"({"clips": [{"name": "Step", "file": "step.wav"}]})", "audio clip 'Step' is already registered"},
             Case{R"({"clips": [{"file": "step.wav"}]})", "clips[0]: needs a string \"name\""},
             Case{R"({"sounds": []})", "expected an object with a \"clips\" array"},
         }) {
        SCOPED_TRACE(c.doc);
        Status bad = library().load(Json::parse(c.doc), dir, "clips.json");
        EXPECT_NE(bad.message().find(c.says), std::string::npos) << bad.message();
        // In the missing-file and repeated-name cases clip A is good and stands before the faulty
        // entry, so it would be found here if clips were registered as they were read. A leftover
        // A would also change the errors of the cases after it.
        EXPECT_FALSE(library().find("A")) << "a bad document adds nothing";
    }
}

}  // namespace
}  // namespace sk
