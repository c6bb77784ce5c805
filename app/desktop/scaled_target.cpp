/*
 * Lets the 3D pass draw into an offscreen framebuffer smaller than the window, then stretches its
 * colour over the window. begin picks the target and returns the size to draw at, and finish
 * copies the picture across. Call them in pairs within a frame, as finish goes by the active_ flag
 * that begin has set.
 */
#include "app/desktop/scaled_target.h"

#include <algorithm>
#include <cmath>

namespace sk::desktop {

ScaledTarget::~ScaledTarget() { release(); }

// begin also uses this to drop buffers of the wrong size. Zeroing size_ makes the next scaled
// begin build them anew, after a failed attempt too.
void ScaledTarget::release() {
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (colour_) glDeleteRenderbuffers(1, &colour_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    framebuffer_ = colour_ = depth_ = 0;
    size_ = {0, 0};
}

// Half of 1280 by 720 gives 640 by 360; a scale of 0.1 is raised to 0.25 and gives 320 by 180. The
// minimum of one pixel avoids empty storage when the window has no area.
glm::ivec2 ScaledTarget::scaledSize(glm::ivec2 window, float scale) {
    scale = std::clamp(scale, 0.25f, 1.0f);
    return {std::max(1, static_cast<int>(std::lround(window.x * scale))),
            std::max(1, static_cast<int>(std::lround(window.y * scale)))};
}

glm::ivec2 ScaledTarget::begin(glm::ivec2 window, float scale) {
    const glm::ivec2 size = scaledSize(window, scale);
    active_ = size != window;
    if (!active_) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return window;
    }
    if (size != size_) {
        release();
        glGenFramebuffers(1, &framebuffer_);
        glGenRenderbuffers(1, &colour_);
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, colour_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
        size_ = size;
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            // the driver would not give us the smaller picture: draw at full size instead
            release();
            active_ = false;
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            return window;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    return size;
}

void ScaledTarget::finish(glm::ivec2 window) {
    if (!active_) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Only colour is copied, so the window's depth buffer does not receive the scene's depth.
    glBlitFramebuffer(0, 0, size_.x, size_.y, 0, 0, window.x, window.y, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace sk::desktop
