#pragma once
// Where the game's content is: beside the installed program (bin/../share/skirmish/content),
// else in the source tree the program was built from, so a build runs without installing.

#include <filesystem>
#include <optional>
#include <vector>

namespace sk::desktop {

// The places to look, in order, for a program in `programDir`.
std::vector<std::filesystem::path> contentCandidates(const std::filesystem::path& programDir);
// The first candidate that is a directory, for the running program.
std::optional<std::filesystem::path> findContentDir();

}  // namespace sk::desktop
