// The PE reader: the groups and images it finds and their order, the icon and cursor files
// it rebuilds from them, what it says of a damaged file (headers, section table, resource
// tree, groups, images), files cut at each structure and at every length, and hostile
// files that claim more than they hold.
#include <gtest/gtest.h>

#include <DataIO.h>

#include <functional>
#include <string>
#include <vector>

#include "PE.h"
#include "WinProgramFixtures.h"

using namespace test;

namespace {

// An icon of three images and a cursor of two, as the program's groups come from them.
Bytes three_image_icon()
{
    return icon_file(
        {bitmap_entry(patterned_bitmap(16, 16, 4)), bitmap_entry(patterned_bitmap(32, 32, 32, 2)),
            png_entry(48, 48, std::vector<uint32>(48 * 48, argb(200, 10, 20, 30)))});
}

Bytes two_image_cursor()
{
    IconEntry big = bitmap_entry(patterned_bitmap(32, 32, 1, 3));
    // A cursor file keeps the hotspot where an icon file keeps planes and bit count, so setting
    // these fields gives the hotspots (5, 9) and (2, 3). The 2 passed to icon_file asks for a
    // cursor file.
    big.planes = 5; // hotspot x
    big.bitsPerPixel = 9;
    IconEntry small = bitmap_entry(patterned_bitmap(16, 16, 4, 4));
    small.planes = 2;
    small.bitsPerPixel = 3;
    return icon_file({big, small}, 2);
}

Bytes one_image_icon(uint32 seed)
{
    return icon_file({bitmap_entry(patterned_bitmap(24, 24, 8, seed))});
}

// A program of an icon group by id, a named one in two languages, and a cursor group.
struct Program {
    // By index, 0 is icon group 7 with images 1 to 3, 4 the English MAIN with image 5, 6 the
    // German MAIN with image 7, and 8 the cursor group with images 9 and 10. Tests use these
    // numbers in dataAt and dataEntryAt, so changing the order of the calls below shifts them.
    std::vector<PeResource> resources;
    Bytes icon = three_image_icon();
    Bytes german = one_image_icon(7);
    Bytes english = one_image_icon(8);
    Bytes cursor = two_image_cursor();

    Program()
    {
        // The four types come out as 14, 3, 12 and 1. directoryAt therefore holds the root, those
        // four at 1 to 4, then the name directories: MAIN at 5, group 7 at 6, the icons at 7 to
        // 11, ARROW at 12 and the cursors at 13 and 14.
        add_icon_group(resources, icon, "", 7, 1);
        add_icon_group(resources, english, "MAIN", 0, 10, 1033);
        add_icon_group(resources, german, "MAIN", 0, 11, 1031);
        add_cursor_group(resources, cursor, "ARROW", 0, 1);
    }
};

status_t read_program(const Bytes& bytes, PE::ProgramIcons& icons)
{
    BMemoryIO stream(bytes.data(), bytes.size());
    return icons.Read(stream);
}

// Everything a stream holds, read through ReadAt from its start.
Bytes all_of(BPositionIO& stream)
{
    off_t size = 0;
    EXPECT_EQ(B_OK, stream.GetSize(&size));
    Bytes bytes((size_t)size);
    EXPECT_EQ((ssize_t)size, stream.ReadAt(0, bytes.data(), bytes.size()));
    return bytes;
}

Bytes cut(const Bytes& bytes, size_t size)
{
    return Bytes(bytes.begin(), bytes.begin() + std::min(size, bytes.size()));
}

} // namespace

