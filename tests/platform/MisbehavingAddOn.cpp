// An add-on whose make_nth_translator misbehaves in the way misbehaving_mode names, for the
// roster's loading tests; the tests set the mode through dlsym before the roster loads the
// file (both share one loaded copy). Its translators recognise every stream with the
// quality and capability the tests put in misbehaving_quality and misbehaving_capability.
#include <Translator.h>
#include <TranslatorAddOn.h>

#include <stdexcept>
#include <string.h>

extern "C" {
int misbehaving_mode = 0;
int misbehaving_destroyed = 0;
float misbehaving_quality[2] = {0.5f, 0.5f};
float misbehaving_capability[2] = {0.5f, 0.5f};
}

namespace {

enum Mode {
    kTwoGoodTranslators,
    kThrowsForTheSecond,
    kThrowsSomethingElseForTheFirst,
    kSameObjectTwice,
    kNoName,
    kNoInfo,
    kInputCountWithoutTable,
    kAbsurdInputCount,
    kNegativeOutputCount,
    kAccessorThrows,
};

const translation_format kOneRow[] = {
    {'misb', 'misb', 0.5f, 0.5f, "application/x-misbehaving", "Misbehaving"},
};

class MisbehavingTranslator : public BTranslator {
public:
    explicit MisbehavingTranslator(int32 index) : index(index) {}

    const char* TranslatorName() const override
    {
        if (misbehaving_mode == kAccessorThrows)
            throw std::runtime_error("no name today");
        return misbehaving_mode == kNoName ? NULL : index == 0 ? "first" : "second";
    }
    const char* TranslatorInfo() const override
    {
        return misbehaving_mode == kNoInfo ? NULL : "misbehaving";
    }
    int32 TranslatorVersion() const override { return 1; }

    const translation_format* InputFormats(int32* count) const override
    {
        *count = 1;
        if (misbehaving_mode == kInputCountWithoutTable) {
            *count = 2;
            return NULL;
        }
        if (misbehaving_mode == kAbsurdInputCount)
            *count = 100000;
        return kOneRow;
    }
    const translation_format* OutputFormats(int32* count) const override
    {
        *count = misbehaving_mode == kNegativeOutputCount ? -1 : 1;
        return kOneRow;
    }

    status_t Identify(BPositionIO*, const translation_format*, BMessage*,
        translator_info* info, uint32) override
    {
        info->type = 'misb';
        info->group = 'misb';
        info->quality = misbehaving_quality[index];
        info->capability = misbehaving_capability[index];
        strcpy(info->name, index == 0 ? "first" : "second");
        strcpy(info->MIME, "application/x-misbehaving");
        return B_OK;
    }

    status_t Translate(BPositionIO*, const translator_info*, BMessage*, uint32,
        BPositionIO*) override
    {
        return B_OK;
    }

protected:
    ~MisbehavingTranslator() override { misbehaving_destroyed++; }

private:
    int32 index;
};

MisbehavingTranslator* sHandedOut = NULL;

} // namespace

extern "C" BTranslator* make_nth_translator(int32 n, image_id, uint32, ...)
{
    switch (misbehaving_mode) {
    case kThrowsForTheSecond:
        if (n == 1)
            throw std::runtime_error("out of translators");
        break;
    case kThrowsSomethingElseForTheFirst:
        throw 42;
    case kSameObjectTwice:
        if (n == 1)
            return sHandedOut;
        break;
    default:
        break;
    }
    if (n < 0 || n > 1)
        return NULL;
    MisbehavingTranslator* made = new MisbehavingTranslator(n);
    if (n == 0)
        sHandedOut = made;
    return made;
}
