// Basic integer types, status codes and helpers shared by every kit.
#ifndef _SUPPORT_DEFS_H
#define _SUPPORT_DEFS_H

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#include <Errors.h>

// Gives the kits integer names whose widths stay the same on 32-bit and 64-bit builds.
typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;

typedef int32 status_t;
typedef int64 bigtime_t;
typedef uint32 type_code;
typedef uint32 perform_code;
typedef int32 image_id;
typedef int32 thread_id;

// A 32-bit off_t stops the build here, as it could not hold positions past 2 GiB.
static_assert(sizeof(off_t) == 8, "stream positions are 64-bit");

#include <TypeConstants.h>

#endif
