/*
 * Cuts a fault plan off the end of an input and carries it out in Admit, which numbers reads and
 * writes apart and answers each call with the bytes to let through or an error.
 */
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
    // Trailer bytes 10, 2, 0 give 10 % 7 = 3, kFailRead, with parameter 2: the third read fails.
    plan.kind = (FaultPlan::Kind)(trailer[0] % FaultPlan::kKinds);
    plan.parameter = (uint16_t)(trailer[1] | trailer[2] << 8);
    size -= kPlanSize;
    return plan;
}

PlannedStream::PlannedStream(BPositionIO& inner, const FaultPlan& plan)
    : FilterStream(inner), plan(plan), reads(0), writes(0), faulted(false)
{
}

ssize_t PlannedStream::Admit(bool write, off_t, size_t size)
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
        return B_IO_ERROR;
    } else if (plan.kind == cut && call == plan.parameter && size > 0) {
        // A one-byte call is cut to 0 bytes.
        allowed = size / 2;
    }
    // Stays set once set; a limit that shortens nothing does not set it.
    faulted = faulted || allowed < size;
    return (ssize_t)allowed;
}

} // namespace fuzz
