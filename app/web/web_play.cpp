/*
 * Runs the game in a browser page: play() opens one Page and hands it to the browser's frame loop,
 * after which control arrives only through callbacks. Each frame advances the session, and key,
 * mouse, touch and focus events become session calls, with positions in canvas pixels. After a
 * frame the store's files are compared with their last stamp, and a change starts a copy to
 * IndexedDB, whose result comes back through skirmish_store_written. The callbacks hold plain
 * pointers to the Page, so once opened it is never destroyed.
 */
#include "app/web/web_play.h"

#include <emscripten.h>
// EM_ASM and EM_JS name their arguments $0, $1...
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"
#include <emscripten/html5.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/desktop/batch2d.h"
#include "app/desktop/font_atlas.h"
#include "app/desktop/gl_renderer.h"
#include "app/desktop/session.h"
#include "app/web/store_sync.h"
#include "app/web/touch_controls.h"
#include <nlohmann/json.hpp>

#include "platform/core/entity.h"
#include "platform/core/log.h"
#include "platform/core/prefs.h"
#include "platform/core/scene.h"
#include "platform/device/desktop_application.h"
#include "platform/kit/active_weapon.h"
#include "platform/kit/player_controller.h"
#include "platform/kit/weapon_inventory.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

namespace sk::web {

namespace {

constexpr const char* kCanvas = "#canvas";
constexpr float kLongestStep = 1.0f / 20.0f;  // as the desktop: a stall is not a leap

// Writes the IndexedDB file system back; the page hears how it went (StoreSync decides
// when the next one starts).
EM_JS(void, startStoreWriteBack, (), {
    FS.syncfs(false, function (err) {
        if (err) console.error("skirmish: the store could not be written to IndexedDB: " + err);
        // Reported on failure as well: StoreSync counts the write-back as running until it hears
        // the end, and would start no other.
        _skirmish_store_written(err ? 0 : 1);
    });
});

// Browsers start audio only from a user gesture; every gesture wakes OpenAL's context.
EM_JS(void, resumeAudio, (), {
    if (typeof AL === "undefined" || !AL.contexts) return;
    for (var id in AL.contexts) {
        var c = AL.contexts[id];
        // Contexts already running are left alone, so this can be called on every key and click.
        if (c && c.audioCtx && c.audioCtx.state === "suspended") c.audioCtx.resume();
    }
});

// On the first tap: full screen and landscape, where the browser allows them.
EM_JS(void, enterPhoneMode, (), {
    var el = document.documentElement;
    if (!document.fullscreenElement && el.requestFullscreen) {
        // The orientation lock waits for full screen, since browsers commonly refuse it outside. A
        // refusal of either is swallowed and the game goes on in the page as it is.
        el.requestFullscreen({navigationUI: "hide"}).then(function () {
            if (screen.orientation && screen.orientation.lock) return screen.orientation.lock("landscape");
        }).catch(function () {});
    }
});

EM_JS(void, setCursorShown, (int shown), {
    var c = document.getElementById("canvas");
    if (c) c.style.cursor = shown ? "default" : "none";
});

EM_JS(void, toggleFullscreen, (), {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (document.documentElement.requestFullscreen) document.documentElement.requestFullscreen().catch(function () {});
});

// The keyboard backend's names for KeyboardEvent.code.
std::string keyName(const char* code) {
    // The code names a key's place on the keyboard, not the letter printed there, so WASD keeps
    // its shape on other layouts. "KeyW" gives "W" and "Digit1" gives "1".
    const std::string c = code;
    if (c.size() == 4 && c.rfind("Key", 0) == 0) return c.substr(3);
    if (c.size() == 6 && c.rfind("Digit", 0) == 0) return c.substr(5);
    if (c == "Space" || c == "Tab") return c;
    if (c == "Enter") return "Return";
    if (c == "ShiftLeft") return "LeftShift";
    if (c == "ShiftRight") return "RightShift";
    if (c == "ControlLeft") return "LeftControl";
    if (c == "ControlRight") return "RightControl";
    if (c == "AltLeft") return "LeftAlt";
    // Empty means the key is not the game's; onKey then leaves it to the browser.
    return {};
}

// The browser counts the middle button as 1 and the right one as 2; the game's names have them the
// other way round.
std::string mouseButtonName(unsigned short button) {
    switch (button) {
        case 0: return "Mouse0";
        case 2: return "Mouse1";
        case 1: return "Mouse2";
        default: return {};
    }
}

// Files are stamped by their size and change time: a commit changes one of them.
std::string stamp(const std::string& path) {
    // SQLite may put a commit in a side file first, so those are stamped too. A missing file adds
    // "-;", so its coming or going also changes the stamp: a lone database might give
    // "8192:10.5;-;-;".
    std::string out;
    for (const char* suffix : {"", "-wal", "-journal"}) {
        struct stat st {};
        if (stat((path + suffix).c_str(), &st) == 0)
            out += std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
                   std::to_string(st.st_mtim.tv_nsec) + ";";
        else
            out += "-;";
    }
    return out;
}

EM_JS(void, openInNewTab, (const char* url), { window.open(UTF8ToString(url), "_blank", "noopener"); });

// Links open in a new tab, under the desktop's rule of which links may be opened at all.
class WebApplication final : public ApplicationBackend {
public:
    Status openUrl(const std::string& url) override {
        // A refused link returns its error before any tab is opened.
        if (Status ok = checkBrowserUrl(url, {"market"}); !ok) return ok;
        openInNewTab(url.c_str());
        return {};
    }
    NetworkReachability reachability() const override {
        // The browser only tells online from offline, so every connection is reported as a local
        // network, mobile data included.
        return EM_ASM_INT({ return navigator.onLine ? 1 : 0; }) ? NetworkReachability::ReachableViaLocalAreaNetwork
                                                               : NetworkReachability::NotReachable;
    }
};

// The session's surface and the owner of all it runs on. listen() gives its address to the
// browser, so it must not move or be destroyed after that.
class Page final : public desktop::PlaySurface {
public:
    Page(const desktop::PlayOptions& options, std::unique_ptr<desktop::GameHost> host)
        : options_(options), host_(std::move(host)) {}

