#pragma once
// The benchmark programs' own global operator new and delete, counting every heap allocation
// (also those made inside the shared engine libraries). Include this header in exactly one
// source file of a program: replacement allocation functions may not be inline, so each
// program gets its one definition from here.
//
// HeapAllocations() reads the count; a benchmark takes it before and after its timed frames.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace bench {

inline std::atomic<std::uint64_t> heapAllocationCount{0};

inline std::uint64_t HeapAllocations() { return heapAllocationCount.load(std::memory_order_relaxed); }

// Out of line, so the compiler does not pair the malloc inside with a delete it sees inlined.
[[gnu::noinline]] inline void* CountedAlloc(std::size_t size) {
    heapAllocationCount.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

[[gnu::noinline]] inline void* CountedAlignedAlloc(std::size_t size, std::align_val_t align) {
    heapAllocationCount.fetch_add(1, std::memory_order_relaxed);
    const std::size_t a = static_cast<std::size_t>(align);
    const std::size_t rounded = ((size ? size : 1) + a - 1) / a * a;
    if (void* p = std::aligned_alloc(a, rounded)) return p;
    throw std::bad_alloc();
}

inline void* CountedAllocNoThrow(std::size_t size) noexcept {
    heapAllocationCount.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}

}  // namespace bench

void* operator new(std::size_t size) { return bench::CountedAlloc(size); }
void* operator new[](std::size_t size) { return bench::CountedAlloc(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return bench::CountedAllocNoThrow(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return bench::CountedAllocNoThrow(size); }
void* operator new(std::size_t size, std::align_val_t align) { return bench::CountedAlignedAlloc(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return bench::CountedAlignedAlloc(size, align); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