TEST(WinProgramRead, GroupsComeIconsFirstInTheTreesOrderWithTheirImages)
{
    Program program;
    PeFile file = pe_file(program.resources);
    PE::ProgramIcons icons;
    ASSERT_EQ(B_OK, read_program(file.bytes, icons));
    EXPECT_TRUE(icons.IsProgram());
    EXPECT_TRUE(icons.IsPE32Plus());
    EXPECT_TRUE(icons.IsLibrary());
    EXPECT_STREQ("", icons.Problem());
    const struct {
        uint8 kind;
        bool named;
        uint16 id;
        const char* name;
        uint16 language;
        // Image numbers run on from group to group: 0, then 1, then 2 to 4, then 5 and 6, which
        // makes the 7 counted below.
        int32 first, count;
    } groups[] = {
        // The named group comes before the id, as the tree sorts them; each language in turn.
        {PE::kIconGroup, true, 0, "MAIN", 1033, 0, 1},
        {PE::kIconGroup, true, 0, "MAIN", 1031, 1, 1},
        {PE::kIconGroup, false, 7, "", 1033, 2, 3},
        {PE::kCursorGroup, true, 0, "ARROW", 1033, 5, 2},
    };
    ASSERT_EQ(4, icons.CountGroups());
    ASSERT_EQ(7, icons.CountImages());
    EXPECT_EQ(3, icons.CountGroupsOf(PE::kIconGroup));
    EXPECT_EQ(3, icons.FirstGroupOf(PE::kCursorGroup));
    for (int32 i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        const PE::IconGroup& group = icons.GroupAt(i);
        EXPECT_EQ(groups[i].kind, group.kind);
        EXPECT_EQ(groups[i].named, group.named);
        EXPECT_EQ(groups[i].id, group.id);
        EXPECT_EQ(groups[i].name, group.name);
        EXPECT_EQ(groups[i].language, group.language);
        EXPECT_EQ(groups[i].first, group.firstImage);
        EXPECT_EQ(groups[i].count, group.imageCount);
        EXPECT_EQ(0, group.missingImages);
    }
    // Each language's image is found in its own language.
    EXPECT_EQ(10, icons.ImageAt(0).resourceId);
    EXPECT_EQ(11, icons.ImageAt(1).resourceId);
    // A cursor image's hotspot is the first four bytes of its resource, which its data
    // follows; its entry gives the side, half the group's height and no colour count.
    const PE::GroupImage& cursor = icons.ImageAt(5);
    EXPECT_EQ(5, cursor.hotspotX);
    EXPECT_EQ(9, cursor.hotspotY);
    EXPECT_EQ(32, cursor.entry.width);
    EXPECT_EQ(32, cursor.entry.height);
    EXPECT_EQ(0, cursor.entry.color_count);
    // Resource 9 is the cursor group's first image: three icon groups with their five icons and
    // the cursor group itself come before it.
    EXPECT_EQ(file.dataAt[9] + 4, cursor.dataOffset);
    EXPECT_EQ(3, icons.ImageAt(6).group);
}

TEST(WinProgramRead, AGroupRebuildsAsTheFileItWasMadeFrom)
{
    Program program;
    for (bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "PE32+" : "PE32");
        PeOptions options;
        options.wide = wide;
        options.library = false;
        Bytes bytes = pe_file(program.resources, options).bytes;
        BMemoryIO stream(bytes.data(), bytes.size());
        PE::ProgramIcons icons;
        ASSERT_EQ(B_OK, icons.Read(stream));
        EXPECT_EQ(wide, icons.IsPE32Plus());
        EXPECT_FALSE(icons.IsLibrary());
        // Groups are numbered in the tree's order, not the order they were added: MAIN in English
        // and in German come before group 7, which was added first.
        const struct {
            int32 group;
            Bytes expected;
        } rows[] = {
            {0, rebuilt_file(program.english)},
            {1, rebuilt_file(program.german)},
            {2, rebuilt_file(program.icon)},
            {3, rebuilt_file(program.cursor)},
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.group);
            PE::IconFile file;
            ASSERT_EQ(B_OK, file.SetToGroup(stream, icons, row.group));
            EXPECT_EQ(B_OK, file.CheckSize());
            EXPECT_EQ(row.expected, all_of(file));
        }
        // The icon's own file was laid out so already.
        EXPECT_EQ(program.icon, rebuilt_file(program.icon));
        // One image alone is an icon of that image.
        PE::IconFile one;
        // Images 2 to 4 belong to group 7, so 3 is its second one, the 32 by 32 bitmap with seed
        // 2.
        ASSERT_EQ(B_OK, one.SetToImage(stream, icons, 3));
        Bytes alone = all_of(one);
        EXPECT_EQ(rebuilt_file(icon_file({bitmap_entry(patterned_bitmap(32, 32, 32, 2))})), alone);
        EXPECT_EQ(B_BAD_INDEX, one.SetToGroup(stream, icons, 4));
        EXPECT_EQ(B_BAD_INDEX, one.SetToImage(stream, icons, 7));
    }
}

