/*
 * Keeps typed, numbered resources in memory, loads them from a container and writes them out as
 * one. Loading looks at the first bytes: a bare container is taken whole, while in an ELF file
 * ElfReader first locates the section that holds it. parse_container then copies each record into
 * the entries vector, which lookups scan from the front. Pointers handed out refer to that
 * storage, so later changes to the set can invalidate them.
 */
#include <Resources.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

const char kMagic[4] = {'R', 'S', 'R', 'C'};
const uint32 kFormatVersion = 1;
// Mark, version, resource count and total size, four bytes each.
const uint64 kHeaderSize = 16;
// Six 32-bit fields: type, id, name offset, name length, data offset and data size. Offsets count
// from the start of the container.
const uint64 kEntrySize = 24;
const uint64 kMaxNameLength = 255;
// Bounds on what a container may claim, checked before anything is allocated.
const uint64 kMaxContainerSize = 16 * 1024 * 1024;
// Holds for loading and for AddResource alike, so a set built in memory stays within what
// parse_container accepts.
const uint64 kMaxResources = 4096;
const uint64 kMaxSections = 65535;

// Type and id together are unique within a set; names may be empty or repeat.
struct Entry {
    type_code type;
    int32 id;
    std::string name;
    std::vector<uint8> data;
};

// The casts come before the shifts because a uint8 promotes to a signed int, where a shift by 24
// could reach the sign bit. The bytes 01 02 00 00 read as 0x01020000 big-endian and as 0x00000201
// otherwise.
uint32 get_u32(const uint8* bytes, bool bigEndian)
{
    if (bigEndian)
        return (uint32)bytes[0] << 24 | (uint32)bytes[1] << 16 | (uint32)bytes[2] << 8 | bytes[3];
    return (uint32)bytes[3] << 24 | (uint32)bytes[2] << 16 | (uint32)bytes[1] << 8 | bytes[0];
}

uint16 get_u16(const uint8* bytes, bool bigEndian)
{
    return bigEndian ? (uint16)(bytes[0] << 8 | bytes[1]) : (uint16)(bytes[1] << 8 | bytes[0]);
}

uint64 get_u64(const uint8* bytes, bool bigEndian)
{
    uint64 first = get_u32(bytes, bigEndian);
    uint64 second = get_u32(bytes + 4, bigEndian);
    // Each half is already in host order; the byte order also decides which half is the high one.
    return bigEndian ? first << 32 | second : second << 32 | first;
}

// Appends the low byte first, matching the little-endian reads in parse_container.
void put_u32(std::vector<uint8>& out, uint32 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back((uint8)(value >> shift));
}

// A failure with its reason.
struct Failure {
    status_t status;
    std::string detail;
};

// Reads exactly size bytes at position; a short read means the file is cut off.
status_t read_exactly(BPositionIO* file, uint64 position, void* buffer, uint64 size,
    Failure* failure, const char* what)
{
    ssize_t got = file->ReadAt((off_t)position, buffer, (size_t)size);
    // A negative count is itself the status code and is passed on unchanged.
    if (got < 0) {
        *failure = {(status_t)got, std::string("cannot read ") + what};
        return failure->status;
    }
    if ((uint64)got != size) {
        *failure = {B_BAD_DATA, std::string(what) + " is cut off"};
        return B_BAD_DATA;
    }
    return B_OK;
}

// Where a section lies in the file.
struct Section {
    uint64 offset;
    uint64 size;
    uint32 type;
};

// Reads section headers of 32-bit and 64-bit ELF files in either byte order. The file is borrowed
// and must outlive the reader. ReadSection depends on tableOffset and entrySize, which FindSection
// takes from the ELF header first.
class ElfReader {
public:
    // In the ELF identification, byte 4 is 2 for 64-bit files and byte 5 is 2 for big-endian ones;
    // other values are handled as 32-bit and little-endian.
    ElfReader(BPositionIO* file, uint64 fileSize, const uint8* ident)
        : file(file), fileSize(fileSize), is64(ident[4] == 2), bigEndian(ident[5] == 2)
    {
    }

    static bool IsElf(const uint8* ident, uint64 fileSize)
    {
        // The literal is split because E is a hexadecimal digit and would otherwise be read as
        // part of the \x7f escape.
        return fileSize >= 16 &&
            memcmp(ident,
                "\x7f"
                "ELF",
                4) == 0;
    }

