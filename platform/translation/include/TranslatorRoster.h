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

// The bytes of a type code's text ("'ICO '") and of a format's extension, terminator included.
#define B_TYPE_CODE_TEXT_LENGTH 7
#define B_FORMAT_EXTENSION_LENGTH 8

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
    // be read. An add-on whose notes describe its translators (TranslatorDescription.h) is
    // loaded only when one of them is first needed: for a stream that matches its
    // signatures, or a call that names it; what is wrong with it is warned of then, and the
    // translator is absent from then on. Returns the number of translators added, or a
    // negative status when path cannot be read at all.
    // With NULL, the default folders (DefaultTranslatorPath): the translators a program gets
    // without being told where they are.
    int32 AddTranslators(const char* path);
    // The colon-separated folders AddTranslators(NULL) loads: the TRANSLATOR_PATH variable
    // when it names any, else the add-on folder of this library's installation
    // (lib/quorven/translators beside the library, or translators/ beside its folder in a
    // build tree).
    static const char* DefaultTranslatorPath();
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

    // What a translator says of itself and its format tables, each asked inside the roster's
    // guard: a translator that throws costs a warning and gives B_ERROR, an unknown id
    // B_NO_TRANSLATOR, and a table that cannot be trusted (any longer) B_BAD_VALUE.
    [[nodiscard]] status_t GetTranslatorInfo(translator_id id, const char** name, const char** info,
        int32* version) const;
    [[nodiscard]] status_t GetInputFormats(translator_id id, const translation_format** formats,
        int32* count) const;
    [[nodiscard]] status_t GetOutputFormats(translator_id id, const translation_format** formats,
        int32* count) const;

    // The format that name names, or 0: a type code in any case ("ico", "'ICO '", "BITS"), a
    // file extension (".ico"), a MIME type or a format name, from the loaded translators'
    // tables (a code in its exact case first) and from the well-known formats, whose other
    // MIME types and names no table need carry ("image/vnd.microsoft.icon"). A code that
    // nothing knows may still be given as it is: one to four printable characters, trailing
    // spaces left out ("GIF" is 'GIF ').
    uint32 FindFormat(const char* name) const;
    // The format that a file extension (with or without its dot) names, or 0: a well-known
    // format's, else the type code of a table's row in any case.
    uint32 FindFormatForExtension(const char* extension) const;
    // True when some translator's output table lists type.
    bool WritesFormat(uint32 type) const;
    // The extension that files of type get, without the dot: a well-known format's ("ico"
    // for 'ICO '), else the code in lower case without its trailing spaces, a character that
    // is no letter or digit as '_' ("out" for spaces alone).
    static const char* ExtensionFor(uint32 type, char extension[B_FORMAT_EXTENSION_LENGTH]);
    // A type code as messages write it, "'ICO '", an unprintable character as a dot.
    static const char* TypeCodeText(uint32 type, char text[B_TYPE_CODE_TEXT_LENGTH]);

    // Asks every translator (the stream put back at its starting position before each
    // call; a described one only when the stream matches one of its signatures, or when it
    // declares none) and keeps the answer with the highest quality x capability (the earlier
    // translator on a tie). The chosen translator's id is written into info->translator.
    // When no translator recognises the stream for wantType (a type other than 0 and
    // 'bits') but some translator's tables say it writes wantType from 'bits', the answer
    // is that of the translator that reads the stream best into 'bits' (and finds it of
    // another type): the first link of the chain Translate then takes. B_NO_TRANSLATOR
    // when none answers.
    [[nodiscard]] status_t Identify(BPositionIO* source, BMessage* ioExtension,
        translator_info* info, uint32 hintType = 0, const char* hintMIME = NULL,
        uint32 wantType = 0);

    // Translates the source (from its position, put back there before every attempt) into
    // wantOutType:
    // 1. The writers: the translator of info, or when info is NULL every translator that
    //    recognises the source for wantOutType, best quality x capability first. When one
    //    refuses (B_NO_TRANSLATOR or B_BAD_VALUE) before it has written a byte to the
    //    destination, the next one is tried; any other failure, or a refusal after
    //    writing, ends the translation with that status.
    // 2. The chain through the bitmap stream: when every writer refused and wantOutType is
    //    not 'bits' but some translator's tables say it writes wantOutType from 'bits',
    //    the reader (the translator of info, or the translators that recognise the source
    //    for 'bits', best first, the next on refusal) translates the source to 'bits' in
    //    memory, and that bitmap stream is translated to wantOutType as in step 1. A source
    //    that is a bitmap stream already goes to the writers as it is; a source that a
    //    reader finds to be of wantOutType already is not made over through a bitmap.
    // When everything refused, the status is the refusal of the best translator of the
    // last step reached (B_NO_TRANSLATOR when no translator took part).
    // A request whose ioExtension carries B_TRANSLATOR_EXT_IMAGE_SIZES (and a wantOutType
    // other than 'bits') goes to the translators that write wantOutType at sizes alone (see
    // WritesAtSizes), given the source as a bitmap stream: itself when it is one, else its
    // translation by the reader of info or the best reader. B_NO_TRANSLATOR when none does.
    // The B_TRANSLATOR_EXT_FAILURE_TEXT field of ioExtension is cleared before each attempt:
    // after a failure it holds the text (if any) of the translator whose status is returned,
    // or, when all refused, of the last one that refused with the status returned and gave
    // a text (else of the best one that gave a text).
    [[nodiscard]] status_t Translate(BPositionIO* source, const translator_info* info,
        BMessage* ioExtension, BPositionIO* destination, uint32 wantOutType, uint32 hintType = 0,
        const char* hintMIME = NULL);

    // True when some translator writes type from bitmap streams at the sizes that the
    // B_TRANSLATOR_EXT_IMAGE_SIZES field asks for: its tables list 'bits' among its inputs
    // and type among its outputs, and its configuration message names the field. Never for
    // 'bits' itself, which holds one image.
    bool WritesAtSizes(uint32 type) const;

    [[nodiscard]] status_t MakeConfigurationView(translator_id id, BMessage* ioExtension,
        BView** outView, BRect* outExtent);
    [[nodiscard]] status_t GetConfigurationMessage(translator_id id, BMessage* ioExtension);

private:
    int32 AddDefaultTranslators();

    BTranslatorRoster(const BTranslatorRoster&);
    BTranslatorRoster& operator=(const BTranslatorRoster&);

    struct Private;
    Private* d;
};

#endif
