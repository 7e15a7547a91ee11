#include "TranslatorSettings.h"

#include <File.h>
#include <FindDirectory.h>

#include <string.h>

namespace {

const char kFallbackDirectory[] = "/tmp";

bool default_bool(const TranSetting& row)
{
    return row.defaultValue != 0;
}

} // namespace

TranslatorSettings::TranslatorSettings(const char* fileName, const TranSetting* defaultTable,
    int32 rowCount)
    : lock("TranslatorSettings Lock"), referenceCount(0), settingsPath(), currentValues(0),
      defaultSettings(NULL), defaultCount(0)
{
    if (find_directory(B_USER_SETTINGS_DIRECTORY, &settingsPath, false) != B_OK)
        settingsPath.SetTo(kFallbackDirectory);
    settingsPath.Append(fileName);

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
    BMessage stored;
    status = stored.Unflatten(&file);
    if (status != B_OK)
        return status;
    return LoadSettings(&stored);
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

    BFile file;
    status_t status = file.SetTo(settingsPath.Path(), B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
    if (status != B_OK)
        return status;
    return currentValues.Flatten(&file);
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
