#include "FaultPlan.h"

#include <string.h>

namespace fuzz {

namespace {

const uint8_t kPlanMark[3] = {'F', 'L', 'T'};
const size_t kPlanSize = 6;

} // namespace

FaultPlan take_fault_plan(const uint8_t* data, size_t& size)
{
    FaultPlan plan;
    if (size < kPlanSize || memcmp(data + size - 3, kPlanMark, 3) != 0)
        return plan;
    const uint8_t* trailer = data + size - kPlanSize;
    plan.kind = (FaultPlan::Kind)(trailer[0] % FaultPlan::kKinds);
    plan.parameter = (uint16_t)(trailer[1] | trailer[2] << 8);
    size -= kPlanSize;
    return plan;
}

PlannedStream::PlannedStream(BPositionIO& inner, const FaultPlan& plan)
    : inner(inner), plan(plan), reads(0), writes(0), faulted(false)
{
}

ssize_t PlannedStream::Allowed(bool write, size_t size)
{
    int call = write ? writes++ : reads++;
    FaultPlan::Kind limit = write ? FaultPlan::kLimitWrites : FaultPlan::kLimitReads;
    FaultPlan::Kind fail = write ? FaultPlan::kFailWrite : FaultPlan::kFailRead;
    FaultPlan::Kind cut = write ? FaultPlan::kShortWrite : FaultPlan::kShortRead;
    size_t allowed = size;
    if (plan.kind == limit) {
        size_t most = plan.parameter > 0 ? plan.parameter : 1;
        allowed = size < most ? size : most;
    } else if (plan.kind == fail && call == plan.parameter) {
        faulted = true;
        return -1;
    } else if (plan.kind == cut && call == plan.parameter && size > 0) {
        allowed = size / 2;
    }
    faulted = faulted || allowed < size;
    return (ssize_t)allowed;
}

ssize_t PlannedStream::ReadAt(off_t position, void* buffer, size_t size)
{
    ssize_t allowed = Allowed(false, size);
    if (allowed < 0)
        return B_IO_ERROR;
    return inner.ReadAt(position, buffer, (size_t)allowed);
}

ssize_t PlannedStream::WriteAt(off_t position, const void* buffer, size_t size)
{
    ssize_t allowed = Allowed(true, size);
    if (allowed < 0)
        return B_IO_ERROR;
    return inner.WriteAt(position, buffer, (size_t)allowed);
}

off_t PlannedStream::Seek(off_t position, uint32 seekMode)
{
    return inner.Seek(position, seekMode);
}

off_t PlannedStream::Position() const
{
    return inner.Position();
}

status_t PlannedStream::SetSize(off_t size)
{
    return inner.SetSize(size);
}

} // namespace fuzz
