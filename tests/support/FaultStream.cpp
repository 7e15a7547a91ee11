#include "FaultStream.h"

#include <string.h>

namespace test {

FaultStream::FaultStream()
    : calls(0), faultCall(-1), fault(kNone), failStatus(B_IO_ERROR), sticky(false),
      readLimit(0), writeLimit(0)
{
}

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

FaultStream::Fault FaultStream::NextFault(bool write, off_t position, size_t size,
    size_t limit, size_t* allowed)
{
    int call = calls++;
    log.push_back(Call{write, position, size});
    *allowed = limit != 0 && size > limit ? limit : size;
    bool hit = faultCall >= 0 && (call == faultCall || (sticky && call > faultCall));
    if (!hit)
        return kNone;
    if (fault == kShort)
        *allowed = size > 0 ? (size - 1) / 2 : 0;
    return fault;
}

ssize_t FaultStream::ReadAt(off_t position, void* buffer, size_t size)
{
    size_t allowed;
    if (NextFault(false, position, size, readLimit, &allowed) == kFail)
        return failStatus;
    return memory.ReadAt(position, buffer, allowed);
}

ssize_t FaultStream::WriteAt(off_t position, const void* buffer, size_t size)
{
    size_t allowed;
    if (NextFault(true, position, size, writeLimit, &allowed) == kFail)
        return failStatus;
    return memory.WriteAt(position, buffer, allowed);
}

off_t FaultStream::Seek(off_t position, uint32 seekMode)
{
    return memory.Seek(position, seekMode);
}

off_t FaultStream::Position() const
{
    return memory.Position();
}

status_t FaultStream::SetSize(off_t size)
{
    return memory.SetSize(size);
}

} // namespace test
