#pragma once
// Where a UI entity sits on screen, for the desktop front end: a rectangle of `size`
// pixels whose `pivot` (0..1 of its own size) is placed at `anchor` (0..1 of the parent's
// rectangle) moved by `offset` pixels. Pixels run right and down from the top-left corner.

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

    PixelRect placeIn(const PixelRect& parent) const {
        return {parent.min + anchor * parent.size + offset - pivot * size, size};
    }

    template <class T>
    static void describe(FieldTable<T>& t) {
        t.field("anchor", &T::anchor).field("pivot", &T::pivot).field("size", &T::size).field("offset", &T::offset);
    }
};

} // namespace sk
