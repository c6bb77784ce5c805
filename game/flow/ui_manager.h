#pragma once
// The mission's cash label. It owns the mission cash, `uiManager::score`, which starts
// at 0 with every gameplay scene and is raised by kills and cash pickups.

#include "game/progress/statics.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace sk {
class Text;
}

namespace game {

class uiManager : public sk::Component {
public:
    sk::Ref<sk::Text> text;

    inline static int score = 0;

    void onCreate() override;
    void update() override;

    template <class T>
    static void describe(sk::FieldTable<T>& t) {
        t.field("text", &T::text);
    }
};

inline const StaticsEntries kUiManagerStatics{{"uiManager.score", uiManager::score}};

}  // namespace game
