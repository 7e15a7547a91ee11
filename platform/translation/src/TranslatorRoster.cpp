#include <TranslatorRoster.h>

#include <Translator.h>
#include <TranslatorAddOn.h>

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <new>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// An add-on that hands out more translators than this is taken to be broken.
const int32 kMaxTranslatorsPerAddOn = 256;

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

std::vector<std::string> directory_files(const char* path)
{
    std::vector<std::string> files;
    struct dirent** names = NULL;
    int count = scandir(path, &names, NULL, alphasort);
    for (int i = 0; i < count; i++) {
        std::string name = names[i]->d_name;
        free(names[i]);
        if (name == "." || name == "..")
            continue;
        std::string full = std::string(path) + "/" + name;
        struct stat info;
        if (stat(full.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            files.push_back(full);
    }
    free(names);
    return files;
}

float score_of(const translator_info& info)
{
    return info.quality * info.capability;
}

} // namespace

struct BTranslatorRoster::Private {
    std::vector<AddOn> addOns;
    std::vector<Entry> entries;
    translator_id nextID = 1;
    FILE* warnings = stderr;

    void Warn(const std::string& path, const std::string& reason)
    {
        if (warnings != NULL)
            fprintf(warnings, "warning: skipping %s: %s\n", path.c_str(), reason.c_str());
    }

    int32 LoadAddOn(const std::string& path);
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
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == NULL) {
        Warn(path, "not a loadable add-on (" + one_line(dlerror()) + ")");
        return 0;
    }
    auto make = reinterpret_cast<make_nth_translator_func>(
        dlsym(handle, B_MAKE_NTH_TRANSLATOR_SYMBOL));
    if (make == NULL) {
        Warn(path, "no " B_MAKE_NTH_TRANSLATOR_SYMBOL " in it");
        dlclose(handle);
        return 0;
    }
    int32 addOnIndex = (int32)addOns.size();
    addOns.push_back(AddOn{handle, path});
    int32 added = 0;
    for (int32 n = 0; n < kMaxTranslatorsPerAddOn; n++) {
        BTranslator* translator = make(n, addOnIndex, 0);
        if (translator == NULL)
            break;
        entries.push_back(Entry{translator, nextID++, addOnIndex});
        added++;
    }
    return added;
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

int32 BTranslatorRoster::AddTranslators(const char* path)
{
    if (path == NULL || path[0] == '\0')
        return B_BAD_VALUE;
    struct stat info;
    if (stat(path, &info) != 0)
        return errno == ENOENT ? (status_t)B_ENTRY_NOT_FOUND : (status_t)B_PERMISSION_DENIED;
    try {
        if (!S_ISDIR(info.st_mode))
            return d->LoadAddOn(path);
        int32 added = 0;
        for (const std::string& file : directory_files(path))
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
