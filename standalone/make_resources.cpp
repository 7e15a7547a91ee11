// Writes a settings program's resource container: its signature, its file type and its
// version records, from the add-on's sProgramInfo that is linked in beside this file. The
// build stores the result in the add-on's resource section.
#include <AppFileInfo.h>
#include <File.h>
#include <Resources.h>
#include <TypeConstants.h>

#include <stdio.h>
#include <string.h>

#include "ProgramInfo.h"

namespace {

version_info make_version(uint32 major, uint32 middle, uint32 minor, uint32 variety,
    const char* shortText, const char* longText)
{
    version_info version;
    memset(&version, 0, sizeof(version));
    version.major = major;
    version.middle = middle;
    version.minor = minor;
    version.variety = variety;
    version.internal = 1;
    strncpy(version.short_info, shortText, sizeof(version.short_info) - 1);
    strncpy(version.long_info, longText, sizeof(version.long_info) - 1);
    return version;
}

// The program's version from the translator's version code; its long text is
// "NAME major.middle.minor, NOTICE".
version_info application_version(const ProgramInfo& info)
{
    uint32 major = (uint32)info.version >> 8;
    uint32 middle = ((uint32)info.version >> 4) & 0xF;
    uint32 minor = (uint32)info.version & 0xF;
    version_info version = make_version(major, middle, minor, B_BETA_VERSION, info.name, "");
    snprintf(version.long_info, sizeof(version.long_info), "%s %u.%u.%u, %s", info.name,
        (unsigned)major, (unsigned)middle, (unsigned)minor, info.notice);
    return version;
}

status_t add_string(BResources& resources, int32 id, const char* name, const char* value)
{
    return resources.AddResource(B_MIME_STRING_TYPE, id, value, strlen(value) + 1, name);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    version_info versions[2] = {
        application_version(sProgramInfo),
        make_version(1, 0, 0, B_ALPHA_VERSION, "Developer Build", ""),
    };
    BResources resources;
    status_t status = add_string(resources, 1, "BEOS:APP_SIG", sProgramInfo.signature);
    if (status == B_OK)
        status = add_string(resources, 2, "BEOS:TYPE", QUORVEN_PROGRAM_FILE_TYPE);
    if (status == B_OK) {
        status = resources.AddResource(B_VERSION_INFO_TYPE, 1, versions, sizeof(versions),
            "BEOS:APP_VERSION");
    }
    BFile file(argv[1], B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
    if (status == B_OK)
        status = file.InitCheck();
    if (status == B_OK)
        status = resources.WriteContainer(&file);
    if (status != B_OK) {
        fprintf(stderr, "%s: cannot write %s: %s\n", argv[0], argv[1], status_description(status));
        return 1;
    }
    return 0;
}
