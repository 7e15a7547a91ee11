// A file-system path held as a string.
#ifndef _PATH_H
#define _PATH_H

#include <StorageDefs.h>

class BPath {
public:
    BPath();
    BPath(const char* dir, const char* leaf = NULL, bool normalize = false);
    BPath(const BPath& other);
    BPath& operator=(const BPath& other);
    ~BPath();

    // dir must be non-empty; a leaf is appended as one more component and must be relative.
    // Normalising is not supported and gives B_BAD_VALUE.
    [[nodiscard]] status_t SetTo(const char* dir, const char* leaf = NULL, bool normalize = false);
    [[nodiscard]] status_t Append(const char* leaf, bool normalize = false);
    void Unset();
    [[nodiscard]] status_t InitCheck() const;

    const char* Path() const; // NULL when not initialised
    const char* Leaf() const;

    bool operator==(const char* path) const;
    bool operator==(const BPath& other) const;

private:
    char* path;
    status_t initStatus;
};

#endif
