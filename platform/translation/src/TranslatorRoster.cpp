#include <TranslatorRoster.h>

#include <Translator.h>
#include <TranslatorAddOn.h>

#include "AddOnFile.h"

#include <cxxabi.h>
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <new>
#include <exception>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// An add-on that hands out more translators than this is taken to be broken.
const int32 kMaxTranslatorsPerAddOn = 256;
// A format table longer than this is taken to be a wrong count, not a real table.
const int32 kMaxFormatsPerTable = 1024;

struct AddOn {
    void* handle;
    std::string path;
};

struct Entry {
    BTranslator* translator;
    translator_id id;
    int32 addOn; // index into the add-on list, or -1
};

// dlerror texts can span lines; a warning is one line.
std::string one_line(const char* text)
{
    std::string line = text != NULL ? text : "unknown error";
    for (char& c : line) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return line;
}

// Every entry of a folder but its sub-folders, in name order; each file that is no add-on
// is then skipped with a warning of its own. A negative status when the folder cannot be
// read.
status_t directory_files(const char* path, std::vector<std::string>& files)
{
    struct dirent** names = NULL;
    int count = scandir(path, &names, NULL, alphasort);
    if (count < 0)
        return status_from_errno(errno);
    for (int i = 0; i < count; i++) {
        std::string name = names[i]->d_name;
        free(names[i]);
        std::string full = std::string(path) + "/" + name;
        struct stat info;
        if (name == "." || name == ".." ||
            (stat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode)))
            continue;
        files.push_back(full);
    }
    free(names);
    return B_OK;
}

// A path that dlopen takes as a file: without a slash it would search the library path.
std::string loadable_path(const std::string& path)
{
    return path.find('/') == std::string::npos ? "./" + path : path;
}

bool is_unit_interval(float value)
{
    return value >= 0.0f && value <= 1.0f;
}

// How well an answer fits, for ranking answers: quality x capability. An answer whose
// quality or capability is NaN or outside 0..1 ranks below every proper one, so that it can
// never win a comparison (a NaN would otherwise keep its place against every later answer).
float score_of(const translator_info& info)
{
    if (!is_unit_interval(info.quality) || !is_unit_interval(info.capability))
        return -1.0f;
    return info.quality * info.capability;
}

// Why a format table cannot be trusted, or NULL.
const char* table_problem(const translation_format* table, int32 count)
{
    if (count < 0 || count > kMaxFormatsPerTable)
        return "declares an impossible number of formats";
    if (count > 0 && table == NULL)
        return "declares formats but has no table";
    return NULL;
}

// Why a translator that an add-on made cannot be taken in, or an empty text.
std::string translator_problem(BTranslator* translator)
{
    if (translator->TranslatorName() == NULL)
        return "has no name";
    if (translator->TranslatorInfo() == NULL)
        return "has no info text";
    int32 count = 0;
    const translation_format* inputs = translator->InputFormats(&count);
    if (const char* problem = table_problem(inputs, count))
        return std::string("input table ") + problem;
    count = 0;
    const translation_format* outputs = translator->OutputFormats(&count);
    if (const char* problem = table_problem(outputs, count))
        return std::string("output table ") + problem;
    return "";
}

// The text of an exception an add-on let out.
std::string exception_text()
{
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "an exception that is no std::exception";
    }
}

} // namespace

struct BTranslatorRoster::Private {
    std::vector<AddOn> addOns;
    std::vector<Entry> entries;
    translator_id nextID = 1;
    FILE* warnings = stderr;
    std::string programName; // empty: the program's own short name

    // One line: "PROGRAM: FILE: what went wrong (STATUS_NAME)".
    void Warn(const std::string& path, const std::string& what, status_t status)
    {
        if (warnings == NULL)
            return;
        const char* program =
            programName.empty() ? program_invocation_short_name : programName.c_str();
        char number[16];
        const char* name = status_name(status);
        if (name == NULL) {
            snprintf(number, sizeof(number), "0x%08x", (unsigned)status);
            name = number;
        }
        fprintf(warnings, "%s: %s: %s (%s)\n", program, one_line(path.c_str()).c_str(),
            one_line(what.c_str()).c_str(), name);
    }

