#pragma once
// The 3D view at a fraction of the window's size (the resolution scale of the Settings
// panel), stretched onto the window before the UI is drawn over it at full size. With a
// scale of 1 the view is drawn straight into the window.

#include <glm/vec2.hpp>

#include "app/desktop/gl_program.h"

namespace sk::desktop {

class ScaledTarget {
public:
    ScaledTarget() = default;
    ~ScaledTarget();
    ScaledTarget(const ScaledTarget&) = delete;
    ScaledTarget& operator=(const ScaledTarget&) = delete;

    // Binds where the 3D pass draws and returns its size.
    glm::ivec2 begin(glm::ivec2 window, float scale);
    // Stretches it onto the window and leaves the window bound.
    void finish(glm::ivec2 window);

    static glm::ivec2 scaledSize(glm::ivec2 window, float scale);

private:
    void release();
    GLuint framebuffer_ = 0, colour_ = 0, depth_ = 0;
    glm::ivec2 size_{0};
    bool active_ = false;
};

}  // namespace sk::desktop
