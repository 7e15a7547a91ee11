// The settings file as the system hands it over: not a regular file at all, far too large,
// read while other stores save it, a save that fails half-way, a symbolic link, and the
// shared fallback folder /tmp where any user may have put something under its name.
#include <File.h>
#include <Message.h>

#include "SettingsEnvironment.h"
#include "TestSupport.h"
#include "TranslatorSettings.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using test::Bytes;
using test::bytes_of;
using test::folder_entries;

const TranSetting kRows[] = {
    {"s/flag", kSettingTypeBool, 0},
    {"s/number", kSettingTypeInt32, 7},
};
const char kFile[] = "File_Settings";

// A store released at the end of the scope.
struct Store {
    explicit Store(const char* file = kFile) : settings(new TranslatorSettings(file, kRows, 2)) {}
    ~Store() { settings->Release(); }
    TranslatorSettings* operator->() { return settings; }
    TranslatorSettings* settings;
};

// The flattened message of the two settings, as a store writes it.
Bytes flat_settings(bool flag, int32 number)
{
    BMessage message;
    message.AddBool("s/flag", flag);
    message.AddInt32("s/number", number);
    BMallocIO flat;
    EXPECT_EQ(message.Flatten(&flat), B_OK);
    return bytes_of(flat);
}

// Loads the settings in a child that an alarm ends after ten seconds, so that a load that
// waits for ever fails the test instead of hanging it. The child's exit code: 0 when the
// load gave expected and left the defaults, 1 when the defaults did not stay, 2 for another
// status.
int load_gives(status_t expected)
{
    alarm(10);
    Store store;
    status_t status = store->LoadSettings();
    if (store->SetGetBool("s/flag") || store->SetGetInt32("s/number") != 7)
        return 1;
    return status == expected ? 0 : 2;
}

class SettingsFileTest : public SettingsTest {};

} // namespace

TEST_F(SettingsFileTest, WhatIsNoRegularFileGivesItsStatusAtOnceAndTheDefaults)
{
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        status_t status;
    } const cases[] = {
        {"a FIFO without a writer",
            [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
            B_NOT_ALLOWED},
        {"a link to /dev/zero",
            [](const std::string& path) { ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); },
            B_NOT_ALLOWED},
        {"a link to /dev/null",
            [](const std::string& path) { ASSERT_EQ(symlink("/dev/null", path.c_str()), 0); },
            B_NOT_ALLOWED},
        {"a folder", [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); },
            B_IS_A_DIRECTORY},
        {"a socket",
            [](const std::string& path) {
                int listener = socket(AF_UNIX, SOCK_STREAM, 0);
                struct sockaddr_un address = {};
                address.sun_family = AF_UNIX;
                ASSERT_LT(path.size(), sizeof(address.sun_path));
                strcpy(address.sun_path, path.c_str());
                ASSERT_EQ(bind(listener, (struct sockaddr*)&address, sizeof(address)), 0);
                close(listener);
            },
            B_IO_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = SettingsFile(kFile);
        unlink(path.c_str());
        rmdir(path.c_str());
        c.make(path);
        EXPECT_EXIT(_exit(load_gives(c.status)), ::testing::ExitedWithCode(0), "");
    }
}

