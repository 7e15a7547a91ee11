// The translators as a Python extension: one roster per process, conversions of bytes with
// the interpreter's lock released, and every failure raised as quorven.Error.

#include "MemoryConversion.h"

#include <Errors.h>
#include <TranslatorRoster.h>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace py = pybind11;

namespace {

// A failure with its status, raised to Python as quorven.Error.
struct Failure {
    // The struct derives from nothing, not even std::exception, so it reaches Python as
    // quorven.Error only through the exception translator registered with the module. It holds
    // plain C++ data, so it can be thrown while the interpreter's lock is released.
    status_t status;
    std::string words;
};

// Kept at namespace scope because pybind11 takes an exception translator as a plain function
// pointer, which cannot capture anything. It is empty until set_error_type is called.
py::object sErrorType;

// The local buffer lasts only for this call; the std::string result is made before it goes.
std::string status_text(status_t status)
{
    char code[16];
    return status_name_or_code(status, code);
}

std::string type_text(uint32 type)
{
    char text[B_TYPE_CODE_TEXT_LENGTH];
    return BTranslatorRoster::TypeCodeText(type, text);
}

// The bytes of a bytes object, which stay alive and unchanged while the call holds it.
std::pair<const char*, size_t> bytes_of(const py::bytes& data)
{
    char* buffer = NULL;
    Py_ssize_t length = 0;
    // Passing a length pointer lets the data hold zero bytes; without one Python refuses such an
    // object.
    if (PyBytes_AsStringAndSize(data.ptr(), &buffer, &length) != 0)
        throw py::error_already_set();
    return {buffer, (size_t)length};
}

// The roster of the process: made once, from the folders of the first load() or the default
// ones, and shared by every thread after that (each translator call keeps its state in
// locals).
class Translators {
public:
    // Loads from folders (none: the default folders) on the first call; a later call with
    // other folders fails, since conversions may be using the roster.
    BTranslatorRoster& Load(const std::vector<std::string>& folders)
    {
        // Held for the whole load, so two threads making the first call cannot build two rosters.
        // Nothing under this mutex needs the interpreter's lock, so a thread may wait here while
        // holding that lock.
        std::lock_guard<std::mutex> hold(lock);
        if (roster) {
            // An empty list accepts whatever is loaded. Otherwise the lists must match in order
            // too: after a load from /a and /b, asking for /b and /a fails.
            if (folders != loadedFrom && !folders.empty())
                throw Failure{B_NOT_ALLOWED,
                    "the translators are loaded already, from " + joined(loadedFrom)};
            return *roster;
        }
        // Built in a local first, so a failure below leaves the members untouched and a later call
        // can try again, with other folders if it likes.
        std::unique_ptr<BTranslatorRoster> made(new BTranslatorRoster);
        made->SetProgramName("quorven");
        if (folders.empty())
            (void)made->AddTranslators(NULL);
        // Runs no times for an empty list, so either the default folders or the named ones are
        // added, not both. The results are ignored: one folder may fail as long as the count below
        // is not zero.
        for (const std::string& folder : folders)
            (void)made->AddTranslators(folder.c_str());
        std::vector<std::string> from = folders.empty()
            ? std::vector<std::string>{BTranslatorRoster::DefaultTranslatorPath()}
            : folders;
        if (made->CountTranslators() == 0)
            throw Failure{B_NO_TRANSLATOR, joined(from) + ": no translators found"};
        // From here on the roster is never replaced, which is why callers may go on using the
        // returned reference after the mutex is released.
        roster = std::move(made);
        loadedFrom = from;
        return *roster;
    }

    // The first use of the module loads the default folders if load() was not called before; after
    // that this just returns the shared roster.
    BTranslatorRoster& Get() { return Load({}); }

    std::vector<std::string> Folders()
    {
        // Returns a copy made under the mutex; it is empty until a load has succeeded.
        std::lock_guard<std::mutex> hold(lock);
        return loadedFrom;
    }

private:
    static std::string joined(const std::vector<std::string>& folders)
    {
        std::string text;
        for (const std::string& folder : folders)
            text += (text.empty() ? "" : ":") + folder;
        return text;
    }

