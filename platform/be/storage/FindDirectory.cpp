/*
 * Turns a directory constant into a path taken from the environment, and creates that directory on
 * request. Settings and config share one answer: XDG_CONFIG_HOME if absolute, else .config under
 * HOME. find_directory fills the caller's path first and then passes its text to make_directories,
 * so a failure in either step ends with the path unset.
 */
#include <FindDirectory.h>

#include <Path.h>

#include <Errors.h>

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

namespace {

// An environment variable that names an absolute directory, or NULL. Relative values are
// ignored, as a relative configuration home has no meaning.
const char* absolute_env(const char* variable)
{
    const char* value = getenv(variable);
    return value != NULL && value[0] == '/' ? value : NULL;
}

status_t config_home(BPath* path)
{
    if (const char* xdg = absolute_env("XDG_CONFIG_HOME"))
        return path->SetTo(xdg);
    if (const char* home = absolute_env("HOME"))
        return path->SetTo(home, ".config");
    return B_ENTRY_NOT_FOUND;
}

status_t make_directories(const char* path)
{
    size_t length = strlen(path);
    char* partial = static_cast<char*>(malloc(length + 1));
    if (partial == NULL)
        return B_NO_MEMORY;
    status_t status = B_OK;
    // Each prefix that ends at a slash or at the end is made in turn, parents first: "/a/b" gives
    // "/a" at i = 2 and "/a/b" at i = 4. Starting at 1 skips the empty prefix before the leading
    // slash.
    for (size_t i = 1; i <= length && status == B_OK; i++) {
        if (path[i] != '/' && path[i] != '\0')
            continue;
        memcpy(partial, path, i);
        partial[i] = '\0';
        // Existing parents are normal, so EEXIST does not stop the walk.
        if (mkdir(partial, 0700) != 0 && errno != EEXIST)
            status = status_from_errno(errno);
    }
    free(partial);
    return status;
}

} // namespace

status_t find_directory(directory_which which, BPath* path, bool createIt, void* volume)
{
    if (path == NULL || volume != NULL)
        return B_BAD_VALUE;
    status_t status;
    switch (which) {
    case B_USER_SETTINGS_DIRECTORY:
    case B_USER_CONFIG_DIRECTORY:
        status = config_home(path);
        break;
    case B_USER_DIRECTORY:
        if (const char* home = absolute_env("HOME"))
            status = path->SetTo(home);
        else
            status = B_ENTRY_NOT_FOUND;
        break;
    default:
        return B_BAD_VALUE;
    }
    if (status == B_OK && createIt)
        status = make_directories(path->Path());
    if (status != B_OK)
        path->Unset();
    return status;
}
