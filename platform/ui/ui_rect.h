#pragma once
// Where a UI entity sits on screen, for the desktop front end: a rectangle of `size`
// pixels whose `pivot` (0..1 of its own size) is placed at `anchor` (0..1 of the parent's
// rectangle) moved by `offset` pixels. Pixels run right and down from the top-left corner.
// A stretched rect fills its parent's rectangle instead, whatever the screen's shape (the
// canvas, full-screen panels), so what is anchored inside it follows the screen's edges.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace sk {

struct PixelRect {
    vec2 min{0};
    vec2 size{0};
};

class UiRect : public Component {
public:
    vec2 anchor{0.5f, 0.5f};
    vec2 pivot{0.5f, 0.5f};
    vec2 size{160, 40};
    vec2 offset{0, 0};
    bool stretch = false;

    // `scale`: screen pixels per authored pixel.
    PixelRect placeIn(const PixelRect& parent, float scale = 1) const {
        if (stretch) return parent;
        const vec2 s = size * scale;
        return {parent.min + anchor * parent.size + offset * scale - pivot * s, s};
    }

    template <class T>
    static void describe(FieldTable<T>& t) {
        t.field("anchor", &T::anchor).field("pivot", &T::pivot).field("size", &T::size).field("offset", &T::offset)
            .field("stretch", &T::stretch);
    }
};

} // namespace sk
