// The allocation counter the real-time tests rely on sees every way of reaching the heap.
#include "AllocationCounter.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace qv::test
{
namespace
{
// Pointers pass through here so the compiler cannot pair up and drop an allocation and its free.
void* volatile sink = nullptr;

// Storing the pointer in the volatile sink and reading it back returns the same address, so the
// call can wrap an allocation in place.
void* keep (void* p)
{
    sink = p;
    return sink;
}

// An alignment of 64 exceeds what plain operator new promises on common platforms, so new
// Aligned() takes the std::align_val_t overloads of new and delete.
struct alignas (64) Aligned
{
    float values[16];
};

struct Counts
{
    int64_t allocations;
    int64_t deallocations;
};

template <typename Work>
Counts countDuring (Work&& work)
{
    const AllocationScope scope;
    work();
    // Both counts are read while the scope is still open, and Counts holds two plain integers, so
    // returning them touches no heap.
    return { scope.allocations(), scope.deallocations() };
}
} // namespace

TEST (AllocationCounter, countsEveryEntryToTheHeap)
{
    struct Case
    {
        const char* name;
        std::function<void()> work;
        Counts expected;
    };
    const std::vector<Case> cases {
        { "nothing", [] {}, { 0, 0 } },
        { "new and delete", [] { delete static_cast<int*> (keep (new int (3))); }, { 1, 1 } },
        { "new[] and delete[]", [] { delete[] static_cast<char*> (keep (new char[100])); }, { 1, 1 } },
        { "aligned new", [] { delete static_cast<Aligned*> (keep (new Aligned())); }, { 1, 1 } },
        { "malloc and free", [] { std::free (keep (std::malloc (64))); }, { 1, 1 } },
        { "calloc and free", [] { std::free (keep (std::calloc (8, 8))); }, { 1, 1 } },
        { "realloc of nothing", [] { std::free (keep (std::realloc (nullptr, 32))); }, { 1, 1 } },
        { "realloc of a block",
          [] {
              void* p = keep (std::malloc (16));
              // Realloc of a live block counts once on each side: malloc gives 1/0, realloc 2/1
              // and free 2/2.
              p = keep (std::realloc (p, 4096));
              std::free (p);
          },
          { 2, 2 } },
        { "aligned_alloc", [] { std::free (keep (std::aligned_alloc (64, 128))); }, { 1, 1 } },
        { "free of nothing", [] { std::free (nullptr); }, { 0, 0 } },
        { "a growing vector",
          [] {
              std::vector<int> v;
              v.reserve (4);
              // Growing from 4 to 400 elements takes a second block and frees the first; the
              // destructor frees the second before the work returns.
              v.reserve (400);
              keep (v.data());
          },
          { 2, 2 } },
        { "JUCE's heap block shrinking",
          [] {
              juce::HeapBlock<int> block (308);
              keep (block.get());
              block.realloc (200);
              keep (block.get());
          },
          { 2, 2 } },
    };

    for (const auto& c : cases)
    {
        // The std::function objects were built with the table, before the scope opens, so storage
        // of their own stays out of the counts.
        const auto counted = countDuring (c.work);
        EXPECT_EQ (counted.allocations, c.expected.allocations) << c.name;
        EXPECT_EQ (counted.deallocations, c.expected.deallocations) << c.name;
    }
}

TEST (AllocationCounter, countsOnlyTheThreadOfTheScope)
{
    std::atomic<int> stage { 0 };
    int64_t otherThreadAllocations = -1;
    // Starting a std::thread can allocate on the calling thread, so it starts before the main
    // scope opens and waits for stage 1.
    std::thread other ([&] {
        while (stage.load() != 1)
            std::this_thread::yield();
        const AllocationScope scope;
        std::free (keep (std::malloc (10)));
        otherThreadAllocations = scope.allocations();
        stage = 2;
    });

    Counts counted {};
    {
        const AllocationScope scope;
        stage = 1;
        // The main scope stays open until stage 2, so the other thread's malloc and free both
        // happen within it.
        while (stage.load() != 2)
            std::this_thread::yield();
        counted = { scope.allocations(), scope.deallocations() };
    }
    other.join();
    EXPECT_EQ (otherThreadAllocations, 1);
    EXPECT_EQ (counted.allocations, 0);
    EXPECT_EQ (counted.deallocations, 0);
}
} // namespace qv::test
