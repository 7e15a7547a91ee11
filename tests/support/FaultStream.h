// A stream for driving error paths: it wraps a real memory stream and, at chosen calls,
// fails with a status, delivers fewer bytes than asked or accepts fewer than offered.
#ifndef FAULT_STREAM_H
#define FAULT_STREAM_H

#include <DataIO.h>

#include <vector>

#include "FilterStream.h"

namespace test {

// The heap stream under a FaultStream: a base of its own, so that it is made before the
// filter over it.
struct FaultStreamMemory {
    BMallocIO memory;
};

class FaultStream : private FaultStreamMemory, public FilterStream {
public:
    enum Fault {
        kNone,
        kFail,  // the call returns failStatus (an error, below 0) and moves nothing
        kShort, // a read or write moves half of what was asked (at least one byte less)
    };

    FaultStream();
    // A stream that reads the given bytes.
    explicit FaultStream(const std::vector<uint8>& contents);

    // Injects fault at the call numbered callIndex (0 is the first Read, Write, ReadAt or
    // WriteAt); with sticky, at that call and every later one.
    void InjectAt(int callIndex, Fault fault, status_t failStatus = B_IO_ERROR,
        bool sticky = false);
    // Every read (or write) moves at most limit bytes per call.
    void LimitReads(size_t limit) { readLimit = limit; }
    void LimitWrites(size_t limit) { writeLimit = limit; }

    // One ReadAt or WriteAt as it was asked for, whatever it then moved.
    struct Call {
        bool write;
        off_t position;
        size_t size;
    };

    int Calls() const { return calls; }
    const std::vector<Call>& Log() const { return log; }
    std::vector<uint8> Contents() const;

protected:
    virtual ssize_t Admit(bool write, off_t position, size_t size);

private:
    int calls;
    int faultCall;
    Fault fault;
    status_t failStatus;
    bool sticky;
    size_t readLimit;
    size_t writeLimit;
    std::vector<Call> log;
};

} // namespace test

#endif