TEST(WinProgramRead, ReadsAtTheStreamsPositionAndInPieces)
{
    Program program;
    Bytes bytes = pe_file(program.resources).bytes;
    // The program starts 100 bytes into the stream, so an offset in the file taken as a stream
    // position would land in the wrong place.
    Bytes padded(100, 0xEE);
    padded.insert(padded.end(), bytes.begin(), bytes.end());
    BMemoryIO stream(padded.data(), padded.size());
    stream.Seek(100, SEEK_SET);
    PE::ProgramIcons icons;
    ASSERT_EQ(B_OK, icons.Read(stream));
    EXPECT_EQ(100, icons.Start());
    PE::IconFile file;
    ASSERT_EQ(B_OK, file.SetToGroup(stream, icons, 2));
    // Reads of any size across the pieces give the same bytes.
    Bytes whole = all_of(file), pieces;
    // Steps of 7 straddle the joints: the directory of three images ends at byte 54, so the read
    // at 49 takes its last 5 bytes and the first 2 of the image data.
    for (off_t at = 0; at < (off_t)whole.size(); at += 7) {
        uint8 buffer[7];
        ssize_t got = file.ReadAt(at, buffer, sizeof(buffer));
        ASSERT_GT(got, 0);
        pieces.insert(pieces.end(), buffer, buffer + got);
    }
    EXPECT_EQ(whole, pieces);
    EXPECT_EQ(rebuilt_file(program.icon), whole);
    EXPECT_EQ(B_NOT_ALLOWED, file.WriteAt(0, "x", 1));
}

// "1,204"
std::string separated(uint64 value)
{
    std::string digits = std::to_string(value), text;
    for (size_t i = 0; i < digits.size(); i++) {
        // A comma goes in when the number of digits left is a multiple of three: 65535 gets one at
        // i = 2, with 3 left. The check on i keeps 204 from gaining a comma in front.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += ',';
        text += digits[i];
    }
    return text;
}

// "the resource directory at byte 1,040 of the tree"
std::string tree_byte(const PeFile& file, size_t at)
{
    // Messages count from the root directory, while PeFile keeps file offsets, so the start of the
    // section's data is taken off.
    return "byte " + separated(at - file.sectionDataAt) + " of the tree";
}

// One change to an intact program and what the reader must answer. groups is compared only when
// the read succeeds, so the 0 in a failing row checks nothing.
struct DamageCase {
    const char* name;
    std::function<void(Bytes&)> change;
    status_t status;
    bool program;        // IsProgram
    std::string problem; // Problem() exactly
    int32 groups;        // after B_OK
};

