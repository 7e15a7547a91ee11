// Reading a PE file as far as its icon and cursor groups: the MS-DOS header's pointer to the
// PE signature, the COFF and optional headers, the section table, then the resource tree
// (type, name, language) of the four types that make icons and cursors, and the group
// resources. Every offset and size is checked against the file in 64 bits before it is used,
// a directory of the tree reached twice is a loop and refused, and the entries read, the
// images listed and the groups are bounded by the limits of PE.h.
#include "PE.h"

#include "CodecStreams.h"
#include "CodecWords.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace PE {

namespace {

using Codec::count_of;
using Codec::with_separators;

const uint8 kPESignature[4] = {'P', 'E', 0, 0};
// Resource names longer than this are taken for damage: names are short words.
const uint32 kMaxNameLength = 256;

// "0x1f000"
std::string hex(uint64 value)
{
    // The longest value takes "0x", 16 digits and the closing null, 19 bytes in all.
    char text[24];
    snprintf(text, sizeof(text), "0x%llx", (unsigned long long)value);
    return text;
}

// UTF-16 units as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf8_of(const std::vector<uint16>& units)
{
    std::string text;
    for (size_t i = 0; i < units.size(); i++) {
        uint32 code = units[i];
        // A high surrogate counts as half of a pair only when a low one follows it, and i + 1 is
        // tested first so that a high surrogate at the end of the name reads nothing beyond it.
        // The units D83D DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is written
        // below as F0 9F 98 80.
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            i++;
        } else if (code >= 0xD800 && code < 0xE000) {
            code = 0xFFFD;
        }
        if (code < 0x80) {
            text += (char)code;
        } else if (code < 0x800) {
            text += (char)(0xC0 | code >> 6);
            text += (char)(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            text += (char)(0xE0 | code >> 12);
            text += (char)(0x80 | (code >> 6 & 0x3F));
            text += (char)(0x80 | (code & 0x3F));
        } else {
            text += (char)(0xF0 | code >> 18);
            text += (char)(0x80 | (code >> 12 & 0x3F));
            text += (char)(0x80 | (code >> 6 & 0x3F));
            text += (char)(0x80 | (code & 0x3F));
        }
    }
    return text;
}

// The file-backed part of a section.
struct Section {
    // The fields are 32 bits wide in the file and are widened here, so that the sums in Locate
    // cannot wrap.
    uint64 address;
    uint64 rawOffset;
    uint64 rawSize;
};

// One resource of the four types, as the tree lists it.
struct Resource {
    bool named;
    uint16 id;
    std::string name;
    uint16 language;
    uint32 address; // of its data, relative
    uint32 size;
};

// What the tree holds of the four types, each in the tree's order.
struct Tree {
    // MakeGroups keeps pointers to the elements of these vectors, so they may not grow or move
    // while groups are being made.
    std::vector<Resource> icons, cursors, iconGroups, cursorGroups;
};

// The file being read, and what is found wrong with it.
class Reader {
public:
    Reader(BPositionIO& stream, off_t start, uint64 fileSize)
        : stream(stream), start(start), fileSize(fileSize)
    {
    }

    [[nodiscard]] status_t ReadHeaders(bool& recognised, bool& wide, bool& library, uint16& machine,
        data_directory& resources);
    [[nodiscard]] status_t ReadTree(const data_directory& resources, Tree& tree);
    [[nodiscard]] status_t MakeGroups(const Tree& tree, std::vector<IconGroup>& groups,
        std::vector<GroupImage>& images);

