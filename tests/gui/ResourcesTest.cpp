// Resource containers, read from the add-on and from hand-built files, and the resources
// command that lists them.
#include <AppFileInfo.h>
#include <DataIO.h>
#include <File.h>
#include <Resources.h>
#include <TypeConstants.h>

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"

using test::Bytes;

namespace {

// One resource before it is laid out. The name is written without a terminator, so a data text
// needs its own NUL.
struct RawEntry {
    uint32 type;
    int32 id;
    std::string name;
    Bytes data;
};

// A container laid out as docs/resources.md describes it, built by hand: header, table,
// then each name followed by its data.
Bytes container(const std::vector<RawEntry>& entries)
{
    Bytes out = {'R', 'S', 'R', 'C'};
    // The header takes 16 bytes (mark, version, count, total size) and each table row 24 (six
    // 32-bit fields). For two_entries() the table ends at 16 + 48 = 64, and names and data add 12
    // + 23 + 6 + 4, which makes 109.
    uint32 size = 16 + 24 * (uint32)entries.size();
    for (const RawEntry& entry : entries)
        size += (uint32)(entry.name.size() + entry.data.size());
    test::append_u32le(out, 1);
    test::append_u32le(out, (uint32)entries.size());
    test::append_u32le(out, size);
    // Runs along the bytes after the table. In two_entries() the first name is at 64 and its data
    // at 76, the second name at 99 and its data at 105, ending at 109.
    uint32 next = 16 + 24 * (uint32)entries.size();
    for (const RawEntry& entry : entries) {
        test::append_u32le(out, entry.type);
        test::append_u32le(out, (uint32)entry.id);
        test::append_u32le(out, next);
        test::append_u32le(out, (uint32)entry.name.size());
        test::append_u32le(out, next + (uint32)entry.name.size());
        test::append_u32le(out, (uint32)entry.data.size());
        next += (uint32)(entry.name.size() + entry.data.size());
    }
    // Names and data must follow in the order in which the rows got their offsets, with no padding
    // between them.
    for (const RawEntry& entry : entries) {
        out.insert(out.end(), entry.name.begin(), entry.name.end());
        out.insert(out.end(), entry.data.begin(), entry.data.end());
    }
    return out;
}

// The terminating NUL is included, so loaded data can be used as a C string: "hello" gives 6
// bytes.
Bytes text_bytes(const char* text)
{
    return Bytes(text, text + strlen(text) + 1);
}

// The order matters: tests read 'LONG' at index 1, and the damage cases patch rows by fixed
// offsets. The four data bytes are 42 as a little-endian number.
std::vector<RawEntry> two_entries()
{
    return {{'MIMS', 1, "BEOS:APP_SIG", text_bytes("application/x-vnd.test")},
        {'LONG', 7, "answer", {42, 0, 0, 0}}};
}

// Overwrites four bytes in place, lowest byte first. All four must already exist, since the
// container is not extended.
void put_u32(Bytes& bytes, size_t at, uint32 value)
{
    for (int i = 0; i < 4; i++)
        bytes[at + i] = (uint8)(value >> (8 * i));
}

// The stream ends with this call, so the tests rely on the resources not needing it once SetTo has
// returned.
status_t read_bytes(const Bytes& bytes, BResources* resources)
{
    BMemoryIO stream(bytes.data(), bytes.size());
    return resources->SetTo(&stream);
}

TEST(Resources, HandBuiltContainerReadsBack)
{
    BResources resources;
    ASSERT_EQ(read_bytes(container(two_entries()), &resources), B_OK);
    ASSERT_EQ(resources.CountResources(), 2);
    type_code type;
    int32 id;
    const char* name;
    size_t length;
    // Indexes start at 0, so 1 is the second entry, and 2 is already past the end of this
    // container.
    ASSERT_TRUE(resources.GetResourceInfo(1, &type, &id, &name, &length));
    EXPECT_EQ(type, (type_code)'LONG');
    EXPECT_EQ(id, 7);
    EXPECT_STREQ(name, "answer");
    EXPECT_EQ(length, 4u);
    EXPECT_FALSE(resources.GetResourceInfo(2, &type, &id, &name, &length));
    const char* signature = (const char*)resources.LoadResource('MIMS', 1, &length);
    ASSERT_NE(signature, nullptr);
    EXPECT_STREQ(signature, "application/x-vnd.test");
    // The name exists, but under 'LONG': a lookup by name must match the type as well.
    EXPECT_EQ(resources.LoadResource('MIMS', "answer", &length), nullptr);
    EXPECT_NE(resources.LoadResource('LONG', "answer", &length), nullptr);
    EXPECT_TRUE(resources.HasResource('LONG', 7));
    EXPECT_FALSE(resources.HasResource('LONG', 8));
}

// Adding the same entries in the same order must give the hand-built container byte for byte,
// which ties the writer to the layout that the reader is tested with.
TEST(Resources, WrittenContainerIsTheDocumentedLayout)
{
    BResources resources;
    for (const RawEntry& entry : two_entries()) {
        ASSERT_EQ(resources.AddResource(entry.type, entry.id, entry.data.data(), entry.data.size(),
                      entry.name.c_str()),
            B_OK);
    }
    // Type and id together identify a resource, so a different name does not make this one new.
    // The comparison at the end also shows that neither refused call left anything behind.
    EXPECT_EQ(resources.AddResource('LONG', 7, "x", 1, "again"), B_NAME_IN_USE);
    EXPECT_EQ(resources.AddResource('LONG', 8, "x", 1, std::string(256, 'n').c_str()), B_BAD_VALUE);
    BMallocIO written;
    ASSERT_EQ(resources.WriteContainer(&written), B_OK);
    const uint8* bytes = (const uint8*)written.Buffer();
    EXPECT_EQ(Bytes(bytes, bytes + written.BufferLength()), container(two_entries()));
}

// The values that differ from one add-on to the next; the type, the version numbers and the system
// record are expected to be the same for all of them.
struct ProgramResourcesCase {
    const char* path;
    const char* signature;
    const char* name; // the application version's short text
};

// Every add-on file is a program with resources of its own.
const ProgramResourcesCase kPrograms[] = {
    {QUORVEN_ADDON_PATH, "application/x-vnd.marnoc-quorven", "Quorven"},
    {QUORVEN_PNG_ADDON_PATH, "application/x-vnd.marnoc-quorven-png", "PNGTranslator"},
    {QUORVEN_ICONSET_ADDON_PATH, "application/x-vnd.marnoc-quorven-iconset", "IconSetTranslator"},
    {QUORVEN_WINPROGRAM_ADDON_PATH, "application/x-vnd.marnoc-quorven-winprogram",
        "WinProgramTranslator"},
    {QUORVEN_ANICURSOR_ADDON_PATH, "application/x-vnd.marnoc-quorven-anicursor",
        "AniCursorTranslator"},
};

// An ASSERT that fails in here leaves only this function, so the caller's loop still goes on to
// the next add-on.
void expect_program_resources(const ProgramResourcesCase& program)
{
    BFile file(program.path, B_READ_ONLY);
    ASSERT_EQ(file.InitCheck(), B_OK);
    BResources resources(&file);
    ASSERT_EQ(resources.InitCheck(), B_OK) << resources.ErrorDetail();
    // The three are the signature, the file type and the version information checked below.
    EXPECT_EQ(resources.CountResources(), 3);

    struct StringCase {
        int32 id;
        const char* name;
        const char* value;
    };
    const StringCase strings[] = {
        {1, "BEOS:APP_SIG", program.signature},
        {2, "BEOS:TYPE", "application/x-vnd.Be-elfexecutable"},
    };
    for (const StringCase& expected : strings) {
        SCOPED_TRACE(expected.name);
        size_t length;
        const char* value =
            (const char*)resources.LoadResource(B_MIME_STRING_TYPE, expected.name, &length);
        ASSERT_NE(value, nullptr);
        // The stored length counts the NUL at the end.
        EXPECT_EQ(length, strlen(expected.value) + 1);
        EXPECT_STREQ(value, expected.value);
        // Compares pointers, not texts: looking up by id and by name must lead to the same stored
        // data.
        EXPECT_EQ(resources.LoadResource(B_MIME_STRING_TYPE, expected.id, NULL), value);
    }

    size_t length;
    const void* data = resources.LoadResource(B_VERSION_INFO_TYPE, 1, &length);
    ASSERT_NE(data, nullptr);
    // The resource holds two records back to back, the application's version first and the
    // system's second.
    ASSERT_EQ(length, 2 * sizeof(version_info));
    EXPECT_EQ(resources.LoadResource(B_VERSION_INFO_TYPE, "BEOS:APP_VERSION", NULL), data);
    version_info versions[2];
    // Copying into real structs avoids any assumption about how the loaded bytes are aligned.
    memcpy(versions, data, sizeof(versions));
    EXPECT_EQ(versions[0].major, 0u);
    EXPECT_EQ(versions[0].middle, 1u);
    EXPECT_EQ(versions[0].minor, 0u);
    EXPECT_EQ(versions[0].variety, 2u);
    EXPECT_EQ(versions[0].internal, 1u);
    EXPECT_STREQ(versions[0].short_info, program.name);
    std::string longText(versions[0].long_info);
    EXPECT_EQ(longText.find(std::string(program.name) + " 0.1.0"), 0u) << longText;
    EXPECT_NE(longText.find("Copyright"), std::string::npos) << longText;
    EXPECT_EQ(versions[1].major, 1u);
    EXPECT_EQ(versions[1].middle, 0u);
    EXPECT_EQ(versions[1].minor, 0u);
    EXPECT_EQ(versions[1].variety, 1u);
    EXPECT_EQ(versions[1].internal, 1u);
    EXPECT_STREQ(versions[1].short_info, "Developer Build");
    EXPECT_STREQ(versions[1].long_info, "");
    // Texts are zero-filled to their full size.
    for (size_t i = longText.size(); i < sizeof(versions[0].long_info); i++)
        ASSERT_EQ(versions[0].long_info[i], '\0');
}

TEST(Resources, EveryAddOnCarriesItsProgramsResources)
{
    for (const ProgramResourcesCase& program : kPrograms) {
        SCOPED_TRACE(program.path);
        expect_program_resources(program);
    }
}

// Each damage function edits a valid container, and the same status is expected from SetTo and
// from InitCheck afterwards.
struct DamageCase {
    const char* name;
    std::function<void(Bytes&)> damage;
    status_t status;
};

TEST(Resources, DamagedContainersAreRefusedWithAReason)
{
    // In the header the version is at 4, the count at 8 and the size at 12. The first row starts
    // at 16, with name offset and length at +8 and +12, data offset and length at +16 and +20; the
    // first name is at 16 + 48 = 64. A count of 5 needs 16 + 120 = 136 bytes where 109 exist. A
    // data offset of 0xFFFFFFFF plus the length 23 wraps to 22 in 32 bits, so a check of the sum
    // alone would let it pass.
    const DamageCase cases[] = {
        {"not a container", [](Bytes& b) { b[0] = 'X'; }, B_ENTRY_NOT_FOUND},
        {"empty", [](Bytes& b) { b.clear(); }, B_ENTRY_NOT_FOUND},
        {"header cut off", [](Bytes& b) { b.resize(10); }, B_BAD_DATA},
        {"unknown version", [](Bytes& b) { put_u32(b, 4, 2); }, B_BAD_DATA},
        {"size past the bytes", [](Bytes& b) { b.resize(b.size() - 1); }, B_BAD_DATA},
        {"size below the header", [](Bytes& b) { put_u32(b, 12, 8); }, B_BAD_DATA},
        {"huge count", [](Bytes& b) { put_u32(b, 8, 0xFFFFFFFF); }, B_BAD_DATA},
        {"table past the end", [](Bytes& b) { put_u32(b, 8, 5); }, B_BAD_DATA},
        {"name past the end", [](Bytes& b) { put_u32(b, 16 + 8, 0xFFFFFFF0); }, B_BAD_DATA},
        {"name in the table", [](Bytes& b) { put_u32(b, 16 + 8, 16); }, B_BAD_DATA},
        {"name too long", [](Bytes& b) { put_u32(b, 16 + 12, 300); }, B_BAD_DATA},
        {"data past the end", [](Bytes& b) { put_u32(b, 16 + 20, 0x7FFFFFFF); }, B_BAD_DATA},
        {"data offset wraps", [](Bytes& b) { put_u32(b, 16 + 16, 0xFFFFFFFF); }, B_BAD_DATA},
        {"NUL in a name", [](Bytes& b) { b[16 + 48] = '\0'; }, B_BAD_DATA},
        {"repeated type and id",
            [](Bytes& b) {
                // The second row starts at 40, so this rewrites its type and the next line its id.
                // Both rows are then 'MIMS' 1, and their different names do not save them.
                put_u32(b, 16 + 24, 'MIMS');
                put_u32(b, 16 + 28, 1);
            },
            B_BAD_DATA},
    };
    for (const DamageCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Built anew for each case, so one damage does not carry over into the next.
        Bytes bytes = container(two_entries());
        test.damage(bytes);
        BResources resources;
        EXPECT_EQ(read_bytes(bytes, &resources), test.status);
        EXPECT_EQ(resources.InitCheck(), test.status);
        // A refused container must leave nothing half read, even when its first rows were valid.
        EXPECT_EQ(resources.CountResources(), 0);
        EXPECT_STRNE(resources.ErrorDetail(), "");
    }
}

// #pragma mark - the command

test::ProcessResult run_resources(const std::string& path)
{
    // The command runs as a process of its own, so the tests see just its exit status and its two
    // output streams.
    return test::run_process({QUORVEN_RESOURCES_COMMAND, path});
}

TEST(ResourcesCommand, ListsTheAddOnsResourcesFieldByField)
{
    test::ProcessResult result = run_resources(QUORVEN_ADDON_PATH);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // Each piece is searched for separately, so their order is not checked; a leading newline ties
    // a piece to the start of a line. The sizes include the NUL: the signature has 32 characters
    // and is listed with 33 bytes. The version data is two records of 340 bytes, 680 in all. The
    // long text is matched only up to the version number.
    for (const char* line : {
             ": 3 resources\n",
             "\n'MIMS' 1 \"BEOS:APP_SIG\" 33 bytes: \"application/x-vnd.marnoc-quorven\"\n",
             "\n'MIMS' 2 \"BEOS:TYPE\" 35 bytes: \"application/x-vnd.Be-elfexecutable\"\n",
             "\n'APPV' 1 \"BEOS:APP_VERSION\" 680 bytes: 2 version records\n",
             "\n    application version: major 0, middle 1, minor 0, variety 2 (beta), "
             "internal 1\n        short text: \"Quorven\"\n        long text: \"Quorven 0.1.0",
             "\n    system version: major 1, middle 0, minor 0, variety 1 (alpha), internal 1\n"
             "        short text: \"Developer Build\"\n        long text: \"\"\n",
         }) {
        EXPECT_NE(result.out.find(line), std::string::npos) << line << "\nin:\n" << result.out;
    }
}

// The function prepares the file, if one is needed, and returns its path. It is called right
// before the command runs.
struct FileCase {
    const char* name;
    std::function<std::string(const test::TempDir&)> make;
    const char* says;
};

TEST(ResourcesCommand, FilesWithoutOrWithDamagedResourcesGetAClearMessage)
{
    test::TempDir dir;
    const FileCase cases[] = {
        {"a library without resources",
            [](const test::TempDir&) { return std::string(QUORVEN_BE_LIBRARY); }, "no resources"},
        {"a text file",
            [](const test::TempDir& d) {
                test::write_file(d.File("text"), text_bytes("hello"));
                return d.File("text");
            },
            "no resources"},
        {"a damaged container",
            [](const test::TempDir& d) {
                Bytes bytes = container(two_entries());
                // Offset 36 is the data length in the first row. The message calls that row
                // resource 1, so it counts from one.
                put_u32(bytes, 16 + 20, 0x7FFFFFFF);
                test::write_file(d.File("damaged.rsrc"), bytes);
                return d.File("damaged.rsrc");
            },
            "damaged resources: resource 1's data lies outside the container"},
        {"a cut-off program",
            [](const test::TempDir& d) {
                Bytes bytes = test::read_file(QUORVEN_ADDON_PATH);
                // Half a program still has to be reported as damaged, not as a file without
                // resources.
                bytes.resize(bytes.size() / 2);
                test::write_file(d.File("cut.so"), bytes);
                return d.File("cut.so");
            },
            "damaged resources"},
        {"a missing file", [](const test::TempDir& d) { return d.File("missing"); }, "cannot open"},
    };
    for (const FileCase& test : cases) {
        SCOPED_TRACE(test.name);
        test::ProcessResult result = run_resources(test.make(dir));
        // A file that cannot be listed gives status 1, while wrong use of the command gives 2.
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(test.says), std::string::npos) << result.err;
        // The first newline must be the last character, so the message is exactly one line. Empty
        // output would pass this comparison too, but the search above already rules it out.
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    }
}

