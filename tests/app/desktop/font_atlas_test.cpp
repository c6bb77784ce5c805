/*
 * Checks how text becomes drawable glyphs: UTF-8 decoding, line widths, the quads of a laid-out
 * line, and the refusal of unusable font files. The fixture's tests share one atlas, loaded once
 * for the suite into a static pointer and only read after that. Expected widths and positions come
 * mostly from the font's own metrics, so few figures depend on the typeface.
 */
#include "app/desktop/font_atlas.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace sk::desktop {
namespace {

TEST(Utf8, CodePointsComeOutWholeAndBrokenBytesAsTheReplacementSign) {
    struct Case {
        const char* what;
        std::string text;
        std::u32string points;
    };
    // Each byte that fits no valid sequence gives its own U+FFFD: E2 80 without its third byte
    // gives two, and so does C0 AF. Decoding then carries on, so the z after the lone 80 survives.
    for (const Case& c : std::vector<Case>{
             {"ascii", "Cash: 5", U"Cash: 5"},
             {"two bytes", "\xC3\x97", U"\u00D7"},
             {"three bytes", "\xE2\x80\xA6!", U"\u2026!"},
             {"four bytes", "\xF0\x9F\x98\x80", U"\U0001F600"},
             {"a lone continuation", "a\x80z", U"a\uFFFDz"},
             {"cut short at the end", "a\xE2\x80", U"a\uFFFD\uFFFD"},
             {"an overlong slash", "\xC0\xAF", U"\uFFFD\uFFFD"},
         })
        EXPECT_EQ(decodeUtf8(c.text), c.points) << c.what;
}

class FontAtlasTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto loaded = FontAtlas::fromFile(kUiFontFile);
        ASSERT_TRUE(loaded) << loaded.error();
        font = new FontAtlas(std::move(*loaded));
    }
    static void TearDownTestSuite() { delete font; }
    static FontAtlas* font;
};
FontAtlas* FontAtlasTest::font = nullptr;

TEST_F(FontAtlasTest, WidthsScaleWithTheSizeKerningTightensPairsAndUnknownSignsDrawAsAQuestionMark) {
    const float w22 = font->lineWidth("WEAPON SHOP", 22);
    EXPECT_GT(w22, 100);
    EXPECT_NEAR(font->lineWidth("WEAPON SHOP", 44), 2 * w22, 0.01f);
    EXPECT_LT(font->lineWidth("AV", 40), font->lineWidth("A", 40) + font->lineWidth("V", 40));
    EXPECT_FALSE(font->has(U'\u4E2D'));
    // These three bytes are U+4E2D, the sign just shown to be absent from the font.
    EXPECT_FLOAT_EQ(font->lineWidth("\xE4\xB8\xAD", 30), font->lineWidth("?", 30));
    EXPECT_EQ(font->lineWidth("", 30), 0);
}

// Letters come left to right, each above its baseline by at most the ascent and below it
// by at most the descent (with the field's margin); spaces take room but draw nothing.
TEST_F(FontAtlasTest, ALineLaysOutOneQuadPerLetterAlongItsBaseline) {
    std::vector<GlyphQuad> quads;
    const vec2 pen{100, 200};
    const float size = 32;
    font->layoutLine("Go 4 it", size, pen, quads);
    // Seven characters less two spaces leave five quads.
    ASSERT_EQ(quads.size(), 5u);
    const float margin = font->spread(size) + 1;
    for (std::size_t i = 0; i < quads.size(); ++i) {
        // Screen y grows downward, so subtracting the ascent gives the top limit; the descent is a
        // negative height, and subtracting it lands below the baseline.
        EXPECT_GE(quads[i].min.y, pen.y - font->ascent(size) - margin) << i;
        EXPECT_LE(quads[i].max.y, pen.y - font->descent(size) + margin) << i;
        EXPECT_LT(quads[i].uvMin.x, quads[i].uvMax.x);
        if (i > 0) {
            EXPECT_GT(quads[i].min.x, quads[i - 1].min.x) << i;
        }
    }
    EXPECT_NEAR(quads.back().max.x - margin, pen.x + font->lineWidth("Go 4 it", size), size * 0.2f);
}

TEST(FontAtlasFile, AFileThatIsNoFontOrIsCutShortIsRefusedByName) {
    const std::string dir = ::testing::TempDir();
    const std::string junk = dir + "/junk.ttf", cut = dir + "/cut.ttf";
    // Both output streams are temporaries that close at the end of their statements, so the bytes
    // are on disk before fromFile opens the paths.
    std::ofstream(junk) << "this is not a font at all";
    std::ifstream real(kUiFontFile, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(real)), std::istreambuf_iterator<char>());
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 3);
    for (const std::string& path : {junk, cut, dir + "/missing.ttf"}) {
        auto font = FontAtlas::fromFile(path);
        ASSERT_FALSE(font) << path;
        EXPECT_NE(font.error().find(path), std::string::npos) << font.error();
    }
}

}  // namespace
}  // namespace sk::desktop
