// The settings store: the table's defaults, the values in force, and the one file they are
// loaded from and saved to.
#include "TranslatorSettings.h"

#include <File.h>
#include <FindDirectory.h>
#include <OutputFile.h>

#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <vector>

namespace {

const char kFallbackDirectory[] = "/tmp";
// The settings file's bits when it is made, less the umask.
const mode_t kNewFileMode = 0644;
// The hidden name of a save's new file until it takes the settings file's place.
const char kTemporaryPrefix[] = ".settings-";

bool default_bool(const TranSetting& row)
{
    return row.defaultValue != 0;
}

// Whether the open file may be read as settings. In the shared folder another user could
// have put a FIFO, a device or a huge file under the settings file's name.
status_t check_settings_file(const struct stat& info, bool sharedFolder)
{
    if (!S_ISREG(info.st_mode))
        return B_NOT_ALLOWED;
    if (sharedFolder && info.st_uid != geteuid())
        return B_PERMISSION_DENIED;
    if (info.st_size > TranslatorSettings::kMaxFileSize)
        return B_FILE_TOO_LARGE;
    return B_OK;
}

// The whole file, checked before a byte of it is read; never more than kMaxFileSize + 1
// bytes, however the file grows meanwhile.
status_t read_settings_file(BFile& file, bool sharedFolder, std::vector<uint8>& bytes)
{
    struct stat info;
    status_t status = file.GetStat(&info);
    if (status == B_OK)
        status = check_settings_file(info, sharedFolder);
    if (status != B_OK)
        return status;
    bytes.resize((size_t)info.st_size + 1);
    size_t length = 0;
    while (length < bytes.size()) {
        ssize_t got = file.Read(bytes.data() + length, bytes.size() - length);
        if (got < 0)
            return (status_t)got;
        if (got == 0)
            break;
        length += (size_t)got;
    }
    bytes.resize(length);
    return B_OK;
}

// Replaces the settings file by a new one holding values. In the user's own folder a
// symbolic link there stays a link (to a folder of kept settings, say) and the new file gets
// the old one's permission bits; in the shared folder a link may have been planted by anyone
// and whatever is under the name may be anyone's, so the name itself is replaced and the new
// file keeps the bits it was made with.
status_t replace_file(const char* path, bool sharedFolder, const BMessage& values)
{
    uint32 flags = B_OUTPUT_REPLACE_READ_ONLY;
    if (!sharedFolder)
        flags |= B_OUTPUT_FOLLOW_LINK | B_OUTPUT_KEEP_ATTRIBUTES;
    BOutputFile file;
    status_t status = file.SetTo(path, flags, kNewFileMode, kTemporaryPrefix);
    if (status == B_OK)
        status = values.Flatten(file.Stream());
    if (status == B_OK)
        status = file.Commit();
    // A folder that cannot be flushed holds the new file all the same.
    if (status != B_OK && file.FailedStep() == B_OUTPUT_STEP_FLUSH_FOLDER)
        return B_OK;
    return status;
}

} // namespace

TranslatorSettings::TranslatorSettings(const char* fileName, const TranSetting* defaultTable,
    int32 rowCount)
    : lock("TranslatorSettings Lock"), referenceCount(0), settingsPath(), currentValues(0),
      defaultSettings(NULL), defaultCount(0), sharedFolder(false)
{
    if (find_directory(B_USER_SETTINGS_DIRECTORY, &settingsPath, false) != B_OK) {
        (void)settingsPath.SetTo(kFallbackDirectory); // a fixed absolute path
        sharedFolder = true;
    }
    // A name the folder cannot take leaves the folder itself, which no load reads and no
    // save can replace.
    (void)settingsPath.Append(fileName);

    referenceCount = 1;
    if (rowCount > 0 && defaultTable != NULL) {
        defaultSettings = defaultTable;
        defaultCount = rowCount;
    }

    for (int32 i = 0; i < defaultCount; i++) {
        const TranSetting& row = defaultSettings[i];
        if (row.valueType == kSettingTypeInt32)
            currentValues.AddInt32(row.name, row.defaultValue);
        else if (row.valueType == kSettingTypeBool)
            currentValues.AddBool(row.name, default_bool(row));
    }
}