    // A damage that ends the reading, in words.
    status_t Damaged(const std::string& what)
    {
        // The status is returned so that a check can report and leave in one statement. Problem
        // gives this text precedence over the notes gathered before it.
        problem = what;
        return B_BAD_DATA;
    }
    // A damage that leaves out a group or an image; the first one is told, the rest counted.
    void Note(const std::string& what)
    {
        if (note.empty())
            note = what;
        else
            moreNotes++;
    }
    std::string Problem() const
    {
        // A damage that ended the reading hides the notes, since it explains the status. Otherwise
        // three notes give the words of the first and a count of 2 more.
        if (!problem.empty() || note.empty())
            return problem;
        if (moreNotes == 0)
            return note;
        return note + " (and " + count_of(moreNotes, "more problem", "more problems") + ")";
    }

private:
    // Bytes of the file at offset (from its start), all of them or a status: B_BAD_DATA when
    // the file is shorter (the caller checked the range first, so only a stream that moves
    // fewer bytes than it holds gets here).
    [[nodiscard]] status_t ReadFile(uint64 offset, void* buffer, size_t size)
    {
        ssize_t got = Codec::read_at_fully(stream, start + (off_t)offset, buffer, size);
        if (got < 0)
            return (status_t)got;
        return (size_t)got == size ? B_OK : Damaged("the file cannot be read in full");
    }
    // The file offset of size bytes at a relative address, and the end of the section data
    // it lies in; false when no section's data in the file holds all of them.
    bool Locate(uint64 address, uint64 size, uint64& offset, uint64& regionEnd) const;
    [[nodiscard]] status_t ReadDirectory(uint32 at, std::vector<resource_entry>& entries);
    [[nodiscard]] status_t ReadName(uint32 at, std::string& name);
    [[nodiscard]] status_t ReadType(uint32 type, uint32 at, std::vector<Resource>& found);
    [[nodiscard]] status_t ReadLanguages(const Resource& named, uint32 at,
        std::vector<Resource>& found);
    [[nodiscard]] status_t MakeGroup(const Resource& group, uint8 kind,
        const std::map<uint16, std::vector<const Resource*>>& byId, std::vector<IconGroup>& groups,
        std::vector<GroupImage>& images);
    [[nodiscard]] status_t AddImage(const Resource& image, uint8 kind, const uint8* fields,
        int32 groupIndex, std::vector<GroupImage>& images);

