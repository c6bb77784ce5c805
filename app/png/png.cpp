/*
 * Converts pictures to PNG bytes and back through stb, working in memory, with file versions
 * wrapped around both directions. Each step checks sizes before stb sees them, because stb counts
 * in int, and failures come back as a Status with a readable text. writePng encodes before it
 * opens the file, so a refused picture does not empty an existing one.
 */
#include "app/png/png.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace sk {

namespace {

// Bounds the unpacked size too: 16384 x 16384 pixels of 4 bytes are 1 GiB.
constexpr int kMaxSide = 16384;

std::string shape(const Picture& p) {
    return std::to_string(p.width) + "x" + std::to_string(p.height) + "x" + std::to_string(p.channels);
}

}  // namespace

Result<std::vector<std::uint8_t>> encodePng(const Picture& p) {
    if (p.width <= 0 || p.height <= 0 || (p.channels != 3 && p.channels != 4))
        return Status::error("cannot write a " + shape(p) + " picture as PNG");
    if (p.pixels.size() != std::size_t(p.width) * std::size_t(p.height) * std::size_t(p.channels))
        return Status::error("a " + shape(p) + " picture holds " + std::to_string(p.pixels.size()) + " bytes, not " +
                             std::to_string(std::size_t(p.width) * p.height * p.channels));
    // The row length is handed to stb as an int, computed in int below. With 4 channels the widest
    // row that passes is 536870911 pixels.
    if (std::size_t(p.width) * p.channels > INT_MAX) return Status::error("a " + shape(p) + " picture is too wide");
    std::vector<std::uint8_t> out;
    // Appends, so it does not matter in how many pieces stb delivers the file. It captures nothing
    // and takes the vector through context, since stb wants a plain function pointer.
    auto sink = [](void* context, void* data, int size) {
        auto& to = *static_cast<std::vector<std::uint8_t>*>(context);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        to.insert(to.end(), bytes, bytes + size);
    };
    if (!stbi_write_png_to_func(sink, &out, p.width, p.height, p.channels, p.pixels.data(), p.width * p.channels))
        return Status::error("the PNG writer could not pack a " + shape(p) + " picture");
    return out;
}

Result<Picture> decodePng(const std::vector<std::uint8_t>& bytes) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // stb reads other formats as well, such as JPEG and BMP; this test keeps them out.
    if (bytes.size() < 8 || !std::equal(kSignature, kSignature + 8, bytes.begin()))
        return Status::error("no PNG signature");
    if (bytes.size() > INT_MAX) return Status::error("too large for a picture");
    const auto* data = bytes.data();
    const int size = static_cast<int>(bytes.size());
    int width = 0, height = 0, fileChannels = 0;
    // Learns the sides and channels from the header alone, so the limit below applies before pixel
    // memory is asked for.
    if (!stbi_info_from_memory(data, size, &width, &height, &fileChannels))
        return Status::error(std::string("not a readable PNG: ") + stbi_failure_reason());
    if (width > kMaxSide || height > kMaxSide)
        return Status::error(std::to_string(width) + "x" + std::to_string(height) + " is past the " +
                             std::to_string(kMaxSide) + " pixels a side this reader takes");
    // Grey (1) becomes RGB and grey with alpha (2) becomes RGBA; 3 and 4 stay as they are.
    const int channels = fileChannels == 2 || fileChannels == 4 ? 4 : 3;
    int w = 0, h = 0, ignored = 0;
    // Owned from the start, so the pixels are freed on each way out. The channel count stb returns
    // here is the file's, not the buffer's, hence ignored.
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(stbi_load_from_memory(data, size, &w, &h, &ignored, channels),
                                                     stbi_image_free);
    if (!pixels) return Status::error(std::string("not a readable PNG: ") + stbi_failure_reason());
    Picture pic{w, h, channels, {}};
    pic.pixels.assign(pixels.get(), pixels.get() + std::size_t(w) * h * channels);
    return pic;
}

Status writePng(const std::filesystem::path& file, const Picture& picture) {
    auto bytes = encodePng(picture);
    if (!bytes) return bytes.status();
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    if (!f) return Status::error("cannot open " + file.string() + " for writing");
    f.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    // Closing flushes the last bytes, so a full disk may show only in the test after it.
    f.close();
    if (!f) return Status::error("could not write " + file.string());
    return {};
}

Result<Picture> readPng(const std::filesystem::path& file) {
    std::ifstream f(file, std::ios::binary);
    if (!f) return Status::error("cannot open " + file.string());
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto pic = decodePng(bytes);
    if (!pic) return Status::error(file.string() + ": " + pic.error());
    return pic;
}

}  // namespace sk
