// A heap that says no: while a FailingAllocator lives, the heap requests made on its thread
// are counted and the one numbered failAt (0 is the first) is refused, as a full heap
// refuses it, and the blocks handed out meanwhile are tracked until they are freed. A
// program that links this replaces the C library's allocator entry points, which the
// sanitizers also replace, so it is not built with them.
#ifndef FAILING_ALLOCATOR_H
#define FAILING_ALLOCATOR_H

namespace test {

class FailingAllocator {
public:
    explicit FailingAllocator(int failAt);
    ~FailingAllocator();

    int Requests() const;
    bool Refused() const;
    // Blocks handed out while this watch lived and not freed yet.
    int Live() const;

private:
    FailingAllocator(const FailingAllocator&);
    FailingAllocator& operator=(const FailingAllocator&);
};

} // namespace test

#endif
