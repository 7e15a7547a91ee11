// Threads and time, as far as the kits need them.
#ifndef _OS_H
#define _OS_H

#include <SupportDefs.h>

#define B_LOW_PRIORITY 5
#define B_NORMAL_PRIORITY 10
#define B_DISPLAY_PRIORITY 15

// The calling thread's id when name is NULL; other names are not looked up (B_NAME_NOT_FOUND).
thread_id find_thread(const char* name);
// Microseconds since an arbitrary start, from a clock that never goes back.
bigtime_t system_time();
// Sleeps for the given number of microseconds.
status_t snooze(bigtime_t microseconds);

#endif
