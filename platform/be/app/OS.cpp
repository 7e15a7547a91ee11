/*
 * Provides the calling thread's kernel id, a monotonic clock in microseconds and a sleep; looking
 * up a thread by name always gives B_NAME_NOT_FOUND.
 */
#include <OS.h>

#include <errno.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

thread_id find_thread(const char* name)
{
    if (name != NULL)
        return B_NAME_NOT_FOUND;
    return (thread_id)syscall(SYS_gettid);
}

bigtime_t system_time()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (bigtime_t)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

status_t snooze(bigtime_t microseconds)
{
    if (microseconds < 0)
        return B_BAD_VALUE;
    struct timespec wait = {(time_t)(microseconds / 1000000),
        (long)(microseconds % 1000000) * 1000};
    // nanosleep writes the remaining time back into wait, so a signal does not shorten the sleep.
    while (nanosleep(&wait, &wait) != 0) {
        if (errno != EINTR)
            return B_ERROR;
    }
    return B_OK;
}
