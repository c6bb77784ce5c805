/*
 * Fills an empty route from the transform's children, at creation and again at start, and looks
 * waypoints up by index or by pointer.
 */
#include "platform/kit/waypoint_group.h"

namespace sk {

void WaypointGroup::onCreate() { takeChildrenIfEmpty(); }
void WaypointGroup::start() { takeChildrenIfEmpty(); }

void WaypointGroup::takeChildrenIfEmpty() {
    if (!wayPoints.empty()) return;
    for (Transform* child : transform().children()) wayPoints.emplace_back(child);
}

Transform* WaypointGroup::at(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    return wayPoints[static_cast<std::size_t>(index)].get();
}

int WaypointGroup::indexOf(const Transform* waypoint) const {
    // The null test keeps an empty entry from matching a null argument.
    for (int i = 0; i < count(); ++i)
        if (waypoint && wayPoints[static_cast<std::size_t>(i)].get() == waypoint) return i;
    return -1;
}

}  // namespace sk
