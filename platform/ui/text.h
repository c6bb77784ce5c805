#pragma once
// A text label. The desktop front end draws it; everything else reads and writes `text`.

#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace sk {

class Text : public Component {
public:
    std::string text;
    int fontSize = 14;
    vec4 color{0.2f, 0.2f, 0.2f, 1.0f};

    template <class T>
    static void describe(FieldTable<T>& t) {
        t.field("text", &T::text).field("fontSize", &T::fontSize).field("color", &T::color);
    }
};

} // namespace sk
