/*
 * Finds the content directory from the running program's own location and takes the first
 * candidate that is a directory.
 */
#include "app/desktop/content_dir.h"

#include <system_error>

#ifndef SKIRMISH_CONTENT_FROM_BIN
#define SKIRMISH_CONTENT_FROM_BIN "../share/skirmish/content"
#endif
#ifndef SKIRMISH_SOURCE_CONTENT
#define SKIRMISH_SOURCE_CONTENT ""
#endif

namespace sk::desktop {

std::vector<std::filesystem::path> contentCandidates(const std::filesystem::path& programDir) {
    // The ".." is folded as text, without touching the disk: with the default, /opt/bin gives
    // /opt/share/skirmish/content.
    std::vector<std::filesystem::path> out{(programDir / SKIRMISH_CONTENT_FROM_BIN).lexically_normal()};
    if (std::string_view(SKIRMISH_SOURCE_CONTENT).size() > 0) out.emplace_back(SKIRMISH_SOURCE_CONTENT);
    return out;
}

std::optional<std::filesystem::path> findContentDir() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // A link that cannot be read sets ec instead of throwing, and ends the search.
    if (ec) return std::nullopt;
    for (const auto& dir : contentCandidates(self.parent_path()))
        if (std::filesystem::is_directory(dir, ec)) return dir;
    return std::nullopt;
}

}  // namespace sk::desktop