    // The order matters: the GL context must be current before the renderer and batch set up their
    // resources, and both must be ready before the session is made from them. Any failure returns
    // at once with a message for play() to print.
    Status open() {
        EmscriptenWebGLContextAttributes attrs;
        emscripten_webgl_init_context_attributes(&attrs);
        attrs.majorVersion = 2;
        attrs.minorVersion = 0;
        attrs.alpha = false;
        attrs.depth = true;
        attrs.antialias = false;
        attrs.preserveDrawingBuffer = true;  // a screenshot of the canvas reads what was drawn
        context_ = emscripten_webgl_create_context(kCanvas, &attrs);
        // Emscripten reports failure as zero or a negative handle.
        if (context_ <= 0) return Status::error("this browser gives the page no WebGL2 context");
        emscripten_webgl_make_context_current(context_);
        // Sets the canvas size and pixel ratio before anything asks for size().
        fitCanvas();
        if (Status st = renderer_.init(); !st) return st;
        auto font = desktop::FontAtlas::fromFile(desktop::kUiFontFile);
        if (!font) return Status::error("the UI's font: " + font.error());
        if (Status st = batch_.init(std::move(*font)); !st) return st;
        session_ = desktop::PlaySession::make(options_, *host_, *this, renderer_, batch_);
        if (Status st = session_->start(); !st) return Status::error("the game did not boot: " + st.message());
        storePath_ = std::string(kStoreFolder) + "/prefs.db";
        // The baseline for syncIfCommitted: a write-back starts when the files no longer match it.
        storeStamp_ = stamp(storePath_);
        // Left until nothing more can fail: play() destroys a Page that did not open, and no
        // callback may point to it then.
        listen();
        // Read at the end, so the first frame does not count loading as elapsed time.
        last_ = emscripten_get_now();
        return {};
    }

