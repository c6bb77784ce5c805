// skirmish-shot-check FILE.png WIDTH HEIGHT: exit 0 when the file is a PNG of that size
// and not one flat colour; otherwise says why and exits 1.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/desktop/png.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s FILE.png WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    int w = std::atoi(argv[2]), h = std::atoi(argv[3]);
    if (w <= 0 || h <= 0) {
        std::fprintf(stderr, "width and height must be positive\n");
        return 2;
    }
    if (sk::Status st = sk::desktop::checkScreenshot(argv[1], w, h); !st) {
        std::fprintf(stderr, "%s\n", st.message().c_str());
        return 1;
    }
    std::printf("%s: %dx%d, not flat\n", argv[1], w, h);
    return 0;
}
