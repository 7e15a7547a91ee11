/*
 * Builds PE images in memory for the tests and turns icon or cursor files into the resources that
 * go in them. The group builders append a group and its images to a resource list; pe_file then
 * arranges that list as a tree of types, names and languages, works out the offset of each part in
 * a first pass and writes the bytes in a second. Both passes must walk the types and names in the
 * same order, since the second picks up offsets by running index. rebuilt_file gives the file to
 * compare a reader's output with. Offsets and sizes in the inputs are not checked.
 */
#include "WinProgramFixtures.h"

#include <string.h>

#include <algorithm>

namespace test {

namespace {

// The field at 0x3C that points at the PE signature is the last four bytes of this header, so the
// signature can follow at once, at 64.
const size_t kDosHeaderSize = 64;
const size_t kFileAlignment = 0x200;
const uint32 kSectionAddress = 0x1000;

size_t align(size_t value, size_t to)
{
    return (value + to - 1) / to * to;
}

void append_bytes(Bytes& out, const void* data, size_t size)
{
    const uint8* bytes = static_cast<const uint8*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

// A name of the tree's second level: a string or an id.
struct NameKey {
    std::string name;
    uint16 id;
    bool operator==(const NameKey& other) const { return name == other.name && id == other.id; }
};

// names and languages run in parallel, so an insertion in one needs an insertion in the other at
// the same index.
struct TypeNode {
    uint32 type;
    std::vector<NameKey> names;                 // named ones first, then ids
    std::vector<std::vector<size_t>> languages; // per name: indices of the resources
};

// The resource directory's 16 bytes: no characteristics, time or version.
void put_directory(Bytes& out, size_t at, uint16 named, uint16 ids)
{
    put_u16(out, at + 12, named);
    put_u16(out, at + 14, ids);
}

uint16 u16_at(const Bytes& bytes, size_t at)
{
    return (uint16)(bytes[at] | bytes[at + 1] << 8);
}

uint32 u32_at(const Bytes& bytes, size_t at)
{
    // The casts come before the shifts: a top byte of 0x80 or more shifted as an int would reach
    // the sign bit.
    return (uint32)bytes[at] | (uint32)bytes[at + 1] << 8 | (uint32)bytes[at + 2] << 16 |
        (uint32)bytes[at + 3] << 24;
}

} // namespace

void put_u16(Bytes& bytes, size_t at, uint16 value)
{
    bytes[at] = (uint8)value;
    bytes[at + 1] = (uint8)(value >> 8);
}

void put_u32(Bytes& bytes, size_t at, uint32 value)
{
    for (int i = 0; i < 4; i++)
        bytes[at + i] = (uint8)(value >> (8 * i));
}

PeFile pe_file(const std::vector<PeResource>& resources, const PeOptions& options)
{
    // The tree's nodes, in the order the resources name them.
    std::vector<TypeNode> types;
    for (size_t i = 0; i < resources.size(); i++) {
        const PeResource& resource = resources[i];
        auto type = std::find_if(types.begin(), types.end(),
            [&](const TypeNode& node) { return node.type == resource.type; });
        if (type == types.end()) {
            types.push_back(TypeNode{resource.type, {}, {}});
            // push_back may move the nodes and leave the old iterator dangling, so it is taken
            // again from the end.
            type = types.end() - 1;
        }
        // The id is dropped when there is a name, so two resources of a type named alike meet in
        // one node even if their ids differ.
        NameKey key = {resource.name, resource.name.empty() ? resource.id : (uint16)0};
        auto name = std::find(type->names.begin(), type->names.end(), key);
        if (name == type->names.end()) {
            // Named entries come before ids, as the format sorts them.
            auto at = key.name.empty() ? type->names.end()
                                       : std::find_if(type->names.begin(), type->names.end(),
                                             [](const NameKey& k) { return k.name.empty(); });
            // The index is taken before the insertion, which invalidates at. With id 7 present, a
            // new MAIN gets index 0, and 7 and its languages move to 1 together.
            size_t index = at - type->names.begin();
            type->names.insert(at, key);
            type->languages.insert(type->languages.begin() + index, std::vector<size_t>());
            name = type->names.begin() + index;
        }
        type->languages[name - type->names.begin()].push_back(i);
    }

    PeFile file;
    // Sixteen data directories of 8 bytes make 128, behind 112 bytes of fixed fields in PE32+ and
    // 96 in PE32.
    size_t optionalSize = options.wide ? 240 : 224;
    file.signatureAt = kDosHeaderSize;
    file.coffAt = file.signatureAt + 4;
    file.optionalAt = file.coffAt + 20;
    file.optionalSize = optionalSize;
    file.sectionsAt = file.optionalAt + optionalSize;
    // In PE32+ the section table starts at 328, its one 40-byte header ends at 368, and the data
    // begins at 512; in PE32 the header ends at 352 and the data also begins at 512.
    file.sectionDataAt = align(file.sectionsAt + 40, kFileAlignment);
    file.sectionAddress = kSectionAddress;

    // The tree: root, type directories, name directories, data entries, names, data.
    Bytes tree;
    // Offsets from here on count from the start of the tree. A directory takes 16 bytes and 8 per
    // entry, so the type directories begin right behind the root's entries.
    size_t at = 16 + 8 * types.size();
    std::vector<size_t> typeAt, nameDirAt;
    for (const TypeNode& type : types) {
        typeAt.push_back(at);
        at += 16 + 8 * type.names.size();
    }
    for (const TypeNode& type : types) {
        for (const std::vector<size_t>& languages : type.languages) {
            nameDirAt.push_back(at);
            at += 16 + 8 * languages.size();
        }
    }
    size_t entriesAt = at;
    at += 16 * resources.size();
    std::vector<size_t> stringAt;
    for (const TypeNode& type : types) {
        for (const NameKey& name : type.names) {
            if (!name.name.empty()) {
                stringAt.push_back(at);
                // A length word and two bytes per character, with no terminator: MAIN takes 10
                // bytes.
                at += 2 + 2 * name.name.size();
            }
        }
    }
    at = align(at, 8);
    std::vector<size_t> dataAt;
    for (const PeResource& resource : resources) {
        dataAt.push_back(at);
        at = align(at + resource.data.size(), 8);
    }
    tree.assign(at, 0);

    put_directory(tree, 0, 0, (uint16)types.size());
    size_t nameIndex = 0, stringIndex = 0;
    for (size_t t = 0; t < types.size(); t++) {
        put_u32(tree, 16 + 8 * t, types[t].type);
        // The top bit marks an offset that leads to another directory; the language entries below
        // leave it clear because theirs lead to data entries.
        put_u32(tree, 16 + 8 * t + 4, 0x80000000u | (uint32)typeAt[t]);
        const TypeNode& type = types[t];
        uint16 named = (uint16)std::count_if(type.names.begin(), type.names.end(),
            [](const NameKey& k) { return !k.name.empty(); });
        put_directory(tree, typeAt[t], named, (uint16)(type.names.size() - named));
        for (size_t n = 0; n < type.names.size(); n++, nameIndex++) {
            size_t entry = typeAt[t] + 16 + 8 * n;
            if (!type.names[n].name.empty()) {
                size_t string = stringAt[stringIndex++];
                put_u32(tree, entry, 0x80000000u | (uint32)string);
                put_u16(tree, string, (uint16)type.names[n].name.size());
                // Each character widens to one UTF-16 unit; the cast to uint8 keeps a negative
                // char from filling the high byte with ones.
                for (size_t c = 0; c < type.names[n].name.size(); c++)
                    put_u16(tree, string + 2 + 2 * c, (uint8)type.names[n].name[c]);
                file.nameAt.push_back(file.sectionDataAt + string);
            } else {
                put_u32(tree, entry, type.names[n].id);
            }
            put_u32(tree, entry + 4, 0x80000000u | (uint32)nameDirAt[nameIndex]);
            const std::vector<size_t>& languages = type.languages[n];
            put_directory(tree, nameDirAt[nameIndex], 0, (uint16)languages.size());
            for (size_t l = 0; l < languages.size(); l++) {
                size_t resource = languages[l];
                size_t languageEntry = nameDirAt[nameIndex] + 16 + 8 * l;
                put_u32(tree, languageEntry, resources[resource].language);
                put_u32(tree, languageEntry + 4, (uint32)(entriesAt + 16 * resource));
            }
        }
    }
    for (size_t r = 0; r < resources.size(); r++) {
        size_t entry = entriesAt + 16 * r;
        // A data entry holds an address relative to the loaded image, unlike the tree's other
        // offsets: data at 0x200 in the tree is listed as 0x1200.
        put_u32(tree, entry, kSectionAddress + (uint32)dataAt[r]);
        put_u32(tree, entry + 4, (uint32)resources[r].data.size());
        if (!resources[r].data.empty())
            memcpy(tree.data() + dataAt[r], resources[r].data.data(), resources[r].data.size());
        file.dataEntryAt.push_back(file.sectionDataAt + entry);
        file.dataAt.push_back(file.sectionDataAt + dataAt[r]);
    }
    file.directoryAt.push_back(file.sectionDataAt);
    for (size_t offset : typeAt)
        file.directoryAt.push_back(file.sectionDataAt + offset);
    for (size_t offset : nameDirAt)
        file.directoryAt.push_back(file.sectionDataAt + offset);

    size_t rawSize = align(tree.size(), kFileAlignment);
    Bytes& out = file.bytes;
    out.assign(file.sectionDataAt + rawSize, 0);
    out[0] = 'M';
    out[1] = 'Z';
    put_u32(out, 0x3C, (uint32)file.signatureAt);
    memcpy(out.data() + file.signatureAt, "PE\0\0", 4);
    put_u16(out, file.coffAt, options.wide ? 0x8664 : 0x14C);
    put_u16(out, file.coffAt + 2, 1);
    put_u16(out, file.coffAt + 16, (uint16)optionalSize);
    put_u16(out, file.coffAt + 18, options.library ? 0x2022 : 0x0022);
    put_u16(out, file.optionalAt, options.wide ? 0x20B : 0x10B);
    // The directory count sits behind the other fixed fields and the directories start 4 bytes
    // later. Resources are the third, 16 bytes in, so in PE32+ their address lies at 128 and their
    // size at 132.
    size_t countAt = file.optionalAt + (options.wide ? 108 : 92);
    put_u32(out, countAt, 16);
    if (options.withResources) {
        put_u32(out, countAt + 4 + 16, kSectionAddress);
        put_u32(out, countAt + 4 + 20, (uint32)tree.size());
    }
    memcpy(out.data() + file.sectionsAt, ".rsrc\0\0\0", 8);
    put_u32(out, file.sectionsAt + 8, (uint32)tree.size());
    put_u32(out, file.sectionsAt + 12, kSectionAddress);
    put_u32(out, file.sectionsAt + 16, (uint32)rawSize);
    put_u32(out, file.sectionsAt + 20, (uint32)file.sectionDataAt);
    put_u32(out, file.sectionsAt + 36, 0x40000040);
    if (!tree.empty())
        memcpy(out.data() + file.sectionDataAt, tree.data(), tree.size());
    return file;
}

void add_icon_group(std::vector<PeResource>& resources, const Bytes& iconFile,
    const std::string& name, uint16 groupId, uint16 firstId, uint16 language)
{
    uint16 count = u16_at(iconFile, 4);
    // Kept as an index because the pushes below may move the vector's elements. The group goes in
    // first and gets its data last, so it precedes its images in the list.
    size_t groupIndex = resources.size();
    resources.push_back(PeResource{kIconGroupResource, name, groupId, language, Bytes()});
    Bytes group = {0, 0, 1, 0, (uint8)count, (uint8)(count >> 8)};
    for (uint16 i = 0; i < count; i++) {
        // A file entry is 16 bytes and a group entry 14: the first 12 are the same, and the 4-byte
        // offset gives way to a 2-byte id.
        size_t entry = 6 + 16 * (size_t)i;
        uint32 size = u32_at(iconFile, entry + 8), offset = u32_at(iconFile, entry + 12);
        // width, height, colours, reserved, planes, bit count, bytes, then the image's id.
        append_bytes(group, iconFile.data() + entry, 12);
        append_u16le(group, (uint16)(firstId + i));
        resources.push_back(PeResource{kIconResource, "", (uint16)(firstId + i), language,
            Bytes(iconFile.begin() + offset, iconFile.begin() + offset + size)});
    }
    resources[groupIndex].data = group;
}

void add_cursor_group(std::vector<PeResource>& resources, const Bytes& cursorFile,
    const std::string& name, uint16 groupId, uint16 firstId, uint16 language)
{
    uint16 count = u16_at(cursorFile, 4);
    size_t groupIndex = resources.size();
    resources.push_back(PeResource{kCursorGroupResource, name, groupId, language, Bytes()});
    Bytes group = {0, 0, 2, 0, (uint8)count, (uint8)(count >> 8)};
    for (uint16 i = 0; i < count; i++) {
        size_t entry = 6 + 16 * (size_t)i;
        // A side byte of 0 means 256, which the group's 16-bit fields can state directly; a 32-row
        // cursor is listed with height 64.
        uint32 width = cursorFile[entry] == 0 ? 256 : cursorFile[entry];
        uint32 height = cursorFile[entry + 1] == 0 ? 256 : cursorFile[entry + 1];
        uint32 size = u32_at(cursorFile, entry + 8), offset = u32_at(cursorFile, entry + 12);
        // The hotspot begins the image.
        Bytes image = {cursorFile[entry + 4], cursorFile[entry + 5], cursorFile[entry + 6],
            cursorFile[entry + 7]};
        image.insert(image.end(), cursorFile.begin() + offset, cursorFile.begin() + offset + size);
        append_u16le(group, (uint16)width);        // width
        append_u16le(group, (uint16)(2 * height)); // height, mask rows counted
        append_u16le(group, 1);                    // planes
        append_u16le(group, 32);                   // bit count
        append_u32le(group, size + 4);             // bytes, hotspot counted
        append_u16le(group, (uint16)(firstId + i));
        resources.push_back(
            PeResource{kCursorResource, "", (uint16)(firstId + i), language, image});
    }
    resources[groupIndex].data = group;
}

Bytes rebuilt_file(const Bytes& original)
{
    uint16 type = u16_at(original, 2), count = u16_at(original, 4);
    Bytes out(original.begin(), original.begin() + 6);
    Bytes data;
    size_t at = 6 + 16 * (size_t)count;
    for (uint16 i = 0; i < count; i++) {
        size_t entry = 6 + 16 * (size_t)i;
        Bytes fields(original.begin() + entry, original.begin() + entry + 16);
        if (type == 2)
            fields[2] = fields[3] = 0;
        uint32 size = u32_at(original, entry + 8), offset = u32_at(original, entry + 12);
        // Images are packed in entry order, whatever gaps or order the source had: with three
        // images the first lands at 54, and if it takes 100 bytes the second lands at 154.
        put_u32(fields, 12, (uint32)(at + data.size()));
        out.insert(out.end(), fields.begin(), fields.end());
        data.insert(data.end(), original.begin() + offset, original.begin() + offset + size);
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

} // namespace test
