// Helpers shared by the test suites: temporary folders, files, bitmap stream headers and
// running a command as a separate process.
#ifndef TEST_SUPPORT_H
#define TEST_SUPPORT_H

#include <SupportDefs.h>

#include <string>
#include <vector>

namespace test {

typedef std::vector<uint8> Bytes;

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& Path() const { return path; }
    std::string File(const std::string& name) const { return path + "/" + name; }

private:
    TempDir(const TempDir&);
    TempDir& operator=(const TempDir&);
    std::string path;
};

void write_file(const std::string& path, const Bytes& bytes);
Bytes read_file(const std::string& path);
bool file_exists(const std::string& path);

// The 32 bytes of a translator bitmap stream header, every word big-endian.
Bytes bits_header(float left, float top, float right, float bottom, uint32 rowBytes,
    uint32 colorSpace, uint32 dataSize);

void append_u16le(Bytes& out, uint16 value);
void append_u32le(Bytes& out, uint32 value);
void append_u32be(Bytes& out, uint32 value);

struct ProcessResult {
    int exitStatus = -1; // -1 when the process did not exit normally
    int signal = 0;
    std::string out;
    std::string err;
};

// Runs argv[0] with the given arguments, feeding input to its standard input. Each
// "NAME=value" in environment is set for the child, each "-NAME" unset.
ProcessResult run_process(const std::vector<std::string>& argv, const std::string& input = "",
    const std::vector<std::string>& environment = {});

} // namespace test

#endif