    BPositionIO& stream;
    off_t start;
    uint64 fileSize;
    std::vector<Section> sections;
    uint64 treeStart = 0; // the file offset of the tree's root directory
    uint64 treeEnd = 0;   // the end of the section data that holds it
    // Keyed by the offset from the tree's start and shared by all levels and types, so a directory
    // is read once at most. Two parents that share a directory are refused just like a real loop.
    std::set<uint32> visited;
    uint64 entriesRead = 0;
    std::string problem;
    std::string note;
    uint64 moreNotes = 0;
};

status_t Reader::ReadHeaders(bool& recognised, bool& wide, bool& library, uint16& machine,
    data_directory& resources)
{
    dos_header dos;
    // The two reads up to the signature don't go through ReadFile: there a short read would be
    // called damage, while here it means that the stream is no PE file.
    ssize_t got = Codec::read_at_fully(stream, start, &dos, sizeof(dos));
    if (got < 0)
        return (status_t)got;
    if ((size_t)got != sizeof(dos) || dos.magic[0] != 'M' || dos.magic[1] != 'Z')
        return B_NO_TRANSLATOR;
    // Widened to 64 bits before anything is added: a pe_offset of 0xFFFFFFFE plus 4 would wrap to
    // 2 in 32 bits and pass the check against the file size.
    uint64 signatureAt = dos.pe_offset;
    uint8 signature[4];
    if (signatureAt + sizeof(signature) > fileSize)
        return B_NO_TRANSLATOR;
    got = Codec::read_at_fully(stream, start + (off_t)signatureAt, signature, sizeof(signature));
    if (got < 0)
        return (status_t)got;
    if ((size_t)got != sizeof(signature) || memcmp(signature, kPESignature, 4) != 0)
        return B_NO_TRANSLATOR;
    // The dividing line between the statuses: up to here a mismatch is B_NO_TRANSLATOR, from here
    // on a bad header is B_BAD_DATA. The flag is the caller's own, so it stays set when a later
    // step fails.
    recognised = true;

    uint64 coffAt = signatureAt + sizeof(signature);
    if (coffAt + sizeof(coff_header) > fileSize) {
        return Damaged("the program's COFF header ends " +
            count_of(coffAt + sizeof(coff_header) - fileSize, "byte", "bytes") +
            " past the end of the file");
    }
    coff_header coff;
    status_t status = ReadFile(coffAt, &coff, sizeof(coff));
    if (status != B_OK)
        return status;
    machine = coff.machine;
    library = (coff.characteristics & kLibraryFlag) != 0;
    uint64 optionalAt = coffAt + sizeof(coff);
    uint64 optionalEnd = optionalAt + coff.optional_header_size;
    // Two bytes are the least that hold the magic, which decides where everything else in this
    // header is.
    if (coff.optional_header_size < 2)
        return Damaged("the program has no optional header");
    if (optionalEnd > fileSize) {
        return Damaged("the optional header of " +
            count_of(coff.optional_header_size, "byte", "bytes") + " ends " +
            count_of(optionalEnd - fileSize, "byte", "bytes") + " past the end of the file");
    }
    // Only the magic, the directory count and the first three directories are read.
    uint8 optional[kPE32PlusDirectoryCountAt + 4 + 3 * sizeof(data_directory)];
    // The buffer has 108 + 4 + 24 = 136 bytes, just enough for the resource directory of PE32+,
    // which ends at 136; that of PE32 ends at 120. A longer header is read in part and a shorter
    // one leaves zeros behind its end.
    size_t optionalBytes = std::min((size_t)coff.optional_header_size, sizeof(optional));
    memset(optional, 0, sizeof(optional));
    status = ReadFile(optionalAt, optional, optionalBytes);
    if (status != B_OK)
        return status;
    uint16 magic = (uint16)(optional[0] | optional[1] << 8);
    if (magic != kPE32Magic && magic != kPE32PlusMagic) {
        return Damaged("the optional header's magic " + hex(magic) +
            " is neither PE32's 0x10b nor PE32+'s 0x20b");
    }
    wide = magic == kPE32PlusMagic;
    uint32 countAt = wide ? kPE32PlusDirectoryCountAt : kPE32DirectoryCountAt;
    uint32 directoriesAt = countAt + 4;
    // A header too short to hold the count leaves it at 0, which is read as having no directories
    // rather than as damage.
    uint32 directoryCount = 0;
    if (countAt + 4 <= optionalBytes)
        memcpy(&directoryCount, optional + countAt, 4);
    // An address of 0 is how ReadTree learns that there are no resources, so the directory is
    // cleared before the header is asked for it.
    memset(&resources, 0, sizeof(resources));
    uint32 resourceAt = directoriesAt + kResourceDirectoryIndex * sizeof(data_directory);
    // Both tests are needed: the count may claim a directory that the header is too short to hold,
    // and a header long enough for it may count fewer than three.
    if (directoryCount > kResourceDirectoryIndex &&
        resourceAt + sizeof(data_directory) <= optionalBytes)
        memcpy(&resources, optional + resourceAt, sizeof(resources));

    // The table follows the optional header at its stated size, not at the number of bytes read
    // into the buffer above.
    uint64 tableAt = optionalEnd;
    uint64 tableEnd = tableAt + (uint64)coff.section_count * sizeof(section_header);
    if (tableEnd > fileSize) {
        return Damaged("the section table of " +
            count_of(coff.section_count, "section", "sections") + " ends " +
            count_of(tableEnd - fileSize, "byte", "bytes") + " past the end of the file");
    }
    // Allocated only after the table was found to fit in the file. The 16-bit count bounds it too,
    // at 65,535 rows of 40 bytes.
    std::vector<section_header> table(coff.section_count);
    if (!table.empty()) {
        status = ReadFile(tableAt, table.data(), table.size() * sizeof(section_header));
        if (status != B_OK)
            return status;
    }
    // Rows are taken over unchecked: a section that claims bytes beyond the file does no harm
    // until an address falls in it, and Locate then cuts it at the file's end.
    for (const section_header& row : table)
        sections.push_back(Section{row.virtual_address, row.raw_offset, row.raw_size});
    return B_OK;
}

bool Reader::Locate(uint64 address, uint64 size, uint64& offset, uint64& regionEnd) const
{
    for (const Section& section : sections) {
        // The comparison of addresses comes first because the subtraction is unsigned and would
        // wrap for an address below the section. A section without bytes in the file holds no
        // address, as its rawSize is 0.
        if (address < section.address || address - section.address >= section.rawSize)
            continue;
        uint64 end = std::min(section.rawOffset + section.rawSize, fileSize);
        // For a section at address 0x3000 with 0x800 bytes at file offset 0x1200, address 0x3010
        // is at 0x1210 and the data ends at 0x1A00. Sixteen bytes at 0x37F8 would end at 0x1A08
        // and are refused.
        uint64 at = section.rawOffset + (address - section.address);
        // The first section that holds the address decides: a range that runs over its end is not
        // looked for in later sections, nor continued into the next one.
        if (at + size > end)
            return false;
        offset = at;
        regionEnd = end;
        return true;
    }
    return false;
}

status_t Reader::ReadDirectory(uint32 at, std::vector<resource_entry>& entries)
{
    std::string where = "the resource directory at byte " + with_separators(at) + " of the tree";
    // Marked before the directory is read, so a directory that is its own descendant is caught on
    // the second arrival, before the recursion can go round.
    if (!visited.insert(at).second)
        return Damaged("the resource tree loops: " + where + " is reached twice");
    uint64 offset = treeStart + at;
    if (offset + sizeof(resource_directory) > treeEnd)
        return Damaged(where + " ends past the data of its section");
    resource_directory directory;
    status_t status = ReadFile(offset, &directory, sizeof(directory));
    if (status != B_OK)
        return status;
    uint64 count = (uint64)directory.named_count + directory.id_count;
    // Two named entries and three ids make 5 entries, so the directory takes 16 + 5 * 8 = 56
    // bytes. The end is checked before the vector is sized, so the counts alone cannot cause a
    // large allocation.
    uint64 end = offset + sizeof(directory) + count * sizeof(resource_entry);
    if (end > treeEnd) {
        return Damaged(where + " lists " + count_of(count, "entry", "entries") + ", which end " +
            count_of(end - treeEnd, "byte", "bytes") + " past the data of its section");
    }
    // The sum runs over the whole tree and includes entries that the callers then pass over, since
    // those are read as well.
    entriesRead += count;
    if (entriesRead > kMaxTreeEntries) {
        return Damaged(
            "the resource tree lists more than " + with_separators(kMaxTreeEntries) + " entries");
    }
    entries.resize((size_t)count);
    // An empty directory is valid and gives an empty list; it also spares a read of 0 bytes.
    if (count == 0)
        return B_OK;
    return ReadFile(offset + sizeof(directory), entries.data(),
        entries.size() * sizeof(resource_entry));
}

status_t Reader::ReadName(uint32 at, std::string& name)
{
    uint64 offset = treeStart + at;
    uint16 length = 0;
    // The count itself must lie in the section's data before it can be read; the units behind it
    // are checked once their number is known.
    if (offset + 2 > treeEnd)
        return Damaged("the resource name at byte " + with_separators(at) +
            " of the tree lies past the data of its section");
    status_t status = ReadFile(offset, &length, 2);
    if (status != B_OK)
        return status;
    if (length > kMaxNameLength) {
        return Damaged("the resource name at byte " + with_separators(at) + " of the tree is " +
            count_of(length, "character", "characters") + " long, more than " +
            with_separators(kMaxNameLength));
    }
    // The count is in UTF-16 units, not bytes: a name of 8 units takes 2 + 16 bytes.
    if (offset + 2 + 2 * (uint64)length > treeEnd)
        return Damaged("the resource name at byte " + with_separators(at) +
            " of the tree ends past the data of its section");
    std::vector<uint16> units(length);
    if (length > 0) {
        status = ReadFile(offset + 2, units.data(), 2 * (size_t)length);
        if (status != B_OK)
            return status;
    }
    name = utf8_of(units);
    return B_OK;
}

// The tree's second level under a type: one directory of languages for each name or id.
status_t Reader::ReadType(uint32 type, uint32 at, std::vector<Resource>& found)
{
    std::vector<resource_entry> names;
    status_t status = ReadDirectory(at, names);
    if (status != B_OK)
        return status;
    // Images are named by their ids in the groups; named images are of no group.
    bool groupType = type == kIconGroupType || type == kCursorGroupType;
    for (const resource_entry& entry : names) {
        Resource named = {false, 0, "", 0, 0, 0};
        // The high bit tells a name from an id, and the name's offset is what is left without it.
        // For an image type the entry is passed over before its name is read, so a damaged name
        // there ends nothing.
        if ((entry.name & kHighBit) != 0) {
            if (!groupType)
                continue;
            named.named = true;
            status = ReadName(entry.name & ~kHighBit, named.name);
            if (status != B_OK)
                return status;
        } else {
            // Group entries hold 16-bit ids. Without this test the cast below would turn 0x10003
            // into 3 and let it pass for another resource.
            if (entry.name > 0xFFFF)
                continue;
            named.id = (uint16)entry.name;
        }
        // The second level must lead to a directory of languages. A clear high bit would make the
        // offset that of a data entry, whose bytes would then be misread as a directory.
        if ((entry.offset & kHighBit) == 0) {
            return Damaged("the resource tree holds data where the languages of a name of "
                           "type " +
                std::to_string(type) + " belong");
        }
        // The resource filled in so far serves as a pattern: ReadLanguages copies it for each
        // language and adds the language, address and size.
        status = ReadLanguages(named, entry.offset & ~kHighBit, found);
        if (status != B_OK)
            return status;
    }
    return B_OK;
}

// The tree's third level: one data entry for each language of a name.
status_t Reader::ReadLanguages(const Resource& named, uint32 at, std::vector<Resource>& found)
{
    std::vector<resource_entry> languages;
    status_t status = ReadDirectory(at, languages);
    if (status != B_OK)
        return status;
    for (const resource_entry& entry : languages) {
        // The third level may hold data entries only, so a directory here is refused either way.
        // The lookup in visited just picks the better words: a directory already read means a
        // loop, a new one a tree that is too deep.
        if ((entry.offset & kHighBit) != 0) {
            uint32 below = entry.offset & ~kHighBit;
            if (visited.count(below) != 0) {
                return Damaged("the resource tree loops: the resource directory at byte " +
                    with_separators(below) + " of the tree is reached twice");
            }
            return Damaged("the resource tree goes deeper than three levels at byte " +
                with_separators(below) + " of the tree");
        }
        // This offset counts from the start of the tree, whereas the address in the data entry it
        // leads to is relative to the program's image and goes through Locate later.
        uint64 offset = treeStart + entry.offset;
        if (offset + sizeof(resource_data) > treeEnd) {
            return Damaged("the resource data entry at byte " + with_separators(entry.offset) +
                " of the tree lies past the data of its section");
        }
        resource_data data;
        status = ReadFile(offset, &data, sizeof(data));
        if (status != B_OK)
            return status;
        Resource resource = named;
        // A language given by name has no number and is stored as 0.
        resource.language = (entry.name & kHighBit) != 0 ? 0 : (uint16)entry.name;
        resource.address = data.address;
        resource.size = data.size;
        // The address and size are not checked here. AddImage and MakeGroup do that, so a bad one
        // costs a single image or group and not the whole tree.
        found.push_back(resource);
    }
    return B_OK;
}

status_t Reader::ReadTree(const data_directory& resources, Tree& tree)
{
    // A program without resources is valid: the tree stays empty, and MakeGroups then makes no
    // groups.
    if (resources.address == 0)
        return B_OK;
    // Sets treeStart and treeEnd, against which the directories, names and data entries are
    // checked, so it must come before the first ReadDirectory. The bound is the end of the
    // section's data in the file; the size in the data directory is not consulted.
    if (!Locate(resources.address, sizeof(resource_directory), treeStart, treeEnd)) {
        return Damaged("the resource tree's address " + hex(resources.address) +
            " lies in no section's data in the file");
    }
    std::vector<resource_entry> types;
    status_t status = ReadDirectory(0, types);
    if (status != B_OK)
        return status;
    std::set<uint32> seen;
    for (const resource_entry& entry : types) {
        uint32 type = entry.name;
        // The types keep separate lists because an icon and a cursor may have the same id, and the
        // tree may list groups before or after their images. Nothing is matched until the tree has
        // been read.
        std::vector<Resource>* found = NULL;
        if (type == kIconType)
            found = &tree.icons;
        else if (type == kCursorType)
            found = &tree.cursors;
        else if (type == kIconGroupType)
            found = &tree.iconGroups;
        else if (type == kCursorGroupType)
            found = &tree.cursorGroups;
        // Named types are none of the four; a type listed twice is read the first time.
        if (found == NULL || (type & kHighBit) != 0 || !seen.insert(type).second)
            continue;
        if ((entry.offset & kHighBit) == 0) {
            return Damaged("the resource tree holds data where the names of type " +
                std::to_string(type) + " belong");
        }
        status = ReadType(type, entry.offset & ~kHighBit, *found);
        if (status != B_OK)
            return status;
    }
    return B_OK;
}

// "icon group MAINICON", "cursor group 7"
std::string group_words(const Resource& group, uint8 kind)
{
    return std::string(kind == kIconGroup ? "icon" : "cursor") + " group " +
        (group.named ? group.name : std::to_string(group.id));
}

status_t Reader::AddImage(const Resource& image, uint8 kind, const uint8* fields, int32 groupIndex,
    std::vector<GroupImage>& images)
{
    uint64 offset = 0, regionEnd = 0;
    GroupImage added;
    // Clearing the record gives a cursor its colour count and reserved byte of 0, and an icon its
    // hotspot of 0, as the branches below don't set them.
    memset(&added, 0, sizeof(added));
    added.group = groupIndex;
    added.resourceId = image.id;
    // B_BAD_VALUE is the signal to MakeGroup to leave out this image and go on; other errors end
    // the reading.
    if (!Locate(image.address, image.size, offset, regionEnd))
        return B_BAD_VALUE;
    if (kind == kIconGroup) {
        group_icon_entry entry;
        // Copied out because fields points into a plain byte buffer, at steps of 14 bytes, where
        // the 32-bit member need not be aligned.
        memcpy(&entry, fields, sizeof(entry));
        added.entry.width = entry.width;
        added.entry.height = entry.height;
        added.entry.color_count = entry.color_count;
        added.entry.reserved = entry.reserved;
        added.entry.planes = entry.planes;
        added.entry.bit_count = entry.bit_count;
        added.dataOffset = offset;
        added.dataSize = image.size;
    } else {
        // The image begins with its hotspot, which the cursor file's directory carries.
        if (image.size < 4)
            return B_BAD_VALUE;
        group_cursor_entry entry;
        memcpy(&entry, fields, sizeof(entry));
        uint16 hotspot[2];
        status_t status = ReadFile(offset, hotspot, sizeof(hotspot));
        if (status != B_OK)
            return status;
        added.hotspotX = hotspot[0];
        added.hotspotY = hotspot[1];
        // The cast keeps the low 8 bits, so a side of 256 becomes 0, which is how an icon file
        // writes 256. A 32 by 32 cursor is listed as 32 by 64 and gets back its height of 32.
        added.entry.width = (uint8)entry.width;
        added.entry.height = (uint8)(entry.height / 2);
        added.entry.planes = hotspot[0];
        added.entry.bit_count = hotspot[1];
        // The hotspot moves to the directory entry, so the data starts behind it: a resource of
        // 304 bytes at offset 1,000 gives 300 bytes at 1,004.
        added.dataOffset = offset + 4;
        added.dataSize = image.size - 4;
    }
    images.push_back(added);
    return B_OK;
}

// One group and its images, which are found by id in the group's language, else in the
// first language listed. A group whose resource cannot be read is left out and noted, as is
// an image that is not there.
status_t Reader::MakeGroup(const Resource& group, uint8 kind,
    const std::map<uint16, std::vector<const Resource*>>& byId, std::vector<IconGroup>& groups,
    std::vector<GroupImage>& images)
{
    std::string words = group_words(group, kind);
    uint64 offset = 0, regionEnd = 0;
    // A damaged group is noted and answered with B_OK, so that the groups after it are still read.
    if (!Locate(group.address, group.size, offset, regionEnd)) {
        Note(words + " lies outside the data of the file's sections");
        return B_OK;
    }
    group_header header;
    if (group.size < sizeof(header)) {
        Note(words + " holds " + count_of(group.size, "byte", "bytes") + ", fewer than its header");
        return B_OK;
    }
    status_t status = ReadFile(offset, &header, sizeof(header));
    if (status != B_OK)
        return status;
    // Icon and cursor entries are both 14 bytes long, so one size serves both kinds. Three images
    // need 6 + 42 = 48 bytes; a resource of 34 bytes holds 2 and is left out as a whole.
    uint64 needed = sizeof(header) + (uint64)header.count * sizeof(group_icon_entry);
    if (needed > group.size) {
        Note(words + " lists " + count_of(header.count, "image", "images") + " in " +
            count_of(group.size, "byte", "bytes") + ", which hold " +
            with_separators((group.size - sizeof(header)) / sizeof(group_icon_entry)));
        return B_OK;
    }
    if (groups.size() >= kMaxGroups)
        return Damaged("the program lists more than " + with_separators(kMaxGroups) + " groups");
    // Tested with the number the group lists, before its entries are read, so missing images count
    // for this one test though they are not added to the list.
    if (images.size() + header.count > kMaxImages) {
        return Damaged(
            "the program's groups list more than " + with_separators(kMaxImages) + " images");
    }
    std::vector<uint8> fields((size_t)header.count * sizeof(group_icon_entry));
    if (!fields.empty()) {
        status = ReadFile(offset + sizeof(header), fields.data(), fields.size());
        if (status != B_OK)
            return status;
    }
    // The first image is the present end of the list. As no other group adds images before this
    // one is finished, its images are the imageCount ones from there on.
    IconGroup made = {kind, group.named, group.id, group.name, group.language, (int32)images.size(),
        0, 0};
    // The index this group will have: it is added after its images, and nothing else is added in
    // between.
    int32 groupIndex = (int32)groups.size();
    for (uint16 i = 0; i < header.count; i++) {
        const uint8* entry = fields.data() + (size_t)i * sizeof(group_icon_entry);
        // The id is in bytes 12 and 13 of both layouts, low byte first, so it can be read without
        // knowing the kind.
        uint16 id = (uint16)(entry[12] | entry[13] << 8);
        auto candidates = byId.find(id);
        const Resource* image = NULL;
        if (candidates != byId.end()) {
            // A list in the map has at least one element, since it is made by the first push_back.
            // That first one stands in when no image has the group's language.
            image = candidates->second.front();
            for (const Resource* other : candidates->second) {
                if (other->language == group.language) {
                    image = other;
                    break;
                }
            }
        }
        status = image != NULL ? AddImage(*image, kind, entry, groupIndex, images) : B_BAD_VALUE;
        if (status == B_BAD_VALUE) {
            made.missingImages++;
            Note(words + " lists " + (kind == kIconGroup ? "icon " : "cursor ") +
                std::to_string(id) +
                (image == NULL ? ", which the program does not hold"
                               : ", whose data lies outside the data of the file's sections"));
            continue;
        }
        if (status != B_OK)
            return status;
        made.imageCount++;
    }
    // A group is kept even when it lists no images or none of them was found; its imageCount is
    // then 0.
    groups.push_back(made);
    return B_OK;
}

status_t Reader::MakeGroups(const Tree& tree, std::vector<IconGroup>& groups,
    std::vector<GroupImage>& images)
{
    const struct {
        uint8 kind;
        const std::vector<Resource>* groups;
        const std::vector<Resource>* images;
    } kinds[] = {{kIconGroup, &tree.iconGroups, &tree.icons},
        {kCursorGroup, &tree.cursorGroups, &tree.cursors}};
    for (const auto& kind : kinds) {
        // Made anew for each kind, so that a cursor group cannot pick up an icon of the same id.
        // The lists keep the order of the tree, which makes the first language listed the front
        // one.
        std::map<uint16, std::vector<const Resource*>> byId;
        for (const Resource& image : *kind.images)
            byId[image.id].push_back(&image);
        for (const Resource& group : *kind.groups) {
            status_t status = MakeGroup(group, kind.kind, byId, groups, images);
            if (status != B_OK)
                return status;
        }
    }
    return B_OK;
}

} // namespace

