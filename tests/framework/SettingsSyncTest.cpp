// The settings store's save reaches the disk before it is seen: the new file is flushed
// before it takes the old one's place, and the folder after, so that a crash at any moment
// leaves the old settings or the new ones, never an empty file. The test stands in for the
// C library's fsync, fdatasync, rename and renameat (a definition here comes before the C
// library's) and keeps what each was asked, in order.
#include <Message.h>

#include "SettingsEnvironment.h"
#include "TestSupport.h"
#include "TranslatorSettings.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

struct Call {
    std::string what; // "flush file", "flush folder" or "rename"
    ino_t inode = 0;  // of what was flushed
    std::string from; // of a rename
    std::string to;
};

std::mutex gCallsLock;
bool gWatching = false;
std::vector<Call> gCalls;

template<typename Function>
Function next_definition(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void note_flush(int descriptor)
{
    struct stat info;
    std::lock_guard<std::mutex> hold(gCallsLock);
    if (!gWatching || fstat(descriptor, &info) != 0)
        return;
    Call call;
    call.what = S_ISDIR(info.st_mode) ? "flush folder" : "flush file";
    call.inode = info.st_ino;
    gCalls.push_back(call);
}

} // namespace

extern "C" int fsync(int descriptor)
{
    static auto next = next_definition<int (*)(int)>("fsync");
    note_flush(descriptor);
    return next(descriptor);
}

extern "C" int fdatasync(int descriptor)
{
    static auto next = next_definition<int (*)(int)>("fdatasync");
    note_flush(descriptor);
    return next(descriptor);
}

namespace {

void note_rename(const std::string& from, const std::string& to)
{
    std::lock_guard<std::mutex> hold(gCallsLock);
    if (!gWatching)
        return;
    Call call;
    call.what = "rename";
    call.from = from;
    call.to = to;
    gCalls.push_back(call);
}

// A name relative to a folder's descriptor as a path, by the folder's path.
std::string path_at(int folder, const char* name)
{
    if (name[0] == '/' || folder == AT_FDCWD)
        return name;
    char path[PATH_MAX];
    std::string link = "/proc/self/fd/" + std::to_string(folder);
    ssize_t length = readlink(link.c_str(), path, sizeof(path) - 1);
    return std::string(path, length > 0 ? (size_t)length : 0) + "/" + name;
}

} // namespace

extern "C" int rename(const char* from, const char* to)
{
    static auto next = next_definition<int (*)(const char*, const char*)>("rename");
    note_rename(from, to);
    return next(from, to);
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    static auto next = next_definition<int (*)(int, const char*, int, const char*)>("renameat");
    note_rename(path_at(fromFolder, from), path_at(toFolder, to));
    return next(fromFolder, from, toFolder, to);
}

namespace {

const TranSetting kRows[] = {
    {"s/number", kSettingTypeInt32, 7},
};
const char kFile[] = "Sync_Settings";

// The calls one save made, with its status.
std::vector<Call> calls_of_a_save(int32 number, status_t* status)
{
    TranslatorSettings* settings = new TranslatorSettings(kFile, kRows, 1);
    settings->SetGetInt32("s/number", &number);
    {
        std::lock_guard<std::mutex> hold(gCallsLock);
        gCalls.clear();
        gWatching = true;
    }
    *status = settings->SaveSettings();
    std::vector<Call> calls;
    {
        std::lock_guard<std::mutex> hold(gCallsLock);
        gWatching = false;
        calls.swap(gCalls);
    }
    settings->Release();
    return calls;
}

std::string listed(const std::vector<Call>& calls)
{
    std::string text;
    for (const Call& call : calls)
        text += call.what + " " +
            (call.what == "rename" ? call.from + " -> " + call.to : std::to_string(call.inode)) +
            "\n";
    return text;
}

ino_t inode_of(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

class SettingsSync : public SettingsTest {};

} // namespace

TEST_F(SettingsSync, TheNewFileIsFlushedBeforeItsRenameAndTheFolderAfter)
{
    // The file the save replaces, and the folder it is in: the settings folder, or the
    // folder of the file a link in it points to.
    test::TempDir elsewhere;
    struct Case {
        const char* name;
        std::string target;
    };
    const Case cases[] = {
        {"a first save", SettingsFile(kFile)},
        {"over the old file", SettingsFile(kFile)},
        {"through a link to a file elsewhere", elsewhere.File("kept")},
    };
    int32 number = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.target != SettingsFile(kFile)) {
            ASSERT_EQ(::rename(SettingsFile(kFile).c_str(), c.target.c_str()), 0);
            ASSERT_EQ(symlink(c.target.c_str(), SettingsFile(kFile).c_str()), 0);
        }
        status_t status;
        std::vector<Call> calls = calls_of_a_save(++number, &status);
        ASSERT_EQ(status, B_OK);
        std::string folder = c.target.substr(0, c.target.rfind('/'));
        ASSERT_EQ(calls.size(), 3u) << listed(calls);
        EXPECT_EQ(calls[0].what, "flush file") << listed(calls);
        EXPECT_EQ(calls[0].inode, inode_of(c.target)) << "the file that took the place";
        EXPECT_EQ(calls[1].what, "rename") << listed(calls);
        EXPECT_EQ(calls[1].to, c.target);
        EXPECT_EQ(calls[1].from.substr(0, folder.size() + 1), folder + "/");
        EXPECT_EQ(calls[2].what, "flush folder") << listed(calls);
        EXPECT_EQ(calls[2].inode, inode_of(folder));

        TranslatorSettings* settings = new TranslatorSettings(kFile, kRows, 1);
        EXPECT_EQ(settings->LoadSettings(), B_OK);
        EXPECT_EQ(settings->SetGetInt32("s/number"), number);
        settings->Release();
    }
}
