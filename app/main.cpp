#include <cstdio>

#include "platform/core/world.h"

int main() {
    sk::World world;
    world.step(1.0f / 60.0f);
    std::printf("skirmish 0.1.0\n");
    return 0;
}