    // Guards the two members below, which are set together.
    std::mutex lock;
    std::unique_ptr<BTranslatorRoster> roster;
    std::vector<std::string> loadedFrom;
};

Translators sTranslators;

int load(py::object paths)
{
    std::vector<std::string> folders;
    // Tested before the cast to a list, since a lone string is meant as one folder, not as a
    // sequence of them. None leaves the list empty, which asks for the default folders.
    if (py::isinstance<py::str>(paths))
        folders.push_back(paths.cast<std::string>());
    else if (!paths.is_none())
        folders = paths.cast<std::vector<std::string>>();
    BTranslatorRoster* roster;
    {
        // Loading can take a while, so other Python threads run meanwhile. If Load throws,
        // unwinding takes the interpreter's lock back before the failure is turned into a Python
        // error.
        py::gil_scoped_release unlocked;
        roster = &sTranslators.Load(folders);
    }
    return roster->CountTranslators();
}

MemoryRequest request_of(BTranslatorRoster& roster, py::object to, py::object sizes,
    py::object image, py::object hotspot)
{
    MemoryRequest request;
    std::string words;
    if (!to.is_none()) {
        request.type = output_type_named(roster, to.cast<std::string>(), words);
        if (request.type == 0)
            throw Failure{B_BAD_VALUE, words};
    }
    if (!sizes.is_none()) {
        request.sizes = sizes.cast<std::vector<int32>>();
        // The type is 0 here only when none was given. The sizes are then checked against 'ICO ',
        // but request.type stays 0, so the conversion still picks the type itself.
        status_t status =
            check_sizes(roster, request.type != 0 ? request.type : 'ICO ', request.sizes, words);
        if (status != B_OK)
            throw Failure{status, words};
    }
    if (!image.is_none()) {
        request.image = image.cast<int32>();
        // The request uses -1 for "not given", so an explicit -1 must be refused here or it would
        // pass for no choice at all.
        if (request.image < 0)
            throw Failure{B_BAD_VALUE, "image: images are counted from 0"};
    }
    if (!hotspot.is_none()) {
        auto point = hotspot.cast<std::pair<int32, int32>>();
        // Both ends are allowed: 0 and 65535 pass, -1 and 65536 fail.
        if (point.first < 0 || point.first > 65535 || point.second < 0 || point.second > 65535)
            throw Failure{B_BAD_VALUE, "hotspot: give x and y from 0 to 65535"};
        // A separate flag is needed because (0, 0) is a valid hotspot and also the default of the
        // fields.
        request.hotspotGiven = true;
        request.hotspotX = point.first;
        request.hotspotY = point.second;
    }
    return request;
}

// Checks a request as a conversion would, without converting anything.
void check_request(py::object to, py::object sizes, py::object image, py::object hotspot)
{
    (void)request_of(sTranslators.Get(), to, sizes, image, hotspot);
}

// The extension of the type that a name gives ("png" for "image/png").
std::string extension_for(const std::string& name)
{
    BTranslatorRoster& roster = sTranslators.Get();
    std::string words;
    uint32 type = output_type_named(roster, name, words);
    if (type == 0)
        throw Failure{B_BAD_VALUE, words};
    char extension[B_FORMAT_EXTENSION_LENGTH];
    return BTranslatorRoster::ExtensionFor(type, extension);
}

// The status that an errno value is, as (name, description).
py::tuple errno_status(int number)
{
    status_t status = status_from_errno(number);
    return py::make_tuple(status_text(status), std::string(status_description(status)));
}

// Returns (bytes, warnings, copied).
py::tuple convert(py::bytes data, py::object to, py::object sizes, py::object image,
    py::object hotspot)
{
    BTranslatorRoster& roster = sTranslators.Get();
    // Every Python argument is read into plain C++ values here, while the interpreter's lock is
    // still held.
    MemoryRequest request = request_of(roster, to, sizes, image, hotspot);
    auto bytes = bytes_of(data);
    MemoryResult result;
    {
        // Only C++ data may be touched in this block. The data argument keeps its reference for
        // the whole call, so the pointer stays good while other threads run.
        py::gil_scoped_release unlocked;
        result = convert_memory(roster, bytes.first, bytes.second, request);
    }
    if (result.status != B_OK)
        throw Failure{result.status, result.words};
    return py::make_tuple(py::bytes(result.bytes), py::cast(result.warnings), result.copied);
}

py::dict image_dict(const IdentifiedImage& image)
{
    py::dict entry;
    entry["index"] = image.index;
    entry["size"] = py::make_tuple(image.width, image.height);
    entry["depth"] = image.depth;
    entry["kind"] = image.cursor ? "cursor" : "icon";
    // An x of -1 gives None, while a hotspot at (0, 0) is still reported. The py::object wrapper
    // gives both arms of the conditional a common type.
    entry["hotspot"] = image.hotspotX >= 0
        ? py::object(py::make_tuple(image.hotspotX, image.hotspotY))
        : py::none();
    entry["group"] = image.group >= 0 ? py::object(py::int_(image.group)) : py::none();
    return entry;
}

py::dict identify(py::bytes data)
{
    BTranslatorRoster& roster = sTranslators.Get();
    auto bytes = bytes_of(data);
    Identification found;
    {
        py::gil_scoped_release unlocked;
        found = identify_memory(roster, bytes.first, bytes.second);
    }
    if (found.status != B_OK)
        throw Failure{found.status, found.words};
    py::dict report;
    report["translator"] = found.translator;
    report["type"] = type_text(found.type);
    report["group"] = type_text(found.group);
    report["name"] = found.name;
    report["mime"] = found.mime;
    report["quality"] = found.quality;
    report["capability"] = found.capability;
    // Only a negative value means "not reported"; a count of 0 stays 0.
    report["count"] = found.count >= 0 ? py::object(py::int_(found.count)) : py::none();
    report["default"] =
        found.defaultImage >= 0 ? py::object(py::int_(found.defaultImage)) : py::none();
    py::list images;
    for (const IdentifiedImage& image : found.images)
        images.append(image_dict(image));
    report["images"] = images;
    // Both keys are added if either list has entries, and neither for a still file, so a caller
    // must test for them before reading.
    if (!found.frames.empty() || !found.steps.empty()) {
        py::list frames;
        for (const std::vector<IdentifiedImage>& frame : found.frames) {
            py::list entries;
            for (const IdentifiedImage& image : frame)
                entries.append(image_dict(image));
            frames.append(entries);
        }
        py::list steps;
        // A step of frame 2 at rate 6 becomes (2, 6): frame 2 for 6/60, a tenth of a second.
        for (const IdentifiedStep& step : found.steps)
            steps.append(py::make_tuple(step.frame, step.rate));
        report["frames"] = frames;
        report["steps"] = steps;
    }
    return report;
}

std::string default_type(py::bytes data)
{
    BTranslatorRoster& roster = sTranslators.Get();
    auto bytes = bytes_of(data);
    uint32 type;
    {
        py::gil_scoped_release unlocked;
        type = default_type_for(roster, bytes.first, bytes.second);
    }
    char extension[B_FORMAT_EXTENSION_LENGTH];
    return BTranslatorRoster::ExtensionFor(type, extension);
}

py::list translators()
{
    BTranslatorRoster& roster = sTranslators.Get();
    py::list all;
    for (int32 i = 0; i < roster.CountTranslators(); i++) {
        // The call's status is ignored, so these values are what the entry shows for anything it
        // does not fill in.
        const char* name = "?";
        const char* info = "?";
        int32 version = 0;
        translator_id id = roster.TranslatorIDAt(i);
        (void)roster.GetTranslatorInfo(id, &name, &info, &version);
        py::dict entry;
        entry["name"] = name;
        entry["info"] = info;
        entry["version"] = version;
        const char* path = roster.AddOnPathFor(id);
        // An add-on without a path gives None; a Python string cannot be made from a null pointer.
        entry["path"] = path != NULL ? py::object(py::str(path)) : py::none();
        all.append(entry);
    }
    return all;
}

void write_file(const std::string& path, py::bytes data, bool force)
{
    auto bytes = bytes_of(data);
    std::string words;
    status_t status;
    {
        // Writing and flushing can block on the disk, so other threads run meanwhile; path and
        // words are C++ strings and need no interpreter lock.
        py::gil_scoped_release unlocked;
        status = write_output_file(path, bytes.first, bytes.second, force, words);
    }
    if (status != B_OK)
        throw Failure{status, words};
}

} // namespace