    void frame() {
        const double now = emscripten_get_now();
        const float wall = static_cast<float>((now - last_) / 1000.0);
        last_ = now;
        fitCanvas();
        // Follows fitCanvas, so the controls fit the new size in the same frame after a resize or
        // a turn of the phone.
        touch_.layout(size());
        ++frames_;
        // The session gets both the capped step and the real time: after a stall of 2 seconds
        // these are 0.05 and 2.
        if (!session_->frame(std::min(wall, kLongestStep), wall)) {
            // the game asked to quit: a page has nowhere to go, so the last frame stays
            session_->world().prefs().save();
            // Saving comes first because the write-back copies files; the other way round it could
            // miss the last changes.
            writeStoreBack();
            emscripten_cancel_main_loop();
            return;
        }
        // Runs after the session's frame, so a commit made during it is noticed straight away.
        syncIfCommitted();
    }

    // PlaySurface
    vec2 size() const override {
        int w = 0, h = 0;
        emscripten_get_canvas_element_size(kCanvas, &w, &h);
        return {static_cast<float>(w), static_cast<float>(h)};
    }
    void present() override {
        // the browser shows the canvas when the frame's callback returns; the touch
        // controls go on top of the game's own UI first
        if (!touchSeen_) return;
        // Its own batch, begun with the canvas size, so positions are in the same pixels as the
        // touches.
        batch_.begin(size());
        touch_.draw(batch_, *session_);
        batch_.end();
    }
    void holdPointer(bool held) override {
        // Remembered even when touch makes the lock pointless, so onMouse can apply it once a
        // mouse is used again.
        pointerWanted_ = held;
        if (touchSeen_) return;  // a finger has no pointer to lock
        // The 1 lets Emscripten put the request off until the next input event when the browser
        // would not accept it now.
        if (held) emscripten_request_pointerlock(kCanvas, 1);
        else emscripten_exit_pointerlock();
    }
    void showPointer(bool shown) override { setCursorShown(shown ? 1 : 0); }
    std::unique_ptr<ApplicationBackend> application() override { return std::make_unique<WebApplication>(); }
    // Progress has to reach the store's file and then IndexedDB; trouble at either step counts.
    bool savingFails(const PrefsStore& store) const override { return store.savingFails() || sync_.failing(); }

    // While one copy runs, further requests only leave a mark: three commits during a write-back
    // lead to one more, started from storeWritten.
    void writeStoreBack() {
        if (sync_.request()) startStoreWriteBack();
    }
    void storeWritten(bool ok) {
        if (sync_.finished(ok)) startStoreWriteBack();
    }

private:
    // The canvas's backing store at the screen's pixel ratio, so a phone draws sharp.
    void fitCanvas() {
        double cssW = 0, cssH = 0;
        emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
        ratio_ = emscripten_get_device_pixel_ratio();
        // Rounded to the nearest pixel: 411.4 CSS pixels at a ratio of 2.625 are 1079.9 and give
        // 1080. At least 1, so a collapsed canvas never gets a size of zero.
        const int w = std::max(1, static_cast<int>(cssW * ratio_ + 0.5));
        const int h = std::max(1, static_cast<int>(cssH * ratio_ + 0.5));
        int cw = 0, ch = 0;
        emscripten_get_canvas_element_size(kCanvas, &cw, &ch);
        // Setting a canvas's size clears it even when the numbers are the same, so it is done only
        // on a change.
        if (cw != w || ch != h) emscripten_set_canvas_element_size(kCanvas, w, h);
    }

    // Events come in CSS pixels, the session works in canvas pixels: at a ratio of 2, (100, 50)
    // becomes (200, 100).
    vec2 css(double x, double y) const { return vec2(static_cast<float>(x * ratio_), static_cast<float>(y * ratio_)); }

    void syncIfCommitted() {
        std::string now = stamp(storePath_);
        if (now == storeStamp_) return;
        // Stored before the write-back starts, so one change asks for one write-back and not one
        // per frame while it runs.
        storeStamp_ = std::move(now);
        writeStoreBack();
    }

    void gesture() { resumeAudio(); }

