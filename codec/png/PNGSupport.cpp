// The bridge between libspng and the platform's streams, and libspng's errors as platform
// statuses.
#include "PNGPrivate.h"

#include <Errors.h>

namespace PNG {

const uint8 kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

int read_from_stream(spng_ctx*, void* user, void* buffer, size_t length)
{
    StreamBridge* bridge = static_cast<StreamBridge*>(user);
    uint8* out = static_cast<uint8*>(buffer);
    while (length > 0) {
        ssize_t got = bridge->stream->Read(out, length);
        if (got < 0) {
            bridge->streamStatus = (status_t)got;
            return SPNG_IO_ERROR;
        }
        if (got == 0) {
            bridge->reachedEnd = true;
            return SPNG_IO_EOF;
        }
        out += got;
        length -= (size_t)got;
    }
    return 0;
}

// A write that the target takes only in part ends the encoding: a PNG is no use torn.
int write_to_stream(spng_ctx*, void* user, void* buffer, size_t length)
{
    StreamBridge* bridge = static_cast<StreamBridge*>(user);
    ssize_t put = bridge->stream->Write(buffer, length);
    if (put < 0) {
        bridge->streamStatus = (status_t)put;
        return SPNG_IO_ERROR;
    }
    if ((size_t)put != length) {
        bridge->shortWrite = true;
        return SPNG_IO_ERROR;
    }
    return 0;
}

[[nodiscard]] status_t status_from_spng(int error, const StreamBridge* bridge)
{
    if (error == SPNG_OK)
        return B_OK;
    if (bridge != NULL && bridge->streamStatus < B_OK)
        return bridge->streamStatus;
    if (bridge != NULL && bridge->shortWrite)
        return B_IO_ERROR;
    switch (error) {
    case SPNG_ESIGNATURE:
        return B_NO_TRANSLATOR;
    case SPNG_EUSER_WIDTH:
    case SPNG_EUSER_HEIGHT:
    case SPNG_ECHUNK_LIMITS:
        return B_BAD_VALUE;
    case SPNG_EMEM:
        return B_NO_MEMORY;
    default:
        // Everything else is a PNG that is damaged or ends too early.
        return B_BAD_DATA;
    }
}

} // namespace PNG
