// Watches the heap: while an AllocationWatch lives, every allocation and free made on its
// thread is recorded. A program that links this replaces the C library's allocator entry
// points, which the sanitizers also replace, so it is not built with them.
#ifndef ALLOCATION_WATCH_H
#define ALLOCATION_WATCH_H

#include <stddef.h>

#include <vector>

namespace test {

class AllocationWatch {
public:
    AllocationWatch();
    ~AllocationWatch();

    int Requests() const;
    // The sizes of the first 16 requests, in order.
    std::vector<size_t> Sizes() const;
    int Frees() const;

private:
    AllocationWatch(const AllocationWatch&);
    AllocationWatch& operator=(const AllocationWatch&);
};

} // namespace test

#endif