    // Passes this as the user data that each handler gets back as self. Keys are taken from the
    // window, so they work without the canvas having focus; mouse and touch positions are measured
    // from the canvas.
    void listen() {
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, 1, &Page::onKey);
        emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, 1, &Page::onKey);
        emscripten_set_mousedown_callback(kCanvas, this, 1, &Page::onMouse);
        emscripten_set_mouseup_callback(kCanvas, this, 1, &Page::onMouse);
        emscripten_set_mousemove_callback(kCanvas, this, 1, &Page::onMouse);
        emscripten_set_wheel_callback(kCanvas, this, 1, &Page::onWheel);
        emscripten_set_touchstart_callback(kCanvas, this, 1, &Page::onTouch);
        emscripten_set_touchmove_callback(kCanvas, this, 1, &Page::onTouch);
        emscripten_set_touchend_callback(kCanvas, this, 1, &Page::onTouch);
        emscripten_set_touchcancel_callback(kCanvas, this, 1, &Page::onTouch);
        emscripten_set_visibilitychange_callback(this, 1, &Page::onVisibility);
        emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, 1, &Page::onFocus);
        emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, 1, &Page::onFocus);
        emscripten_set_pointerlockchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, 1, &Page::onPointerLock);
    }

    // Serves both key down and key up. Returning EM_TRUE keeps the browser from acting on the key
    // itself, such as scrolling on Space.
    static EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void* self) {
        auto& page = *static_cast<Page*>(self);
        page.gesture();
        // A held key sends more key downs; the session hears only the first.
        if (e->repeat) return EM_TRUE;
        const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
        if (std::strcmp(e->code, "Escape") == 0) {
            if (down) page.session_->escape();
            return EM_TRUE;
        }
        if (std::strcmp(e->code, "F11") == 0) {
            if (down) toggleFullscreen();
            return EM_TRUE;
        }
        const std::string name = keyName(e->code);
        if (name.empty()) return EM_FALSE;  // the browser's own keys stay the browser's
        page.session_->key(name, down);
        return EM_TRUE;
    }

    static EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* self) {
        auto& page = *static_cast<Page*>(self);
        const vec2 at = page.css(e->targetX, e->targetY);
        if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
            // The movement is passed along with the position because a locked pointer stays in
            // place and only its movement changes. It is scaled by the same ratio as the position.
            page.session_->pointerMoved(at, vec2(static_cast<float>(e->movementX), static_cast<float>(e->movementY)) *
                                                    static_cast<float>(page.ratio_));
            return EM_TRUE;
        }
        page.gesture();
        // a mouse after the fingers: the pointer is the mouse's again
        if (page.touchSeen_ && type == EMSCRIPTEN_EVENT_MOUSEDOWN && page.sinceTouch() > 1000) {
            page.touchSeen_ = false;
            // touchSeen_ has to be cleared first, or holdPointer would return before asking for
            // the lock the game still wants.
            page.holdPointer(page.pointerWanted_);
        }
        if (page.touchSeen_) return EM_TRUE;  // the browser's mouse copy of a tap
        const std::string name = mouseButtonName(e->button);
        // The position goes first, so the press lands where the mouse is even if no move event
        // came before it.
        page.session_->pointerAt(at);
        if (!name.empty()) page.session_->pointerButton(name, e->button == 0, type == EMSCRIPTEN_EVENT_MOUSEDOWN);
        // Asks again on each press, since the browser may have refused or dropped the lock, and a
        // click is a moment when it is granted.
        if (type == EMSCRIPTEN_EVENT_MOUSEDOWN && page.pointerWanted_) emscripten_request_pointerlock(kCanvas, 1);
        return EM_TRUE;
    }

    static EM_BOOL onWheel(int, const EmscriptenWheelEvent* e, void* self) {
        auto& page = *static_cast<Page*>(self);
        // Browsers give a negative deltaY for scrolling up, which becomes +1. The amount is
        // dropped: each event is one step, whether it says 3 or 120.
        if (e->deltaY != 0) page.session_->wheel(e->deltaY < 0 ? 1.0f : -1.0f);
        return EM_TRUE;
    }

    static EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* self) {
        auto& page = *static_cast<Page*>(self);
        // Lets onMouse tell the mouse events a browser makes from a tap from those of a real
        // mouse.
        page.lastTouch_ = emscripten_get_now();
        if (!page.touchSeen_) {
            // Set before the lock is given up, so onPointerLock does not take the change for Esc
            // and send the back key.
            page.touchSeen_ = true;
            emscripten_exit_pointerlock();
        }
        // A touch can arrive before the next frame has laid the controls out for the current size,
        // or before the first frame at all.
        page.touch_.layout(page.size());
        for (int i = 0; i < e->numTouches; ++i) {
            const EmscriptenTouchPoint& t = e->touches[i];
            // The event lists the fingers still down as well; only those it is about are passed
            // on.
            if (!t.isChanged) continue;
            const vec2 at = page.css(t.targetX, t.targetY);
            switch (type) {
                case EMSCRIPTEN_EVENT_TOUCHSTART: page.touch_.touchStarted(t.identifier, at, *page.session_); break;
                case EMSCRIPTEN_EVENT_TOUCHMOVE: page.touch_.touchMoved(t.identifier, at, *page.session_); break;
                // Touch end and touch cancel both let the finger go; a cancelled one sends no end,
                // and its key or stick would stay held.
                default: page.touch_.touchEnded(t.identifier, *page.session_); break;
            }
        }
        // Browsers count the end of a tap as a user gesture, which sound and full screen both
        // need; the start of one may not qualify.
        if (type == EMSCRIPTEN_EVENT_TOUCHEND) {
            page.gesture();
            if (!page.phoneMode_) {
                // Tried once per page, so a player who leaves full screen is not pushed back into
                // it by the next tap.
                page.phoneMode_ = true;
                enterPhoneMode();
            }
        }
        return EM_TRUE;
    }

    static EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* self) {
        auto& page = *static_cast<Page*>(self);
        if (e->hidden) {
            // Fingers lifted while the page is hidden may never be reported, so they are let go
            // before the session loses focus.
            page.touch_.releaseAll(*page.session_);
            page.session_->focus(false);
            page.session_->world().prefs().save();
            page.writeStoreBack();  // the browser may end a hidden page without a word
        } else {
            page.session_->focus(true);
        }
        return EM_TRUE;
    }

    static EM_BOOL onFocus(int type, const EmscriptenFocusEvent*, void* self) {
        auto& page = *static_cast<Page*>(self);
        // The key up of a key held while the window loses focus goes elsewhere, so everything held
        // is released here. Gaining focus needs nothing.
        if (type == EMSCRIPTEN_EVENT_BLUR) page.session_->controls().releaseAll();
        return EM_TRUE;
    }

    // Esc while the pointer is locked is the browser's: it frees the pointer, and the game
    // hears its back key, as the desktop does for Esc.
    static EM_BOOL onPointerLock(int, const EmscriptenPointerlockChangeEvent* e, void* self) {
        auto& page = *static_cast<Page*>(self);
        // Counts as Esc only while the session still holds the pointer and no finger is in use; a
        // lock given up for touch is not a back key.
        if (!e->isActive && page.session_->pointerHeld() && !page.touchSeen_) page.session_->escape();
        return EM_TRUE;
    }

    double sinceTouch() const { return emscripten_get_now() - lastTouch_; }

