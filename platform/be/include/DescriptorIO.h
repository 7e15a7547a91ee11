// A file descriptor as a positioned stream, read and written at positions (pread and
// pwrite), so that it needs no seek of its own and leaves the descriptor's offset alone.
#ifndef _DESCRIPTOR_IO_H
#define _DESCRIPTOR_IO_H

#include <DataIO.h>

class BDescriptorIO : public BPositionIO {
public:
    // Position 0 of the stream is byte start of the file. An owned descriptor is closed with
    // the stream.
    BDescriptorIO(int descriptor, bool owned, off_t start = 0);
    virtual ~BDescriptorIO();

    [[nodiscard]] virtual ssize_t ReadAt(off_t position, void* buffer, size_t size);
    // Every byte is written, or the write fails with the system's cause: a disk that fills
    // or a file-size limit reached part way is a failure of the stream, not a short count
    // for the writer to take for something else.
    [[nodiscard]] virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size);
    virtual off_t Seek(off_t position, uint32 seekMode);
    virtual off_t Position() const;
    virtual status_t SetSize(off_t size);
    [[nodiscard]] virtual status_t GetSize(off_t* size) const;

    int Descriptor() const { return fd; }
    // The first failure of the system met by a read, a write or a resize, or B_OK: what an
    // error message names as the cause, whatever a translator made of it.
    status_t FirstError() const { return firstError; }

private:
    status_t Failed(int error);

    int fd;
    bool owned;
    off_t start;
    off_t position;
    status_t firstError;
};

#endif
