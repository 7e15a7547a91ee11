// Byte streams: the sequential BDataIO, the positioned BPositionIO and two memory streams.
#ifndef _DATA_IO_H
#define _DATA_IO_H

#include <SupportDefs.h>

// A stream that moves bytes in order. Read and Write return the number of bytes moved
// (possibly fewer than asked) or a negative status.
class BDataIO {
public:
    BDataIO();
    virtual ~BDataIO();

    [[nodiscard]] virtual ssize_t Read(void* buffer, size_t size);
    [[nodiscard]] virtual ssize_t Write(const void* buffer, size_t size);

    // Loop until the whole size has moved; a stream that ends first gives B_IO_ERROR.
    [[nodiscard]] status_t ReadExactly(void* buffer, size_t size, size_t* bytesRead = NULL);
    [[nodiscard]] status_t WriteExactly(const void* buffer, size_t size,
        size_t* bytesWritten = NULL);

private:
    BDataIO(const BDataIO&);
    BDataIO& operator=(const BDataIO&);
};

// A stream with a position. Read and Write go through ReadAt and WriteAt at the current
// position and advance it by what was moved.
class BPositionIO : public BDataIO {
public:
    BPositionIO();
    virtual ~BPositionIO();

    [[nodiscard]] virtual ssize_t Read(void* buffer, size_t size);
    [[nodiscard]] virtual ssize_t Write(const void* buffer, size_t size);

    [[nodiscard]] virtual ssize_t ReadAt(off_t position, void* buffer, size_t size) = 0;
    [[nodiscard]] virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size) = 0;

    // whence is SEEK_SET, SEEK_CUR or SEEK_END; returns the new position or a negative status.
    virtual off_t Seek(off_t position, uint32 seekMode) = 0;
    virtual off_t Position() const = 0;

    virtual status_t SetSize(off_t size);
    [[nodiscard]] virtual status_t GetSize(off_t* size) const;
};

// A stream over a caller's fixed buffer; it never grows. A const buffer is read-only.
class BMemoryIO : public BPositionIO {
public:
    BMemoryIO(void* data, size_t length);
    BMemoryIO(const void* data, size_t length);
    virtual ~BMemoryIO();

    [[nodiscard]] virtual ssize_t Read(void* buffer, size_t size);
    [[nodiscard]] virtual ssize_t Write(const void* buffer, size_t size);
    [[nodiscard]] virtual ssize_t ReadAt(off_t position, void* buffer, size_t size);
    [[nodiscard]] virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size);
    virtual off_t Seek(off_t position, uint32 seekMode);
    virtual off_t Position() const;
    virtual status_t SetSize(off_t size);

    // The bytes the stream reads (BufferLength() of them), for code that knows it has a
    // BMemoryIO: it may read them where they lie instead of copying them out. Never written.
    const void* Buffer() const;
    size_t BufferLength() const;

private:
    bool readOnly;
    char* buffer;
    size_t length;
    size_t bufferSize;
    off_t position;
};

// A stream over a heap buffer that grows as it is written: it doubles, so that appending
// stays linear. Its thread keeps the buffer of the last one destroyed (up to 4 MiB) for the
// next one to start with.
class BMallocIO : public BPositionIO {
public:
    BMallocIO();
    virtual ~BMallocIO();

    [[nodiscard]] virtual ssize_t Read(void* buffer, size_t size);
    [[nodiscard]] virtual ssize_t Write(const void* buffer, size_t size);
    [[nodiscard]] virtual ssize_t ReadAt(off_t position, void* buffer, size_t size);
    [[nodiscard]] virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size);
    virtual off_t Seek(off_t position, uint32 seekMode);
    virtual off_t Position() const;
    virtual status_t SetSize(off_t size);

    void SetBlockSize(size_t blockSize);
    const void* Buffer() const;
    size_t BufferLength() const;

    // Lengthens the stream at its end by size bytes left as the heap has them and gives
    // where they lie, so that a writer that fills every one of them writes in place, without
    // a Write's copy or SetSize's clearing. The position moves to the new end. B_NOT_ALLOWED
    // when the position is not the end, B_NO_MEMORY when the buffer cannot grow, B_BAD_VALUE
    // for a null span: the stream is then unchanged. span is aligned as the old length is,
    // to 16 bytes (the buffer is malloc's).
    [[nodiscard]] status_t AppendUncleared(size_t size, void** span);

private:
    [[nodiscard]] status_t Reserve(size_t size);
    // Room through at + size, that end in end; B_NO_MEMORY past what a stream can hold.
    [[nodiscard]] status_t ReserveThrough(uint64 at, size_t size, uint64* end);

    size_t blockSize;
    size_t mallocSize;
    size_t length;
    char* data;
    off_t position;
};

// Implemented by a filter stream whose every write goes on, unchanged, to one stream of its
// own, for writers that fill room in place at a BMallocIO's end (AppendUncleared): they may
// append to the stream behind the filter, which must then count as written through it.
class BWriteThroughFilter {
public:
    // The stream the filter's writes go on to; never null.
    virtual BPositionIO* WritesGoTo() const = 0;
    // Called by a writer that wrote to WritesGoTo() in place, past the filter.
    virtual void NoteWrittenInPlace() = 0;

protected:
    ~BWriteThroughFilter() = default;
};

#endif
