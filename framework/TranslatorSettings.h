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
    // Only a regular file of at most kMaxFileSize bytes is read (B_NOT_ALLOWED for anything
    // else, B_FILE_TOO_LARGE past the size), and in the shared fallback folder only one that
    // belongs to this user (B_PERMISSION_DENIED). Opening the file never waits.
    [[nodiscard]] status_t LoadSettings();
    // Replaces every value by the message's, or by its default where the message has none.
    [[nodiscard]] status_t LoadSettings(BMessage* source);
    // Replaces the settings file as a whole: the values go into a new file beside it, which
    // is flushed to the disk and renamed over the old one, so that a reader finds the old
    // file or the new one, never a part, and a failed save leaves the old file as it was.
    [[nodiscard]] status_t SaveSettings();

    // Puts exactly one field per setting into target, replacing what it held under those names.
    [[nodiscard]] status_t GetConfigurationMessage(BMessage* target);

    // The largest settings file that is read. A flattened table of settings takes a few
    // hundred bytes.
    static const off_t kMaxFileSize = 1024 * 1024;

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
    // True when the file lives in the fallback folder that every user may write into.
    bool sharedFolder;
};

#endif
