// An output that cannot seek (a pipe, a device, a terminal), as a positioned stream. Writes
// are held in memory, where a writer may go back over them, until they pass a limit; from
// then on they go out in order, and a write anywhere but at the end is refused.
#ifndef SEQUENTIAL_OUTPUT_H
#define SEQUENTIAL_OUTPUT_H

#include <DataIO.h>

class SequentialOutput : public BPositionIO {
public:
    static const size_t kHoldLimit = 16 * 1024 * 1024;

    // The descriptor stays the caller's.
    explicit SequentialOutput(int descriptor, size_t holdLimit = kHoldLimit);
    virtual ~SequentialOutput();

    virtual ssize_t ReadAt(off_t position, void* buffer, size_t size);
    virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size);
    virtual off_t Seek(off_t position, uint32 seekMode);
    virtual off_t Position() const;

    // Writes whatever is still held; the first failure of the system, if any.
    status_t Finish();
    status_t FirstError() const { return firstError; }

private:
    status_t Send(const void* data, size_t size);
    status_t Spill();

    int fd;
    size_t holdLimit;
    BMallocIO held;
    bool spilled;
    off_t sent;
    off_t position;
    status_t firstError;
};

#endif
