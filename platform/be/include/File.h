// A file on disk as a positioned stream.
#ifndef _FILE_H
#define _FILE_H

#include <DataIO.h>
#include <StorageDefs.h>

class BFile : public BPositionIO {
public:
    BFile();
    BFile(const char* path, uint32 openMode);
    virtual ~BFile();

    // openMode is B_READ_ONLY, B_WRITE_ONLY or B_READ_WRITE, or'ed with B_CREATE_FILE,
    // B_ERASE_FILE, B_FAIL_IF_EXISTS and B_OPEN_AT_END. Directories cannot be opened.
    status_t SetTo(const char* path, uint32 openMode);
    void Unset();
    status_t InitCheck() const;

    bool IsReadable() const;
    bool IsWritable() const;

    virtual ssize_t Read(void* buffer, size_t size);
    virtual ssize_t Write(const void* buffer, size_t size);
    virtual ssize_t ReadAt(off_t position, void* buffer, size_t size);
    virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size);
    virtual off_t Seek(off_t position, uint32 seekMode);
    virtual off_t Position() const;
    virtual status_t SetSize(off_t size);
    virtual status_t GetSize(off_t* size) const;

private:
    int fd;
    uint32 mode;
    status_t initStatus;
};

#endif
