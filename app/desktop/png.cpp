/*
 * Encodes and decodes 8-bit RGB and RGBA pictures as PNG bytes in memory, with thin wrappers for
 * files on disk and a test for blank screenshots. Encoding puts a filter byte before each row,
 * deflates the rows as one block and wraps the result in checksummed chunks. Decoding walks the
 * chunks first and joins their compressed data, inflates it to the size the header calls for, then
 * undoes the row filters. Failures come back as a Status or Result with a reason in words.
 */
#include "app/desktop/png.h"

#include <zlib.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace sk::desktop {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Far beyond any window; keeps a hostile header from asking for gigabytes.
constexpr std::uint32_t kMaxSide = 16384;

// Most significant byte first, whatever the machine's own order: 1280 becomes 0, 0, 5, 0.
void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

std::uint32_t getU32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// The length counts the data alone, while the checksum covers the type and the data. That is why
// start is taken after the length is written: those four bytes must stay out of the CRC.
void putChunk(std::vector<std::uint8_t>& out, const char type[4], const std::vector<std::uint8_t>& data) {
    putU32(out, static_cast<std::uint32_t>(data.size()));
    std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
    putU32(out, static_cast<std::uint32_t>(crc));
}

// Picks whichever of left, up and upper-left lies nearest to a + b - c. Ties go to a, then b, and
// that order must hold or decoded bytes drift from what the encoder meant. With a = 10, b = 20, c
// = 15 the estimate is 15, the distances are 5, 5 and 0, and c wins.
int paeth(int a, int b, int c) {
    int p = a + b - c;
    int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Rebuilds pic.pixels from rows that each carry a leading filter byte. raw must hold (stride + 1)
// * height bytes, which decodePng checks before calling. Rows go top to bottom and bytes left to
// right, because a prediction reads bytes that are already restored.
Status unfilter(std::vector<std::uint8_t>& raw, Picture& pic) {
    const std::size_t stride = std::size_t(pic.width) * pic.channels;
    const int bpp = pic.channels;
    pic.pixels.assign(stride * pic.height, 0);
    for (int y = 0; y < pic.height; ++y) {
        const std::uint8_t* in = raw.data() + y * (stride + 1);
        std::uint8_t* row = pic.pixels.data() + y * stride;
        const std::uint8_t* up = y > 0 ? row - stride : nullptr;
        std::uint8_t filter = in[0];
        ++in;
        for (std::size_t x = 0; x < stride; ++x) {
            // Neighbours lie one whole pixel back, not one byte, so red is predicted from red.
            // Outside the picture they count as 0, which covers the first pixel of a row and the
            // whole row above the first.
            int a = x >= std::size_t(bpp) ? row[x - bpp] : 0;
            int b = up ? up[x] : 0;
            int c = up && x >= std::size_t(bpp) ? up[x - bpp] : 0;
            int v = in[x];
            switch (filter) {
                case 0: break;
                case 1: v += a; break;
                case 2: v += b; break;
                // The sum is an int, so 255 and 255 average to 255 instead of wrapping first.
                case 3: v += (a + b) / 2; break;
                case 4: v += paeth(a, b, c); break;
                default: return Status::error("row " + std::to_string(y) + " has unknown filter " + std::to_string(filter));
            }
            // Keeps the low eight bits, since the filters work modulo 256: 200 + 100 is stored as
            // 44.
            row[x] = static_cast<std::uint8_t>(v);
        }
    }
    return {};
}

}  // namespace

Result<std::vector<std::uint8_t>> encodePng(const Picture& pic) {
    if (pic.width <= 0 || pic.height <= 0 || (pic.channels != 3 && pic.channels != 4))
        return Status::error("a PNG needs a positive size and 3 or 4 channels");
    const std::size_t stride = std::size_t(pic.width) * pic.channels;
    // The copies below step through the buffer by stride, so a short buffer would be read past its
    // end.
    if (pic.pixels.size() != stride * pic.height) return Status::error("pixel buffer does not match the picture's size");

    // filter 0 on every row: screenshots compress well enough and this stays obviously right
    std::vector<std::uint8_t> raw;
    raw.reserve((stride + 1) * pic.height);
    for (int y = 0; y < pic.height; ++y) {
        raw.push_back(0);
        auto row = pic.pixels.begin() + static_cast<std::ptrdiff_t>(y * stride);
        raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(stride));
    }
    // compressBound gives the worst case. compress2 then lowers packedSize to the bytes really
    // used, and the resize cuts off the rest.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK)
        return Status::error("zlib could not compress the picture");
    packed.resize(packedSize);

    std::vector<std::uint8_t> header;
    putU32(header, static_cast<std::uint32_t>(pic.width));
    putU32(header, static_cast<std::uint32_t>(pic.height));
    header.push_back(8);                        // bit depth
    header.push_back(pic.channels == 4 ? 6 : 2);  // colour type
    header.push_back(0);                        // deflate
    header.push_back(0);                        // adaptive filtering
    header.push_back(0);                        // no interlace

    std::vector<std::uint8_t> out(kSignature.begin(), kSignature.end());
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", packed);
    putChunk(out, "IEND", {});
    return out;
}

