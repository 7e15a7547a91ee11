// What the roster checks in an add-on file before it hands the file to the system's loader,
// which trusts what it maps: a FIFO keeps it waiting for ever, and a shared object cut short
// kills the whole process with SIGBUS as soon as a page past the file's end is touched.
#ifndef ADD_ON_FILE_H
#define ADD_ON_FILE_H

#include <SupportDefs.h>
#include <TranslationDefs.h>
#include <TranslatorDescription.h>

#include <string>
#include <vector>

// What an add-on's note says of one of its translators, as the roster keeps it.
struct TranslatorFacts {
    int32 version = 0;
    std::string name;
    std::string info;
    std::vector<translation_format> inputs;
    std::vector<translation_format> outputs;
    std::vector<translator_signature> signatures; // none: it may recognise anything
};

// Which file a path named when it was checked, and as it was then.
struct AddOnFileIdentity {
    uint64 device = 0;
    uint64 inode = 0;
    uint64 size = 0;
    int64 changedSeconds = 0;
    int64 changedNanoseconds = 0;

    bool operator==(const AddOnFileIdentity& other) const
    {
        return device == other.device && inode == other.inode && size == other.size &&
            changedSeconds == other.changedSeconds &&
            changedNanoseconds == other.changedNanoseconds;
    }
};

struct AddOnFileCheck {
    status_t status = B_OK; // B_OK: the file may be loaded
    std::string problem;    // otherwise what is wrong with it, in a few words
    AddOnFileIdentity identity;
    // The translators its notes describe, make_nth_translator(0) first; none when it has no
    // description or one that cannot be believed, and the add-on must be loaded to be known.
    std::vector<TranslatorFacts> described;
};

// Opens the file without waiting and reads its ELF header and program headers: it must be a
// regular file holding a shared object of this process's class and byte order, and every
// segment its program headers declare must lie within the file. Then it reads the
// translators' description from the file's notes, where there is one.
AddOnFileCheck check_add_on_file(const char* path);

// True when path still names the file that identity describes, unchanged since: the same
// file, size and change time.
bool is_same_add_on_file(const char* path, const AddOnFileIdentity& identity);

// True when the stream's first bytes (prefix, length of them) match one of the signatures.
bool matches_signature(const std::vector<translator_signature>& signatures, const uint8* prefix,
    size_t length);

#endif
