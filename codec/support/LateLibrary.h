// A shared library that a codec opens the first time it is needed rather than when the
// program starts: each library mapped costs a process about a tenth of a millisecond, and
// most conversions never take the path that needs it. Once opened it stays loaded.
#ifndef CODEC_LATE_LIBRARY_H
#define CODEC_LATE_LIBRARY_H

#include <string>

namespace Codec {

class LateLibrary {
public:
    // Opens the library of soname; Problem() says why when it cannot.
    explicit LateLibrary(const char* soname);

    // Sets function to the library's symbol name; a symbol that is missing makes the whole
    // library unusable, as its callers need every function they resolve.
    template<typename Function>
    void Resolve(const char* name, Function& function)
    {
        function = reinterpret_cast<Function>(Symbol(name));
    }

    bool IsLoaded() const { return problem.empty(); }
    // Why the library cannot be used, in words; empty when it can.
    const std::string& Problem() const { return problem; }

private:
    void* Symbol(const char* name);

    std::string soname;
    void* handle = nullptr;
    std::string problem;
};

} // namespace Codec

#endif
