#include "CodecStreams.h"

namespace Codec {

Failure write_failure(ssize_t written, size_t size, status_t shortStatus, const char* what)
{
    if (written < 0)
        return Failure((status_t)written);
    return Failure(shortStatus, "the target took %s of the %s of %s", grouped((uint64)written).text,
        byte_count(size).text, what);
}

} // namespace Codec