    // Finds the named section. B_ENTRY_NOT_FOUND when the file has none of that name.
    status_t FindSection(const char* wanted, Section* found, Failure* failure)
    {
        // An ELF header takes 64 bytes in the 64-bit format and 52 in the 32-bit one.
        if ((is64 ? 64 : 52) > fileSize)
            return fail(failure, "the ELF header is cut off");
        uint8 header[64];
        status_t status = read_exactly(file, 0, header, is64 ? 64 : 52, failure, "the ELF header");
        if (status != B_OK)
            return status;
        // The table's offset is as wide as the format's addresses, while the three fields after it
        // are 16 bits in both formats and differ only in position.
        uint64 tableOffset =
            is64 ? get_u64(header + 40, bigEndian) : get_u32(header + 32, bigEndian);
        entrySize = get_u16(header + (is64 ? 58 : 46), bigEndian);
        uint64 count = get_u16(header + (is64 ? 60 : 48), bigEndian);
        uint64 namesIndex = get_u16(header + (is64 ? 62 : 50), bigEndian);
        // A file without a section table is well formed, so this is reported as not found and not
        // as bad data.
        if (tableOffset == 0)
            return B_ENTRY_NOT_FOUND;
        this->tableOffset = tableOffset;
        // Larger entries are accepted: entrySize is only the stride, and ReadSection takes just
        // the standard 64 or 40 bytes of each.
        if (entrySize < (is64 ? 64u : 40u))
            return fail(failure, "the ELF section headers are too small");
        Section first;
        // The size field of that header stands in for the count and its link field for the index
        // of the names, each used only where the ELF header could not hold the value.
        if (count == 0 || namesIndex == 0xffff) {
            // Large section tables keep their real numbers in the first section header.
            status = ReadSection(0, &first, failure);
            if (status != B_OK)
                return status;
            if (count == 0)
                count = first.size;
            if (namesIndex == 0xffff)
                namesIndex = firstLink;
        }
        if (count > kMaxSections)
            return fail(failure, "the ELF file claims too many sections");
        // Both factors are at most 65535, so the product stays below 2^32 and cannot wrap. The
        // first test keeps the subtraction from going below zero.
        if (tableOffset > fileSize || count * entrySize > fileSize - tableOffset)
            return fail(failure, "the ELF section table lies outside the file");
        if (namesIndex >= count)
            return fail(failure, "the ELF section names are missing");
        Section names;
        status = ReadSection(namesIndex, &names, failure);
        if (status != B_OK)
            return status;
        if (!Inside(names))
            return fail(failure, "the ELF section names lie outside the file");
        // Section 0 is the reserved null entry of the ELF format and is never a candidate.
        for (uint64 index = 1; index < count; index++) {
            Section section;
            status = ReadSection(index, &section, failure);
            if (status != B_OK)
                return status;
            // lastName belongs to the header that ReadSection has just read, so this test must
            // come before another read.
            if (!NameMatches(names, lastName, wanted))
                continue;
            // The first section with the wanted name decides; if it is unusable, the search ends
            // with an error and does not go on to a later one.
            if (section.type == 8 /* no bits in the file */ || !Inside(section))
                return fail(failure, "the resource section lies outside the file");
            *found = section;
            return B_OK;
        }
        return B_ENTRY_NOT_FOUND;
    }

private:
    static status_t fail(Failure* failure, const char* detail)
    {
        *failure = {B_BAD_DATA, detail};
        return B_BAD_DATA;
    }

    bool Inside(const Section& section) const
    {
        // Compares by subtraction because offset + size could wrap. In a file of 100 bytes, offset
        // 90 with size 2^64 - 50 would sum to 40 and seem to fit, but the size exceeds the 10
        // bytes left.
        return section.offset <= fileSize && section.size <= fileSize - section.offset;
    }

    status_t ReadSection(uint64 index, Section* section, Failure* failure)
    {
        uint8 bytes[64];
        uint64 size = is64 ? 64 : 40;
        uint64 position = tableOffset + index * entrySize;
        // Checked for each header, since FindSection may read header 0 before it has validated the
        // table as a whole.
        if (position > fileSize || size > fileSize - position)
            return fail(failure, "the ELF section table lies outside the file");
        status_t status =
            read_exactly(file, position, bytes, size, failure, "an ELF section header");
        if (status != B_OK)
            return status;
        // lastName and firstLink are extra results beside the Section, overwritten by each
        // successful call. Despite its name, firstLink holds the link of whichever header was read
        // last.
        lastName = get_u32(bytes, bigEndian);
        section->type = get_u32(bytes + 4, bigEndian);
        section->offset = is64 ? get_u64(bytes + 24, bigEndian) : get_u32(bytes + 16, bigEndian);
        section->size = is64 ? get_u64(bytes + 32, bigEndian) : get_u32(bytes + 20, bigEndian);
        firstLink = get_u32(bytes + (is64 ? 40 : 24), bigEndian);
        return B_OK;
    }

