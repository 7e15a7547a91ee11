// A stream over another one that decides, call by call, how many bytes a read or a write may
// move, or that it fails; positions and sizes are the inner stream's. The fault streams of the
// tests and of the fuzz drivers are made on it. Header only, so that the fuzz drivers build
// with it too.
#ifndef FILTER_STREAM_H
#define FILTER_STREAM_H

#include <DataIO.h>

namespace test {

class FilterStream : public BPositionIO {
public:
    explicit FilterStream(BPositionIO& inner) : inner(inner) {}

    virtual ssize_t ReadAt(off_t position, void* buffer, size_t size)
    {
        ssize_t allowed = Admit(false, position, size);
        return allowed < 0 ? allowed : inner.ReadAt(position, buffer, (size_t)allowed);
    }
    virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size)
    {
        ssize_t allowed = Admit(true, position, size);
        return allowed < 0 ? allowed : inner.WriteAt(position, buffer, (size_t)allowed);
    }
    virtual off_t Seek(off_t position, uint32 seekMode) { return inner.Seek(position, seekMode); }
    virtual off_t Position() const { return inner.Position(); }
    virtual status_t SetSize(off_t size) { return inner.SetSize(size); }

protected:
    // How many of the size bytes that the call asks for it may move, or the error status
    // (below 0) that it fails with, moving nothing.
    virtual ssize_t Admit(bool write, off_t position, size_t size) = 0;

private:
    BPositionIO& inner;
};

} // namespace test

#endif
