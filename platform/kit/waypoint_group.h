#pragma once
// An ordered route of waypoints. Authored as a list; left empty, the group's children in
// order are the route.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace sk {

class WaypointGroup : public Component {
public:
    std::vector<Ref<Transform>> wayPoints;

    int count() const { return static_cast<int>(wayPoints.size()); }
    // The waypoint at a 0-based index; null outside the list or for an empty entry.
    Transform* at(int index) const;
    // The 0-based index of a waypoint, or -1.
    int indexOf(const Transform* waypoint) const;

    template <class T>
    static void describe(FieldTable<T>& t) {
        t.field("wayPoints", &T::wayPoints);
    }

    void onCreate() override;
    void start() override;

private:
    void takeChildrenIfEmpty();
};

}  // namespace sk
