// Test-side builders for Windows program files (PE32 and PE32+) with a resource section,
// written from the file layout alone: an MS-DOS header pointing at the PE signature, the
// COFF and optional headers, one section ".rsrc" and its resource tree (type, name,
// language), data entries and data; and icon and cursor groups made from icon files, as a
// resource compiler makes them. Every structure's place is kept, for fixtures cut there or
// changed there.
#ifndef WIN_PROGRAM_FIXTURES_H
#define WIN_PROGRAM_FIXTURES_H

#include <SupportDefs.h>

#include <string>
#include <vector>

#include "IconSetFixtures.h"

namespace test {

// One resource: of a type, by a name (when name is not empty) or an id, in a language.
struct PeResource {
    uint32 type;
    std::string name; // ASCII
    uint16 id;
    uint16 language;
    Bytes data;
};

struct PeOptions {
    bool wide = true;          // PE32+, else PE32
    bool library = true;       // the COFF header's DLL flag
    bool withResources = true; // the optional header's resource directory filled in
};

// Where each structure of a built file is, as file offsets.
struct PeFile {
    Bytes bytes;
    size_t signatureAt = 0;
    size_t coffAt = 0;
    size_t optionalAt = 0;
    size_t optionalSize = 0;
    size_t sectionsAt = 0;     // the section table
    size_t sectionDataAt = 0;  // the resource section's data: the tree's root directory
    uint32 sectionAddress = 0; // its relative virtual address
    // Every directory of the tree as written: the root, each type's, each name's (its
    // languages), in that order.
    std::vector<size_t> directoryAt;
    std::vector<size_t> dataEntryAt; // each resource's data entry, in the order given
    std::vector<size_t> dataAt;      // each resource's data
    std::vector<size_t> nameAt;      // each name string (its length word), in order of use
};

// The resource types the reader reads.
const uint32 kCursorResource = 1, kIconResource = 3, kCursorGroupResource = 12,
             kIconGroupResource = 14;

// A program holding the resources: types in order of their first resource, in each type the
// named resources first, then the ids, each in order of first appearance, every language of
// a name in order.
PeFile pe_file(const std::vector<PeResource>& resources, const PeOptions& options = PeOptions());

// The RT_GROUP_ICON resource of an icon file and, behind it, the RT_ICON resources of its
// images (ids firstId, firstId + 1, ...), with the icon file's own directory values, as a
// resource compiler makes them. A name makes a named group, else groupId.
void add_icon_group(std::vector<PeResource>& resources, const Bytes& iconFile,
    const std::string& name, uint16 groupId, uint16 firstId, uint16 language = 1033);
// The same for a cursor file, RT_GROUP_CURSOR and RT_CURSOR: each image is its hotspot (the cursor
// file's planes and bit-count fields) and its data; the group lists each side as 16 bits, the
// height doubled, and the bytes with the hotspot.
void add_cursor_group(std::vector<PeResource>& resources, const Bytes& cursorFile,
    const std::string& name, uint16 groupId, uint16 firstId, uint16 language = 1033);

// What the icon or cursor file rebuilt from a group must hold: the header, each entry's
// directory values (a cursor's colour count and reserved byte 0, as a group has neither),
// each image's data in order behind the directory.
Bytes rebuilt_file(const Bytes& original);

// Little-endian words put into a built file.
void put_u16(Bytes& bytes, size_t at, uint16 value);
void put_u32(Bytes& bytes, size_t at, uint32 value);

} // namespace test

#endif