int32 ProgramIcons::CountGroupsOf(uint8 kind) const
{
    int32 count = 0;
    for (const IconGroup& group : groups)
        count += group.kind == kind ? 1 : 0;
    return count;
}

int32 ProgramIcons::FirstGroupOf(uint8 kind) const
{
    for (size_t i = 0; i < groups.size(); i++) {
        if (groups[i].kind == kind)
            return (int32)i;
    }
    return -1;
}

status_t ProgramIcons::Read(BPositionIO& stream)
{
    // Everything from an earlier Read is cleared before the first return, so a failed call does
    // not leave the last program's groups behind.
    recognised = wide = library = false;
    machine = 0;
    problem.clear();
    groups.clear();
    images.clear();
    start = stream.Position();
    if (start < 0)
        return (status_t)start;
    uint64 fileSize;
    status_t status = Codec::bytes_after(stream, start, fileSize);
    if (status != B_OK)
        return status;
    try {
        Reader reader(stream, start, fileSize);
        data_directory resources;
        Tree tree;
        std::vector<IconGroup> foundGroups;
        std::vector<GroupImage> foundImages;
        // The flags and the machine are written straight to the members and so stay known when the
        // rest is damaged, while groups and images are gathered in locals.
        status = reader.ReadHeaders(recognised, wide, library, machine, resources);
        if (status == B_OK)
            status = reader.ReadTree(resources, tree);
        if (status == B_OK)
            status = reader.MakeGroups(tree, foundGroups, foundImages);
        // Taken before the status is looked at: it holds the reason for a failure, and after
        // success the notes on what was left out.
        problem = reader.Problem();
        if (status != B_OK)
            return status;
        // Reached only when all steps succeeded. After a failure the lists stay empty, though
        // MakeGroup may have added images of a group that was never finished.
        groups.swap(foundGroups);
        images.swap(foundImages);
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
    return B_OK;
}

} // namespace PE
