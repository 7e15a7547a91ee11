// Reading a stream in full at a position, for every codec's reader: a stream may move fewer
// bytes than asked and then more, so one ReadAt does not settle what is there.
#ifndef BITS_STREAM_READS_H
#define BITS_STREAM_READS_H

#include <DataIO.h>
#include <SupportDefs.h>

namespace Bits {

// Reads size bytes at position, reading on after a read that moves part; fewer only where
// the stream ends. A negative status of the stream is passed on.
[[nodiscard]] inline ssize_t read_at_fully(BPositionIO& stream, off_t position, uint8* buffer,
    size_t size)
{
    size_t done = 0;
    while (done < size) {
        ssize_t got = stream.ReadAt(position + (off_t)done, buffer + done, size - done);
        if (got < 0)
            return got;
        if (got == 0)
            break;
        done += (size_t)got;
    }
    return (ssize_t)done;
}

} // namespace Bits

#endif