TEST(WinProgramRead, WhatIsDamagedIsSaid)
{
    Program program;
    PeFile f = pe_file(program.resources);
    const size_t size = f.bytes.size();
    const size_t root = f.sectionDataAt;
    // Rows near this end leave too little room: a data entry 8 bytes before it has half of its 16,
    // and a name 1 byte before it has half of its length word.
    const size_t treeEnd = size - root; // the section's raw data, padded, ends the file
    // The top bit of an entry's second word means a directory, and of its first word a name
    // string; rows set it to send the reader to a place it should not go, or leave it clear where
    // a directory is due.
    const uint32 high = 0x80000000u;
    // Header offsets are those of PE32+: the directory count at 108 and the resource address at
    // 128. With the count cut to 2 the resource directory, which is the third, no longer exists;
    // that and an address of 0 read as a program without resources, not as damage. In the tree, 14
    // is the place of a directory's count of ids and 16 that of its first entry.
    const DamageCase cases[] = {
        {"no MZ", [](Bytes& b) { b[0] = 'X'; }, B_NO_TRANSLATOR, false, "", 0},
        {"the PE offset beyond the file", [&](Bytes& b) { put_u32(b, 0x3C, (uint32)size); },
            B_NO_TRANSLATOR, false, "", 0},
        {"no PE signature", [&](Bytes& b) { b[f.signatureAt + 1] = 'X'; }, B_NO_TRANSLATOR, false,
            "", 0},
        {"no optional header", [&](Bytes& b) { put_u16(b, f.coffAt + 16, 0); }, B_BAD_DATA, true,
            "the program has no optional header", 0},
        {"an optional header past the end", [&](Bytes& b) { put_u16(b, f.coffAt + 16, 0xFFFF); },
            B_BAD_DATA, true,
            "the optional header of 65,535 bytes ends " + separated(f.optionalAt + 0xFFFF - size) +
                " bytes past the end of the file",
            0},
        {"another optional header", [&](Bytes& b) { put_u16(b, f.optionalAt, 0x107); }, B_BAD_DATA,
            true, "the optional header's magic 0x107 is neither PE32's 0x10b nor PE32+'s 0x20b", 0},
        {"65,535 sections", [&](Bytes& b) { put_u16(b, f.coffAt + 2, 0xFFFF); }, B_BAD_DATA, true,
            "the section table of 65,535 sections ends " +
                separated(f.sectionsAt + 40ull * 0xFFFF - size) + " bytes past the end of the file",
            0},
        {"no resource directory", [&](Bytes& b) { put_u32(b, f.optionalAt + 128, 0); }, B_OK, true,
            "", 0},
        {"two data directories", [&](Bytes& b) { put_u32(b, f.optionalAt + 108, 2); }, B_OK, true,
            "", 0},
        {"a tree in no section", [&](Bytes& b) { put_u32(b, f.optionalAt + 128, 0x9000); },
            B_BAD_DATA, true,
            "the resource tree's address 0x9000 lies in no section's data in the file", 0},
        {"section data beyond the file",
            [&](Bytes& b) { put_u32(b, f.sectionsAt + 20, (uint32)size); }, B_BAD_DATA, true,
            "the resource tree's address 0x1000 lies in no section's data in the file", 0},
        {"a root of 65,535 entries", [&](Bytes& b) { put_u16(b, root + 14, 0xFFFF); }, B_BAD_DATA,
            true,
            "the resource directory at byte 0 of the tree lists 65,535 entries, which end " +
                separated(root + 16 + 8ull * 0xFFFF - size) + " bytes past the data of its section",
            0},
        {"a name that leads back to the root",
            [&](Bytes& b) { put_u32(b, f.directoryAt[1] + 16 + 4, high); }, B_BAD_DATA, true,
            "the resource tree loops: the resource directory at byte 0 of the tree is reached "
            "twice",
            0},
        {"a language that leads back to its type",
            [&](Bytes& b) {
                // The last directory is that of cursor 2's languages, and number 4 is the type
                // directory it hangs from, so the walk comes back to a directory on its own path.
                put_u32(b, f.directoryAt.back() + 16 + 4, high | (uint32)(f.directoryAt[4] - root));
            },
            B_BAD_DATA, true,
            "the resource tree loops: the resource directory at " + tree_byte(f, f.directoryAt[4]) +
                " is reached twice",
            0},
        {"a fourth level",
            [&](Bytes& b) {
                // Number 5 lists the languages of MAIN, already the third level. Its entry now
                // leads to a directory that is not one of its ancestors, so depth is reported and
                // not a loop.
                put_u32(b, f.directoryAt[5] + 16 + 4, high | (uint32)(f.directoryAt.back() - root));
            },
            B_BAD_DATA, true,
            "the resource tree goes deeper than three levels at " +
                tree_byte(f, f.directoryAt.back()),
            0},
        {"data where the names of a type belong", [&](Bytes& b) { put_u32(b, root + 16 + 4, 16); },
            B_BAD_DATA, true, "the resource tree holds data where the names of type 14 belong", 0},
        {"a data entry past the section",
            [&](Bytes& b) { put_u32(b, f.directoryAt.back() + 16 + 4, (uint32)(treeEnd - 8)); },
            B_BAD_DATA, true,
            "the resource data entry at " + tree_byte(f, size - 8) +
                " lies past the data of its section",
            0},
        {"a name of 300 characters", [&](Bytes& b) { put_u16(b, f.nameAt[0], 300); }, B_BAD_DATA,
            true,
            "the resource name at " + tree_byte(f, f.nameAt[0]) +
                " is 300 characters long, more than 256",
            0},
        {"a name past the section",
            [&](Bytes& b) { put_u32(b, f.directoryAt[1] + 16, high | (uint32)(treeEnd - 1)); },
            B_BAD_DATA, true,
            "the resource name at " + tree_byte(f, size - 1) + " lies past the data of its section",
            0},
        {"a group outside the sections", [&](Bytes& b) { put_u32(b, f.dataEntryAt[0], 0x90000); },
            B_OK, true, "icon group 7 lies outside the data of the file's sections", 3},
        {"a group that lists more than it holds",
            [&](Bytes& b) { put_u16(b, f.dataAt[0] + 4, 500); }, B_OK, true,
            "icon group 7 lists 500 images in 48 bytes, which hold 3", 3},
        {"an image that is not there", [&](Bytes& b) { put_u16(b, f.dataAt[0] + 6 + 12, 999); },
            B_OK, true, "icon group 7 lists icon 999, which the program does not hold", 4},
        {"an image beyond the sections",
            [&](Bytes& b) { put_u32(b, f.dataEntryAt[1] + 4, 0x7FFFFFFF); }, B_OK, true,
            "icon group 7 lists icon 1, whose data lies outside the data of the file's sections",
            4},
        {"two images missing",
            [&](Bytes& b) {
                // Group 7's data is a 6-byte header and three entries of 14 bytes, 48 in all, with
                // the image id 12 bytes into each. The writes at 18 and 32 change its first two
                // ids. The group stays listed, and Problem() names the first miss and counts the
                // other.
                put_u16(b, f.dataAt[0] + 6 + 12, 999);
                put_u16(b, f.dataAt[0] + 6 + 14 + 12, 998);
            },
            B_OK, true,
            "icon group 7 lists icon 999, which the program does not hold (and 1 more problem)", 4},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = f.bytes;
        c.change(bytes);
        PE::ProgramIcons icons;
        ASSERT_EQ(c.status, read_program(bytes, icons)) << icons.Problem();
        EXPECT_EQ(c.program, icons.IsProgram());
        EXPECT_EQ(c.problem, icons.Problem());
        if (c.status == B_OK) {
            EXPECT_EQ(c.groups, icons.CountGroups());
        }
    }
}

