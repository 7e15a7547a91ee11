// What a codec answers: success (with a value, for Result<T>), or a Failure that carries a
// status and one line of words from where the failure arose: "damaged icon: image 2 ends
// 1,204 bytes past the end of the file", "PNG data is damaged: the IDAT chunk's checksum is
// wrong". The words live in the object itself, so that failing costs no heap: a codec fails
// where the heap has refused already, and recognition allocates nothing.
#ifndef CODEC_RESULT_H
#define CODEC_RESULT_H

#include <Errors.h>
#include <SupportDefs.h>

#include <stddef.h>

namespace Codec {

class Failure {
public:
    // Room for the words, with their terminator; longer words are cut.
    static const size_t kReasonBytes = 200;

    // A failure whose status says it all (a stream's own error): no words.
    explicit Failure(status_t status) : status(status) { reason[0] = '\0'; }
    // A failure with words, formatted as printf formats them.
    Failure(status_t status, const char* format, ...) __attribute__((format(printf, 3, 4)));

    status_t Status() const { return status; }
    // The words, or "" when the failure has none.
    const char* Reason() const { return reason; }
    bool HasReason() const { return reason[0] != '\0'; }

private:
    status_t status;
    char reason[kReasonBytes];
};

// B_OK, or the failure; the words of one line, none for success.
template<typename T = void>
class [[nodiscard]] Result {
public:
    Result(const T& value) : failure(B_OK), value(value) {}
    Result(const Failure& failure) : failure(failure), value() {}

    bool IsOk() const { return failure.Status() == B_OK; }
    status_t Status() const { return failure.Status(); }
    const char* Reason() const { return failure.Reason(); }
    // Meaningful when !IsOk().
    const Failure& Error() const { return failure; }
    // Meaningful when IsOk().
    const T& Value() const { return value; }
    T& Value() { return value; }

private:
    Failure failure;
    T value;
};

template<>
class [[nodiscard]] Result<void> {
public:
    Result() : failure(B_OK) {}
    Result(const Failure& failure) : failure(failure) {}

    bool IsOk() const { return failure.Status() == B_OK; }
    status_t Status() const { return failure.Status(); }
    const char* Reason() const { return failure.Reason(); }
    const Failure& Error() const { return failure; }

private:
    Failure failure;
};

// B_OK as a Result, or the failure of a stream call's status: a negative status is passed
// on without words.
inline Result<> from_status(status_t status)
{
    if (status == B_OK)
        return Result<>();
    return Failure(status);
}

// Numbers in the words of failures: 1204 as "1,204".
struct Grouped {
    char text[40];
};
Grouped grouped(uint64 value);
// "1 byte", "1,204 bytes".
Grouped byte_count(uint64 count);

} // namespace Codec

// Returns from the calling function, which answers a Result, with the failure of
// expression when it failed.
#define CODEC_TRY(expression)                                                                      \
    do {                                                                                           \
        auto&& tried_ = (expression);                                                              \
        if (!tried_.IsOk())                                                                        \
            return tried_.Error();                                                                 \
    } while (false)

#endif
