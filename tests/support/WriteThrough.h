// A filter that passes every call on to its stream and says so (BWriteThroughFilter), as the
// roster's watch on a translator's target does; it counts the writes made past it in place.
#ifndef TEST_WRITE_THROUGH_H
#define TEST_WRITE_THROUGH_H

#include <DataIO.h>

namespace test {

class WriteThrough : public BPositionIO, public BWriteThroughFilter {
public:
    explicit WriteThrough(BPositionIO* next) : next(next) {}

    ssize_t ReadAt(off_t position, void* buffer, size_t size) override
    {
        return next->ReadAt(position, buffer, size);
    }
    ssize_t WriteAt(off_t position, const void* buffer, size_t size) override
    {
        return next->WriteAt(position, buffer, size);
    }
    off_t Seek(off_t position, uint32 mode) override { return next->Seek(position, mode); }
    off_t Position() const override { return next->Position(); }
    status_t SetSize(off_t size) override { return next->SetSize(size); }
    status_t GetSize(off_t* size) const override { return next->GetSize(size); }
    BPositionIO* WritesGoTo() const override { return next; }
    void NoteWrittenInPlace() override { notes++; }

    BPositionIO* next;
    int notes = 0;
};

} // namespace test

#endif
