/*
 * Turns an RGBA picture into PNG bytes in memory and can put them in a file. encodePng copies each
 * row behind a filter byte, packs the rows as one zlib stream, and frames header, packed rows and
 * end mark as chunks after the signature. writePng encodes before it opens the file, so a refused
 * picture leaves an existing file as it was.
 */
#include "app/map/png_writer.h"

#include <zlib.h>

#include <fstream>

namespace sk::app {

namespace {

// Highest byte first, the order PNG wants on any machine: 800 goes out as 00 00 03 20.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The length counts the data alone, while the checksum covers type and data, so start is taken
// after the length is in. Empty data still makes a chunk of 12 bytes.
void chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
    put32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

Result<std::vector<std::uint8_t>> encodePng(int width, int height, const std::vector<std::uint8_t>& rgba) {
    if (width <= 0 || height <= 0 || rgba.size() != std::size_t(width) * std::size_t(height) * 4)
        return Status::error("a picture of " + std::to_string(width) + " x " + std::to_string(height) + " needs " +
                             std::to_string(std::size_t(std::max(width, 0)) * std::size_t(std::max(height, 0)) * 4) +
                             " bytes, not " + std::to_string(rgba.size()));
    std::vector<std::uint8_t> raw;
    // One filter byte more per row: 2 x 2 pixels make 16 + 2 = 18 bytes.
    raw.reserve(rgba.size() + std::size_t(height));
    std::size_t row = std::size_t(width) * 4;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // filter: none
        raw.insert(raw.end(), rgba.begin() + std::ptrdiff_t(y * row), rgba.begin() + std::ptrdiff_t((y + 1) * row));
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    // packedSize goes in as the room available and comes back as the bytes used, to which the
    // buffer is then cut.
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK)
        return Status::error("zlib could not pack the picture");
    packed.resize(packedSize);

    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> header;
    put32(header, static_cast<std::uint32_t>(width));
    put32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter set, no interlace
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    return out;
}

Status writePng(const std::filesystem::path& file, int width, int height, const std::vector<std::uint8_t>& rgba) {
    auto bytes = encodePng(width, height, rgba);
    if (!bytes) return bytes.status();
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return Status::error("cannot write " + file.string());
    out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    // Buffered bytes may fail only when flushed, so the stream is closed before its last test.
    out.close();
    if (!out) return Status::error("cannot write " + file.string());
    return Status();
}

} // namespace sk::app
