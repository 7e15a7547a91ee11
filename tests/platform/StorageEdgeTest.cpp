// Files and messages at their edges: opening a FIFO or a device, the open file's status and
// its flush, writes past the file-size limit, the errno values the platform translates,
// and a flattened message of hundreds of thousands of fields.
#include <Errors.h>
#include <File.h>
#include <Message.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace {

using test::Bytes;

} // namespace

TEST(FileOpening, AFifoOrADeviceOpensReadOnlyWithoutWaitingAndReadsBlockAgainAfter)
{
    test::TempDir dir;
    std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // In a child that an alarm ends, so that an open that waits fails the test.
    EXPECT_EXIT(
        {
            alarm(10);
            BFile file(fifo.c_str(), B_READ_ONLY);
            if (file.InitCheck() != B_OK)
                _exit(1);
            char byte;
            if (file.Read(&byte, 1) != 0) // no writer: the end at once
                _exit(2);
            struct stat info;
            if (file.GetStat(&info) != B_OK || !S_ISFIFO(info.st_mode))
                _exit(3);
            // Once open the descriptor waits as any other does: with a writer on the FIFO,
            // a read waits for the byte that the writer sends a little later.
            int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer < 0)
                _exit(4);
            std::thread late([writer] {
                usleep(100 * 1000);
                if (write(writer, "x", 1) != 1)
                    _exit(7);
            });
            ssize_t got = file.Read(&byte, 1);
            late.join();
            if (got != 1 || byte != 'x')
                _exit(5);
            BFile device("/dev/null", B_READ_ONLY);
            if (device.InitCheck() != B_OK || device.GetStat(&info) != B_OK ||
                !S_ISCHR(info.st_mode))
                _exit(6);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(FileOpening, GetStatAndSyncWorkOnAnOpenFileOnly)
{
    test::TempDir dir;
    BFile file(dir.File("data").c_str(), B_WRITE_ONLY | B_CREATE_FILE);
    ASSERT_EQ(file.InitCheck(), B_OK);
    ASSERT_EQ(file.Write("abc", 3), 3);
    EXPECT_EQ(file.Sync(), B_OK);
    struct stat info;
    ASSERT_EQ(file.GetStat(&info), B_OK);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_size, 3);
    EXPECT_EQ(info.st_uid, geteuid());
    EXPECT_EQ(file.GetStat(NULL), B_BAD_VALUE);

    BFile closed;
    EXPECT_EQ(closed.GetStat(&info), B_FILE_ERROR);
    EXPECT_EQ(closed.Sync(), B_FILE_ERROR);
}

TEST(FileOpening, AWritePastTheFileSizeLimitIsFileTooLarge)
{
    test::TempDir dir;
    std::string path = dir.File("data");
    EXPECT_EXIT(
        {
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit;
            limit.rlim_cur = limit.rlim_max = 4;
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(1);
            BFile file(path.c_str(), B_WRITE_ONLY | B_CREATE_FILE);
            if (file.Write("abcd", 4) != 4)
                _exit(2);
            _exit(file.Write("e", 1) == B_FILE_TOO_LARGE ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(StatusFromErrno, EachSystemErrorGetsTheStatusThatNamesIt)
{
    struct Case {
        int error;
        status_t status;
        const char* name;
    } const cases[] = {
        {0, B_OK, "B_OK"},
        {ENOENT, B_ENTRY_NOT_FOUND, "B_ENTRY_NOT_FOUND"},
        {EACCES, B_PERMISSION_DENIED, "B_PERMISSION_DENIED"},
        {ENOSPC, B_DEVICE_FULL, "B_DEVICE_FULL"},
        {EROFS, B_READ_ONLY_DEVICE, "B_READ_ONLY_DEVICE"},
        {ENAMETOOLONG, B_NAME_TOO_LONG, "B_NAME_TOO_LONG"},
        {EFBIG, B_FILE_TOO_LARGE, "B_FILE_TOO_LARGE"},
        {EINVAL, B_BAD_VALUE, "B_BAD_VALUE"},
        {ENOTEMPTY, B_DIRECTORY_NOT_EMPTY, "B_DIRECTORY_NOT_EMPTY"},
        {EOPNOTSUPP, B_UNSUPPORTED, "B_UNSUPPORTED"},
        {EBUSY, B_BUSY, "B_BUSY"},
        {EIO, B_IO_ERROR, "B_IO_ERROR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(status_from_errno(c.error), c.status);
        EXPECT_STREQ(status_name(c.status), c.name);
    }
    EXPECT_STREQ(status_description(B_FILE_TOO_LARGE), "File too large");
}

TEST(StatusNames, ACodeWithoutANameIsWrittenInHexadecimal)
{
    char code[16] = "untouched";
    EXPECT_STREQ(status_name_or_code(B_DEVICE_FULL, code), "B_DEVICE_FULL");
    EXPECT_STREQ(code, "untouched");
    EXPECT_STREQ(status_name_or_code(B_GENERAL_ERROR_BASE + 0x1234, code), "0x80001234");
    EXPECT_STREQ(status_name_or_code(0x7fff0000, code), "0x7fff0000");
    EXPECT_EQ(status_name_or_code(0x7fff0000, code), code);
}

namespace {

// A flattened message of count int32 fields named "f0000000", "f0000001", ..., and a last
// one named lastName.
Bytes many_fields(int count, const char* lastName)
{
    Bytes body;
    for (int i = 0; i <= count; i++) {
        char name[16];
        int length = i < count ? snprintf(name, sizeof(name), "f%07d", i)
                               : snprintf(name, sizeof(name), "%s", lastName);
        body.push_back((uint8)length); // name length
        body.insert(body.end(), name, name + length);
        test::append_u32le(body, B_INT32_TYPE);
        body.push_back(1);           // every value the same size
        test::append_u32le(body, 1); // one value
        test::append_u32le(body, 4); // of four bytes
        test::append_u32le(body, (uint32)i);
    }
    Bytes flat = {'B', 'M', 'S', 'G'};
    for (uint32 word : {1u, 0u, (uint32)count + 1, (uint32)body.size()})
        test::append_u32le(flat, word);
    flat.insert(flat.end(), body.begin(), body.end());
    return flat;
}

} // namespace

// A reader that compares each name with every earlier one takes hours under the sanitizers
// for this message, and minutes without them, which the suite's time limit does not allow.
TEST(MessageScale, HundredsOfThousandsOfFieldsReadInOnePassAndADuplicateIsStillFound)
{
    const int kFields = 300000;
    Bytes distinct = many_fields(kFields, "last");
    BMessage message;
    ASSERT_EQ(message.Unflatten(distinct.data(), distinct.size()), B_OK);
    EXPECT_EQ(message.CountNames(B_ANY_TYPE), kFields + 1);
    int32 value = 0;
    EXPECT_EQ(message.FindInt32("last", &value), B_OK);
    EXPECT_EQ(value, kFields);

    // The last field repeats the first one's name.
    Bytes repeated = many_fields(kFields, "f0000000");
    BMessage untouched;
    untouched.AddBool("kept", true);
    EXPECT_EQ(untouched.Unflatten(repeated.data(), repeated.size()), B_BAD_DATA);
    EXPECT_TRUE(untouched.HasData("kept", B_BOOL_TYPE)) << "left as it was";
}