    int32 LoadAddOn(const std::string& path);
    int32 TakeTranslators(make_nth_translator_func make, int32 addOnIndex,
        const std::string& path);
    bool TakeTranslator(BTranslator* translator, int32 n, int32 addOnIndex,
        const std::string& path);
    const Entry* Find(translator_id id) const
    {
        for (const Entry& entry : entries) {
            if (entry.id == id)
                return &entry;
        }
        return NULL;
    }
};

int32 BTranslatorRoster::Private::LoadAddOn(const std::string& path)
{
    AddOnFileCheck check = check_add_on_file(path.c_str());
    if (check.status != B_OK) {
        Warn(path, check.problem, check.status);
        return 0;
    }
    void* handle = dlopen(loadable_path(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == NULL) {
        // dlerror starts with the file's name, which the warning gives already.
        std::string error = one_line(dlerror());
        std::string prefix = loadable_path(path) + ": ";
        if (error.compare(0, prefix.size(), prefix) == 0)
            error.erase(0, prefix.size());
        Warn(path, "cannot be loaded: " + error, B_ERROR);
        return 0;
    }
    auto make = reinterpret_cast<make_nth_translator_func>(
        dlsym(handle, B_MAKE_NTH_TRANSLATOR_SYMBOL));
    if (make == NULL) {
        Warn(path, "no " B_MAKE_NTH_TRANSLATOR_SYMBOL " in it", B_NAME_NOT_FOUND);
        dlclose(handle);
        return 0;
    }
    int32 addOnIndex = (int32)addOns.size();
    addOns.push_back(AddOn{handle, path});
    int32 added = TakeTranslators(make, addOnIndex, path);
    if (added == 0) {
        // Nothing of the add-on's is in use.
        addOns.pop_back();
        dlclose(handle);
    }
    return added;
}

// Asks the add-on for translators 0, 1, ... until it has no more, stopping at the first
// that cannot be trusted; an add-on that throws, or hands out one object twice, is asked
// no further.
int32 BTranslatorRoster::Private::TakeTranslators(make_nth_translator_func make,
    int32 addOnIndex, const std::string& path)
{
    int32 added = 0;
    for (int32 n = 0; n < kMaxTranslatorsPerAddOn; n++) {
        BTranslator* translator = NULL;
        try {
            translator = make(n, addOnIndex, 0);
        } catch (abi::__forced_unwind&) {
            throw;
        } catch (...) {
            Warn(path,
                B_MAKE_NTH_TRANSLATOR_SYMBOL "(" + std::to_string(n) + ") threw " +
                    exception_text(),
                B_ERROR);
            break;
        }
        if (translator == NULL || !TakeTranslator(translator, n, addOnIndex, path))
            break;
        added++;
    }
    return added;
}

// Takes in one translator, or warns and lets it go.
bool BTranslatorRoster::Private::TakeTranslator(BTranslator* translator, int32 n,
    int32 addOnIndex, const std::string& path)
{
    std::string what = B_MAKE_NTH_TRANSLATOR_SYMBOL "(" + std::to_string(n) + ")";
    for (const Entry& entry : entries) {
        if (entry.translator == translator) {
            // The roster holds one reference to it already; this one is not the roster's
            // to give back.
            Warn(path, what + " handed out a translator it had handed out before",
                B_BAD_VALUE);
            return false;
        }
    }
    std::string problem;
    try {
        problem = translator_problem(translator);
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        problem = "threw " + exception_text() + " when asked who it is";
    }
    if (!problem.empty()) {
        Warn(path, what + " made a translator that " + problem, B_BAD_VALUE);
        try {
            translator->Release();
        } catch (abi::__forced_unwind&) {
            throw;
        } catch (...) {
            // It is gone or it is broken; either way the roster has let go of it.
        }
        return false;
    }
    entries.push_back(Entry{translator, nextID++, addOnIndex});
    return true;
}

BTranslatorRoster::BTranslatorRoster() : d(new Private) {}

BTranslatorRoster::~BTranslatorRoster()
{
    // Translators run code of their add-ons when they go, so they go first.
    for (Entry& entry : d->entries)
        entry.translator->Release();
    d->entries.clear();
    for (AddOn& addOn : d->addOns)
        dlclose(addOn.handle);
    delete d;
}

void BTranslatorRoster::SetWarningStream(FILE* stream)
{
    d->warnings = stream;
}

void BTranslatorRoster::SetProgramName(const char* name)
{
    d->programName = name != NULL ? name : "";
}

int32 BTranslatorRoster::AddTranslators(const char* path)
{
    if (path == NULL || path[0] == '\0')
        return B_BAD_VALUE;
    try {
        struct stat info;
        if (stat(path, &info) != 0) {
            status_t status = status_from_errno(errno);
            d->Warn(path, std::string("cannot be read: ") + status_description(status), status);
            return status;
        }
        if (!S_ISDIR(info.st_mode))
            return d->LoadAddOn(path);
        std::vector<std::string> files;
        status_t status = directory_files(path, files);
        if (status != B_OK) {
            d->Warn(path, std::string("cannot read the add-on folder: ") +
                    status_description(status), status);
            return status;
        }
        int32 added = 0;
        for (const std::string& file : files)
            added += d->LoadAddOn(file);
        return added;
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
}

translator_id BTranslatorRoster::AddTranslator(BTranslator* translator)
{
    if (translator == NULL)
        return 0;
    translator_id id = d->nextID++;
    d->entries.push_back(Entry{translator, id, -1});
    return id;
}

int32 BTranslatorRoster::CountTranslators() const
{
    return (int32)d->entries.size();
}

translator_id BTranslatorRoster::TranslatorIDAt(int32 index) const
{
    if (index < 0 || index >= CountTranslators())
        return 0;
    return d->entries[index].id;
}

BTranslator* BTranslatorRoster::TranslatorAt(int32 index) const
{
    if (index < 0 || index >= CountTranslators())
        return NULL;
    return d->entries[index].translator;
}

BTranslator* BTranslatorRoster::TranslatorFor(translator_id id) const
{
    const Entry* entry = d->Find(id);
    return entry != NULL ? entry->translator : NULL;
}

const char* BTranslatorRoster::AddOnPathFor(translator_id id) const
{
    const Entry* entry = d->Find(id);
    if (entry == NULL || entry->addOn < 0)
        return NULL;
    return d->addOns[entry->addOn].path.c_str();
}

status_t BTranslatorRoster::Identify(BPositionIO* source, BMessage* ioExtension,
    translator_info* info, uint32, const char*, uint32 wantType)
{
    if (source == NULL || info == NULL)
        return B_BAD_VALUE;
    off_t start = source->Position();
    if (start < 0)
        return (status_t)start;
    const Entry* best = NULL;
    translator_info bestInfo;
    for (const Entry& entry : d->entries) {
        translator_info candidate;
        memset(&candidate, 0, sizeof(candidate));
        source->Seek(start, SEEK_SET);
        status_t status =
            entry.translator->Identify(source, NULL, ioExtension, &candidate, wantType);
        if (status != B_OK)
            continue;
        if (best == NULL || score_of(candidate) > score_of(bestInfo)) {
            best = &entry;
            bestInfo = candidate;
        }
    }
    source->Seek(start, SEEK_SET);
    if (best == NULL)
        return B_NO_TRANSLATOR;
    *info = bestInfo;
    info->translator = best->id;
    return B_OK;
}

status_t BTranslatorRoster::Translate(BPositionIO* source, const translator_info* info,
    BMessage* ioExtension, BPositionIO* destination, uint32 wantOutType, uint32 hintType,
    const char* hintMIME)
{
    if (source == NULL || destination == NULL)
        return B_BAD_VALUE;
    translator_info found;
    if (info == NULL) {
        status_t status = Identify(source, ioExtension, &found, hintType, hintMIME, wantOutType);
        if (status != B_OK)
            return status;
        info = &found;
    }
    BTranslator* translator = TranslatorFor(info->translator);
    if (translator == NULL)
        return B_NO_TRANSLATOR;
    off_t start = source->Position();
    if (start < 0)
        return (status_t)start;
    source->Seek(start, SEEK_SET);
    return translator->Translate(source, info, ioExtension, wantOutType, destination);
}

status_t BTranslatorRoster::MakeConfigurationView(translator_id id, BMessage* ioExtension,
    BView** outView, BRect* outExtent)
{
    BTranslator* translator = TranslatorFor(id);
    if (translator == NULL)
        return B_NO_TRANSLATOR;
    return translator->MakeConfigurationView(ioExtension, outView, outExtent);
}

status_t BTranslatorRoster::GetConfigurationMessage(translator_id id, BMessage* ioExtension)
{
    BTranslator* translator = TranslatorFor(id);
    if (translator == NULL)
        return B_NO_TRANSLATOR;
    return translator->GetConfigurationMessage(ioExtension);
}
