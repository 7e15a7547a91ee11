// An add-on of one translator whose note describes it, for the roster's tests of described
// add-ons; what the loaded translator then does is chosen by the environment variable
// DESCRIBED_MODE when make_nth_translator is called: say what the note says, or contradict
// it in one way, or make nothing, or throw. It recognises the streams that start with "desc"
// and translates them to 'bits' as the four bytes "done". Built with
// DESCRIBED_WITHOUT_SIGNATURES its note declares no signature: it may recognise anything.
#include <DescribedTranslator.h>
#include <Translator.h>
#include <TranslatorAddOn.h>
#include <TranslatorFormats.h>

#include <stdexcept>
#include <stdlib.h>
#include <string.h>

namespace {

enum Mode {
    kAsDescribed,
    kOtherName,
    kOtherInfo,
    kOtherVersion,
    kOtherOutputRow,
    kNoTranslator,
    kThrows,
};

constexpr translation_format kInputs[] = {
    {'desc', 'desc', 0.5f, 0.5f, "application/x-described", "Described"},
};
constexpr translation_format kOutputs[] = {
    {B_TRANSLATOR_BITMAP, B_TRANSLATOR_BITMAP, 0.5f, 0.5f, "image/x-be-bitmap", "Bitmap"},
};
const translation_format kOtherOutputs[] = {
    {B_TRANSLATOR_BITMAP, B_TRANSLATOR_BITMAP, 0.6f, 0.5f, "image/x-be-bitmap", "Bitmap"},
};

#ifdef DESCRIBED_WITHOUT_SIGNATURES
constexpr TranslatorIdentity kIdentity = {"Described", "Described test translator", 0x123, kInputs,
    1, kOutputs, 1, NULL, 0};
#else
constexpr translator_signature kSignatures[] = {signature_at(0, "desc")};

constexpr TranslatorIdentity kIdentity = {"Described", "Described test translator", 0x123, kInputs,
    1, kOutputs, 1, kSignatures, 1};
#endif

DESCRIBE_TRANSLATOR(kNote, 0, kIdentity);

int mode()
{
    const char* text = getenv("DESCRIBED_MODE");
    return text != NULL ? atoi(text) : kAsDescribed;
}

class DescribedTranslator : public BTranslator {
public:
    explicit DescribedTranslator(int mode) : mode(mode) {}

    const char* TranslatorName() const override
    {
        return mode == kOtherName ? "Described otherwise" : kIdentity.name;
    }
    const char* TranslatorInfo() const override
    {
        return mode == kOtherInfo ? "Another info text" : kNote.description.info;
    }
    int32 TranslatorVersion() const override
    {
        return mode == kOtherVersion ? 0x124 : kIdentity.version;
    }
    const translation_format* InputFormats(int32* count) const override
    {
        *count = 1;
        return kInputs;
    }
    const translation_format* OutputFormats(int32* count) const override
    {
        *count = 1;
        return mode == kOtherOutputRow ? kOtherOutputs : kOutputs;
    }
    status_t Identify(BPositionIO* source, const translation_format*, BMessage*,
        translator_info* info, uint32) override
    {
        char mark[4];
        if (source->Read(mark, sizeof(mark)) != (ssize_t)sizeof(mark) ||
            memcmp(mark, "desc", sizeof(mark)) != 0)
            return B_NO_TRANSLATOR;
        info->type = 'desc';
        info->group = 'desc';
        info->quality = 0.5f;
        info->capability = 0.5f;
        strcpy(info->name, "Described");
        strcpy(info->MIME, "application/x-described");
        return B_OK;
    }
    status_t Translate(BPositionIO*, const translator_info*, BMessage*, uint32,
        BPositionIO* destination) override
    {
        return destination->Write("done", 4) == 4 ? B_OK : B_IO_ERROR;
    }

private:
    int mode;
};

} // namespace

extern "C" BTranslator* make_nth_translator(int32 n, image_id, uint32, ...)
{
    int chosen = mode();
    if (n != 0 || chosen == kNoTranslator)
        return NULL;
    if (chosen == kThrows)
        throw std::runtime_error("out of translators");
    return new DescribedTranslator(chosen);
}
