#pragma once
// A real small disk for the tests of what the game does when the disk fills or turns
// read-only: a tmpfs of a given size mounted on a folder. Mounting needs root (CI runs as
// root); without it mounted() is false and a test injects the fault through the prefs
// store's failing file layer instead.

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace sk::test_support {

class SmallDisk {
public:
    SmallDisk(std::filesystem::path at, std::size_t bytes) : at_(std::move(at)) {
        std::error_code ec;
        std::filesystem::create_directories(at_, ec);
        std::string options = "size=" + std::to_string(bytes);
        mounted_ = mount("tmpfs", at_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) umount2(at_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::filesystem::path& path() const { return at_; }

    std::size_t freeBytes() const {
        struct statvfs s {};
        if (statvfs(at_.c_str(), &s) != 0) return 0;
        return static_cast<std::size_t>(s.f_bavail) * s.f_frsize;
    }

    // Writes a filler file until no more than `leave` bytes are free.
    void fill(std::size_t leave) {
        std::FILE* filler = std::fopen((at_ / "filler").c_str(), "ab");
        if (!filler) return;
        std::vector<char> block(4096, 'f');
        while (freeBytes() > leave) {
            std::size_t n = std::min(block.size(), freeBytes() - leave);
            if (std::fwrite(block.data(), 1, n, filler) != n || std::fflush(filler) != 0) break;
        }
        std::fclose(filler);
    }

    void makeReadOnly() { mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr); }

private:
    std::filesystem::path at_;
    bool mounted_ = false;
};

} // namespace sk::test_support
