// Windows programs and libraries (PE32 and PE32+ files: .exe, .dll, .ocx, .cpl, .scr): the
// headers, the section table and the resource tree, read far enough to find the icon groups
// (RT_GROUP_ICON with their RT_ICON images) and cursor groups (RT_GROUP_CURSOR with their
// RT_CURSOR images), and each group rebuilt as the .ico or .cur file it was made from. Every
// offset and size of the file is distrusted: each is checked against the file in 64 bits
// before anything is read or allocated, the resource tree may not loop, and the work and
// memory are bounded whatever the file claims.
//
// Statuses:
//   B_OK             a Windows program, with or without icons
//   B_NO_TRANSLATOR  the stream is no PE file (no MZ header, or no PE signature where it
//                    points)
//   B_BAD_DATA       a PE file whose headers, section table or resource tree are damaged;
//                    ProgramIcons::Problem says what is damaged
//   B_BAD_INDEX      a group or image index beyond the ones there are
//   B_NO_MEMORY      a buffer could not be had
//   a negative status from a stream call, passed on unchanged
#ifndef PE_H
#define PE_H

#include <stddef.h>

#include <DataIO.h>
#include <SupportDefs.h>

#include <string>
#include <vector>

// The records are read as raw little-endian bytes.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
    "the PE reader needs a little-endian host");

