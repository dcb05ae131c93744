#pragma once
// NodeArena: the memory of the nodes of one parsed document. The reader makes thousands of
// small tree nodes and properties at once; taking them from a few growing blocks instead of
// one heap allocation each makes reading several times cheaper. A node made here is an
// ordinary shared object (std::allocate_shared with ArenaAllocator): the arena counts its
// live nodes and gives its blocks back when the last node of the document is gone, whoever
// holds it and on whichever thread. Freeing a single node gives nothing back before that.
//
// Allocation is for the one thread that fills the arena (the reader), which calls
// FinishFilling when it is done; releasing is safe from any thread.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace Mirelo {

class NodeArena {
public:
    // Arenas live on the heap and end themselves once filled and emptied.
    static NodeArena* Create() { return new NodeArena(); }
    NodeArena(const NodeArena&) = delete;
    NodeArena& operator=(const NodeArena&) = delete;

    // One node's memory (filling thread only).
    void* Allocate(std::size_t size, std::size_t alignment) {
        std::size_t offset = (used_ + alignment - 1) & ~(alignment - 1);
        if (blocks_.empty() || offset + size > blockSize_) {
            // Blocks grow with the document, so a small one takes little and a large one
            // takes few blocks.
            blockSize_ = std::max(size + alignment,
                                  blocks_.empty() ? kFirstBlock : std::min(blockSize_ * 2, kLargestBlock));
            blocks_.emplace_back(new std::byte[blockSize_]);
            const auto base = reinterpret_cast<std::uintptr_t>(blocks_.back().get());
            offset = static_cast<std::size_t>(((base + alignment - 1) & ~(alignment - 1)) - base);
        }
        used_ = offset + size;
        ++allocated_;
        return blocks_.back().get() + offset;
    }

    // One node's memory is no longer used (any thread); the last one ends the arena, once the
    // filling thread has finished.
    void Release() {
        if (live_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }

    // The filling thread is done: from now on the arena lives exactly as long as its nodes.
    // Counting the nodes while filling costs no atomic operation per node; the count is
    // published here at once.
    void FinishFilling() {
        const std::size_t allocated = allocated_;
        if (live_.fetch_add(allocated - kFilling, std::memory_order_acq_rel) == kFilling - allocated) delete this;
    }

private:
    NodeArena() = default;
    ~NodeArena() = default;

    static constexpr std::size_t kFirstBlock = 4 * 1024;
    // Below the size from which the C library maps fresh pages for every block (and gives them
    // back at once), so that reading document after document reuses warm memory.
    static constexpr std::size_t kLargestBlock = 64 * 1024;
    // Held while filling: the count cannot reach zero before FinishFilling, however many of the
    // nodes made so far are already gone again.
    static constexpr std::size_t kFilling = std::size_t{1} << 62;

    std::vector<std::unique_ptr<std::byte[]>> blocks_;
    std::size_t blockSize_ = 0;
    std::size_t used_ = 0;
    std::size_t allocated_ = 0;
    std::atomic<std::size_t> live_{kFilling};
};

// The allocator that std::allocate_shared keeps in each node's control block.
template <class T>
class ArenaAllocator {
public:
    using value_type = T;

    explicit ArenaAllocator(NodeArena* arena) : arena_(arena) {}
    template <class U>
    ArenaAllocator(const ArenaAllocator<U>& other) : arena_(other.arena_) {}

    T* allocate(std::size_t count) { return static_cast<T*>(arena_->Allocate(count * sizeof(T), alignof(T))); }
    void deallocate(T*, std::size_t) { arena_->Release(); }

    template <class U>
    bool operator==(const ArenaAllocator<U>& other) const {
        return arena_ == other.arena_;
    }

private:
    template <class U>
    friend class ArenaAllocator;
    NodeArena* arena_;
};

}  // namespace Mirelo
