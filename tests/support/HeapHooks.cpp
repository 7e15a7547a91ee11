// The allocator entry points of the C library, replaced for AllocationWatch and
// FailingAllocator: while one of them lives, the requests and frees made on its thread are
// counted, a failing allocator refuses the request it was told to and tracks the blocks
// handed out until they are freed. Everything is per thread, so other threads allocate as
// ever.
#include "AllocationWatch.h"
#include "FailingAllocator.h"

#include <stdlib.h>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {

const int kKeptSizes = 16;
const int kTrackedBlocks = 256;

thread_local bool armed = false;
thread_local int requests = 0;
thread_local size_t sizes[kKeptSizes];
thread_local int frees = 0;
thread_local int failAt = -1;
thread_local bool refused = false;
thread_local bool tracking = false;
thread_local void* live[kTrackedBlocks];
thread_local int liveCount = 0;

void arm(int refuseAt, bool trackBlocks)
{
    requests = 0;
    frees = 0;
    failAt = refuseAt;
    refused = false;
    tracking = trackBlocks;
    liveCount = 0;
    armed = true;
}

// Counts the request; true when it is the one to refuse.
bool note_request(size_t size)
{
    if (!armed)
        return false;
    if (requests < kKeptSizes)
        sizes[requests] = size;
    bool refuse = requests++ == failAt;
    refused = refused || refuse;
    return refuse;
}

void track(void* block)
{
    if (!armed || !tracking || block == NULL)
        return;
    if (liveCount == kTrackedBlocks)
        abort(); // the test holds more blocks at once than it was made for
    live[liveCount++] = block;
}

void untrack(void* block)
{
    for (int i = 0; i < liveCount; i++) {
        if (live[i] == block) {
            live[i] = live[--liveCount];
            return;
        }
    }
}

// A new block of size bytes from allocate, unless this request is refused.
template<typename Allocate>
void* hand_out(size_t size, Allocate allocate)
{
    if (note_request(size))
        return NULL;
    void* block = allocate();
    track(block);
    return block;
}

} // namespace

extern "C" void* malloc(size_t size)
{
    return hand_out(size, [size] { return __libc_malloc(size); });
}

extern "C" void* calloc(size_t count, size_t size)
{
    return hand_out(count * size, [count, size] { return __libc_calloc(count, size); });
}

extern "C" void* realloc(void* block, size_t size)
{
    // A refused realloc leaves the old block as it was.
    if (note_request(size))
        return NULL;
    void* moved = __libc_realloc(block, size);
    if (moved != NULL && block != NULL)
        untrack(block);
    track(moved);
    return moved;
}

extern "C" void* aligned_alloc(size_t alignment, size_t size)
{
    return hand_out(size, [alignment, size] { return __libc_memalign(alignment, size); });
}

extern "C" void free(void* block)
{
    if (block != NULL) {
        if (armed)
            frees++;
        untrack(block);
    }
    __libc_free(block);
}

namespace test {

AllocationWatch::AllocationWatch()
{
    arm(-1, false);
}

AllocationWatch::~AllocationWatch()
{
    armed = false;
}

int AllocationWatch::Requests() const
{
    return requests;
}

std::vector<size_t> AllocationWatch::Sizes() const
{
    return std::vector<size_t>(sizes, sizes + (requests < kKeptSizes ? requests : kKeptSizes));
}

int AllocationWatch::Frees() const
{
    return frees;
}

FailingAllocator::FailingAllocator(int refuseAt)
{
    arm(refuseAt, true);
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
