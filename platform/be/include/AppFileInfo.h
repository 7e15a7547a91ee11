// The version records that a program carries as its "BEOS:APP_VERSION" resource.
#ifndef _APP_FILE_INFO_H
#define _APP_FILE_INFO_H

#include <SupportDefs.h>

// Records of the type B_VERSION_INFO_TYPE ('APPV').

// Varieties of a version, from first builds to the final release.
enum {
    B_DEVELOPMENT_VERSION = 0,
    B_ALPHA_VERSION,
    B_BETA_VERSION,
    B_GAMMA_VERSION,
    B_GOLDEN_MASTER_VERSION,
    B_FINAL_VERSION,
};

// Which record of the resource: the application's own version, then the system's.
enum version_kind {
    B_APP_VERSION_KIND = 0,
    B_SYSTEM_VERSION_KIND = 1,
};

// One record, 340 bytes, its numbers stored little-endian; texts end in NUL and are
// filled with zero bytes.
struct version_info {
    uint32 major;
    uint32 middle;
    uint32 minor;
    uint32 variety;
    uint32 internal;
    char short_info[64];
    char long_info[256];
};

static_assert(sizeof(version_info) == 340, "a version record is 340 bytes");

#endif