TranslatorSettings::~TranslatorSettings() {}

TranslatorSettings* TranslatorSettings::Acquire()
{
    BAutolock hold(lock);
    referenceCount++;
    return this;
}

TranslatorSettings* TranslatorSettings::Release()
{
    lock.Lock();
    referenceCount--;
    if (referenceCount > 0) {
        lock.Unlock();
        return this;
    }
    // The last holder is leaving, so nobody else can be waiting for the lock.
    lock.Unlock();
    delete this;
    return NULL;
}

status_t TranslatorSettings::LoadSettings()
{
    BAutolock hold(lock);
    if (defaultCount == 0)
        return B_OK;

    BFile file;
    status_t status = file.SetTo(settingsPath.Path(), B_READ_ONLY);
    if (status != B_OK)
        return status;
    try {
        std::vector<uint8> bytes;
        status = read_settings_file(file, sharedFolder, bytes);
        if (status != B_OK)
            return status;
        BMessage stored;
        status = stored.Unflatten(bytes.data(), bytes.size());
        if (status != B_OK)
            return status;
        return LoadSettings(&stored);
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
}

status_t TranslatorSettings::LoadSettings(BMessage* source)
{
    if (source == NULL)
        return B_OK;

    BAutolock hold(lock);
    for (int32 i = 0; i < defaultCount; i++) {
        const TranSetting& row = defaultSettings[i];
        if (row.valueType == kSettingTypeInt32) {
            int32 value;
            if (source->FindInt32(row.name, &value) != B_OK)
                value = row.defaultValue;
            currentValues.ReplaceInt32(row.name, value);
        } else if (row.valueType == kSettingTypeBool) {
            bool value;
            if (source->FindBool(row.name, &value) != B_OK)
                value = default_bool(row);
            currentValues.ReplaceBool(row.name, value);
        }
    }
    return B_OK;
}

status_t TranslatorSettings::SaveSettings()
{
    BAutolock hold(lock);
    if (defaultCount == 0)
        return B_OK;

    try {
        return replace_file(settingsPath.Path(), sharedFolder, currentValues);
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
}

status_t TranslatorSettings::GetConfigurationMessage(BMessage* target)
{
    if (target == NULL)
        return B_BAD_VALUE;

    // Only the caller's message and the fixed table are touched here, so no lock is needed.
    for (int32 i = 0; i < defaultCount; i++) {
        status_t status = target->RemoveName(defaultSettings[i].name);
        if (status != B_OK && status != B_NAME_NOT_FOUND)
            return status;
    }

    BAutolock hold(lock);
    status_t result = B_OK;
    for (int32 i = 0; i < defaultCount; i++) {
        const TranSetting& row = defaultSettings[i];
        if (row.valueType == kSettingTypeInt32)
            result = target->AddInt32(row.name, SetGetInt32(row.name));
        else if (row.valueType == kSettingTypeBool)
            result = target->AddBool(row.name, SetGetBool(row.name));
        else
            continue;
        if (result < 0)
            break;
    }
    return result;
}

const TranSetting* TranslatorSettings::FindTranSetting(const char* name)
{
    if (name == NULL)
        return NULL;
    for (int32 i = 0; i < defaultCount; i++) {
        if (defaultSettings[i].name != NULL && strcmp(defaultSettings[i].name, name) == 0)
            return &defaultSettings[i];
    }
    return NULL;
}

bool TranslatorSettings::SetGetBool(const char* name, bool* value)
{
    BAutolock hold(lock);
    const TranSetting* row = FindTranSetting(name);
    if (row == NULL)
        return false;
    bool previous = false;
    currentValues.FindBool(row->name, &previous);
    if (value != NULL)
        currentValues.ReplaceBool(row->name, *value);
    return previous;
}

int32 TranslatorSettings::SetGetInt32(const char* name, int32* value)
{
    BAutolock hold(lock);
    const TranSetting* row = FindTranSetting(name);
    if (row == NULL)
        return 0;
    int32 previous = 0;
    currentValues.FindInt32(row->name, &previous);
    if (value != NULL)
        currentValues.ReplaceInt32(row->name, *value);
    return previous;
}