TEST_F(SettingsFileTest, AFifoWithAWriterThatNeverWritesIsNotReadEither)
{
    std::string path = SettingsFile(kFile);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // Opening for reading and writing never waits, and keeps a writer on the FIFO.
    int writer = open(path.c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    EXPECT_EXIT(_exit(load_gives(B_NOT_ALLOWED)), ::testing::ExitedWithCode(0), "");
    close(writer);
}

TEST_F(SettingsFileTest, TheTranslateCommandDoesNotWaitForAFifoSettingsFile)
{
    ASSERT_EQ(mkfifo(SettingsFile("Quorven_Settings").c_str(), 0600), 0);
    test::ProcessResult result =
        test::run_process({"timeout", "-s", "KILL", "20", TRANSLATE_COMMAND, "--list"}, "",
            {"XDG_CONFIG_HOME=" + dir.Path()});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_NE(result.out.find("Windows Icon Images"), std::string::npos) << result.out;
}

TEST_F(SettingsFileTest, AFileAboveTheCapIsRefusedBeforeItIsRead)
{
    const off_t cap = TranslatorSettings::kMaxFileSize;
    EXPECT_EQ(cap, 1024 * 1024);
    Bytes flat = flat_settings(true, 42);
    struct Case {
        const char* what;
        off_t size; // the message, then zero bytes up to this size
        status_t status;
    } const cases[] = {
        {"the message alone", (off_t)flat.size(), B_OK},
        {"exactly the cap", cap, B_OK},
        {"one byte more", cap + 1, B_FILE_TOO_LARGE},
        {"a sparse 2 GB file", (off_t)2 << 30, B_FILE_TOO_LARGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = SettingsFile(kFile);
        test::write_file(path, flat);
        ASSERT_EQ(truncate(path.c_str(), c.size), 0) << strerror(errno);
        Store store;
        EXPECT_EQ(store->LoadSettings(), c.status);
        bool loaded = c.status == B_OK;
        EXPECT_EQ(store->SetGetBool("s/flag"), loaded);
        EXPECT_EQ(store->SetGetInt32("s/number"), loaded ? 42 : 7);
    }
}

TEST_F(SettingsFileTest, AFileOfTensOfThousandsOfFieldsLoadsWithTheRowsInIt)
{
    // Just under the cap: 40,000 fields that no row knows, and the two rows at the end.
    BMessage message;
    Bytes body;
    const int kFields = 40000;
    for (int i = 0; i < kFields; i++) {
        char name[16];
        int length = snprintf(name, sizeof(name), "x%07d", i);
        body.push_back((uint8)length);
        body.insert(body.end(), name, name + length);
        test::append_u32le(body, B_INT32_TYPE);
        body.push_back(1); // every value the same size
        test::append_u32le(body, 1);
        test::append_u32le(body, 4);
        test::append_u32le(body, (uint32)i);
    }
    Bytes rows = flat_settings(true, 99);
    body.insert(body.end(), rows.begin() + 20, rows.end());
    Bytes flat = {'B', 'M', 'S', 'G'};
    for (uint32 word : {1u, 0u, (uint32)kFields + 2, (uint32)body.size()})
        test::append_u32le(flat, word);
    flat.insert(flat.end(), body.begin(), body.end());
    ASSERT_LE(flat.size(), (size_t)TranslatorSettings::kMaxFileSize);
    test::write_file(SettingsFile(kFile), flat);

    Store store;
    EXPECT_EQ(store->LoadSettings(), B_OK);
    EXPECT_TRUE(store->SetGetBool("s/flag"));
    EXPECT_EQ(store->SetGetInt32("s/number"), 99);
}

TEST_F(SettingsFileTest, ReadersFindTheOldFileOrTheNewOneWholeWhileTwoStoresSave)
{
    // Writer 0 saves flag true with positive numbers, writer 1 flag false with negative
    // ones; a load must always find one writer's pair.
    test::write_file(SettingsFile(kFile), flat_settings(true, 1));
    const int kSaves = 100;
    std::atomic<bool> writing(true);
    std::atomic<int> failedSaves(0);
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; w++) {
        writers.emplace_back([&, w] {
            Store store;
            for (int i = 1; i <= kSaves; i++) {
                bool flag = w == 0;
                int32 number = flag ? i : -i;
                store->SetGetBool("s/flag", &flag);
                store->SetGetInt32("s/number", &number);
                if (store->SaveSettings() != B_OK)
                    failedSaves++;
            }
        });
    }
    std::thread stopper([&] {
        for (std::thread& writer : writers)
            writer.join();
        writing = false;
    });
    int loads = 0, failedLoads = 0, mixed = 0;
    do {
        Store store;
        status_t status = store->LoadSettings();
        loads++;
        if (status != B_OK) {
            failedLoads++;
            continue;
        }
        int32 number = store->SetGetInt32("s/number");
        if (number == 0 || store->SetGetBool("s/flag") != (number > 0))
            mixed++;
    } while (writing);
    stopper.join();
    EXPECT_EQ(failedSaves, 0);
    EXPECT_EQ(failedLoads, 0) << "of " << loads << " loads";
    EXPECT_EQ(mixed, 0) << "of " << loads << " loads";
    EXPECT_EQ(folder_entries(dir.Path()), std::vector<std::string>{kFile})
        << "no new file left behind";
}

namespace {

// Saves new values in a child whose files may grow to limit bytes at most; the child exits
// with 0 when the save failed with B_FILE_TOO_LARGE.
void save_under_file_size_limit(rlim_t limit)
{
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = {limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &small) != 0)
        _exit(2);
    Store store;
    bool flag = false;
    int32 number = 123456;
    store->SetGetBool("s/flag", &flag);
    store->SetGetInt32("s/number", &number);
    _exit(store->SaveSettings() == B_FILE_TOO_LARGE ? 0 : 1);
}

} // namespace

