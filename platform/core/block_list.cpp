#include "platform/core/block_list.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

namespace sk::detail {

namespace {

struct ChunkList {
    std::mutex mutex;
    std::vector<void*> chunks;
};

ChunkList& chunkList() {
    static ChunkList* list = new ChunkList;  // outlives every world, including static ones
    return *list;
}

}  // namespace

void BlockList::refill(std::size_t blockBytes, std::size_t chunkBytes) {
    void* chunk = std::malloc(chunkBytes);
    if (!chunk) throw std::bad_alloc();
    {
        ChunkList& list = chunkList();
        std::lock_guard lock(list.mutex);
        list.chunks.push_back(chunk);
    }
    // the first block of the chunk is the first taken
    auto* base = static_cast<unsigned char*>(chunk);
    for (std::size_t off = chunkBytes / blockBytes * blockBytes; off >= blockBytes;) {
        off -= blockBytes;
        give(base + off);
    }
}

}  // namespace sk::detail
