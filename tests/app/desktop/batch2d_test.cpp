// The 2D batch and the screens it draws, on a real GL context: desktop GL 3.3 core, and
// GLES 3.0 for the same shader bodies behind the other version line (what a browser build
// gets). Needs an X display (CI runs it under Xvfb with Mesa's software renderer).

#include "app/desktop/batch2d.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/desktop/ui_draw.h"
#include "app/desktop/ui_layout.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_rect.h"
#include "tests/support/world_fixture.h"

namespace sk::desktop {
namespace {

constexpr int kW = 320, kH = 180;

// A hidden window with a context of the dialect's kind, current while it lives.
class Context {
public:
    explicit Context(GlslDialect dialect) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        const bool es = dialect == GlslDialect::Es300;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
        window_ = SDL_CreateWindow("batch", 0, 0, kW, kH, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window_) gl_ = SDL_GL_CreateContext(window_);
        if (gl_) SDL_GL_MakeCurrent(window_, gl_);
    }
    ~Context() {
        if (gl_) SDL_GL_DeleteContext(gl_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool ok() const { return gl_ != nullptr; }
    std::string version() const { return reinterpret_cast<const char*>(glGetString(GL_VERSION)); }

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
};

// The back buffer after a clear to black and the batch's frame, pixel (x, y) from the top.
class Frame {
public:
    Frame() : rgba_(std::size_t(kW) * kH * 4) {}
    void read() {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, rgba_.data());
    }
    vec3 at(int x, int y) const {
        const std::uint8_t* p = &rgba_[(std::size_t(kH - 1 - y) * kW + x) * 4];
        return vec3(p[0], p[1], p[2]) / 255.0f;
    }

private:
    std::vector<std::uint8_t> rgba_;
};

void clear() {
    glViewport(0, 0, kW, kH);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

class BatchTest : public ::testing::TestWithParam<GlslDialect> {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        context = std::make_unique<Context>(GetParam());
        ASSERT_TRUE(context->ok()) << SDL_GetError();
        auto font = FontAtlas::fromFile(kUiFontFile);
        ASSERT_TRUE(font) << font.error();
        Status st = batch.init(std::move(*font), GetParam());
        ASSERT_TRUE(st) << st.message() << " on " << context->version();
    }
    std::unique_ptr<Context> context;
    Batch2D batch;
};

// A rounded box covers its middle and leaves its corners, with an edge that is neither;
// text puts light where the font says its letters go; all in one draw call.
TEST_P(BatchTest, BoxesAndTextLandWhereTheyWereAskedInOneCall) {
    clear();
    batch.begin({kW, kH});
    batch.box({{20, 20.5f}, {100, 60}}, {20}, {1, 0, 0, 1});  // its top edge through the middle of row 20
    const vec2 pen{160, 120};
    batch.text("HI", pen, 48, {0, 1, 0, 1});
    batch.end();
    EXPECT_EQ(batch.lastDrawCalls(), 1);
    Frame f;
    f.read();
    EXPECT_GT(f.at(70, 50).r, 0.95f) << "the box's middle";
    EXPECT_LT(f.at(21, 21).r, 0.05f) << "its rounded-off corner";
    const float edge = f.at(70, 20).r;  // on the top edge: half covered
    EXPECT_GT(edge, 0.2f);
    EXPECT_LT(edge, 0.8f);

    // the H's left stem: a few pixels in from the pen, halfway up the capitals
    const float stem = batch.font().lineWidth("H", 48) * 0.15f;
    bool lit = false;
    for (int dx = 0; dx < 8; ++dx) lit = lit || f.at(int(pen.x + stem) + dx, int(pen.y - 17)).g > 0.9f;
    EXPECT_TRUE(lit);
    EXPECT_LT(f.at(int(pen.x - 6), int(pen.y - 17)).g, 0.05f) << "before the first letter";
    EXPECT_LT(f.at(int(pen.x + batch.font().lineWidth("HI", 48) + 6), int(pen.y - 17)).g, 0.05f) << "after the last";
}

INSTANTIATE_TEST_SUITE_P(Dialects, BatchTest, ::testing::Values(GlslDialect::Desktop330, GlslDialect::Es300),
                         [](const auto& i) { return i.param == GlslDialect::Es300 ? "GLES300" : "GL330"; });

TEST(GlProgram, AShaderThatDoesNotCompileIsAnErrorNamingItsStageAndTheDriversReason) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    Context context(GlslDialect::Desktop330);
    ASSERT_TRUE(context.ok());
    const char* vertex = "void main() { gl_Position = vec4(0.0); }\n";
    auto broken = GlProgram::build("test", vertex, "out vec4 c; void main() { c = undeclared; }\n");
    ASSERT_FALSE(broken);
    EXPECT_NE(broken.error().find("test fragment shader: "), std::string::npos) << broken.error();
    EXPECT_NE(broken.error().find("undeclared"), std::string::npos) << broken.error();
    auto fine = GlProgram::build("test", vertex, "out vec4 c; void main() { c = vec4(1.0); }\n");
    EXPECT_TRUE(fine) << fine.error();
    EXPECT_NE(fine->id(), 0u);
}

// A button shows how it stands: lit up under the pointer, pushed in while held, greyed
// when it cannot be pressed.
class ButtonLooks : public sk::testing::WorldTest {};

TEST_F(ButtonLooks, HoverPressAndLockEachLookTheirOwn) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    Context context(GlslDialect::Desktop330);
    ASSERT_TRUE(context.ok());
    auto font = FontAtlas::fromFile(kUiFontFile);
    ASSERT_TRUE(font);
    Batch2D batch;
    ASSERT_TRUE(batch.init(std::move(*font)));

    Entity& e = world->createEntity("Play");
    UiRect& r = e.addComponent<UiRect>();
    r.size = {800, 400};  // at a quarter of the authored height: 200 x 100 pixels
    e.addComponent<Image>().sprite = "button";
    e.getComponent<Image>()->color = {0.93f, 0.52f, 0.1f, 1};
    Button& button = e.addComponent<Button>();

    enum State { Normal, Hovered, Pressed, Locked };
    auto look = [&](State state) {
        button.interactable = state != Locked;
        UiFrame ui;
        ui.window = {kW, kH};
        ui.items = layoutUi(*world, ui.window);
        ui.hovered = state == Hovered || state == Pressed ? &button : nullptr;
        ui.pressed = state == Pressed ? &button : nullptr;
        clear();
        batch.begin(ui.window);
        drawUi(batch, ui);
        batch.end();
        Frame f;
        f.read();
        return f.at(kW / 2, kH / 2 - 20);  // on the body, above where a caption would sit
    };
    const vec3 normal = look(Normal), hovered = look(Hovered), pressed = look(Pressed), locked = look(Locked);
    auto brightness = [](vec3 c) { return c.r + c.g + c.b; };
    auto colourfulness = [](vec3 c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); };
    EXPECT_GT(brightness(hovered), brightness(normal) + 0.1f);
    EXPECT_LT(brightness(pressed), brightness(normal) - 0.1f);
    EXPECT_GT(colourfulness(normal), 0.5f);
    EXPECT_LT(colourfulness(locked), 0.05f);
}

}  // namespace
}  // namespace sk::desktop
