// What the roster checks in an add-on file before it hands the file to the system's loader,
// which trusts what it maps: a FIFO keeps it waiting for ever, and a shared object cut short
// kills the whole process with SIGBUS as soon as a page past the file's end is touched.
#ifndef ADD_ON_FILE_H
#define ADD_ON_FILE_H

#include <SupportDefs.h>

#include <string>

// An open file descriptor, closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int descriptor = -1) : descriptor(descriptor) {}
    Descriptor(Descriptor&& other) : descriptor(other.descriptor) { other.descriptor = -1; }
    Descriptor& operator=(Descriptor&& other);
    ~Descriptor();
    int Get() const { return descriptor; }

private:
    Descriptor(const Descriptor&);
    Descriptor& operator=(const Descriptor&);
    int descriptor;
};

struct AddOnFileCheck {
    status_t status = B_OK; // B_OK: the file may be loaded
    std::string problem;    // otherwise what is wrong with it, in a few words
    Descriptor file;        // with B_OK, the file that was checked, still open
};

// Opens the file without waiting and reads its ELF header and program headers: it must be a
// regular file holding a shared object of this process's class and byte order, and every
// segment its program headers declare must lie within the file.
AddOnFileCheck check_add_on_file(const char* path);

// The name under which the system's loader opens the checked file itself (its descriptor
// under /proc/self/fd), so that a file put in its place since the checks is not what gets
// loaded; without /proc, the path as given, made one that dlopen does not search for.
std::string loader_path(const AddOnFileCheck& check, const std::string& path);

#endif