public:
    // What is on the screen, in canvas pixels, for whoever drives the page from outside (the
    // browser tests): the scene, the UI's labels and buttons, the touch controls.
    std::string describe() {
        using nlohmann::json;
        json out;
        out["scene"] = session_->world().scenes().activeName();
        out["ratio"] = ratio_;
        out["frames"] = frames_;
        out["width"] = size().x;
        out["height"] = size().y;
        out["inMission"] = session_->pointerHeld();
        World& w = session_->world();
        // The player's position, and the shots below, are left out when there is no such object,
        // so a reader must check for the key.
        if (const PlayerController* p = w.findObjectOfType<PlayerController>()) {
            const vec3 at = p->transform().position();
            out["player"] = {at.x, at.y, at.z};
        }
        if (const WeaponInventory* inv = w.findObjectOfType<WeaponInventory>())
            if (const ActiveWeapon* weapon = inv->current()) out["shots"] = weapon->shotsFired;
        // A growing count rather than a flag, so a test can note it, ask for a write-back and wait
        // for the number to rise.
        out["storeSynced"] = sync_.written();
        out["notSaved"] = savingFails(session_->world().prefs());
        json items = json::array();
        for (const desktop::UiItem& item : session_->screen()) {
            // Items with neither a button nor a label are skipped.
            if (!item.button && !item.text) continue;
            json j{{"name", item.entity->name()},
                   {"x", item.rect.min.x}, {"y", item.rect.min.y}, {"w", item.rect.size.x}, {"h", item.rect.size.y}};
            if (item.text) j["text"] = item.text->text;
            if (item.button) j["interactable"] = item.button->interactable;
            items.push_back(std::move(j));
        }
        out["items"] = std::move(items);
        // Present only while an ad overlay is up.
        if (const auto& ad = session_->adOverlay()) {
            json buttons = json::array();
            for (const desktop::AdOverlayButton& b : ad->buttons)
                buttons.push_back({{"label", b.label}, {"x", b.rect.min.x}, {"y", b.rect.min.y}, {"w", b.rect.size.x},
                                   {"h", b.rect.size.y}});
            out["ad"] = {{"title", ad->title}, {"buttons", std::move(buttons)}};
        }
        json touch = json::array();
        for (const TouchButton& b : touch_.buttons())
            touch.push_back({{"label", b.label}, {"x", b.centre.x}, {"y", b.centre.y}, {"r", b.radius}});
        out["touch"] = std::move(touch);
        out["stick"] = {{"x", touch_.stickRest().x}, {"y", touch_.stickRest().y}, {"r", touch_.stickRadius()}};
        return out.dump();
    }

    desktop::PlayOptions options_;
    std::unique_ptr<desktop::GameHost> host_;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    desktop::GlRenderer renderer_;
    desktop::Batch2D batch_;
    // Declared after the host, renderer and batch it is made from, so it is destroyed before them.
    std::unique_ptr<desktop::PlaySession> session_;
    TouchControls touch_;
    // Canvas pixels per CSS pixel, refreshed by fitCanvas each frame.
    double ratio_ = 1;
    long frames_ = 0;
    double last_ = 0;
    double lastTouch_ = 0;
    // True from the first touch until a mouse press more than a second after the last one.
    bool touchSeen_ = false;
    bool phoneMode_ = false;
    // What the game last asked for, which may differ from whether the browser has the pointer
    // locked.
    bool pointerWanted_ = false;
    std::string storePath_;
    std::string storeStamp_;
    StoreSync sync_;
};

