/*
 * Numbers and logs each read and write that FilterStream puts to Admit, then answers with an error
 * status or the bytes that may move. Seek and SetSize do not pass through Admit, so they take no
 * number.
 */
#include "FaultStream.h"

#include <string.h>

namespace test {

FaultStream::FaultStream()
    : FilterStream(memory), calls(0), faultCall(-1), fault(kNone), failStatus(B_IO_ERROR),
      sticky(false), readLimit(0), writeLimit(0)
{
}

// The contents go straight into memory, past Admit, so the first call made on the stream is still
// number 0.
FaultStream::FaultStream(const std::vector<uint8>& contents) : FaultStream()
{
    // A heap stream takes every byte or fails for want of memory, which ends the test anyway.
    if (!contents.empty())
        (void)memory.WriteAt(0, contents.data(), contents.size());
}

void FaultStream::InjectAt(int callIndex, Fault newFault, status_t status, bool isSticky)
{
    faultCall = callIndex;
    fault = newFault;
    failStatus = status;
    sticky = isSticky;
}

std::vector<uint8> FaultStream::Contents() const
{
    const uint8* bytes = static_cast<const uint8*>(memory.Buffer());
    return std::vector<uint8>(bytes, bytes + memory.BufferLength());
}

ssize_t FaultStream::Admit(bool write, off_t position, size_t size)
{
    int call = calls++;
    log.push_back(Call{write, position, size});
    size_t limit = write ? writeLimit : readLimit;
    // A limit of 0 means no limit.
    size_t allowed = limit != 0 && size > limit ? limit : size;
    bool hit = faultCall >= 0 && (call == faultCall || (sticky && call > faultCall));
    if (hit && fault == kFail)
        return failStatus;
    // Of 9 bytes 4 move; of 2 or 1, none.
    if (hit && fault == kShort)
        allowed = size > 0 ? (size - 1) / 2 : 0;
    return (ssize_t)allowed;
}

} // namespace test
