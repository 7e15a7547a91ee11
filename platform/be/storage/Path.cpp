/*
 * Holds one heap-allocated path string, owned by the object, with the status of the last attempt
 * to set it. SetTo and Append build their result through join_path purely as text: the file system
 * is not consulted, and requests to normalize are refused.
 */
#include <Path.h>

#include <stdlib.h>
#include <string.h>

namespace {

// A new heap string of dir and leaf joined by one slash.
char* join_path(const char* dir, const char* leaf)
{
    size_t dirLength = strlen(dir);
    // "/usr" and "lib" give "/usr/lib", while "/" and "etc" give "/etc" without a second slash.
    bool needsSlash = leaf != NULL && dirLength > 0 && dir[dirLength - 1] != '/';
    size_t leafLength = leaf != NULL ? strlen(leaf) : 0;
    char* joined = static_cast<char*>(malloc(dirLength + (needsSlash ? 1 : 0) + leafLength + 1));
    if (joined == NULL)
        return NULL;
    memcpy(joined, dir, dirLength);
    size_t at = dirLength;
    if (needsSlash)
        joined[at++] = '/';
    if (leafLength > 0)
        memcpy(joined + at, leaf, leafLength);
    joined[at + leafLength] = '\0';
    return joined;
}

} // namespace

BPath::BPath() : path(NULL), initStatus(B_NO_INIT) {}

// The delegated constructor sets path to NULL first, which the free inside SetTo depends on.
BPath::BPath(const char* dir, const char* leaf, bool normalize) : BPath()
{
    (void)SetTo(dir, leaf, normalize); // kept for InitCheck
}

BPath::BPath(const BPath& other) : BPath()
{
    *this = other;
}

BPath& BPath::operator=(const BPath& other)
{
    // Unset below would free the very string that is about to be copied.
    if (this == &other)
        return *this;
    Unset();
    if (other.path != NULL) {
        path = strdup(other.path);
        initStatus = path != NULL ? B_OK : B_NO_MEMORY;
    } else {
        // Carries over why the other path is empty, for instance B_BAD_VALUE.
        initStatus = other.initStatus;
    }
    return *this;
}

BPath::~BPath()
{
    Unset();
}

status_t BPath::SetTo(const char* dir, const char* leaf, bool normalize)
{
    Unset();
    if (dir == NULL || dir[0] == '\0' || normalize || (leaf != NULL && leaf[0] == '/'))
        return initStatus = B_BAD_VALUE;
    path = join_path(dir, leaf != NULL && leaf[0] != '\0' ? leaf : NULL);
    return initStatus = path != NULL ? B_OK : B_NO_MEMORY;
}

status_t BPath::Append(const char* leaf, bool normalize)
{
    if (path == NULL)
        return B_BAD_VALUE;
    if (leaf == NULL || leaf[0] == '\0')
        return B_OK;
    if (leaf[0] == '/' || normalize)
        return B_BAD_VALUE;
    // Joining before the free keeps the old path intact when memory runs out, and lets leaf point
    // into it.
    char* joined = join_path(path, leaf);
    if (joined == NULL)
        return B_NO_MEMORY;
    free(path);
    path = joined;
    return B_OK;
}

void BPath::Unset()
{
    free(path);
    path = NULL;
    initStatus = B_NO_INIT;
}

status_t BPath::InitCheck() const
{
    return initStatus;
}

const char* BPath::Path() const
{
    return path;
}

const char* BPath::Leaf() const
{
    if (path == NULL)
        return NULL;
    const char* slash = strrchr(path, '/');
    // A path ending in a slash yields an empty string, not NULL.
    return slash != NULL ? slash + 1 : path;
}

bool BPath::operator==(const char* other) const
{
    // Two unset paths are equal; an unset path equals no string.
    if (path == NULL || other == NULL)
        return path == other;
    return strcmp(path, other) == 0;
}

bool BPath::operator==(const BPath& other) const
{
    return *this == other.path;
}
