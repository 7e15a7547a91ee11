// The settings of one translator: a fixed table of named int32 and bool settings, their
// current values and the file they are loaded from. Reference-counted and locked.
#ifndef TRANSLATOR_SETTINGS_H
#define TRANSLATOR_SETTINGS_H

#include <Locker.h>
#include <Message.h>
#include <Path.h>
#include <SupportDefs.h>

enum SettingValueType : uint32 {
    kSettingTypeInt32 = 0,
    kSettingTypeBool = 1,
};

// One row of a default-settings table. Tables are static and belong to the translator.
struct TranSetting {
    const char* name;
    SettingValueType valueType;
    int32 defaultValue; // for a bool setting, non-zero means true
};

class TranslatorSettings {
public:
    // fileName is a bare file name inside the user's settings directory ("/tmp" when that
    // cannot be found). The store starts with one reference and the table's defaults.
    TranslatorSettings(const char* fileName, const TranSetting* defaultTable, int32 rowCount);

    TranslatorSettings* Acquire();
    // Gives up one reference; the last one destroys the store and returns NULL.
    TranslatorSettings* Release();

    // Replaces the values by those of the settings file; the defaults stay on any failure.
    status_t LoadSettings();
    // Replaces every value by the message's, or by its default where the message has none.
    status_t LoadSettings(BMessage* source);
    status_t SaveSettings();

    // Puts exactly one field per setting into target, replacing what it held under those names.
    status_t GetConfigurationMessage(BMessage* target);

    const TranSetting* FindTranSetting(const char* name);
    // Return the value held before the call, and store *value when value is not NULL.
    bool SetGetBool(const char* name, bool* value = NULL);
    int32 SetGetInt32(const char* name, int32* value = NULL);

    const char* SettingsPath() const { return settingsPath.Path(); }

private:
    ~TranslatorSettings();
    TranslatorSettings(const TranslatorSettings&);
    TranslatorSettings& operator=(const TranslatorSettings&);

    BLocker lock;
    int32 referenceCount;
    BPath settingsPath;
    BMessage currentValues;
    const TranSetting* defaultSettings;
    int32 defaultCount;
};

#endif
