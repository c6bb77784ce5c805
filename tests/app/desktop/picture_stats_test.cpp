/*
 * Checks the colour counting and the screenshot check built for judging rendered pictures. Both
 * tests use a small picture whose colours are known by construction, and the second writes it to a
 * PNG so that the check reads a real file.
 */
#include "app/desktop/picture_stats.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace sk::desktop {
namespace {

// A 16 x 16 picture: the left half one flat grey, the right half a ramp of 128 colours.
Picture halves() {
    Picture p{16, 16, 3, std::vector<std::uint8_t>(16 * 16 * 3)};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            std::uint8_t* px = &p.pixels[(y * 16 + x) * 3];
            if (x < 8) {
                px[0] = px[1] = px[2] = 90;
            } else {
                // Eight steps per row give reds 0 to 127 with no repeats, and green 200 keeps them
                // all apart from the grey.
                px[0] = static_cast<std::uint8_t>(y * 8 + (x - 8));
                px[1] = 200;
                px[2] = 10;
            }
        }
    return p;
}

TEST(PictureStats, CountsTheDistinctColoursOfARegion) {
    struct Case {
        Region region;
        int colours;
    };
    const Picture p = halves();
    // An empty region means the whole picture: 128 ramp colours plus the grey. Columns 6 to 9 of
    // the top row hold grey twice, then reds 0 and 1, so 3; the clipped corner is 4 x 4, so 16.
    for (Case c : {Case{{}, 129}, Case{{0, 0, 8, 16}, 1}, Case{{8, 0, 8, 16}, 128}, Case{{6, 0, 4, 1}, 3},
                   Case{{12, 12, 100, 100}, 16}}) {  // a region past the edge is clipped to the picture
        SCOPED_TRACE(c.region.x);
        EXPECT_EQ(distinctColours(p, c.region), c.colours);
    }
}

TEST(PictureStats, ScreenshotCheckWantsTheWindowSizeAndMoreThanOneColour) {
    auto dir = std::filesystem::path(::testing::TempDir());
    std::string varied = (dir / "varied.png").string(), flat = (dir / "flat.png").string();
    ASSERT_TRUE(writePng(varied, halves()));
    Picture plain{16, 16, 3, std::vector<std::uint8_t>(16 * 16 * 3, 77)};
    ASSERT_TRUE(writePng(flat, plain));

    EXPECT_TRUE(checkScreenshot(varied, 16, 16));
    // On a size mismatch the message must name the size the file really has.
    EXPECT_NE(checkScreenshot(varied, 1280, 720).message().find("16x16"), std::string::npos);
    EXPECT_NE(checkScreenshot(flat, 16, 16).message().find("flat"), std::string::npos);
    EXPECT_FALSE(checkScreenshot((dir / "missing.png").string(), 16, 16));
}

}  // namespace
}  // namespace sk::desktop
