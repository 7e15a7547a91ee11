// Where a stream's seek lands, for every positioned stream of the kit and of the storage kit
// alike: one rule for the bases, overflow and positions before the start.
#ifndef STREAM_SEEK_H
#define STREAM_SEEK_H

#include <SupportDefs.h>

namespace BPrivate {

// The new position for a seek of offset from mode (SEEK_SET, SEEK_CUR from current, SEEK_END
// from end), or B_BAD_VALUE when it would fall before 0, overflow, or mode is none of them.
[[nodiscard]] off_t resolve_seek(off_t current, off_t end, off_t offset, uint32 mode);

} // namespace BPrivate

#endif