namespace PE {

// The start of the MS-DOS header that every PE file begins with.
struct dos_header {
    uint8 magic[2];   // "MZ"
    uint8 unused[58]; // the MS-DOS program's fields
    uint32 pe_offset; // e_lfanew: where the PE signature is, from the start of the file
};
static_assert(sizeof(dos_header) == 64, "dos_header is its file layout");

// The COFF file header, right after the four bytes "PE\0\0".
struct coff_header {
    uint16 machine;
    uint16 section_count;
    uint32 time_date_stamp;
    uint32 symbol_table_offset;
    uint32 symbol_count;
    uint16 optional_header_size;
    uint16 characteristics; // kLibraryFlag for a library
};
static_assert(sizeof(coff_header) == 20, "coff_header is its file layout");

const uint16 kLibraryFlag = 0x2000;  // IMAGE_FILE_DLL
const uint16 kPE32Magic = 0x10B;     // the optional header of a 32-bit program
const uint16 kPE32PlusMagic = 0x20B; // of a 64-bit one
// In the optional header: the count of data directories and the first of them, for PE32 and
// PE32+ (whose image base and stack sizes are 64 bits wide).
const uint32 kPE32DirectoryCountAt = 92;
const uint32 kPE32PlusDirectoryCountAt = 108;
const uint32 kResourceDirectoryIndex = 2;

// One data directory of the optional header.
struct data_directory {
    uint32 address; // relative virtual address
    uint32 size;
};
static_assert(sizeof(data_directory) == 8, "data_directory is its file layout");

// One row of the section table.
struct section_header {
    char name[8];
    uint32 virtual_size;
    uint32 virtual_address;
    uint32 raw_size;   // bytes of the section in the file
    uint32 raw_offset; // where they are
    uint32 relocations_offset;
    uint32 line_numbers_offset;
    uint16 relocation_count;
    uint16 line_number_count;
    uint32 characteristics;
};
static_assert(sizeof(section_header) == 40, "section_header is its file layout");

// A directory of the resource tree; its entries follow it, the named ones first.
struct resource_directory {
    uint32 characteristics;
    uint32 time_date_stamp;
    uint16 major_version;
    uint16 minor_version;
    uint16 named_count;
    uint16 id_count;
};
static_assert(sizeof(resource_directory) == 16, "resource_directory is its file layout");

const uint32 kHighBit = 0x80000000u;

// One entry of a resource directory.
struct resource_entry {
    uint32 name;   // an id, or with the high bit the offset of a name (a count, UTF-16 units)
    uint32 offset; // with the high bit a directory's offset, else a data entry's; from the
                   // start of the tree
};
static_assert(sizeof(resource_entry) == 8, "resource_entry is its file layout");

// Where the bytes of one resource are.
struct resource_data {
    uint32 address; // relative virtual address
    uint32 size;
    uint32 code_page;
    uint32 reserved;
};
static_assert(sizeof(resource_data) == 16, "resource_data is its file layout");

// The resource types read here.
const uint32 kCursorType = 1;       // RT_CURSOR
const uint32 kIconType = 3;         // RT_ICON
const uint32 kCursorGroupType = 12; // RT_GROUP_CURSOR
const uint32 kIconGroupType = 14;   // RT_GROUP_ICON

// The start of a group resource, as of an icon file.
struct group_header {
    uint16 reserved;
    uint16 type; // 1 icon, 2 cursor
    uint16 count;
};
static_assert(sizeof(group_header) == 6, "group_header is its file layout");

#pragma pack(push, 2)
// One image of an icon group: an icon file's directory entry whose offset is an RT_ICON id.
struct group_icon_entry {
    uint8 width; // 0 for 256
    uint8 height;
    uint8 color_count;
    uint8 reserved;
    uint16 planes;
    uint16 bit_count;
    uint32 bytes;
    uint16 id;
};
// One image of a cursor group: its sides as 16-bit values, the height doubled (it counts
// the mask rows); the bytes count the hotspot that begins the RT_CURSOR data.
struct group_cursor_entry {
    uint16 width;
    uint16 height;
    uint16 planes;
    uint16 bit_count;
    uint32 bytes;
    uint16 id;
};
#pragma pack(pop)
static_assert(sizeof(group_icon_entry) == 14, "group_icon_entry is its file layout");
static_assert(sizeof(group_cursor_entry) == 14, "group_cursor_entry is its file layout");

// An icon or cursor file's directory entry as a rebuilt file carries it.
struct icon_file_entry {
    uint8 width;
    uint8 height;
    uint8 color_count;
    uint8 reserved;
    uint16 planes;    // a cursor's hotspot x
    uint16 bit_count; // a cursor's hotspot y
    uint32 size;
    uint32 offset;
};
static_assert(sizeof(icon_file_entry) == 16, "icon_file_entry is its file layout");

// The limits that bound the work whatever the file claims.
const uint32 kMaxTreeEntries = 1u << 18; // entries of the resource tree read, all levels
const uint32 kMaxImages = 65535;         // images of every group together
const uint32 kMaxGroups = 65535;

enum GroupKind {
    kIconGroup = 1,   // as an icon file's type
    kCursorGroup = 2, // as a cursor file's type
};

// One image of a group whose RT_ICON or RT_CURSOR resource is there, and the directory
// entry it has in the rebuilt file.
struct GroupImage {
    int32 group;       // the index of its group
    uint16 resourceId; // its RT_ICON or RT_CURSOR id
    uint64 dataOffset; // its bytes in the file, a cursor's behind its hotspot
    uint32 dataSize;
    icon_file_entry entry; // width, height, colours, reserved, planes or hotspot x, bit count
                           // or hotspot y; size and offset filled in by a rebuilt file
    uint16 hotspotX;       // a cursor's; 0 for an icon
    uint16 hotspotY;
};

// One icon or cursor group: RT_GROUP_ICON or RT_GROUP_CURSOR of one name and language.
struct IconGroup {
    uint8 kind;          // a GroupKind
    bool named;          // a name rather than an id
    uint16 id;           // the id when not named
    std::string name;    // the name, in UTF-8, when named
    uint16 language;     // the language id (1033 for U.S. English)
    int32 firstImage;    // the index of its first image in the program's list
    int32 imageCount;    // its images that are there
    int32 missingImages; // its entries whose image resource is not there
};

// The icon and cursor groups of a program file. Icon groups come first, then cursor groups,
// each in the order of the resource tree (named ones first, then ids, as the format sorts
// them; every language of a name in turn), so that group 0 is the icon Windows shows for the
// program. Images are listed group after group, each group's in its own order.
class ProgramIcons {
public:
    ProgramIcons() : start(0), recognised(false), wide(false), library(false), machine(0) {}

