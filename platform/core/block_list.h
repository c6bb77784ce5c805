#pragma once
// A free list of fixed-size blocks carved from chunks that are never given back. One heap
// block per small object would cost about twice its size; here the blocks of a chunk sit
// side by side. A list belongs to one thread (its owner keeps it thread_local, as a world
// runs on one thread); a block freed on another thread is still good memory, since no
// chunk is returned, and every chunk stays reachable from one shared list, so the leak
// checker sees none lost.
//
//     thread_local BlockList blocks;
//     void* p = blocks.take(sizeof(Thing), 256 * sizeof(Thing));
//     blocks.give(p);

#include <cstddef>

namespace sk::detail {

class BlockList {
public:
    // A block of `blockBytes` (the same on every call to one list, at least a pointer's
    // size), from a new chunk of `chunkBytes` when the list is empty.
    void* take(std::size_t blockBytes, std::size_t chunkBytes) {
        if (!head_) refill(blockBytes, chunkBytes);
        Block* b = head_;
        head_ = b->next;
        return b;
    }
    void give(void* p) noexcept {
        auto* b = static_cast<Block*>(p);
        b->next = head_;
        head_ = b;
    }

private:
    struct Block {
        Block* next;
    };
    void refill(std::size_t blockBytes, std::size_t chunkBytes);

    Block* head_ = nullptr;
};

}  // namespace sk::detail
