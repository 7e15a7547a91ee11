// Helpers shared by the test suites: temporary folders, files, bitmap stream headers, icon
// rows, and running a command as a separate process.
#ifndef TEST_SUPPORT_H
#define TEST_SUPPORT_H

#include <DataIO.h>
#include <SupportDefs.h>

#include <functional>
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
// The names in a folder other than "." and "..", sorted; none when it cannot be read.
std::vector<std::string> folder_entries(const std::string& folder);

// Everything a heap stream holds.
Bytes bytes_of(const BMallocIO& stream);

bool contains(const std::string& text, const std::string& part);
int count_lines(const std::string& text);
// The lines of text without their line ends; a last line without one counts too.
std::vector<std::string> lines_of(const std::string& text);
// The texts of a list or set, a space between each.
template<typename Texts>
std::string spaced(const Texts& texts)
{
    std::string joined;
    for (const std::string& text : texts)
        joined += (joined.empty() ? "" : " ") + text;
    return joined;
}

// The 32 bytes of a translator bitmap stream header, every word big-endian.
Bytes bits_header(float left, float top, float right, float bottom, uint32 rowBytes,
    uint32 colorSpace, uint32 dataSize);

void append_u16le(Bytes& out, uint16 value);
void append_u32le(Bytes& out, uint32 value);
void append_u32be(Bytes& out, uint32 value);

// The palette of an image at depth: 2^depth colour words at depths up to 8, entry i being
// color(i); none deeper.
std::vector<uint32> palette_of(uint16 depth, const std::function<uint32(uint32 index)>& color);

// Puts pixel x of a stored icon or BMP row: a palette index at depths 1, 2, 4 and 8 (the
// leftmost pixel in the top bits; 2 is no depth of the icon format, for fixtures that must
// be refused), a little-endian word of 16, 24 or 32 bits. Any other depth puts nothing.
void put_pixel(Bytes& row, uint16 depth, uint32 x, uint32 value);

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

// In a child just forked: sets environment as run_process does and becomes argv[0], or
// exits with 127 when that cannot run.
[[noreturn]] void exec_in_child(const std::vector<std::string>& argv,
    const std::vector<std::string>& environment);

} // namespace test

#endif
