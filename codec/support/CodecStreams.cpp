#include "CodecStreams.h"

namespace Codec {

Result<> write_all(BPositionIO& target, const void* data, size_t size, status_t shortStatus,
    const char* what)
{
    ssize_t written = target.Write(data, size);
    if (written < 0)
        return Failure((status_t)written);
    if ((size_t)written == size)
        return Result<>();
    return Failure(shortStatus, "the target took %s of the %s of %s", grouped((uint64)written).text,
        byte_count(size).text, what);
}

} // namespace Codec