    // Reads the headers, the section table, the resource tree and the group resources from
    // the stream's position, taken as the start of the file; reads no image data but the
    // four hotspot bytes of each cursor image.
    [[nodiscard]] status_t Read(BPositionIO& stream);

    // True after Read found the PE signature, even when the rest is damaged.
    bool IsProgram() const { return recognised; }
    // What Read found damaged, in one line of words: why it gave B_BAD_DATA ("the resource
    // tree loops: the directory at byte 1,040 of the tree is reached twice"), or after B_OK
    // the groups and images left out ("icon group 7 lists image 12, which the program does
    // not hold"). "" when nothing was wrong.
    const char* Problem() const { return problem.c_str(); }

    bool IsPE32Plus() const { return wide; }
    bool IsLibrary() const { return library; }
    uint16 Machine() const { return machine; }
    off_t Start() const { return start; }

    int32 CountGroups() const { return (int32)groups.size(); }
    const IconGroup& GroupAt(int32 index) const { return groups[index]; }
    int32 CountGroupsOf(uint8 kind) const;
    // The first group of the kind, or -1.
    int32 FirstGroupOf(uint8 kind) const;

    int32 CountImages() const { return (int32)images.size(); }
    const GroupImage& ImageAt(int32 index) const { return images[index]; }

private:
    off_t start;
    bool recognised;
    bool wide;
    bool library;
    uint16 machine;
    std::string problem;
    std::vector<IconGroup> groups;
    std::vector<GroupImage> images;
};

// A group, or one image of it, as the .ico or .cur file it was made from: a read-only stream
// of the icon file's header and directory, held here, and the images' bytes, read from the
// program's stream when they are read. An icon group's directory entries are its own; a
// cursor group's give the side, half the height (the group's counts the mask rows), no
// colour count, and the hotspot that begins each RT_CURSOR image, whose bytes follow it.
// Images follow the directory in its order, each entry's offset and size its own.
class IconFile : public BPositionIO {
public:
    IconFile() : source(NULL), sourceStart(0), position(0), size(0) {}

    // The whole group; B_BAD_INDEX for a group beyond the program's.
    [[nodiscard]] status_t SetToGroup(BPositionIO& program, const ProgramIcons& icons, int32 group);
    // Before the file is written out: B_BAD_DATA (and why, when asked) when its images
    // together take more bytes than the program holds, which only a group that lists an
    // image many times makes; it would otherwise make a file of any size.
    [[nodiscard]] status_t CheckSize(std::string* why = NULL) const;
    // One image alone, as an icon or cursor of one image.
    [[nodiscard]] status_t SetToImage(BPositionIO& program, const ProgramIcons& icons, int32 image);

    uint16 FileType() const { return fileType; }
    // The directory's first image: its index in the program's list.
    int32 FirstImage() const { return firstImage; }
    int32 CountImages() const { return (int32)pieces.size(); }

    [[nodiscard]] virtual ssize_t ReadAt(off_t position, void* buffer, size_t size);
    [[nodiscard]] virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size);
    virtual off_t Seek(off_t position, uint32 seekMode);
    virtual off_t Position() const;
    [[nodiscard]] virtual status_t GetSize(off_t* size) const;

private:
    struct Piece {
        uint64 at;         // where it is in this file
        uint64 fileOffset; // where its bytes are in the program, from its start
        uint32 size;
    };

    [[nodiscard]] status_t Build(BPositionIO& program, const ProgramIcons& icons, uint8 kind,
        int32 first, int32 count);

    BPositionIO* source;
    off_t sourceStart;
    uint64 programSize = 0;
    uint16 fileType = 0;
    int32 firstImage = 0;
    std::vector<uint8> head; // the header and directory
    std::vector<Piece> pieces;
    off_t position;
    uint64 size;
};

// Copies a stream from its start to target in chunks: a rebuilt icon file written out.
// B_OK, a stream's negative status, or B_IO_ERROR when the target took part of a chunk.
[[nodiscard]] status_t copy_stream(BPositionIO& source, BPositionIO& target);

} // namespace PE

#endif
