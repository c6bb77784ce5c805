#pragma once
// The pointer cursor of a world: shown or hidden, free, locked to the centre or confined
// to the window. The desktop front end applies it; the headless program only keeps it.

#include "platform/core/world.h"

namespace sk {

enum class CursorLockMode { None, Locked, Confined };

class Cursor final : public WorldService {
public:
    explicit Cursor(World&) {}

    bool visible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }
    CursorLockMode lockState() const { return lockState_; }
    void setLockState(CursorLockMode m) { lockState_ = m; }

private:
    bool visible_ = true;
    CursorLockMode lockState_ = CursorLockMode::None;
};

} // namespace sk
