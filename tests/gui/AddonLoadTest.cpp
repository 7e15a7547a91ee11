// The add-on file as a host loads it: no display is touched, and the same file is a
// program for the system's dynamic loader.
#include <Translator.h>
#include <TranslatorAddOn.h>
#include <View.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Listens where an X client would connect for display :number, in both of the places that
// the X library tries, and tells whether anybody came.
class FakeDisplay {
public:
    explicit FakeDisplay(int number) : path("/tmp/.X11-unix/X" + std::to_string(number))
    {
        abstractSocket = Listen(true);
        mkdir("/tmp/.X11-unix", 01777);
        if (access(path.c_str(), F_OK) != 0) {
            fileSocket = Listen(false);
            ownsFile = fileSocket >= 0;
        }
    }
    ~FakeDisplay()
    {
        for (int fd : {abstractSocket, fileSocket}) {
            if (fd >= 0)
                close(fd);
        }
        if (ownsFile)
            unlink(path.c_str());
    }
    bool Listening() const { return abstractSocket >= 0 && fileSocket >= 0; }
    bool AnybodyConnected()
    {
        bool connected = false;
        for (int fd : {abstractSocket, fileSocket}) {
            int client = fd >= 0 ? accept(fd, NULL, NULL) : -1;
            if (client >= 0) {
                close(client);
                connected = true;
            }
        }
        return connected;
    }
    // Connects as an X client would, to show that the listener notices.
    bool Connect()
    {
        int client = socket(AF_UNIX, SOCK_STREAM, 0);
        struct sockaddr_un address;
        socklen_t length = Address(true, &address);
        bool connected = connect(client, (struct sockaddr*)&address, length) == 0;
        close(client);
        return connected;
    }

private:
    socklen_t Address(bool abstract, struct sockaddr_un* address) const
    {
        memset(address, 0, sizeof(*address));
        address->sun_family = AF_UNIX;
        size_t offset = abstract ? 1 : 0;
        memcpy(address->sun_path + offset, path.c_str(), path.size());
        return (socklen_t)(offsetof(struct sockaddr_un, sun_path) + offset + path.size());
    }

    int Listen(bool abstract)
    {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return -1;
        struct sockaddr_un address;
        socklen_t length = Address(abstract, &address);
        if (bind(fd, (struct sockaddr*)&address, length) != 0 || listen(fd, 8) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }

    std::string path;
    int abstractSocket = -1;
    int fileSocket = -1;
    bool ownsFile = false;
};

struct AddOnCase {
    const char* path;
    int32 children; // in the configuration view
};

// Every add-on file is also a program; as an add-on, none of them touches the display.
const AddOnCase kAddOns[] = {
    {QUORVEN_ADDON_PATH, 7},
    {QUORVEN_PNG_ADDON_PATH, -1},
    {QUORVEN_ICONSET_ADDON_PATH, -1},
};

// Loads the add-on as the roster does and makes translator 0's configuration view.
void load_and_make_the_view(const AddOnCase& test)
{
    void* addon = dlopen(test.path, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(addon, nullptr) << dlerror();
    make_nth_translator_func make =
        (make_nth_translator_func)dlsym(addon, B_MAKE_NTH_TRANSLATOR_SYMBOL);
    ASSERT_NE(make, nullptr);
    // Loading runs no program: its entry stays hidden.
    EXPECT_EQ(dlsym(addon, "main"), nullptr);
    EXPECT_EQ(dlsym(addon, "LaunchTranslatorWindow"), nullptr);
    EXPECT_EQ(dlsym(addon, "sProgramInfo"), nullptr);
    BTranslator* translator = make(0, 0, 0);
    ASSERT_NE(translator, nullptr);
    BView* view = NULL;
    BRect extent;
    ASSERT_EQ(translator->MakeConfigurationView(NULL, &view, &extent), B_OK);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(extent, BRect(0, 0, 225, 175));
    if (test.children >= 0) {
        EXPECT_EQ(view->CountChildren(), test.children);
    }
    delete view;
    translator->Release();
}

TEST(AddonLoad, LoadingAndMakingTheViewNeverTouchTheDisplay)
{
    int number = 4000 + getpid() % 1000;
    FakeDisplay display(number);
    ASSERT_TRUE(display.Listening());
    std::string name = ":" + std::to_string(number);
    setenv("DISPLAY", name.c_str(), 1);
    for (const AddOnCase& test : kAddOns) {
        SCOPED_TRACE(test.path);
        load_and_make_the_view(test);
    }
    unsetenv("DISPLAY");

    EXPECT_FALSE(display.AnybodyConnected());
    // The fake display does notice a client that connects.
    ASSERT_TRUE(display.Connect());
    EXPECT_TRUE(display.AnybodyConnected());
}

std::vector<char> read_all(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The program interpreter that an ELF file names, or "" when it names none.
std::string interpreter_of(const std::vector<char>& file)
{
    if (file.size() < sizeof(Elf64_Ehdr))
        return "";
    Elf64_Ehdr header;
    memcpy(&header, file.data(), sizeof(header));
    for (int i = 0; i < header.e_phnum; i++) {
        size_t at = header.e_phoff + (size_t)i * header.e_phentsize;
        if (at + sizeof(Elf64_Phdr) > file.size())
            return "";
        Elf64_Phdr segment;
        memcpy(&segment, file.data() + at, sizeof(segment));
        if (segment.p_type != PT_INTERP)
            continue;
        if (segment.p_offset + segment.p_filesz > file.size() || segment.p_filesz == 0)
            return "";
        return std::string(file.data() + segment.p_offset, segment.p_filesz - 1);
    }
    return "";
}

TEST(AddonLoad, EveryAddOnFileIsAlsoAProgramForTheSystemsLoader)
{
    std::vector<char> system = read_all("/bin/sh");
    EXPECT_FALSE(interpreter_of(system).empty());
    for (const AddOnCase& test : kAddOns) {
        SCOPED_TRACE(test.path);
        std::vector<char> addon = read_all(test.path);
        ASSERT_GE(addon.size(), sizeof(Elf64_Ehdr));
        Elf64_Ehdr header;
        memcpy(&header, addon.data(), sizeof(header));
        EXPECT_EQ(header.e_type, ET_DYN);
        EXPECT_NE(header.e_entry, 0u);
        EXPECT_EQ(interpreter_of(addon), interpreter_of(system));
        EXPECT_EQ(access(test.path, X_OK), 0);
    }
}

} // namespace
