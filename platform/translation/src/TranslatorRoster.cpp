#include <TranslatorRoster.h>

#include <Translator.h>
#include <TranslatorAddOn.h>
#include <TranslatorFormats.h>

#include "AddOnFile.h"
#include "FormatNames.h"

#include <Message.h>

#include <algorithm>
#include <atomic>
#include <cxxabi.h>
#include <deque>
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <exception>
#include <mutex>
#include <new>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// An add-on that hands out more translators than this is taken to be broken.
const int32 kMaxTranslatorsPerAddOn = 256;
// A format table longer than this is taken to be a wrong count, not a real table.
const int32 kMaxFormatsPerTable = 1024;

// An add-on file. One whose notes describe its translators is loaded when one of them is
// first needed, once, whichever thread needs it first; until then handle is NULL.
struct AddOn {
    void* handle = NULL;
    std::string path;
    std::vector<TranslatorFacts> described; // none: loaded when it was found
    AddOnFileIdentity identity;             // the file as the scan checked it
    std::once_flag loading;
    // A described add-on's translators, by index, once it is loaded; NULL for one that
    // could not be made or contradicts its description, which is absent from then on.
    std::vector<BTranslator*> made;
    std::atomic<bool> loaded{false};
};

struct Entry {
    BTranslator* translator; // NULL for a described translator, whose add-on holds it
    translator_id id;
    int32 addOn;                  // index into the add-on list, or -1
    std::string source;           // what a warning about it names: its add-on file, or itself
    std::string name;             // its name as it was when it was taken in
    const TranslatorFacts* facts; // what its add-on's note says of it, or NULL
    int32 nth;                    // its index in its add-on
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

// Why a translator that an add-on made cannot be taken in, as what follows "a translator",
// or an empty text.
std::string translator_problem(BTranslator* translator)
{
    if (translator->TranslatorName() == NULL)
        return "that has no name";
    if (translator->TranslatorInfo() == NULL)
        return "that has no info text";
    int32 count = 0;
    const translation_format* inputs = translator->InputFormats(&count);
    if (const char* problem = table_problem(inputs, count))
        return std::string("whose input table ") + problem;
    count = 0;
    const translation_format* outputs = translator->OutputFormats(&count);
    if (const char* problem = table_problem(outputs, count))
        return std::string("whose output table ") + problem;
    return "";
}

// True when count rows at table are the described ones, field by field.
bool same_rows(const translation_format* table, int32 count,
    const std::vector<translation_format>& described)
{
    if (count != (int32)described.size() || (count > 0 && table == NULL))
        return false;
    for (int32 i = 0; i < count; i++) {
        const translation_format& row = table[i];
        const translation_format& expected = described[i];
        if (row.type != expected.type || row.group != expected.group ||
            memcmp(&row.quality, &expected.quality, sizeof(float)) != 0 ||
            memcmp(&row.capability, &expected.capability, sizeof(float)) != 0 ||
            strncmp(row.MIME, expected.MIME, sizeof(row.MIME)) != 0 ||
            strncmp(row.name, expected.name, sizeof(row.name)) != 0)
            return false;
    }
    return true;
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

// A translator's name as a warning gives it: bounded, since nothing says it ends.
std::string name_of(const char* name)
{
    return name != NULL ? std::string(name, strnlen(name, B_MIME_STRING_LENGTH)) : "";
}

// Where the roster's warning lines go, and the program they name.
struct WarningSink {
    FILE* stream = stderr;
    std::string programName; // empty: the program's own short name

    // One line: "PROGRAM: FILE: what went wrong (STATUS_NAME)"; one fprintf, so that lines
    // of several threads do not mix.
    void Warn(const std::string& path, const std::string& what, status_t status) const
    {
        if (stream == NULL)
            return;
        const char* program =
            programName.empty() ? program_invocation_short_name : programName.c_str();
        char code[16];
        const char* name = status_name_or_code(status, code);
        fprintf(stream, "%s: %s: %s (%s)\n", program, one_line(path.c_str()).c_str(),
            one_line(what.c_str()).c_str(), name);
    }
};

// The translators in use and where to warn about them. The add-ons a described translator
// is loaded from change when it is first needed, also through a const roster.
struct Translators {
    std::vector<Entry> entries;
    mutable std::deque<AddOn> addOns;
    WarningSink sink;
};

// Why a translator that an add-on made says other than its description, as what follows
// "a translator", or an empty text.
std::string contradiction(BTranslator* translator, const TranslatorFacts& facts)
{
    if (name_of(translator->TranslatorName()) != facts.name)
        return "whose name is not the one its add-on describes";
    const char* info = translator->TranslatorInfo();
    if (std::string(info, strnlen(info, B_TRANSLATOR_DESCRIPTION_TEXT_LENGTH)) != facts.info)
        return "whose info text is not the one its add-on describes";
    if (translator->TranslatorVersion() != facts.version)
        return "whose version is not the one its add-on describes";
    for (bool outputs : {false, true}) {
        int32 count = 0;
        const translation_format* rows =
            outputs ? translator->OutputFormats(&count) : translator->InputFormats(&count);
        const std::vector<translation_format>& described = outputs ? facts.outputs : facts.inputs;
        if (!same_rows(rows, count, described))
            return std::string("whose ") + (outputs ? "output" : "input") +
                " table is not the one its add-on describes";
    }
    return "";
}

// Lets go of a translator the roster does not take; whatever its Release does is its own.
void let_go(BTranslator* translator)
{
    try {
        translator->Release();
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        // It is gone or it is broken; either way the roster has let go of it.
    }
}

// Why make_nth_translator(n)'s translator cannot be taken in ("made a translator ..."), or
// an empty text; facts, when given, is what the add-on's note says of it.
std::string made_problem(BTranslator* translator, const TranslatorFacts* facts)
{
    std::string problem;
    try {
        problem = translator_problem(translator);
        if (problem.empty() && facts != NULL)
            problem = contradiction(translator, *facts);
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        problem = "that threw " + exception_text() + " when asked who it is";
    }
    return problem;
}

// The add-on's entry point, or NULL with the warning said; the handle is closed then.
make_nth_translator_func open_entry_point(const WarningSink& sink, const std::string& path,
    void*& handle)
{
    handle = dlopen(loadable_path(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == NULL) {
        // dlerror starts with the file's name, which the warning gives already.
        std::string error = one_line(dlerror());
        std::string prefix = loadable_path(path) + ": ";
        if (error.compare(0, prefix.size(), prefix) == 0)
            error.erase(0, prefix.size());
        sink.Warn(path, "cannot be loaded: " + error, B_ERROR);
        return NULL;
    }
    auto make =
        reinterpret_cast<make_nth_translator_func>(dlsym(handle, B_MAKE_NTH_TRANSLATOR_SYMBOL));
    if (make == NULL) {
        sink.Warn(path, "no " B_MAKE_NTH_TRANSLATOR_SYMBOL " in it", B_NAME_NOT_FOUND);
        dlclose(handle);
        handle = NULL;
    }
    return make;
}

// make_nth_translator(n), or NULL: none, or (threw set) one that threw, which is warned of.
BTranslator* make_nth(const WarningSink& sink, make_nth_translator_func make, int32 n,
    int32 addOnIndex, const std::string& path, bool& threw)
{
    threw = false;
    try {
        return make(n, addOnIndex, 0);
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        sink.Warn(path,
            B_MAKE_NTH_TRANSLATOR_SYMBOL "(" + std::to_string(n) + ") threw " + exception_text(),
            B_ERROR);
        threw = true;
        return NULL;
    }
}

// Loads a described add-on and makes the translators its notes describe, in order, as the
// scan would have: the first that cannot be made, is made twice, or says other than its
// description, is warned of, and it and the ones after it are absent.
void load_described(const WarningSink& sink, AddOn& addOn, int32 addOnIndex)
{
    std::vector<BTranslator*> made(addOn.described.size(), NULL);
    void* handle = NULL;
    make_nth_translator_func make = NULL;
    // A file replaced or changed since the scan is checked again: it may be cut short now,
    // and the system's loader would map it and die of that.
    AddOnFileCheck check;
    if (!is_same_add_on_file(addOn.path.c_str(), addOn.identity))
        check = check_add_on_file(addOn.path.c_str());
    if (check.status != B_OK)
        sink.Warn(addOn.path, check.problem, check.status);
    else
        make = open_entry_point(sink, addOn.path, handle);
    int32 taken = 0;
    for (int32 n = 0; make != NULL && n < (int32)made.size(); n++) {
        std::string what = B_MAKE_NTH_TRANSLATOR_SYMBOL "(" + std::to_string(n) + ")";
        bool threw = false;
        BTranslator* translator = make_nth(sink, make, n, addOnIndex, addOn.path, threw);
        if (translator == NULL) {
            if (!threw)
                sink.Warn(addOn.path, what + " made no translator, though the add-on describes one",
                    B_BAD_VALUE);
            break;
        }
        if (std::find(made.begin(), made.end(), translator) != made.end()) {
            sink.Warn(addOn.path, what + " handed out a translator it had handed out before",
                B_BAD_VALUE);
            break;
        }
        std::string problem = made_problem(translator, &addOn.described[n]);
        if (!problem.empty()) {
            sink.Warn(addOn.path, what + " made a translator " + problem, B_BAD_VALUE);
            let_go(translator);
            break;
        }
        made[n] = translator;
        taken++;
    }
    if (taken == 0 && handle != NULL) {
        // Nothing of the add-on's is in use.
        dlclose(handle);
        handle = NULL;
    }
    addOn.handle = handle;
    addOn.made = std::move(made);
    addOn.loaded.store(true, std::memory_order_release);
}

// The entry's translator, its add-on loaded first when it is described and not yet loaded;
// NULL for a translator that is absent.
BTranslator* translator_of(const Translators& translators, const Entry& entry)
{
    if (entry.facts == NULL)
        return entry.translator;
    AddOn& addOn = translators.addOns[entry.addOn];
    // Once loaded, the flag alone is read: call_once sets thread-local state on every call.
    if (!addOn.loaded.load(std::memory_order_acquire))
        std::call_once(addOn.loading,
            [&] { load_described(translators.sink, addOn, entry.addOn); });
    return addOn.made[entry.nth];
}

// True for a described translator whose add-on was loaded and did not give it: absent, as if
// it had never been found. Asks nothing, loads nothing.
bool is_absent(const Translators& translators, const Entry& entry)
{
    if (entry.facts == NULL)
        return false;
    const AddOn& addOn = translators.addOns[entry.addOn];
    return addOn.loaded.load(std::memory_order_acquire) && addOn.made[entry.nth] == NULL;
}

// Makes one call into a translator, given the translator (its add-on loaded first when need
// be); an absent one gives B_NO_TRANSLATOR. Whatever it throws fails that call alone, with
// B_ERROR and a warning that names its add-on, so that one broken translator cannot end the
// host; running out of memory is no fault of the translator and goes on to the roster's
// caller as B_NO_MEMORY.
template<typename Call>
status_t call_translator(const Translators& translators, const Entry& entry, const char* operation,
    Call call)
{
    BTranslator* translator = translator_of(translators, entry);
    if (translator == NULL)
        return B_NO_TRANSLATOR;
    try {
        return call(translator);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        std::string who = entry.addOn >= 0 ? "translator \"" + entry.name + "\" " : "";
        translators.sink.Warn(entry.source, who + "threw " + exception_text() + " in " + operation,
            B_ERROR);
        return B_ERROR;
    }
}

// One of the entry's format tables, inputs or outputs: a described translator's from its
// description, another's asked inside the guard. B_BAD_VALUE for a table that cannot be
// trusted (any longer): one that changed since it was checked; B_NO_TRANSLATOR for an
// absent translator.
status_t format_table(const Translators& translators, const Entry& entry, bool outputs,
    const translation_format*& rows, int32& count)
{
    rows = NULL;
    count = 0;
    if (entry.facts != NULL) {
        if (is_absent(translators, entry))
            return B_NO_TRANSLATOR;
        const std::vector<translation_format>& table =
            outputs ? entry.facts->outputs : entry.facts->inputs;
        rows = table.data();
        count = (int32)table.size();
        return B_OK;
    }
    status_t status = call_translator(translators, entry,
        outputs ? "OutputFormats" : "InputFormats", [&](BTranslator* translator) {
            rows = outputs ? translator->OutputFormats(&count) : translator->InputFormats(&count);
            return B_OK;
        });
    if (status == B_OK && table_problem(rows, count) != NULL)
        status = B_BAD_VALUE;
    if (status != B_OK) {
        rows = NULL;
        count = 0;
    }
    return status;
}

// Every row of every translator's tables, inputs then outputs, until test says stop: the
// type of that row, or 0.
uint32 find_in_tables(const Translators& translators, const BPrivate::FormatRowTest& test)
{
    for (const Entry& entry : translators.entries) {
        for (bool outputs : {false, true}) {
            const translation_format* rows;
            int32 count;
            if (format_table(translators, entry, outputs, rows, count) != B_OK)
                continue;
            for (int32 i = 0; i < count; i++) {
                if (test(rows[i]))
                    return rows[i].type;
            }
        }
    }
    return 0;
}

} // namespace

struct BTranslatorRoster::Private : Translators {
    translator_id nextID = 1;

    void Warn(const std::string& path, const std::string& what, status_t status)
    {
        sink.Warn(path, what, status);
    }

    int32 LoadAddOn(const std::string& path);
    int32 DescribeAddOn(const std::string& path, AddOnFileCheck& check);
    int32 TakeTranslators(make_nth_translator_func make, int32 addOnIndex, const std::string& path);
    bool TakeTranslator(BTranslator* translator, int32 n, int32 addOnIndex,
        const std::string& path);
    // The entry of id, or NULL; an absent translator has none.
    const Entry* Find(translator_id id) const
    {
        for (const Entry& entry : entries) {
            if (entry.id == id)
                return is_absent(*this, entry) ? NULL : &entry;
        }
        return NULL;
    }
    // The index-th translator that is not absent, or NULL.
    const Entry* At(int32 index) const
    {
        for (const Entry& entry : entries) {
            if (is_absent(*this, entry))
                continue;
            if (index-- == 0)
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
    if (!check.described.empty())
        return DescribeAddOn(path, check);
    void* handle = NULL;
    make_nth_translator_func make = open_entry_point(sink, path, handle);
    if (make == NULL)
        return 0;
    int32 addOnIndex = (int32)addOns.size();
    addOns.emplace_back();
    addOns.back().handle = handle;
    addOns.back().path = path;
    int32 added = TakeTranslators(make, addOnIndex, path);
    if (added == 0) {
        // Nothing of the add-on's is in use.
        addOns.pop_back();
        dlclose(handle);
    }
    return added;
}

// Takes in the translators an add-on's notes describe, without loading it: what they are
// and what they read and write is known from the notes, and the add-on is loaded when one
// of them is first needed. Whatever is wrong with it is told then.
int32 BTranslatorRoster::Private::DescribeAddOn(const std::string& path, AddOnFileCheck& check)
{
    int32 addOnIndex = (int32)addOns.size();
    addOns.emplace_back();
    AddOn& addOn = addOns.back();
    addOn.path = path;
    addOn.described = std::move(check.described);
    addOn.identity = check.identity;
    for (size_t n = 0; n < addOn.described.size(); n++) {
        const TranslatorFacts& facts = addOn.described[n];
        entries.push_back(Entry{NULL, nextID++, addOnIndex, path, facts.name, &facts, (int32)n});
    }
    return (int32)addOn.described.size();
}

// Asks the add-on for translators 0, 1, ... until it has no more, stopping at the first
// that cannot be trusted; an add-on that throws, or hands out one object twice, is asked
// no further.
int32 BTranslatorRoster::Private::TakeTranslators(make_nth_translator_func make, int32 addOnIndex,
    const std::string& path)
{
    int32 added = 0;
    for (int32 n = 0; n < kMaxTranslatorsPerAddOn; n++) {
        bool threw = false;
        BTranslator* translator = make_nth(sink, make, n, addOnIndex, path, threw);
        if (translator == NULL || !TakeTranslator(translator, n, addOnIndex, path))
            break;
        added++;
    }
    return added;
}

// Takes in one translator, or warns and lets it go.
bool BTranslatorRoster::Private::TakeTranslator(BTranslator* translator, int32 n, int32 addOnIndex,
    const std::string& path)
{
    std::string what = B_MAKE_NTH_TRANSLATOR_SYMBOL "(" + std::to_string(n) + ")";
    for (const Entry& entry : entries) {
        if (entry.translator == translator) {
            // The roster holds one reference to it already; this one is not the roster's
            // to give back.
            Warn(path, what + " handed out a translator it had handed out before", B_BAD_VALUE);
            return false;
        }
    }
    std::string problem = made_problem(translator, NULL);
    if (!problem.empty()) {
        Warn(path, what + " made a translator " + problem, B_BAD_VALUE);
        let_go(translator);
        return false;
    }
    std::string name = name_of(translator->TranslatorName());
    entries.push_back(Entry{translator, nextID++, addOnIndex, path, name, NULL, n});
    return true;
}

BTranslatorRoster::BTranslatorRoster() : d(new Private) {}

BTranslatorRoster::~BTranslatorRoster()
{
    // Translators run code of their add-ons when they go, so they go first.
    for (Entry& entry : d->entries) {
        if (entry.translator != NULL)
            entry.translator->Release();
    }
    d->entries.clear();
    for (AddOn& addOn : d->addOns) {
        for (BTranslator* translator : addOn.made) {
            if (translator != NULL)
                translator->Release();
        }
    }
    for (AddOn& addOn : d->addOns) {
        if (addOn.handle != NULL)
            dlclose(addOn.handle);
    }
    delete d;
}

void BTranslatorRoster::SetWarningStream(FILE* stream)
{
    d->sink.stream = stream;
}

void BTranslatorRoster::SetProgramName(const char* name)
{
    d->sink.programName = name != NULL ? name : "";
}

namespace {

bool is_directory(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder of the file this library was loaded from.
std::string library_folder()
{
    Dl_info where;
    if (dladdr(reinterpret_cast<void*>(&BTranslatorRoster::DefaultTranslatorPath), &where) == 0 ||
        where.dli_fname == NULL)
        return "";
    std::string file = where.dli_fname;
    size_t slash = file.rfind('/');
    return slash == std::string::npos ? "." : file.substr(0, slash == 0 ? 1 : slash);
}

std::string default_translator_path()
{
    const char* variable = getenv("TRANSLATOR_PATH");
    if (variable != NULL) {
        std::string path = variable;
        // A variable of nothing but separators names no folder.
        if (path.find_first_not_of(':') != std::string::npos)
            return path;
    }
    std::string folder = library_folder();
    if (folder.empty())
        return "";
    std::string installed = folder + "/quorven/translators";
    std::string built = folder + "/../translators";
    return is_directory(installed) || !is_directory(built) ? installed : built;
}

} // namespace

const char* BTranslatorRoster::DefaultTranslatorPath()
{
    // Read once: the environment is the process's, and the library does not move.
    static const std::string path = default_translator_path();
    return path.c_str();
}

int32 BTranslatorRoster::AddTranslators(const char* path)
{
    if (path != NULL && path[0] == '\0')
        return B_BAD_VALUE;
    try {
        if (path == NULL)
            return AddDefaultTranslators();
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
            d->Warn(path,
                std::string("cannot read the add-on folder: ") + status_description(status),
                status);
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

int32 BTranslatorRoster::AddDefaultTranslators()
{
    std::string all = DefaultTranslatorPath();
    int32 added = 0;
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(':', start);
        if (end == std::string::npos)
            end = all.size();
        if (end > start) {
            int32 result = AddTranslators(all.substr(start, end - start).c_str());
            added += result > 0 ? result : 0;
        }
        start = end + 1;
    }
    return added;
}

translator_id BTranslatorRoster::AddTranslator(BTranslator* translator)
{
    if (translator == NULL)
        return 0;
    try {
        // Without an add-on file, a warning about it names the translator itself.
        std::string name;
        try {
            name = name_of(translator->TranslatorName());
        } catch (abi::__forced_unwind&) {
            throw;
        } catch (...) {
        }
        translator_id id = d->nextID++;
        d->entries.push_back(
            Entry{translator, id, -1, "translator \"" + name + "\"", name, NULL, 0});
        return id;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int32 BTranslatorRoster::CountTranslators() const
{
    int32 count = 0;
    for (const Entry& entry : d->entries)
        count += is_absent(*d, entry) ? 0 : 1;
    return count;
}

translator_id BTranslatorRoster::TranslatorIDAt(int32 index) const
{
    const Entry* entry = d->At(index);
    return entry != NULL ? entry->id : 0;
}

BTranslator* BTranslatorRoster::TranslatorAt(int32 index) const
{
    const Entry* entry = d->At(index);
    try {
        return entry != NULL ? translator_of(*d, *entry) : NULL;
    } catch (const std::bad_alloc&) {
        return NULL;
    }
}

BTranslator* BTranslatorRoster::TranslatorFor(translator_id id) const
{
    const Entry* entry = d->Find(id);
    try {
        return entry != NULL ? translator_of(*d, *entry) : NULL;
    } catch (const std::bad_alloc&) {
        return NULL;
    }
}

const char* BTranslatorRoster::AddOnPathFor(translator_id id) const
{
    const Entry* entry = d->Find(id);
    if (entry == NULL || entry->addOn < 0)
        return NULL;
    return d->addOns[entry->addOn].path.c_str();
}

namespace {

// One translator's answer for a stream.
struct Candidate {
    const Entry* entry;
    translator_info info; // its translator field holds the roster's id
};

// The stream's first bytes from start, as many as the translators' signatures look at, the
// stream put back at start: how many there are (fewer at its end), or -1 when they cannot
// be read, and no translator may be passed over for its signatures.
ssize_t read_prefix(const Translators& translators, BPositionIO* source, off_t start,
    uint8 (&prefix)[B_TRANSLATOR_SIGNATURE_REACH])
{
    size_t wanted = 0;
    for (const Entry& entry : translators.entries) {
        if (entry.facts == NULL)
            continue;
        for (const translator_signature& signature : entry.facts->signatures)
            wanted = std::max(wanted, (size_t)signature.offset + signature.length);
    }
    if (wanted == 0)
        return 0;
    if (source->Seek(start, SEEK_SET) != start)
        return -1;
    size_t length = 0;
    while (length < wanted) {
        ssize_t got = source->Read(prefix + length, wanted - length);
        if (got < 0) {
            source->Seek(start, SEEK_SET);
            return -1;
        }
        if (got == 0)
            break;
        length += (size_t)got;
    }
    source->Seek(start, SEEK_SET);
    return (ssize_t)length;
}

// Every translator that recognises the stream (read from start) for outType, best first:
// the highest quality x capability, the earlier translator on a tie.
std::vector<Candidate> rank_translators(const Translators& translators, BPositionIO* source,
    off_t start, BMessage* ioExtension, uint32 outType,
    const std::vector<const Entry*>* among = NULL)
{
    std::vector<Candidate> found;
    uint8 prefix[B_TRANSLATOR_SIGNATURE_REACH];
    ssize_t prefixLength = read_prefix(translators, source, start, prefix);
    for (const Entry& entry : translators.entries) {
        if (among != NULL && std::find(among->begin(), among->end(), &entry) == among->end())
            continue;
        // A translator whose signatures the stream does not match would not recognise it.
        if (entry.facts != NULL && !entry.facts->signatures.empty() && prefixLength >= 0 &&
            !matches_signature(entry.facts->signatures, prefix, (size_t)prefixLength))
            continue;
        Candidate candidate;
        candidate.entry = &entry;
        memset(&candidate.info, 0, sizeof(candidate.info));
        source->Seek(start, SEEK_SET);
        status_t status =
            call_translator(translators, entry, "Identify", [&](BTranslator* translator) {
                return translator->Identify(source, NULL, ioExtension, &candidate.info, outType);
            });
        if (status != B_OK)
            continue;
        candidate.info.translator = entry.id;
        found.push_back(candidate);
    }
    source->Seek(start, SEEK_SET);
    std::vector<Candidate> ranked;
    while (!found.empty()) {
        size_t best = 0;
        for (size_t i = 1; i < found.size(); i++) {
            if (score_of(found[i].info) > score_of(found[best].info))
                best = i;
        }
        ranked.push_back(found[best]);
        found.erase(found.begin() + best);
    }
    return ranked;
}

bool lists_format(const translation_format* formats, int32 count, uint32 type)
{
    for (int32 i = 0; formats != NULL && i < count; i++) {
        if (formats[i].type == type)
            return true;
    }
    return false;
}

// True when the entry's tables say that it reads bitmap streams and writes type.
bool entry_writes_from_bits(const Translators& translators, const Entry& entry, uint32 type)
{
    int32 inputs = 0, outputs = 0;
    const translation_format* in = NULL;
    const translation_format* out = NULL;
    return format_table(translators, entry, false, in, inputs) == B_OK &&
        format_table(translators, entry, true, out, outputs) == B_OK &&
        lists_format(in, inputs, B_TRANSLATOR_BITMAP) && lists_format(out, outputs, type);
}

// True when some translator's tables say that it reads bitmap streams and writes type.
bool writes_from_bits(const Translators& translators, uint32 type)
{
    for (const Entry& entry : translators.entries) {
        if (entry_writes_from_bits(translators, entry, type))
            return true;
    }
    return false;
}

// True when the translator's configuration message names field: it reads that field of
// the extension message.
bool reads_field(const Translators& translators, const Entry& entry, const char* field)
{
    BMessage configuration;
    type_code type;
    return call_translator(translators, entry, "GetConfigurationMessage",
               [&](BTranslator* translator) {
                   return translator->GetConfigurationMessage(&configuration);
               }) == B_OK &&
        configuration.GetInfo(field, &type) == B_OK;
}

// The translators that write type from bitmap streams at the sizes the extension field asks
// for, in the roster's order. None for the bitmap stream itself, which holds one image.
std::vector<const Entry*> sizes_writers(const Translators& translators, uint32 type)
{
    std::vector<const Entry*> writers;
    if (type == B_TRANSLATOR_BITMAP || type == B_TRANSLATOR_ANY_TYPE)
        return writers;
    for (const Entry& entry : translators.entries) {
        if (entry_writes_from_bits(translators, entry, type) &&
            reads_field(translators, entry, B_TRANSLATOR_EXT_IMAGE_SIZES))
            writers.push_back(&entry);
    }
    return writers;
}

bool asks_sizes(const BMessage* ioExtension)
{
    type_code type;
    return ioExtension != NULL && ioExtension->GetInfo(B_TRANSLATOR_EXT_IMAGE_SIZES, &type) == B_OK;
}

// The failure text of the extension message: cleared before each attempt, so that what
// the caller gets back is the text of the attempt whose status it gets.
class FailureText {
public:
    explicit FailureText(BMessage* message) : message(message) {}

    void Clear() const
    {
        if (message != NULL)
            (void)message->RemoveName(B_TRANSLATOR_EXT_FAILURE_TEXT);
    }
    // The text there is now, to be put back later.
    std::string Take() const
    {
        const char* text = NULL;
        if (message == NULL || message->FindString(B_TRANSLATOR_EXT_FAILURE_TEXT, &text) != B_OK ||
            text == NULL)
            return std::string();
        return text;
    }
    void Put(const std::string& text) const
    {
        Clear();
        if (message != NULL && !text.empty())
            (void)message->AddString(B_TRANSLATOR_EXT_FAILURE_TEXT, text.c_str());
    }

private:
    BMessage* message;
};

// The words for a reader that recognised the source and then refused to read it into a
// bitmap stream, when no translator said why: which translator took the source for what.
// Empty for any other refusal (a writer refusing a bitmap says itself what it takes).
std::string unread_source_text(const Candidate& candidate, uint32 outType)
{
    if (outType != B_TRANSLATOR_BITMAP || candidate.info.type == B_TRANSLATOR_BITMAP)
        return std::string();
    std::string described(candidate.info.name,
        strnlen(candidate.info.name, sizeof(candidate.info.name)));
    return "recognised as \"" + described + "\" by the " + candidate.entry->name +
        " translator, which could not read it";
}

// One candidate's translation of the source (from start) into outType.
status_t translate_one(const Translators& translators, const Candidate& candidate,
    BPositionIO* source, off_t start, BMessage* ioExtension, uint32 outType,
    BPositionIO* destination)
{
    source->Seek(start, SEEK_SET);
    // Warnings are the attempt's own, as its failure text is.
    if (ioExtension != NULL)
        (void)ioExtension->RemoveName(B_TRANSLATOR_EXT_WARNING_TEXT);
    return call_translator(translators, *candidate.entry, "Translate",
        [&](BTranslator* translator) {
            return translator->Translate(source, &candidate.info, ioExtension, outType,
                destination);
        });
}

bool is_bits(uint32 type)
{
    return type == B_TRANSLATOR_BITMAP || type == B_TRANSLATOR_ANY_TYPE;
}

// A translator's refusal of a stream it cannot write in the wanted form.
bool is_refusal(status_t status)
{
    return status == B_NO_TRANSLATOR || status == B_BAD_VALUE;
}

// The destination as a translator sees it: every call goes through, and the watch notes
// whether any byte reached the destination, also where a translator appended in place.
class WriteWatch : public BPositionIO, public BWriteThroughFilter {
public:
    explicit WriteWatch(BPositionIO* target) : target(target) {}

    bool Wrote() const { return wrote; }

    BPositionIO* WritesGoTo() const override { return target; }
    void NoteWrittenInPlace() override { wrote = true; }

    ssize_t Read(void* buffer, size_t size) override { return target->Read(buffer, size); }
    ssize_t Write(const void* buffer, size_t size) override
    {
        return Note(target->Write(buffer, size));
    }
    ssize_t ReadAt(off_t position, void* buffer, size_t size) override
    {
        return target->ReadAt(position, buffer, size);
    }
    ssize_t WriteAt(off_t position, const void* buffer, size_t size) override
    {
        return Note(target->WriteAt(position, buffer, size));
    }
    off_t Seek(off_t position, uint32 seekMode) override
    {
        return target->Seek(position, seekMode);
    }
    off_t Position() const override { return target->Position(); }
    status_t SetSize(off_t size) override
    {
        wrote = true;
        return target->SetSize(size);
    }
    status_t GetSize(off_t* size) const override { return target->GetSize(size); }

private:
    ssize_t Note(ssize_t moved)
    {
        wrote = wrote || moved > 0;
        return moved;
    }

    BPositionIO* target;
    bool wrote = false;
};

// Translates with each candidate in turn until one succeeds. A candidate that refuses
// before writing a byte makes way for the next; any other failure ends the attempt. When
// every candidate refuses, the best one's status is the answer, with the failure text of
// the last one that refused with that status and gave a text (the candidates go from the
// best to the most general, so it names the limit no translator of them gets past), else
// of the best one that gave a text.
status_t translate_with(const Translators& translators, const Candidate* candidates, size_t count,
    BPositionIO* source, off_t start, BMessage* ioExtension, BPositionIO* destination,
    uint32 outType)
{
    FailureText failure(ioExtension);
    status_t first = B_NO_TRANSLATOR;
    std::string firstText;
    std::string answerText;
    std::string unread; // the roster's words when no candidate gives any
    for (size_t i = 0; i < count; i++) {
        WriteWatch watch(destination);
        failure.Clear();
        status_t status =
            translate_one(translators, candidates[i], source, start, ioExtension, outType, &watch);
        if (status == B_OK || !is_refusal(status) || watch.Wrote())
            return status;
        if (i == 0) {
            first = status;
            unread = unread_source_text(candidates[i], outType);
        }
        std::string text = failure.Take();
        if (firstText.empty())
            firstText = text;
        if (!text.empty() && status == first)
            answerText = text;
    }
    if (answerText.empty())
        answerText = firstText;
    failure.Put(answerText.empty() ? unread : answerText);
    return first;
}

// The source as a bitmap stream in memory, made by the first reader that does not refuse.
// B_OK with bits filled, or the first refusal (B_NO_TRANSLATOR when there is no reader),
// or the failure that ended the attempt, each with its failure text.
status_t read_into_bits(const Translators& translators, const Candidate* readers, size_t count,
    BPositionIO* source, off_t start, BMessage* ioExtension, uint32 outType, bool remake,
    BMallocIO& bits)
{
    FailureText failure(ioExtension);
    status_t first = B_NO_TRANSLATOR;
    std::string firstText;
    std::string unread; // the roster's words when no reader gives any
    bool refused = false;
    for (size_t i = 0; i < count; i++) {
        const Candidate& reader = readers[i];
        // A source already of the wanted type is not made over through a bitmap, which
        // would keep only what one bitmap holds (one image of an icon, say), unless the
        // caller asks for it to be remade (at sizes of its choice).
        if (reader.info.type == outType && !remake) {
            if (firstText.empty()) {
                char code[B_TYPE_CODE_TEXT_LENGTH];
                firstText = std::string("is ") + BTranslatorRoster::TypeCodeText(outType, code) +
                    " already and is not made over into its own format: nothing would be "
                    "gained and images could be lost";
            }
            continue;
        }
        if (reader.info.type == B_TRANSLATOR_BITMAP)
            continue;
        failure.Clear();
        // What a reader that failed left behind is not the next one's.
        (void)bits.SetSize(0);
        bits.Seek(0, SEEK_SET);
        status_t status = translate_one(translators, reader, source, start, ioExtension,
            B_TRANSLATOR_BITMAP, &bits);
        if (status == B_OK || !is_refusal(status))
            return status;
        if (!refused) {
            first = status;
            unread = unread_source_text(reader, B_TRANSLATOR_BITMAP);
        }
        if (firstText.empty())
            firstText = failure.Take();
        refused = true;
    }
    failure.Put(firstText.empty() ? unread : firstText);
    return first;
}

// The chain through the bitmap stream: the first reader that turns the source into a
// bitmap stream in memory hands it to the translators that write outType from bitmaps. A
// reader that refuses makes way for the next; when all refuse, the best one's status is
// the answer (B_NO_TRANSLATOR when there is none). A reader that only describes the source
// as a bitmap stream sends the source itself to the writers, unless they have had it
// (writersTried).
status_t translate_through_bits(const Translators& translators, const Candidate* readers,
    size_t count, bool writersTried, BPositionIO* source, off_t start, BMessage* ioExtension,
    BPositionIO* destination, uint32 outType)
{
    for (size_t i = 0; i < count; i++) {
        if (readers[i].info.type == outType)
            continue;
        if (readers[i].info.type != B_TRANSLATOR_BITMAP)
            break;
        if (writersTried)
            continue;
        std::vector<Candidate> writers =
            rank_translators(translators, source, start, ioExtension, outType);
        return translate_with(translators, writers.data(), writers.size(), source, start,
            ioExtension, destination, outType);
    }
    BMallocIO bits;
    status_t status = read_into_bits(translators, readers, count, source, start, ioExtension,
        outType, false, bits);
    if (status != B_OK)
        return status;
    std::vector<Candidate> writers = rank_translators(translators, &bits, 0, ioExtension, outType);
    return translate_with(translators, writers.data(), writers.size(), &bits, 0, ioExtension,
        destination, outType);
}

// A request for sizes goes to the translators that write them alone, each given the source
// as a bitmap stream: the source itself when it is one, else its translation by the best
// reader (also of a source of outType: an icon remade at other sizes). B_NO_TRANSLATOR, with a
// failure text, when no translator writes outType at sizes.
status_t translate_at_sizes(const Translators& translators, const translator_info* info,
    BPositionIO* source, off_t start, BMessage* ioExtension, BPositionIO* destination,
    uint32 outType)
{
    FailureText failure(ioExtension);
    std::vector<const Entry*> writers = sizes_writers(translators, outType);
    if (writers.empty()) {
        char code[B_TYPE_CODE_TEXT_LENGTH];
        failure.Put(std::string("no translator writes ") + BPrivate::type_code_text(outType, code) +
            " at several sizes");
        return B_NO_TRANSLATOR;
    }
    std::vector<Candidate> readers;
    if (info != NULL) {
        Candidate chosen;
        chosen.entry = NULL;
        for (const Entry& entry : translators.entries) {
            if (entry.id == info->translator)
                chosen.entry = &entry;
        }
        if (chosen.entry == NULL)
            return B_NO_TRANSLATOR;
        chosen.info = *info;
        readers.push_back(chosen);
    } else {
        readers = rank_translators(translators, source, start, ioExtension, B_TRANSLATOR_BITMAP);
    }
    BPositionIO* bits = source;
    off_t bitsStart = start;
    BMallocIO converted;
    if (readers.empty() || readers[0].info.type != B_TRANSLATOR_BITMAP) {
        status_t status = read_into_bits(translators, readers.data(), readers.size(), source, start,
            ioExtension, outType, true, converted);
        if (status != B_OK)
            return status;
        bits = &converted;
        bitsStart = 0;
    }
    std::vector<Candidate> ranked =
        rank_translators(translators, bits, bitsStart, ioExtension, outType, &writers);
    return translate_with(translators, ranked.data(), ranked.size(), bits, bitsStart, ioExtension,
        destination, outType);
}

} // namespace

status_t BTranslatorRoster::Identify(BPositionIO* source, BMessage* ioExtension,
    translator_info* info, uint32, const char*, uint32 wantType)
{
    if (source == NULL || info == NULL)
        return B_BAD_VALUE;
    off_t start = source->Position();
    if (start < 0)
        return (status_t)start;
    try {
        std::vector<Candidate> ranked = rank_translators(*d, source, start, ioExtension, wantType);
        // No translator writes the wanted type from this source: the one that reads it
        // best into a bitmap stream answers, when some translator writes the type from
        // bitmaps.
        if (ranked.empty() && !is_bits(wantType) && writes_from_bits(*d, wantType)) {
            for (const Candidate& reader :
                rank_translators(*d, source, start, ioExtension, B_TRANSLATOR_BITMAP)) {
                if (reader.info.type != B_TRANSLATOR_BITMAP && reader.info.type != wantType) {
                    ranked.push_back(reader);
                    break;
                }
            }
        }
        if (ranked.empty())
            return B_NO_TRANSLATOR;
        *info = ranked[0].info;
        return B_OK;
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
}

status_t BTranslatorRoster::Translate(BPositionIO* source, const translator_info* info,
    BMessage* ioExtension, BPositionIO* destination, uint32 wantOutType, uint32, const char*)
{
    if (source == NULL || destination == NULL)
        return B_BAD_VALUE;
    off_t start = source->Position();
    if (start < 0)
        return (status_t)start;
    try {
        // With the caller's answer in hand, that one translator is the only candidate, and
        // the common case (it writes the wanted type) allocates nothing.
        Candidate chosen;
        std::vector<Candidate> ranked;
        const Candidate* writers = &chosen;
        size_t count = 1;
        if (info != NULL) {
            const Entry* entry = d->Find(info->translator);
            if (entry == NULL)
                return B_NO_TRANSLATOR;
            chosen.entry = entry;
            chosen.info = *info;
        } else {
            ranked = rank_translators(*d, source, start, ioExtension, wantOutType);
            writers = ranked.data();
            count = ranked.size();
        }
        if (asks_sizes(ioExtension) && !is_bits(wantOutType)) {
            return translate_at_sizes(*d, info, source, start, ioExtension, destination,
                wantOutType);
        }
        status_t status = translate_with(*d, writers, count, source, start, ioExtension,
            destination, wantOutType);
        if (status == B_OK || !is_refusal(status) || is_bits(wantOutType) ||
            !writes_from_bits(*d, wantOutType))
            return status;
        std::string refusal = FailureText(ioExtension).Take();
        // Nobody wrote the wanted type from this source: through the bitmap stream.
        if (info == NULL) {
            ranked = rank_translators(*d, source, start, ioExtension, B_TRANSLATOR_BITMAP);
            writers = ranked.data();
            count = ranked.size();
        }
        status_t chained = translate_through_bits(*d, writers, count, info == NULL, source, start,
            ioExtension, destination, wantOutType);
        if (chained != B_NO_TRANSLATOR)
            return chained;
        // The writers' words, when they gave any; else the reader's, which may say why the
        // source holds nothing to write ("has no icons").
        if (!refusal.empty())
            FailureText(ioExtension).Put(refusal);
        return status;
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
}

bool BTranslatorRoster::WritesAtSizes(uint32 type) const
{
    try {
        return !sizes_writers(*d, type).empty();
    } catch (const std::bad_alloc&) {
        return false;
    }
}

status_t BTranslatorRoster::MakeConfigurationView(translator_id id, BMessage* ioExtension,
    BView** outView, BRect* outExtent)
{
    const Entry* entry = d->Find(id);
    if (entry == NULL)
        return B_NO_TRANSLATOR;
    try {
        return call_translator(*d, *entry, "MakeConfigurationView", [&](BTranslator* translator) {
            return translator->MakeConfigurationView(ioExtension, outView, outExtent);
        });
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
}

status_t BTranslatorRoster::GetConfigurationMessage(translator_id id, BMessage* ioExtension)
{
    const Entry* entry = d->Find(id);
    if (entry == NULL)
        return B_NO_TRANSLATOR;
    try {
        return call_translator(*d, *entry, "GetConfigurationMessage", [&](BTranslator* translator) {
            return translator->GetConfigurationMessage(ioExtension);
        });
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
}

status_t BTranslatorRoster::GetTranslatorInfo(translator_id id, const char** name,
    const char** info, int32* version) const
{
    const Entry* entry = d->Find(id);
    if (entry == NULL)
        return B_NO_TRANSLATOR;
    if (const TranslatorFacts* facts = entry->facts) {
        if (name != NULL)
            *name = facts->name.c_str();
        if (info != NULL)
            *info = facts->info.c_str();
        if (version != NULL)
            *version = facts->version;
        return B_OK;
    }
    try {
        status_t status = B_OK;
        if (name != NULL)
            status = call_translator(*d, *entry, "TranslatorName", [&](BTranslator* translator) {
                *name = translator->TranslatorName();
                return B_OK;
            });
        if (status == B_OK && info != NULL)
            status = call_translator(*d, *entry, "TranslatorInfo", [&](BTranslator* translator) {
                *info = translator->TranslatorInfo();
                return B_OK;
            });
        if (status == B_OK && version != NULL)
            status = call_translator(*d, *entry, "TranslatorVersion", [&](BTranslator* translator) {
                *version = translator->TranslatorVersion();
                return B_OK;
            });
        return status;
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
}

namespace {

status_t get_formats(const Translators& translators, const Entry* entry, bool outputs,
    const translation_format** formats, int32* count)
{
    if (entry == NULL)
        return B_NO_TRANSLATOR;
    if (formats == NULL || count == NULL)
        return B_BAD_VALUE;
    try {
        return format_table(translators, *entry, outputs, *formats, *count);
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
}

} // namespace

status_t BTranslatorRoster::GetInputFormats(translator_id id, const translation_format** formats,
    int32* count) const
{
    return get_formats(*d, d->Find(id), false, formats, count);
}

status_t BTranslatorRoster::GetOutputFormats(translator_id id, const translation_format** formats,
    int32* count) const
{
    return get_formats(*d, d->Find(id), true, formats, count);
}

uint32 BTranslatorRoster::FindFormat(const char* name) const
{
    try {
        return BPrivate::format_named(name,
            [this](const BPrivate::FormatRowTest& test) { return find_in_tables(*d, test); });
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

uint32 BTranslatorRoster::FindFormatForExtension(const char* extension) const
{
    try {
        return BPrivate::format_of_extension(extension,
            [this](const BPrivate::FormatRowTest& test) { return find_in_tables(*d, test); });
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

bool BTranslatorRoster::WritesFormat(uint32 type) const
{
    try {
        for (const Entry& entry : d->entries) {
            const translation_format* rows;
            int32 count;
            if (format_table(*d, entry, true, rows, count) == B_OK &&
                lists_format(rows, count, type))
                return true;
        }
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

const char* BTranslatorRoster::ExtensionFor(uint32 type, char extension[B_FORMAT_EXTENSION_LENGTH])
{
    try {
        return BPrivate::extension_for(type, extension, B_FORMAT_EXTENSION_LENGTH);
    } catch (const std::bad_alloc&) {
        snprintf(extension, B_FORMAT_EXTENSION_LENGTH, "out");
        return extension;
    }
}

const char* BTranslatorRoster::TypeCodeText(uint32 type, char text[B_TYPE_CODE_TEXT_LENGTH])
{
    return BPrivate::type_code_text(type, text);
}
