#pragma once
// One run of the game on a screen: the world stepped each frame, the 3D picture, the UI, the
// sound, and the player's input in the engine's terms (keys by name, a pointer in drawable
// pixels, look motion). The window that hosts it (the desktop's SDL window, the browser's
// canvas) turns its own events into these calls and presents the frames.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/desktop/ad_overlay.h"
#include "app/desktop/batch2d.h"
#include "app/desktop/controls.h"
#include "app/desktop/gl_renderer.h"
#include "app/desktop/play.h"
#include "app/desktop/ui_layout.h"
#include "platform/core/math.h"
#include "platform/core/prefs.h"
#include "platform/core/status.h"
#include "platform/device/application.h"

namespace sk::desktop {

// What a session needs of its window.
class PlaySurface {
public:
    virtual ~PlaySurface() = default;
    virtual vec2 size() const = 0;              // drawable pixels
    virtual void present() = 0;                 // the frame is drawn: show it
    virtual void holdPointer(bool held) = 0;    // the pointer is the view's (relative motion) or free
    virtual void showPointer(bool shown) = 0;
    virtual void movePointer(vec2) {}           // a controller moved the free pointer here
    // How links leave the game (the system's browser, a new tab).
    virtual std::unique_ptr<ApplicationBackend> application() = 0;
    // Whether progress is being lost, for the notice over the game: the store's own commits
    // fail, or (in a browser) the last write-back of its files to the browser's storage did.
    virtual bool savingFails(const PrefsStore& store) const { return store.savingFails(); }
};

class PlaySession {
public:
    static std::unique_ptr<PlaySession> make(const PlayOptions& options, GameHost& host, PlaySurface& surface,
                                             GlRenderer& renderer, Batch2D& batch);
    virtual ~PlaySession() = default;

    virtual Status start() = 0;
    // One frame: the world's step, the 3D pass, the UI, the screenshots now due, presented.
    // False when the run is over (the game quit, the last screenshot, quitAfter).
    virtual bool frame(float dt, float wallSeconds) = 0;
    // 3 when the run ends with progress the store could not save, else 0.
    virtual int progressSaved() = 0;
    virtual Status outcome() const = 0;

    virtual void key(const std::string& name, bool down) = 0;  // the keyboard backend's names
    // Escape, the phone's back key: a full-screen ad, else the topmost panel, else pause.
    virtual void escape() = 0;
    virtual void pointerAt(vec2 at) = 0;
    virtual void pointerMoved(vec2 at, vec2 moved) = 0;  // moved: relative motion, for the held view
    // The primary button works the UI where the pointer is free; others go to the game.
    virtual void pointerButton(const std::string& name, bool primary, bool down) = 0;
    virtual void wheel(float steps) = 0;
    virtual void focus(bool focused) = 0;

    virtual DesktopControls& controls() = 0;
    virtual bool pointerHeld() const = 0;  // the view has the pointer: a running mission
    virtual bool adShown() const = 0;
    virtual World& world() = 0;
    virtual const std::vector<UiItem>& screen() const = 0;  // the UI as laid out this frame
    virtual const std::optional<AdOverlay>& adOverlay() const = 0;  // the full-screen ad over it
};

}  // namespace sk::desktop
