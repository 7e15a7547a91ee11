/*
 * Replaces the C allocation functions for the whole program and forwards them to glibc's internal
 * ones. While a FailingAllocator exists, its thread's requests are numbered, a chosen one returns
 * NULL, and blocks handed out are listed until freed. The state is per thread and shared by all
 * instances there, so use one at a time.
 */
#include "FailingAllocator.h"

#include <stdlib.h>

extern "C" {
// Calling malloc from the replacements below would recurse without end.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {

const int kTrackedBlocks = 256;

thread_local bool armed = false;
thread_local int failAt = -1;
thread_local int requests = 0;
thread_local bool refused = false;
// A fixed array, because the tracker runs inside malloc and must not allocate.
thread_local void* live[kTrackedBlocks];
thread_local int liveCount = 0;

// True when this request is the one to refuse.
bool refuse_request()
{
    if (!armed)
        return false;
    // Requests count from 0: a failAt of 2 refuses the third, and -1 refuses none.
    bool refuse = requests++ == failAt;
    refused = refused || refuse;
    return refuse;
}

void track(void* block)
{
    if (!armed || block == NULL)
        return;
    if (liveCount == kTrackedBlocks)
        abort(); // the test holds more blocks at once than it was made for
    live[liveCount++] = block;
}

void untrack(void* block)
{
    // Blocks from before arming are not listed and pass unnoticed. The last entry fills the gap,
    // so order is not kept.
    for (int i = 0; i < liveCount; i++) {
        if (live[i] == block) {
            live[i] = live[--liveCount];
            return;
        }
    }
}

} // namespace

extern "C" void* malloc(size_t size)
{
    if (refuse_request())
        return NULL;
    void* block = __libc_malloc(size);
    track(block);
    return block;
}

extern "C" void* calloc(size_t count, size_t size)
{
    if (refuse_request())
        return NULL;
    void* block = __libc_calloc(count, size);
    track(block);
    return block;
}

extern "C" void* realloc(void* block, size_t size)
{
    // A refused realloc leaves the old block as it was.
    if (refuse_request())
        return NULL;
    void* moved = __libc_realloc(block, size);
    if (moved != NULL && block != NULL)
        untrack(block);
    track(moved);
    return moved;
}

extern "C" void* aligned_alloc(size_t alignment, size_t size)
{
    if (refuse_request())
        return NULL;
    void* block = __libc_memalign(alignment, size);
    track(block);
    return block;
}

extern "C" void free(void* block)
{
    if (block != NULL)
        untrack(block);
    __libc_free(block);
}

namespace test {

FailingAllocator::FailingAllocator(int refuseAt)
{
    failAt = refuseAt;
    requests = 0;
    refused = false;
    liveCount = 0;
    // Armed last, once the counters are reset.
    armed = true;
}

FailingAllocator::~FailingAllocator()
{
    armed = false;
}

int FailingAllocator::Requests() const
{
    return requests;
}

bool FailingAllocator::Refused() const
{
    return refused;
}

int FailingAllocator::Live() const
{
    return liveCount;
}

} // namespace test