    // Whether the section name at offset in the name table is wanted, NUL included.
    bool NameMatches(const Section& names, uint64 offset, const char* wanted)
    {
        // Counting the NUL makes the match exact: ".text" does not match the start of ".text2".
        uint64 length = strlen(wanted) + 1;
        if (offset > names.size || length > names.size - offset)
            return false;
        // Bounds the stack buffer; a wanted name longer than 63 characters matches nothing.
        char buffer[64];
        if (length > sizeof(buffer))
            return false;
        ssize_t got = file->ReadAt((off_t)(names.offset + offset), buffer, (size_t)length);
        // A failed or short read counts as a name that does not match, so the search continues.
        return got == (ssize_t)length && memcmp(buffer, wanted, (size_t)length) == 0;
    }

    BPositionIO* file;
    uint64 fileSize;
    bool is64;
    bool bigEndian;
    uint64 tableOffset = 0;
    uint64 entrySize = 0;
    uint32 lastName = 0;
    uint32 firstLink = 0;
};

// The bytes of a found resource; an empty one still gets a pointer, since NULL means none.
const void* entry_bytes(const Entry* entry)
{
    static const uint8 kNoBytes = 0;
    if (entry == NULL)
        return NULL;
    return entry->data.empty() ? &kNoBytes : entry->data.data();
}

// The result points into the vector and is good only until the vector changes.
const Entry* find_entry(const std::vector<Entry>& entries, type_code type, int32 id)
{
    for (const Entry& entry : entries) {
        if (entry.type == type && entry.id == id)
            return &entry;
    }
    return NULL;
}

// Checks and takes apart a whole container held in memory.
status_t parse_container(const std::vector<uint8>& bytes, std::vector<Entry>* entries,
    Failure* failure)
{
    auto fail = [failure](const std::string& detail) {
        *failure = {B_BAD_DATA, detail};
        return B_BAD_DATA;
    };
    uint64 available = bytes.size();
    if (available < kHeaderSize || memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0)
        return fail("the container does not begin with its mark");
    const uint8* header = bytes.data();
    if (get_u32(header + 4, false) != kFormatVersion)
        return fail("the container has an unknown format version");
    uint64 count = get_u32(header + 8, false);
    uint64 size = get_u32(header + 12, false);
    // The container may be smaller than the bytes around it; what follows its stated size is
    // ignored.
    if (size < kHeaderSize || size > available)
        return fail("the container's size does not match its bytes");
    if (count > kMaxResources)
        return fail("the container claims too many resources");
    // Names and data may begin only here. With three resources that is 16 + 3 * 24 = 88.
    uint64 tableEnd = kHeaderSize + count * kEntrySize;
    if (tableEnd > size)
        return fail("the resource table runs past the container's end");
    // Entries stored before a bad record stay in the vector when this fails; Read clears them.
    for (uint64 index = 0; index < count; index++) {
        const uint8* record = header + kHeaderSize + index * kEntrySize;
        uint64 nameOffset = get_u32(record + 8, false);
        uint64 nameLength = get_u32(record + 12, false);
        uint64 dataOffset = get_u32(record + 16, false);
        uint64 dataSize = get_u32(record + 20, false);
        std::string which = "resource " + std::to_string(index + 1);
        if (nameLength > kMaxNameLength)
            return fail(which + " has a name longer than 255 bytes");
        // An offset equal to size is allowed when the length is 0, so an empty name or empty data
        // may sit at the very end.
        if (nameOffset < tableEnd || nameOffset > size || nameLength > size - nameOffset)
            return fail(which + "'s name lies outside the container");
        if (dataOffset < tableEnd || dataOffset > size || dataSize > size - dataOffset)
            return fail(which + "'s data lies outside the container");
        Entry entry;
        entry.type = get_u32(record, false);
        entry.id = (int32)get_u32(record + 4, false);
        entry.name.assign((const char*)header + nameOffset, (size_t)nameLength);
        // Names are handed out and looked up as C strings, which would end at an embedded NUL.
        if (entry.name.find('\0') != std::string::npos)
            return fail(which + "'s name holds a NUL byte");
        // Compares with the entries accepted so far. The cost grows with the square of the count,
        // which kMaxResources bounds.
        if (find_entry(*entries, entry.type, entry.id) != NULL)
            return fail(which + " repeats the type and id of another");
        entry.data.assign(header + dataOffset, header + dataOffset + dataSize);
        entries->push_back(std::move(entry));
    }
    return B_OK;
}

} // namespace

