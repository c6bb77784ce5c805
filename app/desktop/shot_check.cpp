// skirmish-shot-check FILE.png WIDTH HEIGHT [--min-colours N [--region X Y W H]]
//
// Exit 0 when the file is a PNG of that size, not one flat colour, and (when asked) shows
// at least N distinct colours in the region (the whole picture by default); otherwise
// says why and exits 1.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/desktop/picture_stats.h"

int main(int argc, char** argv) {
    auto usage = [&] {
        std::fprintf(stderr, "usage: %s FILE.png WIDTH HEIGHT [--min-colours N [--region X Y W H]]\n", argv[0]);
        return 2;
    };
    if (argc < 4) return usage();
    int w = std::atoi(argv[2]), h = std::atoi(argv[3]);
    if (w <= 0 || h <= 0) {
        std::fprintf(stderr, "width and height must be positive\n");
        return 2;
    }
    int minColours = 0;
    sk::desktop::Region region;
    for (int i = 4; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--min-colours") && i + 1 < argc) {
            minColours = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--region") && i + 4 < argc) {
            region = {std::atoi(argv[i + 1]), std::atoi(argv[i + 2]), std::atoi(argv[i + 3]), std::atoi(argv[i + 4])};
            i += 4;
        } else {
            return usage();
        }
    }
    if (sk::Status st = sk::desktop::checkScreenshot(argv[1], w, h); !st) {
        std::fprintf(stderr, "%s\n", st.message().c_str());
        return 1;
    }
    if (minColours > 0) {
        auto picture = sk::readPng(argv[1]);
        if (!picture) {
            std::fprintf(stderr, "%s\n", picture.error().c_str());
            return 1;
        }
        const int colours = sk::desktop::distinctColours(*picture, region);
        const std::string where = region.width > 0 ? " in " + std::to_string(region.width) + "x" +
                                                         std::to_string(region.height) + "+" + std::to_string(region.x) +
                                                         "+" + std::to_string(region.y)
                                                   : "";
        if (colours < minColours) {
            std::fprintf(stderr, "%s: %d distinct colours%s, fewer than %d: the picture is flat\n", argv[1], colours,
                         where.c_str(), minColours);
            return 1;
        }
        std::printf("%s: %dx%d, %d distinct colours%s\n", argv[1], w, h, colours, where.c_str());
        return 0;
    }
    std::printf("%s: %dx%d, not flat\n", argv[1], w, h);
    return 0;
}
