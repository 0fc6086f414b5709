#pragma once

#include <cstdint>

namespace qv::test
{
/** Counts the heap allocations and frees made on the current thread while alive: operator new
    and delete and the C allocator (malloc, calloc, realloc, the aligned forms and free). A
    realloc counts as one allocation and, when it is given a block, one free. */
class AllocationScope
{
public:
    AllocationScope();
    ~AllocationScope();

    int64_t allocations() const;
    int64_t deallocations() const;

private:
    int64_t allocationsAtStart;
    int64_t deallocationsAtStart;
    bool wasCounting;
};
} // namespace qv::test
