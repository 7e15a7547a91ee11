// What the roster checks in an add-on file before it hands the file to the system's loader,
// which trusts what it maps: a FIFO keeps it waiting for ever, and a shared object cut short
// kills the whole process with SIGBUS as soon as a page past the file's end is touched.
#ifndef ADD_ON_FILE_H
#define ADD_ON_FILE_H

#include <SupportDefs.h>

#include <string>

struct AddOnFileCheck {
    status_t status = B_OK; // B_OK: the file may be loaded
    std::string problem;    // otherwise what is wrong with it, in a few words
};

// Opens the file without waiting and reads its ELF header and program headers: it must be a
// regular file holding a shared object of this process's class and byte order, and every
// segment its program headers declare must lie within the file.
AddOnFileCheck check_add_on_file(const char* path);

#endif