PYBIND11_MODULE(_quorven, module)
{
    module.doc() = "The translators of the quorven library; quorven wraps this module.";
    // The Python class lives in quorven/__init__.py, which hands it over before any call.
    module.def(
        "set_error_type", [](py::object type) { sErrorType = type; }, py::arg("type"));
    // Anything other than a Failure leaves the lambda again through the rethrow, and pybind11 then
    // offers it to the translators registered earlier, so cast errors keep their usual Python
    // types.
    py::register_exception_translator([](std::exception_ptr raised) {
        try {
            if (raised)
                std::rethrow_exception(raised);
        } catch (const Failure& failure) {
            // The Python class is called with three arguments: the status as text, the words, and
            // the status as a number.
            py::object error =
                sErrorType(status_text(failure.status), failure.words, (int)failure.status);
            // Python takes its own references, so the local object may go out of scope.
            PyErr_SetObject(sErrorType.ptr(), error.ptr());
        }
    });
    module.def("load", &load, py::arg("paths") = py::none());
    module.def("folders", [] { return sTranslators.Folders(); });
    // The arguments have no defaults, so a caller passes None for each one it leaves open.
    module.def("convert", &convert, py::arg("data"), py::arg("to"), py::arg("sizes"),
        py::arg("image"), py::arg("hotspot"));
    module.def("identify", &identify, py::arg("data"));
    module.def("check_request", &check_request, py::arg("to"), py::arg("sizes"), py::arg("image"),
        py::arg("hotspot"));
    module.def("extension_for", &extension_for, py::arg("name"));
    module.def("errno_status", &errno_status, py::arg("number"));
    module.def("default_type", &default_type, py::arg("data"));
    module.def("translators", &translators);
    module.def("write_file", &write_file, py::arg("path"), py::arg("data"), py::arg("force"));
}