TEST_F(SettingsFileTest, ASaveThatFailsPartWayLeavesTheOldFileAsItWas)
{
    Bytes old = flat_settings(true, 42);
    test::write_file(SettingsFile(kFile), old);
    EXPECT_EXIT(save_under_file_size_limit(10), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(test::read_file(SettingsFile(kFile)), old);
    EXPECT_EQ(folder_entries(dir.Path()), std::vector<std::string>{kFile})
        << "the new file is removed";
    Store store;
    EXPECT_EQ(store->LoadSettings(), B_OK);
    EXPECT_EQ(store->SetGetInt32("s/number"), 42);
}

TEST_F(SettingsFileTest, ASaveOnAFullDiskLeavesTheOldFileAsItWas)
{
    test::TempDir mountPoint;
    if (mount("none", mountPoint.Path().c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << strerror(errno);
    setenv("XDG_CONFIG_HOME", mountPoint.Path().c_str(), 1);
    std::string path = mountPoint.File(kFile);
    Bytes old = flat_settings(true, 42);
    test::write_file(path, old);
    {
        // Fill the file system to its last byte.
        FILE* filler = fopen(mountPoint.File("filler").c_str(), "wb");
        std::vector<char> block(4096, 'f');
        while (filler != NULL && fwrite(block.data(), 1, 1, filler) == 1 && fflush(filler) == 0) {}
        if (filler != NULL)
            fclose(filler);
    }
    status_t saved;
    {
        Store store;
        int32 number = 5;
        store->SetGetInt32("s/number", &number);
        saved = store->SaveSettings();
    }
    Bytes kept = test::read_file(path);
    std::vector<std::string> entries = folder_entries(mountPoint.Path());
    umount(mountPoint.Path().c_str());
    EXPECT_EQ(saved, B_DEVICE_FULL);
    EXPECT_EQ(kept, old);
    EXPECT_EQ(entries.size(), 2u) << "the settings file and the filler, no new file";
}

TEST_F(SettingsFileTest, ASaveKeepsTheFilesPermissionsAndALinkStaysALink)
{
    std::string path = SettingsFile(kFile);
    test::write_file(path, flat_settings(true, 1));
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    {
        Store store;
        int32 number = 2;
        store->SetGetInt32("s/number", &number);
        ASSERT_EQ(store->SaveSettings(), B_OK);
    }
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    // The user keeps the file elsewhere and links to it.
    test::TempDir elsewhere;
    std::string kept = elsewhere.File("kept");
    ASSERT_EQ(rename(path.c_str(), kept.c_str()), 0);
    ASSERT_EQ(symlink(kept.c_str(), path.c_str()), 0);
    {
        Store store;
        int32 number = 3;
        store->SetGetInt32("s/number", &number);
        ASSERT_EQ(store->SaveSettings(), B_OK);
    }
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(test::read_file(kept), flat_settings(false, 3));
    EXPECT_EQ(folder_entries(elsewhere.Path()), std::vector<std::string>{"kept"});
}

namespace {

// A name in /tmp of this run alone, removed at the end.
struct SharedFile {
    SharedFile() : name("Shared_Settings_" + std::to_string(getpid())), path("/tmp/" + name)
    {
        Remove();
    }
    ~SharedFile() { Remove(); }
    void Remove()
    {
        unlink(path.c_str());
        unlink((path + "-target").c_str());
    }
    std::string name;
    std::string path;
};

// In a child with no settings directory, and so with the /tmp fallback: 0 when loading
// file gave expected and left s/number at expectedNumber, 1 when the number differs, 2 for
// another status, 3 when the store did not look in /tmp.
int shared_load(const std::string& file, status_t expected, int32 expectedNumber)
{
    alarm(10);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    Store store(file.c_str());
    if (std::string(store->SettingsPath()) != "/tmp/" + file)
        return 3;
    status_t status = store->LoadSettings();
    if (store->SetGetInt32("s/number") != expectedNumber)
        return 1;
    return status == expected ? 0 : 2;
}

} // namespace

TEST(SettingsInTmp, AFileOfThisUserLoads)
{
    SharedFile shared;
    test::write_file(shared.path, flat_settings(true, 42));
    EXPECT_EXIT(_exit(shared_load(shared.name, B_OK, 42)), ::testing::ExitedWithCode(0), "");
}

TEST(SettingsInTmp, AFileOrFifoOfAnotherUserIsNotTrusted)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    SharedFile shared;
    test::write_file(shared.path, flat_settings(true, 42));
    ASSERT_EQ(chown(shared.path.c_str(), 65534, 65534), 0);
    EXPECT_EXIT(_exit(shared_load(shared.name, B_PERMISSION_DENIED, 7)),
        ::testing::ExitedWithCode(0), "");

    shared.Remove();
    ASSERT_EQ(mkfifo(shared.path.c_str(), 0666), 0);
    ASSERT_EQ(chown(shared.path.c_str(), 65534, 65534), 0);
    EXPECT_EXIT(_exit(shared_load(shared.name, B_NOT_ALLOWED, 7)), ::testing::ExitedWithCode(0),
        "");
}

TEST(SettingsInTmp, ASaveReplacesALinkThereInsteadOfWritingThroughIt)
{
    SharedFile shared;
    std::string target = shared.path + "-target";
    test::write_file(target, {'k', 'e', 'e', 'p'});
    ASSERT_EQ(chmod(target.c_str(), 0666), 0);
    ASSERT_EQ(symlink(target.c_str(), shared.path.c_str()), 0);
    std::string name = shared.name;
    EXPECT_EXIT(
        {
            unsetenv("XDG_CONFIG_HOME");
            unsetenv("HOME");
            Store store(name.c_str());
            _exit(store->SaveSettings() == B_OK ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(test::read_file(target), (Bytes{'k', 'e', 'e', 'p'}));
    struct stat info;
    ASSERT_EQ(lstat(shared.path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0022, 0u) << "no bits taken from the link or its target";
    EXPECT_EQ(test::read_file(shared.path), flat_settings(false, 7));
}
