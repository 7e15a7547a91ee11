// Faults for the fuzz drivers to inject, chosen by the input itself: an input that ends in
// the six bytes KIND, PARAMETER (two bytes, little-endian) and "FLT" runs with its streams
// faulting that way, and those six bytes are no part of the data. Any other input runs
// without faults.
#ifndef FAULT_PLAN_H
#define FAULT_PLAN_H

#include <DataIO.h>

#include "FilterStream.h"

#include <stddef.h>
#include <stdint.h>

namespace fuzz {

struct FaultPlan {
    enum Kind : uint8_t {
        kNone,
        kLimitReads,  // every read of the source moves at most PARAMETER bytes (at least 1)
        kLimitWrites, // every write to the target moves at most PARAMETER bytes (at least 1)
        kFailRead,    // the source's read number PARAMETER (0 is the first) fails
        kFailWrite,   // the target's write number PARAMETER fails
        kShortRead,   // the source's read number PARAMETER moves half of what was asked
        kShortWrite,  // the target's write number PARAMETER moves half of what was asked
        kKinds,
    };
    Kind kind = kNone;
    uint16_t parameter = 0;
};

// The plan at the end of the input; size then no longer counts the six bytes of the plan.
FaultPlan take_fault_plan(const uint8_t* data, size_t& size);

// A stream over another one that applies the plan's faults of its side (reads for a source,
// writes for a target) and remembers whether one of them changed a call's outcome.
class PlannedStream : public test::FilterStream {
public:
    PlannedStream(BPositionIO& inner, const FaultPlan& plan);

    bool Faulted() const { return faulted; }

protected:
    virtual ssize_t Admit(bool write, off_t position, size_t size);

private:
    FaultPlan plan;
    int reads;
    int writes;
    bool faulted;
};

} // namespace fuzz

#endif
