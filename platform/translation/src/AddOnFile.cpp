// The checks on an add-on file that come before dlopen: a regular file, an ELF shared object
// of this process's kind, and every segment within the file.
#include "AddOnFile.h"

#include <Errors.h>

#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

typedef ElfW(Ehdr) ElfHeader;
typedef ElfW(Phdr) ProgramHeader;

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
const unsigned char kHostData = ELFDATA2LSB;
#else
const unsigned char kHostData = ELFDATA2MSB;
#endif
// Follows the pointer size of this process: 8-byte pointers select ELFCLASS64, because a process
// can load only objects of its own word size.
const unsigned char kHostClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;

// Builds a failed check. Success is a default-constructed AddOnFileCheck, whose status is already
// B_OK.
AddOnFileCheck refusal(status_t status, const std::string& problem)
{
    AddOnFileCheck check;
    check.status = status;
    check.problem = problem;
    return check;
}

// Exactly size bytes at offset, or false.
bool read_at(int descriptor, uint64 offset, void* buffer, size_t size)
{
    char* bytes = static_cast<char*>(buffer);
    while (size > 0) {
        // pread may deliver fewer bytes than asked for, so the loop moves on by what it got and
        // asks for the rest.
        ssize_t got = pread(descriptor, bytes, size, (off_t)offset);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the end of the file. Treating it as failure keeps the loop from spinning if
        // the file shrinks after its size was taken.
        if (got <= 0)
            return false;
        bytes += got;
        offset += (uint64)got;
        size -= (size_t)got;
    }
    return true;
}

// True when [offset, offset + size) lies within a file of fileSize bytes.
bool within(uint64 offset, uint64 size, uint64 fileSize)
{
    // Subtracts instead of adding offset and size, since that sum could wrap around. In a 100-byte
    // file, offset 90 with size 20 fails because 20 is more than the 10 bytes left; the first test
    // keeps the subtraction from going below zero.
    return offset <= fileSize && size <= fileSize - offset;
}

// The order of the tests matters. The caller guarantees only the identification bytes, so those
// are judged first, and the size test comes before any later header field is used.
AddOnFileCheck check_header(const ElfHeader& header, uint64 fileSize)
{
    const unsigned char* ident = header.e_ident;
    if (ident[EI_MAG0] != ELFMAG0 || ident[EI_MAG1] != ELFMAG1 || ident[EI_MAG2] != ELFMAG2 ||
        ident[EI_MAG3] != ELFMAG3)
        return refusal(B_BAD_DATA, "not an ELF file");
    if (ident[EI_CLASS] != kHostClass || ident[EI_DATA] != kHostData)
        return refusal(B_BAD_DATA, "an ELF file of another word size or byte order");
    if (fileSize < sizeof(ElfHeader))
        return refusal(B_BAD_DATA, "cut short inside its ELF header");
    if (header.e_type != ET_DYN)
        return refusal(B_BAD_DATA, "an ELF file but not a shared object");
    // The entry size must match exactly because the table is later read straight into an array of
    // ProgramHeader.
    if (header.e_phnum == 0 || header.e_phentsize != sizeof(ProgramHeader))
        return refusal(B_BAD_DATA, "a shared object without program headers");
    // With 64-bit headers of 56 bytes, three entries at offset 64 end at byte 232, so a 200-byte
    // file is refused here.
    if (!within(header.e_phoff, (uint64)header.e_phnum * sizeof(ProgramHeader), fileSize))
        return refusal(B_BAD_DATA, "cut short before the end of its program headers");
    return AddOnFileCheck();
}

AddOnFileCheck check_segments(const std::vector<ProgramHeader>& segments, uint64 fileSize)
{
    bool loadable = false;
    for (const ProgramHeader& segment : segments) {
        loadable = loadable || segment.p_type == PT_LOAD;
        // Segments of every type are checked, not just loadable ones. The size in the file counts,
        // not the size in memory, which may be larger because the loader fills the remainder with
        // zeros.
        if (within(segment.p_offset, segment.p_filesz, fileSize))
            continue;
        char problem[128];
        snprintf(problem, sizeof(problem),
            "cut short: a segment runs to byte %llu of a %llu-byte file",
            (unsigned long long)segment.p_offset + (unsigned long long)segment.p_filesz,
            (unsigned long long)fileSize);
        return refusal(B_BAD_DATA, problem);
    }
    if (!loadable)
        return refusal(B_BAD_DATA, "a shared object without a loadable segment");
    return AddOnFileCheck();
}

AddOnFileCheck check_open_file(int descriptor)
{
    struct stat info;
    // Asks the open descriptor rather than the path, so the size and the bytes read later belong
    // to the same file even if the path is replaced meanwhile.
    if (fstat(descriptor, &info) != 0) {
        status_t status = status_from_errno(errno);
        return refusal(status, status_description(status));
    }
    if (!S_ISREG(info.st_mode))
        return refusal(B_NOT_ALLOWED, "not a regular file");
    uint64 fileSize = (uint64)info.st_size;
    if (fileSize < EI_NIDENT)
        return refusal(B_BAD_DATA, "too short for an ELF file");
    // What a file shorter than the header lacks stays zero, and check_header refuses it.
    ElfHeader header = {};
    if (!read_at(descriptor, 0, &header, fileSize < sizeof(header) ? fileSize : sizeof(header)))
        return refusal(B_IO_ERROR, "its ELF header cannot be read");
    AddOnFileCheck check = check_header(header, fileSize);
    if (check.status != B_OK)
        return check;
    // The count is a nonzero 16-bit value and check_header has found the whole table within the
    // file, so this allocation stays small and a short read below means the read itself failed.
    std::vector<ProgramHeader> segments(header.e_phnum);
    if (!read_at(descriptor, header.e_phoff, segments.data(),
            segments.size() * sizeof(ProgramHeader)))
        return refusal(B_IO_ERROR, "its program headers cannot be read");
    return check_segments(segments, fileSize);
}

} // namespace

AddOnFileCheck check_add_on_file(const char* path)
{
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        status_t status = status_from_errno(errno);
        return refusal(status, std::string("cannot be opened: ") + status_description(status));
    }
    AddOnFileCheck check = check_open_file(descriptor);
    close(descriptor);
    return check;
}
