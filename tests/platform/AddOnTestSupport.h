// What the roster's add-on tests share: the warning lines a roster wrote, their form, and
// the misbehaving add-on opened beside the roster so that its mode and counters can be set
// and read.
#ifndef ADD_ON_TEST_SUPPORT_H
#define ADD_ON_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdio.h>

#include <string>
#include <vector>

namespace addon_test {

// The lines a roster wrote to its warning stream.
class Warnings {
public:
    Warnings() : stream(tmpfile()) {}
    ~Warnings()
    {
        if (stream != NULL)
            fclose(stream);
    }
    FILE* Stream() const { return stream; }

    std::vector<std::string> Lines() const
    {
        fflush(stream);
        rewind(stream);
        std::vector<std::string> lines;
        char buffer[1024];
        while (fgets(buffer, sizeof(buffer), stream) != NULL) {
            std::string line = buffer;
            if (!line.empty() && line.back() == '\n')
                line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }

private:
    Warnings(const Warnings&);
    Warnings& operator=(const Warnings&);
    FILE* stream;
};

inline std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// "PROGRAM: FILE: what went wrong (STATUS_NAME)".
inline void expect_warning(const std::string& line, const std::string& program,
    const std::string& file, const std::string& what, const char* status)
{
    std::string expected = program + ": " + file + ": ";
    EXPECT_EQ(line.substr(0, expected.size()), expected) << line;
    EXPECT_NE(line.find(what), std::string::npos) << line << "\nwanted: " << what;
    std::string ending = std::string(" (") + status + ")";
    ASSERT_GE(line.size(), ending.size()) << line;
    EXPECT_EQ(line.substr(line.size() - ending.size()), ending) << line;
}

// The misbehaving add-on, opened a second time so that its mode and counters can be set
// and read; the roster's handle and this one share one loaded copy.
struct MisbehavingAddOn {
    void* handle = dlopen(MISBEHAVING_ADDON, RTLD_NOW);
    int* mode = handle ? static_cast<int*>(dlsym(handle, "misbehaving_mode")) : nullptr;
    int* destroyed = handle ? static_cast<int*>(dlsym(handle, "misbehaving_destroyed")) : nullptr;
    float* quality = handle ? static_cast<float*>(dlsym(handle, "misbehaving_quality")) : nullptr;
    float* capability =
        handle ? static_cast<float*>(dlsym(handle, "misbehaving_capability")) : nullptr;
    ~MisbehavingAddOn()
    {
        if (mode)
            *mode = 0;
        if (handle)
            dlclose(handle);
    }
};

} // namespace addon_test

#endif