struct CutCase {
    const char* where;
    size_t size;
    status_t status;
    std::string problem;
};

TEST(WinProgramRead, AFileCutAtEachStructure)
{
    // Groups by id alone: the tree's directories, then its data entries, then the data.
    std::vector<PeResource> resources;
    // Resource 0 is the icon group, 1 to 3 its icons, 4 the cursor group, 5 and 6 its cursors.
    // Without names there are no strings in the tree, and directoryAt[5] is the name directory of
    // group 7, behind the root and four types.
    add_icon_group(resources, three_image_icon(), "", 7, 1);
    add_cursor_group(resources, two_image_cursor(), "", 9, 1);
    PeFile f = pe_file(resources);
    size_t root = f.sectionDataAt;
    // The missing bytes in the messages follow from the cuts: a COFF header of 20 bytes with 5
    // kept lacks 15, and a root with 4 entries takes 48 bytes, so 20 kept lacks 28. The cut inside
    // directoryAt[3] is reported at directoryAt[5], because the walk goes down into the first type
    // before it reads the third. Cutting in icon 2 also loses icon 3 and the cursor group, hence 2
    // more problems.
    const CutCase cases[] = {
        {"in the MS-DOS header", 30, B_NO_TRANSLATOR, ""},
        {"in the signature", f.signatureAt + 2, B_NO_TRANSLATOR, ""},
        {"in the COFF header", f.coffAt + 5, B_BAD_DATA,
            "the program's COFF header ends 15 bytes past the end of the file"},
        {"in the optional header", f.optionalAt + 100, B_BAD_DATA,
            "the optional header of 240 bytes ends 140 bytes past the end of the file"},
        {"in the section table", f.sectionsAt + 39, B_BAD_DATA,
            "the section table of 1 section ends 1 byte past the end of the file"},
        {"before the tree", root, B_BAD_DATA,
            "the resource tree's address 0x1000 lies in no section's data in the file"},
        {"in the root's entries", root + 20, B_BAD_DATA,
            "the resource directory at byte 0 of the tree lists 4 entries, which end 28 bytes "
            "past the data of its section"},
        {"before a name's directory", f.directoryAt[3] + 8, B_BAD_DATA,
            "the resource directory at " + tree_byte(f, f.directoryAt[5]) +
                " ends past the data of its section"},
        {"in a name's directory", f.directoryAt[5] + 20, B_BAD_DATA,
            "the resource directory at " + tree_byte(f, f.directoryAt[5]) +
                " lists 1 entry, which end 4 bytes past the data of its section"},
        {"in the data entries", f.dataEntryAt[0] + 8, B_BAD_DATA,
            "the resource data entry at " + tree_byte(f, f.dataEntryAt[0]) +
                " lies past the data of its section"},
        {"in the icon group", f.dataAt[0] + 10, B_OK,
            "icon group 7 lies outside the data of the file's sections (and 1 more problem)"},
        {"in an icon", f.dataAt[2] + 10, B_OK,
            "icon group 7 lists icon 2, whose data lies outside the data of the file's sections "
            "(and 2 more problems)"},
        {"in the last cursor", f.dataAt[6] + 10, B_OK,
            "cursor group 9 lists cursor 2, whose data lies outside the data of the file's "
            "sections"},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.where);
        PE::ProgramIcons icons;
        ASSERT_EQ(c.status, read_program(cut(f.bytes, c.size), icons)) << icons.Problem();
        EXPECT_EQ(c.problem, icons.Problem());
    }
}

