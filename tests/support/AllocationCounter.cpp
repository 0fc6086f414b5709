// Every heap allocation reaches the C allocator (operator new included), so that is where they are
// counted. Under AddressSanitizer the sanitizer owns malloc and free: a second definition here
// would split the heap in two, so the counts come from the sanitizer's own allocation hooks.
// Without it, this file replaces the C allocator's entry points and forwards them to glibc's.
#include "AllocationCounter.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define QV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_ADDRESS_SANITIZER 1
#endif
#endif

namespace
{
// Initial-exec thread-locals of the executable: reading them never allocates.
thread_local bool counting = false;
thread_local int64_t allocationCount = 0;
thread_local int64_t deallocationCount = 0;

void countAllocation() noexcept
{
    if (counting)
        ++allocationCount;
}

void countRelease (const volatile void* p) noexcept
{
    if (counting && p != nullptr)
        ++deallocationCount;
}
} // namespace

#if defined(QV_ADDRESS_SANITIZER)

extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*, std::size_t),
                                                          void (*freeHook) (const volatile void*));

namespace
{
// The sanitizer calls these for every allocation and free of its heap: new, malloc, calloc, the
// aligned forms, and realloc as a new block plus the freed old one.
void onSanitizerAllocation (const volatile void*, std::size_t) noexcept
{
    countAllocation();
}
void onSanitizerFree (const volatile void* p) noexcept
{
    countRelease (p);
}

void startCounting() noexcept
{
    static const bool installed = __sanitizer_install_malloc_and_free_hooks (onSanitizerAllocation, onSanitizerFree) != 0;
    (void) installed;
}
} // namespace

#else

extern "C"
{
    void* __libc_malloc (std::size_t size);
    void* __libc_calloc (std::size_t count, std::size_t size);
    void* __libc_realloc (void* p, std::size_t size);
    void* __libc_memalign (std::size_t alignment, std::size_t size);
    void __libc_free (void* p);

    void* malloc (std::size_t size) noexcept
    {
        countAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        countAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size) noexcept
    {
        countAllocation();
        countRelease (p);
        return __libc_realloc (p, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
    {
        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        countAllocation();
        void* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *result = p;
        return 0;
    }

    void free (void* p) noexcept
    {
        countRelease (p);
        __libc_free (p);
    }
}

namespace
{
void startCounting() noexcept {}
} // namespace

#endif

namespace qv::test
{
AllocationScope::AllocationScope()
    : allocationsAtStart (allocationCount), deallocationsAtStart (deallocationCount), wasCounting (counting)
{
    startCounting();
    counting = true;
}

AllocationScope::~AllocationScope()
{
    counting = wasCounting;
}

int64_t AllocationScope::allocations() const
{
    return allocationCount - allocationsAtStart;
}
int64_t AllocationScope::deallocations() const
{
    return deallocationCount - deallocationsAtStart;
}
} // namespace qv::test
