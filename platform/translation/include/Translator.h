// The translator interface: a reference-counted object that recognises and converts streams.
#ifndef _TRANSLATOR_H
#define _TRANSLATOR_H

#include <Archivable.h>
#include <DataIO.h>
#include <Rect.h>
#include <TranslationDefs.h>

#include <atomic>

class BMessage;
class BView;

class BTranslator : public BArchivable {
public:
    // A new translator holds one reference, owned by its creator.
    BTranslator();

    BTranslator* Acquire();
    // Gives up one reference; the last one destroys the object and returns NULL.
    BTranslator* Release();
    int32 ReferenceCount();

    virtual const char* TranslatorName() const = 0;
    virtual const char* TranslatorInfo() const = 0;
    virtual int32 TranslatorVersion() const = 0;

    virtual const translation_format* InputFormats(int32* count) const = 0;
    virtual const translation_format* OutputFormats(int32* count) const = 0;

    [[nodiscard]] virtual status_t Identify(BPositionIO* source, const translation_format* format,
        BMessage* ioExtension, translator_info* outInfo, uint32 outType) = 0;
    [[nodiscard]] virtual status_t Translate(BPositionIO* source, const translator_info* info,
        BMessage* ioExtension, uint32 outType, BPositionIO* destination) = 0;

    // Defaults for a translator without a view or configuration: B_ERROR, nothing touched.
    [[nodiscard]] virtual status_t MakeConfigurationView(BMessage* ioExtension, BView** outView,
        BRect* outExtent);
    [[nodiscard]] virtual status_t GetConfigurationMessage(BMessage* ioExtension);

protected:
    virtual ~BTranslator();

private:
    BTranslator(const BTranslator&);
    BTranslator& operator=(const BTranslator&);

    virtual status_t _Reserved_Translator_0(int32, void*);
    virtual status_t _Reserved_Translator_1(int32, void*);
    virtual status_t _Reserved_Translator_2(int32, void*);
    virtual status_t _Reserved_Translator_3(int32, void*);

    std::atomic<int32> referenceCount;
};

#endif
