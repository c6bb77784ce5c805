/*
 * Packs a baked mesh into checksummed bytes and unpacks them again, in memory or through a file.
 * Writing and reading must walk the same fields in the same order. The caller passes the hash of
 * its current inputs to the reader, which compares it with the stored one before it takes in any
 * tiles. A refusal comes back as an error Status with its reason, so the nav system can log it and
 * bake instead.
 */
#include "platform/nav/nav_mesh_file.h"

#include <DetourNavMesh.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/nav/nav_mesh.h"

namespace sk {

namespace {

constexpr char kMagic[8] = {'S', 'K', 'N', 'A', 'V', 'M', 'S', 'H'};
// Raise it with any change of layout: the reader refuses other values, and navInputHash mixes it
// in, so files of the old layout are no longer looked for.
constexpr std::uint32_t kFormat = 1;
// Far beyond any level: a count past it is damage, not a level.
constexpr std::uint32_t kMaxTiles = 1u << 16;

// FNV-1a, 64 bits: quick, and plenty to tell one level's inputs from another's.
struct Hasher {
    std::uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <class T>
    void value(const T& v) {
        // Hashes the object's raw bytes, so T must have no padding, whose content could differ
        // between equal values.
        bytes(&v, sizeof v);
    }
};

class Writer {
public:
    std::vector<unsigned char> out;
    template <class T>
    void value(const T& v) {
        const auto* b = reinterpret_cast<const unsigned char*>(&v);
        out.insert(out.end(), b, b + sizeof v);
    }
    void bytes(const std::vector<unsigned char>& b) { out.insert(out.end(), b.begin(), b.end()); }
};

class Reader {
public:
    explicit Reader(std::span<const unsigned char> in) : in_(in) {}
    template <class T>
    bool value(T& v) {
        // at_ never passes the end, so the subtraction cannot wrap. With 10 bytes and at_ at 8, a
        // four-byte value fails (2 < 4), leaving v and at_ as they were.
        if (in_.size() - at_ < sizeof v) return false;
        std::memcpy(&v, in_.data() + at_, sizeof v);
        at_ += sizeof v;
        return true;
    }
    bool bytes(std::vector<unsigned char>& b, std::size_t n) {
        // n comes from the file: tested before assign, a damaged size cannot cause a huge
        // allocation.
        if (in_.size() - at_ < n) return false;
        b.assign(in_.begin() + static_cast<std::ptrdiff_t>(at_), in_.begin() + static_cast<std::ptrdiff_t>(at_ + n));
        at_ += n;
        return true;
    }
    std::size_t at() const { return at_; }

private:
    std::span<const unsigned char> in_;
    std::size_t at_ = 0;
};

std::uint64_t checksum(std::span<const unsigned char> b) {
    Hasher h;
    h.bytes(b.data(), b.size());
    return h.h;
}

}  // namespace

std::uint64_t navInputHash(std::span<const vec3> verts, std::span<const int> tris, const NavBuildSettings& s) {
    Hasher h;
    h.value(kFormat);
    h.value(NavMesh::kBakeVersion);
    h.value(static_cast<std::uint32_t>(DT_NAVMESH_VERSION));
    // A setting that starts to affect the bake has to join this list, or meshes baked with its old
    // value would still match.
    for (float f : {s.agentRadius, s.agentHeight, s.agentMaxClimb, s.agentMaxSlope, s.cellSize, s.cellHeight,
                    s.minRegionArea})
        h.value(f);
    // The counts mark where each array ends; without them, bytes moved from one array to the other
    // could hash alike.
    h.value(static_cast<std::uint64_t>(verts.size()));
    h.bytes(verts.data(), verts.size_bytes());
    h.value(static_cast<std::uint64_t>(tris.size()));
    h.bytes(tris.data(), tris.size_bytes());
    return h.h;
}

std::string navMeshFileName(std::uint64_t inputHash) {
    char name[40];
    // 0xab gives navmesh/00000000000000ab.navmesh: 32 characters and the terminator, within the
    // 40.
    std::snprintf(name, sizeof name, "navmesh/%016llx.navmesh", static_cast<unsigned long long>(inputHash));
    return name;
}

std::vector<unsigned char> writeNavMeshFile(const NavMesh& mesh, std::uint64_t inputHash) {
    const NavMesh::Tiles tiles = mesh.tiles();
    Writer w;
    w.value(kMagic);
    w.value(kFormat);
    w.value(static_cast<std::uint32_t>(DT_NAVMESH_VERSION));
    w.value(inputHash);
    w.value(tiles.params);
    w.value(static_cast<std::uint32_t>(tiles.data.size()));
    for (const auto& t : tiles.data) {
        w.value(static_cast<std::uint32_t>(t.size()));
        w.bytes(t);
    }
    // The sum is taken before value appends it, so it covers everything but itself.
    w.value(checksum(w.out));
    return w.out;
}

Result<std::unique_ptr<NavMesh>> readNavMeshFile(std::span<const unsigned char> bytes, std::uint64_t inputHash,
                                                 const NavBuildSettings& settings) {
    Reader r(bytes);
    char magic[8];
    std::uint32_t format = 0, detourVersion = 0, count = 0;
    std::uint64_t hash = 0;
    // The identity checks come before the checksum, so an intact file from another format or bake
    // is called stale rather than corrupt.
    if (!r.value(magic) || std::memcmp(magic, kMagic, sizeof magic) != 0) return Status::error("not a nav mesh file");
    if (!r.value(format) || format != kFormat || !r.value(detourVersion) || detourVersion != DT_NAVMESH_VERSION)
        return Status::error("stale: written in another format");
    if (!r.value(hash)) return Status::error("corrupt: cut short");
    if (hash != inputHash) return Status::error("stale: baked from other inputs");
    NavMesh::Tiles tiles;
    if (!r.value(tiles.params) || !r.value(count)) return Status::error("corrupt: cut short");
    if (count == 0 || count > kMaxTiles) return Status::error("corrupt: " + std::to_string(count) + " tiles");
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t size = 0;
        if (!r.value(size) || !r.bytes(tiles.data.emplace_back(), size)) return Status::error("corrupt: cut short");
    }
    const std::size_t body = r.at();
    std::uint64_t sum = 0;
    if (!r.value(sum)) return Status::error("corrupt: cut short");
    if (r.at() != bytes.size()) return Status::error("corrupt: bytes after the end");
    if (sum != checksum(bytes.first(body))) return Status::error("corrupt: the checksum does not match");
    // The file holds no settings of its own; the caller's are used, and the matching hash ties
    // them to the bake.
    auto mesh = NavMesh::fromTiles(tiles, settings);
    if (!mesh) return Status::error("corrupt: " + mesh.status().message());
    return mesh;
}

Result<std::unique_ptr<NavMesh>> loadNavMeshFile(const std::filesystem::path& path, std::uint64_t inputHash,
                                                 const NavBuildSettings& settings) {
    std::ifstream in(path, std::ios::binary);
    // NavSystem::loadBaked compares this exact text to log a plain info line instead of a warning.
    if (!in) return Status::error("missing");
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return Status::error("unreadable");
    return readNavMeshFile(bytes, inputHash, settings);
}

Status saveNavMeshFile(const std::filesystem::path& path, const NavMesh& mesh, std::uint64_t inputHash) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    const std::vector<unsigned char> bytes = writeNavMeshFile(mesh, inputHash);
    // whole or not at all: a half-written file would only be refused as corrupt later
    const std::filesystem::path part = path.string() + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) return Status::error("cannot write " + part.string());
    }
    // The stream's scope has ended, so the file is closed before its rename, which replaces any
    // older file at path.
    std::filesystem::rename(part, path, ec);
    if (ec) return Status::error("cannot write " + path.string() + ": " + ec.message());
    return {};
}

} // namespace sk
