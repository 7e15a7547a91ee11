/*
 * Records the heap traffic of one thread by standing in for the C library's allocator entry points
 * and passing each call on to its __libc_ counterpart. Constructing a watch zeroes the counters
 * and arms the hooks; destroying it disarms them. The state belongs to the thread and not to the
 * object, so only one watch at a time may live on a thread.
 */
#include "AllocationWatch.h"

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

thread_local bool armed = false;
thread_local size_t sizes[kKeptSizes];
thread_local int requests = 0;
thread_local int frees = 0;

void note_request(size_t size)
{
    if (!armed)
        return;
    // Later requests are still counted: after twenty, requests is 20 and sizes holds the first
    // sixteen.
    if (requests < kKeptSizes)
        sizes[requests] = size;
    requests++;
}

} // namespace

extern "C" void* malloc(size_t size)
{
    note_request(size);
    return __libc_malloc(size);
}

extern "C" void* calloc(size_t count, size_t size)
{
    note_request(count * size);
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, size_t size)
{
    note_request(size);
    return __libc_realloc(block, size);
}

extern "C" void* aligned_alloc(size_t alignment, size_t size)
{
    note_request(size);
    return __libc_memalign(alignment, size);
}

extern "C" void free(void* block)
{
    if (armed && block != NULL)
        frees++;
    __libc_free(block);
}

namespace test {

AllocationWatch::AllocationWatch()
{
    requests = 0;
    frees = 0;
    armed = true;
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
    // Entries past requests may be left from an earlier watch, so the range stops there.
    return std::vector<size_t>(sizes, sizes + (requests < kKeptSizes ? requests : kKeptSizes));
}

int AllocationWatch::Frees() const
{
    return frees;
}

} // namespace test
