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
#include <mutex>
#include <new>
#include <type_traits>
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
            blocks_.push_back(Block{TakeBlock(blockSize_), blockSize_});
            const auto base = reinterpret_cast<std::uintptr_t>(blocks_.back().data.get());
            offset = static_cast<std::size_t>(((base + alignment - 1) & ~(alignment - 1)) - base);
        }
        used_ = offset + size;
        ++allocated_;
        return blocks_.back().data.get() + offset;
    }

    // Storage for a node's tables while the arena is being filled (filling thread only); none
    // once filling has finished, so that a table that grows later goes to the heap. Not
    // counted as a node: a table lives inside a node, which keeps the arena.
    void* AllocateStorage(std::size_t size, std::size_t alignment) {
        if (!filling_) return nullptr;
        void* memory = Allocate(size, alignment);
        --allocated_;
        return memory;
    }
    // Whether the memory came from this arena (any thread, once filled).
    bool Owns(const void* memory) const {
        const auto* byte = static_cast<const std::byte*>(memory);
        for (const Block& block : blocks_) {
            if (byte >= block.data.get() && byte < block.data.get() + block.size) return true;
        }
        return false;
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
        filling_ = false;
        const std::size_t allocated = allocated_;
        if (live_.fetch_add(allocated - kFilling, std::memory_order_acq_rel) == kFilling - allocated) delete this;
    }

private:
    NodeArena() = default;
    ~NodeArena() {
        for (Block& block : blocks_) GiveBlock(std::move(block.data), block.size);
    }

    // Blocks of the usual sizes are kept for the next document (up to kKeptBytes): reading
    // one document after another then reuses warm memory instead of asking the system for
    // fresh pages each time.
    struct BlockPool {
        std::mutex mutex;
        std::vector<std::pair<std::size_t, std::unique_ptr<std::byte[]>>> blocks;
        std::size_t bytes = 0;
    };
    static BlockPool& Pool() {
        static BlockPool pool;
        return pool;
    }
    static std::unique_ptr<std::byte[]> TakeBlock(std::size_t size) {
        BlockPool& pool = Pool();
        {
            std::lock_guard lock(pool.mutex);
            for (auto it = pool.blocks.begin(); it != pool.blocks.end(); ++it) {
                if (it->first != size) continue;
                std::unique_ptr<std::byte[]> block = std::move(it->second);
                pool.bytes -= size;
                pool.blocks.erase(it);
                return block;
            }
        }
        return std::unique_ptr<std::byte[]>(new std::byte[size]);
    }
    static void GiveBlock(std::unique_ptr<std::byte[]> block, std::size_t size) {
        BlockPool& pool = Pool();
        std::lock_guard lock(pool.mutex);
        if (size > kLargestBlock || pool.bytes + size > kKeptBytes) return;
        pool.bytes += size;
        pool.blocks.emplace_back(size, std::move(block));
    }

    static constexpr std::size_t kFirstBlock = 4 * 1024;
    static constexpr std::size_t kLargestBlock = 64 * 1024;
    static constexpr std::size_t kKeptBytes = 4 * 1024 * 1024;
    // Held while filling: the count cannot reach zero before FinishFilling, however many of the
    // nodes made so far are already gone again.
    static constexpr std::size_t kFilling = std::size_t{1} << 62;

    struct Block {
        std::unique_ptr<std::byte[]> data;
        std::size_t size;
    };
    std::vector<Block> blocks_;
    bool filling_ = true;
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

// The allocator of a tree's tables: the arena of the document that made the tree while it is
// being read, the heap otherwise (no arena, or later growth).
template <class T>
class StorageAllocator {
public:
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;

    StorageAllocator() = default;
    explicit StorageAllocator(NodeArena* arena) : arena_(arena) {}
    template <class U>
    StorageAllocator(const StorageAllocator<U>& other) : arena_(other.arena_) {}

    T* allocate(std::size_t count) {
        if (arena_) {
            if (void* memory = arena_->AllocateStorage(count * sizeof(T), alignof(T))) return static_cast<T*>(memory);
        }
        return std::allocator<T>().allocate(count);
    }
    void deallocate(T* memory, std::size_t count) {
        if (arena_ && arena_->Owns(memory)) return;
        std::allocator<T>().deallocate(memory, count);
    }

    template <class U>
    bool operator==(const StorageAllocator<U>& other) const {
        return arena_ == other.arena_;
    }

private:
    template <class U>
    friend class StorageAllocator;
    NodeArena* arena_ = nullptr;
};

}  // namespace Mirelo