struct BResources::Private {
    // Stays B_NO_INIT until a load or the first successful AddResource.
    status_t initStatus = B_NO_INIT;
    std::string detail;
    std::vector<Entry> entries;

    const Entry* Find(type_code type, int32 id) const { return find_entry(entries, type, id); }

    const Entry* Find(type_code type, const char* name) const
    {
        for (const Entry& entry : entries) {
            // Names need not be unique, so the earliest entry wins; a NULL name matches nothing.
            if (entry.type == type && name != NULL && entry.name == name)
                return &entry;
        }
        return NULL;
    }

    status_t Read(BPositionIO* file);
};

// Finds the container in the file (a bare container or an ELF section) and reads it.
status_t BResources::Private::Read(BPositionIO* file)
{
    Failure failure = {B_OK, std::string()};
    off_t fileSize = 0;
    status_t status = file->GetSize(&fileSize);
    if (status != B_OK) {
        detail = "cannot learn the file's size";
        return status;
    }
    uint8 ident[16] = {0};
    ssize_t got = file->ReadAt(0, ident, sizeof(ident));
    if (got < 0) {
        detail = "cannot read the file";
        return (status_t)got;
    }
    // Covers the whole file from offset 0, which is what a bare container needs; FindSection
    // overwrites it for an ELF file.
    Section where = {0, (uint64)fileSize, 0};
    if ((uint64)got >= sizeof(kMagic) && memcmp(ident, kMagic, sizeof(kMagic)) == 0) {
        // A resource file: the container is the whole file.
    } else if ((uint64)got == sizeof(ident) && ElfReader::IsElf(ident, (uint64)fileSize)) {
        ElfReader elf(file, (uint64)fileSize, ident);
        status = elf.FindSection(B_RESOURCES_SECTION_NAME, &where, &failure);
        // FindSection returns this without filling in failure when there is no section table or no
        // matching name, so the text is supplied here. Any text it did supply replaces this one
        // below.
        if (status == B_ENTRY_NOT_FOUND)
            detail = "the file has no resource section";
        if (status != B_OK) {
            if (!failure.detail.empty())
                detail = failure.detail;
            return status;
        }
    } else {
        detail = "the file is neither a program, a library nor a resource file";
        return B_ENTRY_NOT_FOUND;
    }
    if (where.size > kMaxContainerSize) {
        detail = "the resource container is larger than 16 MiB";
        return B_BAD_DATA;
    }
    std::vector<uint8> bytes((size_t)where.size);
    status = read_exactly(file, where.offset, bytes.data(), where.size, &failure,
        "the resource container");
    if (status == B_OK)
        status = parse_container(bytes, &entries, &failure);
    if (status != B_OK) {
        // Drops the records parsed before the failure, so a failed load leaves no partial set.
        entries.clear();
        detail = failure.detail;
    }
    return status;
}

BResources::BResources() : resourceData(new Private) {}

BResources::BResources(BPositionIO* file) : BResources()
{
    (void)SetTo(file); // kept for InitCheck
}

BResources::~BResources() {}

// The old set is dropped before loading, even if the new load then fails. The file is used only
// during this call; the resources are copies.
status_t BResources::SetTo(BPositionIO* file)
{
    Unset();
    if (file == NULL) {
        resourceData->detail = "no file";
        return resourceData->initStatus = B_BAD_VALUE;
    }
    return resourceData->initStatus = resourceData->Read(file);
}

void BResources::Unset()
{
    resourceData->entries.clear();
    resourceData->detail.clear();
    resourceData->initStatus = B_NO_INIT;
}

status_t BResources::InitCheck() const
{
    return resourceData->initStatus;
}

const char* BResources::ErrorDetail() const
{
    // The text is empty when there is nothing to report, and the pointer lasts only until the next
    // SetTo or Unset.
    return resourceData->detail.c_str();
}

int32 BResources::CountResources() const
{
    // Fits an int32, as both ways of filling the set stop at kMaxResources.
    return (int32)resourceData->entries.size();
}

