// Streams over a file descriptor: one with positions for files, and one for pipes, devices
// and terminals that holds what is written until it grows large and then writes in order.
#ifndef TRANSLATE_DESCRIPTOR_IO_H
#define TRANSLATE_DESCRIPTOR_IO_H

#include <DataIO.h>

// A file read and written at positions (pread and pwrite), so that it needs no seek of its
// own. It remembers the first failure of the system, for the message that names its cause.
class DescriptorIO : public BPositionIO {
public:
    // Position 0 of the stream is byte `start` of the file. An owned descriptor is closed
    // with the stream.
    DescriptorIO(int fd, bool owned, off_t start = 0);
    virtual ~DescriptorIO();

    virtual ssize_t ReadAt(off_t position, void* buffer, size_t size);
    virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size);
    virtual off_t Seek(off_t position, uint32 seekMode);
    virtual off_t Position() const;
    virtual status_t SetSize(off_t size);
    virtual status_t GetSize(off_t* size) const;

    int Descriptor() const { return fd; }
    status_t FirstError() const { return firstError; }

private:
    status_t Failed(int error);

    int fd;
    bool owned;
    off_t start;
    off_t position;
    status_t firstError;
};

// An output that cannot seek. Writes are held in memory, where the translator may go back
// over them, until they pass holdLimit; from then on they go out in order, and a write
// anywhere but at the end is refused.
class SequentialOutput : public BPositionIO {
public:
    static const size_t kHoldLimit = 16 * 1024 * 1024;

    explicit SequentialOutput(int fd, size_t holdLimit = kHoldLimit);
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
