/*
 * Checks the PNG writer and reader against each other, against files built here with a chosen row
 * filter, and against damaged or malformed input. Small computed gradients serve as the pictures,
 * so decoded pixels can be compared byte for byte. The failure cases start from a valid encoding
 * or an impossible picture and look for a telling part of the error text.
 */
#include "app/png/png.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>

namespace sk {
namespace {

// The different steps for column, row and channel make a mix-up of any of them visible. Sums wrap
// at 256: x 4, y 2, channel 0 gives 340, stored as 84.
Picture gradient(int w, int h, int channels) {
    Picture p{w, h, channels, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) p.pixels.push_back(static_cast<std::uint8_t>(x * 40 + y * 90 + c * 7));
    return p;
}

TEST(Png, RoundTripsRgbAndRgba) {
    for (int channels : {3, 4}) {
        Picture in = gradient(5, 3, channels);
        auto bytes = encodePng(in);
        ASSERT_TRUE(bytes) << bytes.error();
        auto out = decodePng(*bytes);
        ASSERT_TRUE(out) << out.error();
        EXPECT_EQ(out->width, 5);
        EXPECT_EQ(out->height, 3);
        EXPECT_EQ(out->channels, channels);
        EXPECT_EQ(out->pixels, in.pixels);
    }
}

// A PNG another tool wrote, with each row under one of the five filters.
std::vector<std::uint8_t> pngWithFilter(const Picture& p, std::uint8_t filter) {
    const int n = p.channels;
    const std::size_t stride = std::size_t(p.width) * n;
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < p.height; ++y) {
        raw.push_back(filter);
        for (std::size_t x = 0; x < stride; ++x) {
            int cur = p.pixels[y * stride + x];
            // The neighbours are the byte of the same channel to the left (n bytes back), the one
            // above and the one above left. Outside the picture they count as 0, as the PNG
            // filters require.
            int a = x >= std::size_t(n) ? p.pixels[y * stride + x - n] : 0;
            int b = y > 0 ? p.pixels[(y - 1) * stride + x] : 0;
            int c = y > 0 && x >= std::size_t(n) ? p.pixels[(y - 1) * stride + x - n] : 0;
            // Distances from the estimate a + b - c to each neighbour, simplified. With a 10, b
            // 20, c 12 they are 8, 2 and 6, so b is the predictor; ties go to a, then b.
            int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
            int paeth = pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
            int pred = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : filter == 4 ? paeth : 0;
            // The difference is kept modulo 256, and the reader's addition wraps back: 3 minus 10
            // is stored as 249, and 249 + 10 gives 3 again.
            raw.push_back(static_cast<std::uint8_t>(cur - pred));
        }
    }
    // reuse our writer for the chunk framing, then swap its image data for the filtered one
    auto bytes = *encodePng(p);
    // size goes in as the worst-case capacity and comes back from compress2 as the real length, so
    // the buffer must be trimmed before its size is written as the chunk length.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(size);
    compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9);
    packed.resize(size);
    // The 33 bytes are 8 of signature plus an IHDR chunk of 4 length, 4 type, 13 data and 4 CRC.
    std::vector<std::uint8_t> out(bytes.begin(), bytes.begin() + 33);  // signature + IHDR
    auto put32 = [&](std::uint32_t v) {
        // PNG integers are big-endian, so the highest byte goes first.
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
    };
    put32(static_cast<std::uint32_t>(packed.size()));
    // Taken after the length field, because a chunk's CRC covers its type and data but not its
    // length.
    std::size_t start = out.size();
    for (char ch : std::string("IDAT")) out.push_back(static_cast<std::uint8_t>(ch));
    out.insert(out.end(), packed.begin(), packed.end());
    put32(static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
    out.insert(out.end(), bytes.end() - 12, bytes.end());  // IEND
    return out;
}

TEST(Png, ReadsEveryFilterType) {
    Picture in = gradient(4, 4, 3);
    // The first row uses the filter too, so each one is also tried with no row above it.
    for (std::uint8_t filter = 0; filter <= 4; ++filter) {
        auto out = decodePng(pngWithFilter(in, filter));
        ASSERT_TRUE(out) << "filter " << int(filter) << ": " << out.error();
        EXPECT_EQ(out->pixels, in.pixels) << "filter " << int(filter);
    }
}

TEST(Png, DamagedFilesAreRefusedWithAReason) {
    auto good = *encodePng(gradient(4, 2, 4));
    struct Damage {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    auto renamed = good;
    // The image chunk's length fills bytes 33 to 36 and its type 37 to 40, so this spoils the last
    // letter of IDAT.
    renamed[40] ^= 0xff;  // the image data's chunk type: no pixels follow
    // Removes the 12-byte end chunk and 8 bytes more, cutting into the image data chunk.
    auto truncated = std::vector<std::uint8_t>(good.begin(), good.end() - 20);
    auto notPng = good;
    notPng[1] = 'X';
    auto huge = good;
    // Width occupies bytes 16 to 19, high byte first; the upper two are already 0, and 0x4e20 is
    // 20000. The header's CRC is not recomputed, yet the error expected is the one about size.
    huge[18] = 0x4e;  // the header's width becomes 20000: far past any window
    huge[19] = 0x20;
    std::vector<Damage> cases{{"chunk type", renamed, "not a readable PNG"},
                              {"truncated", truncated, "not a readable PNG"},
                              {"signature", notPng, "signature"},
                              {"empty", {}, "signature"},
                              {"hostile size", huge, "past the 16384 pixels"}};
    for (const Damage& d : cases) {
        auto r = decodePng(d.bytes);
        ASSERT_FALSE(r) << d.what;
        EXPECT_NE(r.error().find(d.reason), std::string::npos) << d.what << ": " << r.error();
    }
}

TEST(Png, PicturesOfNoShapeAreNotWritten) {
    struct Case { const char* what; Picture picture; const char* reason; };
    // A 3 by 2 picture with 4 channels needs 24 bytes. The grey one has the right byte count, so
    // its channel count alone must get it refused.
    for (const Case& c : {Case{"short", {3, 2, 4, std::vector<std::uint8_t>(5)}, "holds 5 bytes, not 24"},
                          Case{"no width", {0, 2, 4, {}}, "0x2x4"},
                          Case{"grey", {1, 1, 1, {7}}, "1x1x1"}}) {
        auto r = encodePng(c.picture);
        ASSERT_FALSE(r) << c.what;
        EXPECT_NE(r.error().find(c.reason), std::string::npos) << c.what << ": " << r.error();
    }
}

TEST(Png, AFileRoundTripsAndAMissingOneIsNamed) {
    const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "round.png";
    ASSERT_TRUE(writePng(file, gradient(6, 5, 3)));
    auto back = readPng(file);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->pixels, gradient(6, 5, 3).pixels);
    // The folder exists, so only the file itself is absent, and the error has to carry its name.
    auto missing = readPng(file.parent_path() / "missing.png");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("missing.png"), std::string::npos);
}

}  // namespace
}  // namespace sk
