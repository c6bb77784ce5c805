#include "app/desktop/content_dir.h"

#include <gtest/gtest.h>

namespace sk::desktop {
namespace {

// Installed under any prefix, the program looks in that prefix's share folder first.
TEST(ContentDir, TheInstalledProgramLooksBesideItselfFirst) {
    for (const char* prefix : {"/usr", "/opt/skirmish", "/home/player/.local"}) {
        auto c = contentCandidates(std::filesystem::path(prefix) / "bin");
        ASSERT_FALSE(c.empty());
        EXPECT_EQ(c.front(), std::filesystem::path(prefix) / "share/skirmish/content") << prefix;
    }
}

}  // namespace
}  // namespace sk::desktop
