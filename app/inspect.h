#pragma once
// `skirmish inspect SCENE`: a scene's entity tree, as a person reads it (each entity, its
// components and a few of their fields) or as the full JSON of every field.

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

namespace sk::app {

struct InspectOptions {
    std::string scene;  // a name of the build list; letter case does not matter
    bool json = false;
};

// Exit codes: 0 printed, 2 no such scene (the scenes are listed) or the game not set up.
int runInspect(const InspectOptions& options, std::FILE* out, std::FILE* err);

// The readable tree of entities as dumpEntityTree writes them, indented two blanks a level.
std::string readableTree(const nlohmann::json& roots);

} // namespace sk::app