TEST(ResourcesCommand, AProgramWhoseSectionHoldsADamagedContainer)
{
    test::TempDir dir;
    Bytes bytes = container(two_entries());
    // Offset 8 is the count, so the container claims 0xFFFFFFFF entries.
    put_u32(bytes, 8, 0xFFFFFFFF);
    test::write_file(dir.File("bad.rsrc"), bytes);
    std::string copy = dir.File("bad.so");
    // objcopy swaps the contents of the .resources section and writes the result to a new file,
    // leaving the add-on itself unchanged for the other tests.
    test::ProcessResult objcopy = test::run_process({QUORVEN_OBJCOPY, "--update-section",
        ".resources=" + dir.File("bad.rsrc"), QUORVEN_ADDON_PATH, copy});
    ASSERT_EQ(objcopy.exitStatus, 0) << objcopy.err;
    // The same damage must be recognised inside a program's section as in a bare container file.
    test::ProcessResult result = run_resources(copy);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("damaged resources: the container claims too many resources"),
        std::string::npos)
        << result.err;
}

TEST(ResourcesCommand, WrongUseShowsHowToUseIt)
{
    test::ProcessResult command = test::run_process({QUORVEN_RESOURCES_COMMAND});
    EXPECT_EQ(command.exitStatus, 2);
    // The whole text is compared, so any change to the usage message has to be made here as well.
    EXPECT_EQ(command.err,
        "resources: expected one FILE\nTry 'resources --help' for more information.\n");
}

} // namespace
