// The checks on an add-on file that come before dlopen: a regular file, an ELF shared object
// of this process's kind, and every segment within the file; and the description of its
// translators that its notes may carry.
#include "AddOnFile.h"

#include <Errors.h>

#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string.h>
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

AddOnFileIdentity identity_of(const struct stat& info)
{
    AddOnFileIdentity identity;
    identity.device = (uint64)info.st_dev;
    identity.inode = (uint64)info.st_ino;
    identity.size = (uint64)info.st_size;
    identity.changedSeconds = (int64)info.st_ctim.tv_sec;
    identity.changedNanoseconds = (int64)info.st_ctim.tv_nsec;
    return identity;
}

// Bounds on what a note segment may hold, beyond which the description is taken as broken.
const uint64 kMaxNoteSegmentSize = 1 << 20;
const int32 kMaxDescribedTranslators = 256;
const int32 kMaxDescribedFormats = 1024;
const int32 kMaxDescribedSignatures = 64;

uint64 align_up(uint64 value, uint64 alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// A text field that ends within itself.
bool read_text(const char* field, size_t size, std::string& text)
{
    const void* end = memchr(field, '\0', size);
    if (end == NULL)
        return false;
    text.assign(field, static_cast<const char*>(end) - field);
    return true;
}

bool row_is_terminated(const translation_format& row)
{
    return memchr(row.MIME, '\0', sizeof(row.MIME)) != NULL &&
        memchr(row.name, '\0', sizeof(row.name)) != NULL;
}

// count records of Record at offset of a descriptor of size bytes, into records; false when
// they do not lie within it.
template<typename Record>
bool read_records(const uint8* descriptor, uint64 size, uint32 offset, int32 count, int32 limit,
    std::vector<Record>& records)
{
    if (count < 0 || count > limit || offset % 4 != 0 ||
        !within(offset, (uint64)count * sizeof(Record), size))
        return false;
    records.resize((size_t)count);
    if (count > 0)
        memcpy(records.data(), descriptor + offset, (size_t)count * sizeof(Record));
    return true;
}

bool signature_is_believable(const translator_signature& signature)
{
    return signature.length >= 1 && signature.length <= B_TRANSLATOR_SIGNATURE_LENGTH &&
        signature.offset <= B_TRANSLATOR_SIGNATURE_REACH - signature.length;
}

// One translator's note descriptor, which must describe translator index; false when it
// cannot be believed.
bool read_description(const uint8* descriptor, uint64 size, int32 index, TranslatorFacts& facts)
{
    translator_description description;
    if (size < sizeof(description))
        return false;
    memcpy(&description, descriptor, sizeof(description));
    if (description.layout != B_TRANSLATOR_DESCRIPTION_LAYOUT || description.index != index)
        return false;
    facts.version = description.version;
    if (!read_text(description.name, sizeof(description.name), facts.name) ||
        !read_text(description.info, sizeof(description.info), facts.info))
        return false;
    if (!read_records(descriptor, size, description.inputsOffset, description.inputCount,
            kMaxDescribedFormats, facts.inputs) ||
        !read_records(descriptor, size, description.outputsOffset, description.outputCount,
            kMaxDescribedFormats, facts.outputs) ||
        !read_records(descriptor, size, description.signaturesOffset, description.signatureCount,
            kMaxDescribedSignatures, facts.signatures))
        return false;
    for (const std::vector<translation_format>* table : {&facts.inputs, &facts.outputs}) {
        for (const translation_format& row : *table) {
            if (!row_is_terminated(row))
                return false;
        }
    }
    for (const translator_signature& signature : facts.signatures) {
        if (!signature_is_believable(signature))
            return false;
    }
    return true;
}

// The descriptions among the notes of one note segment, appended to described; false when
// one of them cannot be believed.
bool read_note_segment(const std::vector<uint8>& notes, uint64 alignment,
    std::vector<TranslatorFacts>& described)
{
    static const char kOwner[] = B_TRANSLATOR_DESCRIPTION_OWNER;
    uint64 size = notes.size();
    uint64 at = 0;
    while (size - at >= 12) {
        uint32 header[3];
        memcpy(header, notes.data() + at, sizeof(header));
        // The owner follows the 12-byte header, the descriptor and the next note each start
        // at the segment's alignment (an 8-aligned note has no padding after its header).
        uint64 ownerAt = at + sizeof(header);
        uint64 descriptorAt = align_up(ownerAt + header[0], alignment);
        uint64 end = align_up(descriptorAt + header[1], alignment);
        if (!within(ownerAt, header[0], size) || !within(descriptorAt, header[1], size))
            return false;
        end = std::min(end, size);
        if (header[0] == sizeof(kOwner) && header[2] == B_TRANSLATOR_DESCRIPTION_NOTE_TYPE &&
            memcmp(notes.data() + ownerAt, kOwner, sizeof(kOwner)) == 0) {
            if ((int32)described.size() >= kMaxDescribedTranslators)
                return false;
            TranslatorFacts facts;
            if (!read_description(notes.data() + descriptorAt, header[1], (int32)described.size(),
                    facts))
                return false;
            described.push_back(std::move(facts));
        }
        at = end;
    }
    return true;
}

// The translators that the file's notes describe; none when there are no such notes, or
// when any of them cannot be read or believed (the add-on is then loaded to be known).
std::vector<TranslatorFacts> read_descriptions(int descriptor,
    const std::vector<ProgramHeader>& segments)
{
    std::vector<TranslatorFacts> described;
    for (const ProgramHeader& segment : segments) {
        if (segment.p_type != PT_NOTE)
            continue;
        if (segment.p_filesz > kMaxNoteSegmentSize)
            return {};
        std::vector<uint8> notes(segment.p_filesz);
        if (!read_at(descriptor, segment.p_offset, notes.data(), notes.size()))
            return {};
        if (!read_note_segment(notes, segment.p_align == 8 ? 8 : 4, described))
            return {};
    }
    return described;
}

AddOnFileCheck check_open_file(int descriptor)
{
    struct stat info;
    if (fstat(descriptor, &info) != 0) {
        status_t status = status_from_errno(errno);
        return refusal(status, status_description(status));
    }
    if (!S_ISREG(info.st_mode))
        return refusal(B_NOT_ALLOWED, "not a regular file");
    AddOnFileIdentity identity = identity_of(info);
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
    std::vector<ProgramHeader> segments(header.e_phnum);
    if (!read_at(descriptor, header.e_phoff, segments.data(),
            segments.size() * sizeof(ProgramHeader)))
        return refusal(B_IO_ERROR, "its program headers cannot be read");
    check = check_segments(segments, fileSize);
    if (check.status == B_OK) {
        check.identity = identity;
        check.described = read_descriptions(descriptor, segments);
    }
    return check;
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

bool matches_signature(const std::vector<translator_signature>& signatures, const uint8* prefix,
    size_t length)
{
    for (const translator_signature& signature : signatures) {
        if ((uint64)signature.offset + signature.length > length)
            continue;
        bool matches = true;
        for (uint32 i = 0; i < signature.length && matches; i++) {
            uint8 mask = signature.mask[i];
            matches = (prefix[signature.offset + i] & mask) == (signature.bytes[i] & mask);
        }
        if (matches)
            return true;
    }
    return false;
}

bool is_same_add_on_file(const char* path, const AddOnFileIdentity& identity)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISREG(info.st_mode) && identity_of(info) == identity;
}
