#pragma once
// `skirmish bake-nav`: bakes the nav mesh of every environment of the gameplay scene, as a
// level load would, and writes each under the content root (content/navmesh/, named after
// the hash of its inputs) for level loads to read instead of baking. Files no environment
// needs any more are removed. Run it after changing an environment or its settings; a
// stale file is never loaded, only baked around with a log line.

#include <cstdio>

namespace sk::app {

int runBakeNav(std::FILE* out, std::FILE* err);

} // namespace sk::app