// Each output is optional and left untouched when the index is out of range. The name points into
// the entry and is not a copy.
bool BResources::GetResourceInfo(int32 index, type_code* type, int32* id, const char** name,
    size_t* length) const
{
    if (index < 0 || index >= CountResources())
        return false;
    const Entry& entry = resourceData->entries[index];
    if (type != NULL)
        *type = entry.type;
    if (id != NULL)
        *id = entry.id;
    if (name != NULL)
        *name = entry.name.c_str();
    if (length != NULL)
        *length = entry.data.size();
    return true;
}

bool BResources::HasResource(type_code type, int32 id) const
{
    return resourceData->Find(type, id) != NULL;
}

bool BResources::HasResource(type_code type, const char* name) const
{
    return resourceData->Find(type, name) != NULL;
}

const void* BResources::LoadResource(type_code type, int32 id, size_t* length) const
{
    const Entry* entry = resourceData->Find(type, id);
    // A missing resource and an empty one both report length 0; only the returned pointer tells
    // them apart.
    if (length != NULL)
        *length = entry != NULL ? entry->data.size() : 0;
    return entry_bytes(entry);
}

const void* BResources::LoadResource(type_code type, const char* name, size_t* length) const
{
    const Entry* entry = resourceData->Find(type, name);
    if (length != NULL)
        *length = entry != NULL ? entry->data.size() : 0;
    return entry_bytes(entry);
}

status_t BResources::AddResource(type_code type, int32 id, const void* data, size_t length,
    const char* name)
{
    // NULL data is accepted with length 0, which adds an empty resource.
    if ((data == NULL && length > 0) || length > kMaxContainerSize)
        return B_BAD_VALUE;
    if (name != NULL && strlen(name) > kMaxNameLength)
        return B_BAD_VALUE;
    // parse_container rejects a repeated type and id, so admitting one here would produce a
    // container that cannot be loaded again.
    if (resourceData->Find(type, id) != NULL)
        return B_NAME_IN_USE;
    if (resourceData->entries.size() >= kMaxResources)
        return B_NO_MEMORY;
    Entry entry;
    entry.type = type;
    entry.id = id;
    entry.name = name != NULL ? name : "";
    entry.data.assign((const uint8*)data, (const uint8*)data + length);
    resourceData->entries.push_back(std::move(entry));
    // A set built from nothing becomes valid with its first resource, while the error of a failed
    // load is kept.
    if (resourceData->initStatus == B_NO_INIT)
        resourceData->initStatus = B_OK;
    return B_OK;
}

status_t BResources::RemoveResource(type_code type, int32 id)
{
    std::vector<Entry>& entries = resourceData->entries;
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        if (entry->type == type && entry->id == id) {
            // Later entries move down one index, so a caller that removes while walking
            // GetResourceInfo must not advance past the gap.
            entries.erase(entry);
            return B_OK;
        }
    }
    return B_ENTRY_NOT_FOUND;
}

status_t BResources::WriteContainer(BDataIO* stream) const
{
    if (stream == NULL)
        return B_BAD_VALUE;
    const std::vector<Entry>& entries = resourceData->entries;
    // The total is needed up front because the header stores it. Checking it against the loading
    // limit also ensures that every offset fits in 32 bits.
    uint64 size = kHeaderSize + entries.size() * kEntrySize;
    for (const Entry& entry : entries)
        size += entry.name.size() + entry.data.size();
    if (size > kMaxContainerSize)
        return B_BAD_VALUE;

    std::vector<uint8> out;
    out.reserve((size_t)size);
    out.insert(out.end(), kMagic, kMagic + sizeof(kMagic));
    put_u32(out, kFormatVersion);
    put_u32(out, (uint32)entries.size());
    put_u32(out, (uint32)size);
    // Tracks where the next entry's bytes will land. Two entries with names of 3 and 0 bytes and
    // data of 5 and 4 start at 16 + 48 = 64: the first has its name at 64 and data at 67, the
    // second has both at 72, and the total is 76.
    uint64 next = kHeaderSize + entries.size() * kEntrySize;
    for (const Entry& entry : entries) {
        put_u32(out, entry.type);
        put_u32(out, (uint32)entry.id);
        put_u32(out, (uint32)next);
        put_u32(out, (uint32)entry.name.size());
        put_u32(out, (uint32)(next + entry.name.size()));
        put_u32(out, (uint32)entry.data.size());
        next += entry.name.size() + entry.data.size();
    }
    // Must keep the order assumed by the offsets above: each name directly followed by its data,
    // entry by entry.
    for (const Entry& entry : entries) {
        out.insert(out.end(), entry.name.begin(), entry.name.end());
        out.insert(out.end(), entry.data.begin(), entry.data.end());
    }
    return stream->WriteExactly(out.data(), out.size());
}
