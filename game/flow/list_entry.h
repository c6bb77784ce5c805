#pragma once
// Reading a scene-data list by an index that came from somewhere else (the store, a
// name): an index the list does not have is logged with the component's place and
// gives nothing, instead of reading past the end.

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/world.h"

namespace game {

template <class T>
const T* listEntry(const sk::Component& owner, const std::vector<T>& list, long long index, const char* field) {
    if (index >= 0 && static_cast<unsigned long long>(index) < list.size()) return &list[static_cast<std::size_t>(index)];
    owner.world().log().error(owner.entity().path() + ": " + field + " has no entry " + std::to_string(index) +
                              " (it has " + std::to_string(list.size()) + ")");
    return nullptr;
}

}  // namespace game