// Whatever the length, the reader ends with one of its statuses, and every image it lists
// lies in the file and reads in full through its group's file.
TEST(WinProgramRead, EveryLengthOfAProgram)
{
    Program program;
    for (bool wide : {true, false}) {
        PeOptions options;
        options.wide = wide;
        Bytes whole = pe_file(program.resources, options).bytes;
        // The bound is inclusive, so the last round reads the whole file, the only length for
        // which the number of groups is pinned below.
        for (size_t size = 0; size <= whole.size(); size++) {
            Bytes bytes = cut(whole, size);
            BMemoryIO stream(bytes.data(), bytes.size());
            PE::ProgramIcons icons;
            status_t status = icons.Read(stream);
            ASSERT_TRUE(status == B_OK || status == B_BAD_DATA || status == B_NO_TRANSLATOR)
                << size;
            // These loops run whatever the status was, so a list left behind by a failed read must
            // hold to the same limits.
            for (int32 i = 0; i < icons.CountImages(); i++) {
                const PE::GroupImage& image = icons.ImageAt(i);
                ASSERT_LE(image.dataOffset + image.dataSize, size) << size;
            }
            for (int32 g = 0; g < icons.CountGroups(); g++) {
                PE::IconFile file;
                ASSERT_EQ(B_OK, file.SetToGroup(stream, icons, g));
                off_t fileSize = 0;
                ASSERT_EQ(B_OK, file.GetSize(&fileSize));
                ASSERT_EQ((size_t)fileSize, all_of(file).size());
            }
            if (size == whole.size()) {
                EXPECT_EQ(4, icons.CountGroups());
            }
        }
    }
}

