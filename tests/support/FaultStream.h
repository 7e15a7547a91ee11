// A stream for driving error paths: it wraps a real memory stream and, at chosen calls,
// fails with a status, delivers fewer bytes than asked or accepts fewer than offered.
#ifndef FAULT_STREAM_H
#define FAULT_STREAM_H

#include <DataIO.h>

#include <vector>

namespace test {

class FaultStream : public BPositionIO {
public:
    enum Fault {
        kNone,
        kFail,  // the call returns failStatus and moves nothing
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

    virtual ssize_t ReadAt(off_t position, void* buffer, size_t size);
    virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size);
    virtual off_t Seek(off_t position, uint32 seekMode);
    virtual off_t Position() const;
    virtual status_t SetSize(off_t size);

private:
    // The fault for the call now starting, and how many bytes it may move.
    Fault NextFault(bool write, off_t position, size_t size, size_t limit, size_t* allowed);

    BMallocIO memory;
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