void frameOfPage(void*);

}  // namespace

namespace {
Page* thePage = nullptr;  // the page's one game, for the browser's callbacks
void frameOfPage(void*) { thePage->frame(); }
}  // namespace

int play(const desktop::PlayOptions& options, std::unique_ptr<desktop::GameHost> host) {
    auto page = std::make_unique<Page>(options, std::move(host));
    // On failure the Page is destroyed here and thePage stays null, which the exported functions
    // below check for.
    if (Status st = page->open(); !st) {
        std::fprintf(stderr, "skirmish play: %s\n", st.message().c_str());
        return 1;
    }
    thePage = page.release();  // lives as long as the page
    // A rate of 0 runs at the browser's own frame pace. The last 0 makes the call return at once,
    // so play() ends while the game goes on.
    emscripten_set_main_loop_arg(&frameOfPage, nullptr, 0, 0);
    return 0;
}

}  // namespace sk::web

// A write-back asked for from outside the game (the browser tests), as the page's hiding asks.
extern "C" EMSCRIPTEN_KEEPALIVE void skirmish_sync_store() {
    if (sk::web::thePage) sk::web::thePage->writeStoreBack();
}

extern "C" EMSCRIPTEN_KEEPALIVE void skirmish_store_written(int ok) {
    if (sk::web::thePage) sk::web::thePage->storeWritten(ok != 0);
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* skirmish_screen() {
    // Static, so the pointer outlives the call; it is good until the next one replaces the text.
    static std::string text;
    text = sk::web::thePage ? sk::web::thePage->describe() : std::string("{}");
    return text.c_str();
}
