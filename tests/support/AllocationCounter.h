#pragma once

#include <cstdint>

namespace qv::test
{
/** Counts calls of the global operator new and delete made on the current thread while alive.
    The test binary's replacement operators do the counting. */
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
