#pragma once
// The game's process-wide statics live on their classes (GameManager::HeadSho, Menu::inst,
// ADManager::_instance ...) and outlive every scene load. Each class enters its own here,
// once, beside their declaration: the name a scenario checks it by, how to read it, and
// how to put it back to its value at process start (0, false, none). This is the one list:
// the scenario runner checks names against it, the run report prints it, and every run
// that makes a fresh world in the same process resets it.
//
//   inline static int HeadSho = 0;
//   inline static const StaticsEntries statics_{{"GameManager.HeadSho", HeadSho}};

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/reflect.h"
#include "platform/core/object.h"

namespace game {

struct StaticEntry {
    using Read = std::function<sk::Json()>;
    using Reset = std::function<void()>;

    StaticEntry(std::string name, Read read, Reset reset)
        : name(std::move(name)), read(std::move(read)), reset(std::move(reset)) {}
    StaticEntry(std::string name, int& value)
        : StaticEntry(std::move(name), [&value] { return sk::Json(value); }, [&value] { value = 0; }) {}
    StaticEntry(std::string name, bool& value)
        : StaticEntry(std::move(name), [&value] { return sk::Json(value); }, [&value] { value = false; }) {}
    // A published instance reads as its entity's path, or none once it is gone.
    template <class T>
    StaticEntry(std::string name, sk::Ref<T>& published)
        : StaticEntry(
              std::move(name),
              [&published] { return published ? sk::Json(published->entity().path()) : sk::Json(nullptr); },
              [&published] { published.reset(); }) {}

    std::string name;
    Read read;
    Reset reset;
};

class Statics {
public:
    // A second entry of a name replaces the first.
    void add(const StaticEntry& entry);

    const StaticEntry* find(std::string_view name) const;
    std::vector<std::string> names() const;
    // Every static by name, as read now.
    sk::Json all() const;
    // Every static back to its value at process start.
    void resetAll() const;

private:
    std::map<std::string, StaticEntry, std::less<>> entries_;
};

// The process's registry.
Statics& statics();
inline void resetStatics() { statics().resetAll(); }

// Enters a class's statics when the program starts: held in an inline static member of
// the class, so every program that can touch them has them in the registry.
struct StaticsEntries {
    StaticsEntries(std::initializer_list<StaticEntry> entries) {
        for (const StaticEntry& e : entries) statics().add(e);
    }
};

}  // namespace game
