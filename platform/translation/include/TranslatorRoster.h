// The translation library's roster: loads translator add-ons and asks their translators.
#ifndef _TRANSLATOR_ROSTER_H
#define _TRANSLATOR_ROSTER_H

#include <DataIO.h>
#include <TranslationDefs.h>

#include <stdio.h>

class BMessage;
class BTranslator;
class BView;
class BRect;

class BTranslatorRoster {
public:
    BTranslatorRoster();
    // Releases every translator, then unloads the add-ons.
    ~BTranslatorRoster();

    // Loads one add-on file, or every file in a directory (in name order; sub-directories are
    // passed over). Before it is loaded a file must be a regular file holding an ELF shared
    // object whose every segment lies within the file. A file that is no add-on, cannot be
    // loaded or has no make_nth_translator is skipped, and so is every translator that
    // make_nth_translator throws for, hands out twice, or makes without a name, an info
    // text or believable format tables; each such file or translator costs one warning
    // line, "PROGRAM: FILE: what went wrong (STATUS_NAME)", and so does a path that cannot
    // be read. Returns the number of translators added, or a negative status when path
    // cannot be read at all.
    int32 AddTranslators(const char* path);
    // Adds a translator made elsewhere; the roster takes over the caller's reference.
    translator_id AddTranslator(BTranslator* translator);

    void SetWarningStream(FILE* stream); // stderr by default; NULL silences warnings
    // The PROGRAM of each warning line; by default (and for NULL) the program's short name.
    void SetProgramName(const char* name);

    int32 CountTranslators() const;
    translator_id TranslatorIDAt(int32 index) const;
    BTranslator* TranslatorAt(int32 index) const;
    BTranslator* TranslatorFor(translator_id id) const;
    // The add-on file a translator came from, or NULL for one added directly.
    const char* AddOnPathFor(translator_id id) const;

    // Asks every translator (the stream put back at its starting position before each
    // call) and keeps the answer with the highest quality x capability. The chosen
    // translator's id is written into info->translator. B_NO_TRANSLATOR when none answers.
    status_t Identify(BPositionIO* source, BMessage* ioExtension, translator_info* info,
        uint32 hintType = 0, const char* hintMIME = NULL, uint32 wantType = 0);

    // Translates with the translator of info, or with the best one Identify finds when info
    // is NULL. The source is put back at its starting position before the translation.
    status_t Translate(BPositionIO* source, const translator_info* info, BMessage* ioExtension,
        BPositionIO* destination, uint32 wantOutType, uint32 hintType = 0,
        const char* hintMIME = NULL);

    status_t MakeConfigurationView(translator_id id, BMessage* ioExtension, BView** outView,
        BRect* outExtent);
    status_t GetConfigurationMessage(translator_id id, BMessage* ioExtension);

private:
    BTranslatorRoster(const BTranslatorRoster&);
    BTranslatorRoster& operator=(const BTranslatorRoster&);

    struct Private;
    Private* d;
};

#endif
