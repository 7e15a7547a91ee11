// A file on disk as a positioned stream.
#ifndef _FILE_H
#define _FILE_H

#include <DataIO.h>
#include <StorageDefs.h>

struct stat;

class BFile : public BPositionIO {
public:
    BFile();
    BFile(const char* path, uint32 openMode);
    virtual ~BFile();

    // openMode is B_READ_ONLY, B_WRITE_ONLY or B_READ_WRITE, or'ed with B_CREATE_FILE,
    // B_ERASE_FILE, B_FAIL_IF_EXISTS and B_OPEN_AT_END. Directories cannot be opened.
    // Opening read-only never waits: a FIFO without a writer or a device that would block
    // opens at once (and reads from it then block only while a writer is connected). A
    // write-only FIFO still waits for its reader, as the system's open does.
    [[nodiscard]] status_t SetTo(const char* path, uint32 openMode);
    void Unset();
    [[nodiscard]] status_t InitCheck() const;

    bool IsReadable() const;
    bool IsWritable() const;

    // The open file's own status record (what it is, its owner, size and modes).
    [[nodiscard]] status_t GetStat(struct stat* info) const;
    // Waits until everything written has reached the storage device.
    [[nodiscard]] status_t Sync();

    [[nodiscard]] virtual ssize_t Read(void* buffer, size_t size);
    [[nodiscard]] virtual ssize_t Write(const void* buffer, size_t size);
    [[nodiscard]] virtual ssize_t ReadAt(off_t position, void* buffer, size_t size);
    [[nodiscard]] virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size);
    virtual off_t Seek(off_t position, uint32 seekMode);
    virtual off_t Position() const;
    [[nodiscard]] virtual status_t SetSize(off_t size);
    [[nodiscard]] virtual status_t GetSize(off_t* size) const;

private:
    int fd;
    uint32 mode;
    status_t initStatus;
};

#endif
