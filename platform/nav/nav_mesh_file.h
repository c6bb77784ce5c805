#pragma once
// Baked nav meshes on disk, so that a level load does not bake again what content build
// time already baked. A file holds Detour's own tile data and the hash of everything the
// bake read (the navigation-static triangles, the build settings, the bake's and the
// formats' versions);
// it is named after that hash, so a change to the level's geometry or settings looks for
// another file and never loads a stale one.
//
//   "SKNAVMSH", format version, Detour's mesh version, input hash, tile grid, tiles...,
//   a checksum of all before it. Little-endian, as Detour's tile data itself.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/status.h"
#include "platform/nav/nav_build_settings.h"

namespace sk {

class NavMesh;

// What a bake reads, as one number.
std::uint64_t navInputHash(std::span<const vec3> verts, std::span<const int> tris, const NavBuildSettings& settings);

// "navmesh/<hash as 16 hex digits>.navmesh", relative to the content root.
std::string navMeshFileName(std::uint64_t inputHash);

std::vector<unsigned char> writeNavMeshFile(const NavMesh& mesh, std::uint64_t inputHash);

// A mesh from a file's bytes, or why not: not a nav mesh file, another format or Detour
// version, baked from other inputs (stale), cut short or damaged (corrupt).
Result<std::unique_ptr<NavMesh>> readNavMeshFile(std::span<const unsigned char> bytes, std::uint64_t inputHash,
                                                 const NavBuildSettings& settings);

// The file at `path` read and checked the same way; "missing" when there is none.
Result<std::unique_ptr<NavMesh>> loadNavMeshFile(const std::filesystem::path& path, std::uint64_t inputHash,
                                                 const NavBuildSettings& settings);
Status saveNavMeshFile(const std::filesystem::path& path, const NavMesh& mesh, std::uint64_t inputHash);

} // namespace sk