// A tree of 393,216 entries in distinct directories: more than the reader reads.
TEST(WinProgramRead, ATreeOfTooManyEntries)
{
    Program program;
    PeFile file = pe_file(program.resources);
    // Two types, each of 65,535 ids, each id with two languages sharing one data entry.
    const uint32 ids = 0xFFFF;
    // The tree is built by hand in four stretches: the root, two type directories, one language
    // directory of 32 bytes per id, and one data entry at the end.
    Bytes tree(16 + 2 * 8, 0);
    put_u16(tree, 14, 2);
    size_t namesAt[2], languagesAt = 0;
    for (int t = 0; t < 2; t++) {
        namesAt[t] = tree.size();
        put_u32(tree, 16 + 8 * t, t == 0 ? kIconResource : kCursorResource);
        put_u32(tree, 16 + 8 * t + 4, 0x80000000u | (uint32)namesAt[t]);
        tree.resize(tree.size() + 16 + 8 * ids, 0);
        put_u16(tree, namesAt[t] + 14, (uint16)ids);
    }
    languagesAt = tree.size();
    // One data entry ends every path. Sharing it is no loop, and the directories are all distinct,
    // so the reader's limit on entries is what must stop it.
    size_t dataEntry = languagesAt + 2 * ids * 32;
    tree.resize(dataEntry + 16, 0);
    for (int t = 0; t < 2; t++) {
        for (uint32 i = 0; i < ids; i++) {
            // Each id gets its own directory, 16 bytes and two entries of 8. The second type's run
            // begins 65,535 * 32 = 2,097,120 bytes in.
            size_t at = languagesAt + (t * ids + i) * 32;
            put_u32(tree, namesAt[t] + 16 + 8 * i, i + 1);
            put_u32(tree, namesAt[t] + 16 + 8 * i + 4, 0x80000000u | (uint32)at);
            put_u16(tree, at + 14, 2);
            put_u32(tree, at + 16, 1033);
            put_u32(tree, at + 20, (uint32)dataEntry);
            put_u32(tree, at + 24, 1031);
            put_u32(tree, at + 28, (uint32)dataEntry);
        }
    }
    // The headers are taken from the built file and its section data is replaced, so both of the
    // section's sizes are set to the new tree's; with the old ones the tree would run past its
    // section.
    Bytes bytes(file.bytes.begin(), file.bytes.begin() + file.sectionDataAt);
    bytes.insert(bytes.end(), tree.begin(), tree.end());
    put_u32(bytes, file.sectionsAt + 8, (uint32)tree.size());
    put_u32(bytes, file.sectionsAt + 16, (uint32)tree.size());
    PE::ProgramIcons icons;
    ASSERT_EQ(B_BAD_DATA, read_program(bytes, icons));
    EXPECT_STREQ("the resource tree lists more than 262,144 entries", icons.Problem());
}

// Groups that together list more images than the reader keeps, and a group that lists one
// large image many times.
TEST(WinProgramRead, GroupsThatClaimTooMuch)
{
    IconBitmap large = patterned_bitmap(64, 64, 32);
    Bytes image = image_data(large);
    // A single icon is stored, and every group entry below names it by id 1, so the file stays
    // small while the lists claim a lot.
    std::vector<PeResource> resources = {{kIconResource, "", 1, 1033, image}};
    for (uint16 group = 1; group <= 2; group++) {
        // 0x40, 0x9C is 0x9C40, which is 40,000. One such group stays below the limit of 65,535
        // images; two make 80,000.
        Bytes data = {0, 0, 1, 0, 0x40, 0x9C}; // 40,000 images
        for (int i = 0; i < 40000; i++) {
            // The byte count in the entry is left 0; the total expected further down comes from
            // the size of the icon resource itself.
            const uint8 entry[14] = {64, 64, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 1, 0};
            data.insert(data.end(), entry, entry + 14);
        }
        resources.push_back({kIconGroupResource, "", group, 1033, data});
    }
    PE::ProgramIcons icons;
    ASSERT_EQ(B_BAD_DATA, read_program(pe_file(resources).bytes, icons));
    EXPECT_STREQ("the program's groups list more than 65,535 images", icons.Problem());

    // One group of 40,000 is read, but not written out: its images would take 677 MB.
    resources.pop_back();
    Bytes bytes = pe_file(resources).bytes;
    BMemoryIO stream(bytes.data(), bytes.size());
    // icons is used again after the failed read, so Read must drop what it gathered before; the
    // count of 40,000 shows it.
    ASSERT_EQ(B_OK, icons.Read(stream));
    ASSERT_EQ(40000, icons.CountImages());
    PE::IconFile file;
    ASSERT_EQ(B_OK, file.SetToGroup(stream, icons, 0));
    std::string why;
    EXPECT_EQ(B_BAD_DATA, file.CheckSize(&why));
    // One image is a 40-byte header, 64 * 64 * 4 = 16,384 bytes of pixels and a 512-byte mask,
    // 16,936 together, and 40,000 of them make the total. A find result of 0 means the text begins
    // so; the limit that follows is left open.
    EXPECT_EQ(0u, why.find("the images of the group take 677,440,000 bytes, more than the "))
        << why;
    EXPECT_NE(std::string::npos, why.find("it lists an image more than once")) << why;
}