Result<Picture> decodePng(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < kSignature.size() || !std::equal(kSignature.begin(), kSignature.end(), bytes.begin()))
        return Status::error("not a PNG file (bad signature)");
    Picture pic;
    bool haveHeader = false, ended = false;
    std::vector<std::uint8_t> packed;
    std::size_t at = kSignature.size();
    while (at < bytes.size() && !ended) {
        // Even an empty chunk takes 12 bytes: length, type and checksum. Testing this first also
        // keeps the unsigned subtraction in the next test from wrapping around.
        if (bytes.size() - at < 12) return Status::error("truncated chunk at byte " + std::to_string(at));
        std::uint32_t length = getU32(&bytes[at]);
        if (length > bytes.size() - at - 12) return Status::error("chunk at byte " + std::to_string(at) + " runs past the end");
        // The length is known to fit by now, so the type, the data and the checksum behind it all
        // lie inside bytes.
        const std::uint8_t* type = &bytes[at + 4];
        const std::uint8_t* data = &bytes[at + 8];
        std::uint32_t stored = getU32(data + length);
        if (crc32(0, type, length + 4) != stored) return Status::error("bad CRC in chunk at byte " + std::to_string(at));
        std::string name(reinterpret_cast<const char*>(type), 4);
        if (name == "IHDR") {
            if (length != 13) return Status::error("IHDR has the wrong length");
            std::uint32_t w = getU32(data), h = getU32(data + 4);
            // Both sides are bounded before any memory is sized from them, and the bound lets them
            // fit an int.
            if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) return Status::error("unsupported picture size");
            if (data[8] != 8 || (data[9] != 2 && data[9] != 6) || data[10] != 0 || data[11] != 0 || data[12] != 0)
                return Status::error("only 8-bit RGB or RGBA without interlace is read");
            pic.width = static_cast<int>(w);
            pic.height = static_cast<int>(h);
            pic.channels = data[9] == 6 ? 4 : 3;
            haveHeader = true;
        } else if (name == "IDAT") {
            // One compressed stream may be cut into several IDAT chunks at any byte, so the pieces
            // are joined here and inflated together after the loop.
            packed.insert(packed.end(), data, data + length);
        } else if (name == "IEND") {
            ended = true;
        }
        // Chunks with other names are stepped over once their checksum holds. An IHDR with its 13
        // data bytes moves at on by 25.
        at += 12 + length;
    }
    if (!haveHeader) return Status::error("no IHDR chunk");
    if (!ended) return Status::error("no IEND chunk");

    // One filter byte per row on top of the pixels: a 2 by 2 RGB picture needs (2 * 3 + 1) * 2 =
    // 14 bytes.
    std::size_t expected = (std::size_t(pic.width) * pic.channels + 1) * pic.height;
    std::vector<std::uint8_t> raw(expected);
    uLongf rawSize = static_cast<uLongf>(expected);
    int z = uncompress(raw.data(), &rawSize, packed.data(), static_cast<uLong>(packed.size()));
    // Data that would outgrow raw makes uncompress fail, and too little shows in rawSize. unfilter
    // depends on getting exactly the expected bytes.
    if (z != Z_OK || rawSize != expected) return Status::error("image data does not inflate to the picture's size");
    if (Status st = unfilter(raw, pic); !st) return st;
    return pic;
}

// Encodes before opening the file, so a picture that cannot be encoded leaves an existing file at
// path as it was.
Status writePng(const std::string& path, const Picture& picture) {
    auto bytes = encodePng(picture);
    if (!bytes) return bytes.status();
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return Status::error("cannot open " + path + " for writing");
    f.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    if (!f) return Status::error("could not write " + path);
    return {};
}

Result<Picture> readPng(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return Status::error("cannot open " + path);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto pic = decodePng(bytes);
    // decodePng knows no file name, so the path is put in front of its reason here.
    if (!pic) return Status::error(path + ": " + pic.error());
    return pic;
}

Status checkScreenshot(const std::string& path, int width, int height) {
    auto pic = readPng(path);
    if (!pic) return pic.status();
    if (pic->width != width || pic->height != height)
        return Status::error(path + " is " + std::to_string(pic->width) + "x" + std::to_string(pic->height) +
                             ", the window is " + std::to_string(width) + "x" + std::to_string(height));
    const int n = pic->channels;
    const std::uint8_t* first = pic->pixels.data();
    // Starts at the second pixel and succeeds at the first one that differs from pixel 0. Alpha
    // takes part in the comparison for RGBA. A picture of a single pixel has nothing to differ
    // from and counts as flat.
    for (std::size_t i = n; i < pic->pixels.size(); i += n)
        if (std::memcmp(first, &pic->pixels[i], static_cast<std::size_t>(n)) != 0) return {};
    return Status::error(path + " is one flat colour");
}

}  // namespace sk::desktop
