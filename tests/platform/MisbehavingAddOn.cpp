// An add-on whose make_nth_translator or translators misbehave in the way misbehaving_mode
// names, for the roster's loading tests; the tests set the mode through dlsym before the
// roster loads the file (both share one loaded copy), or for a program through the
// environment variable MISBEHAVING_MODE. In the first modes its translators recognise every
// stream with the quality and capability the tests put in misbehaving_quality and
// misbehaving_capability; in the modes from kIdentifyThrows on there is one translator,
// which recognises only streams that start with "misb" and throws from the calls the mode
// names. In kThrowsAtSizes that one translator writes icons at sizes instead: its tables
// read 'bits' and write 'ICO ', its configuration names the sizes field, it recognises
// every bitmap stream above any other writer, and it throws from Translate for a bitmap
// wider than 16 pixels and refuses the others, which then go to the next writer.
#include <ByteOrder.h>
#include <Message.h>
#include <Translator.h>
#include <TranslatorAddOn.h>
#include <TranslatorFormats.h>

#include <new>
#include <stdexcept>
#include <stdlib.h>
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
    kIdentifyThrows,
    kTranslateThrows,              // to 'bits' and 'misb', after writing three bytes
    kTranslateThrowsSomethingElse, // likewise, an int
    kRunsOutOfMemory,              // bad_alloc from Identify and Translate
    kConfigurationThrows,          // from MakeConfigurationView and GetConfigurationMessage
    kThrowsAtSizes,                // an icon writer at sizes that throws for wide bitmaps
};

// A program's run takes its mode from the environment.
__attribute__((constructor)) void take_mode_from_environment()
{
    if (const char* mode = getenv("MISBEHAVING_MODE"))
        misbehaving_mode = atoi(mode);
}

bool hands_out_one_picky_translator()
{
    return misbehaving_mode >= kIdentifyThrows;
}

// In the picky modes, only a stream that starts with "misb" is recognised.
bool starts_with_mark(BPositionIO* source)
{
    char mark[4];
    return source->Read(mark, sizeof(mark)) == (ssize_t)sizeof(mark) &&
        memcmp(mark, "misb", sizeof(mark)) == 0;
}

const translation_format kOneRow[] = {
    {'misb', 'misb', 0.5f, 0.5f, "application/x-misbehaving", "Misbehaving"},
};
const translation_format kBitmapRow[] = {
    {B_TRANSLATOR_BITMAP, B_TRANSLATOR_BITMAP, 0.5f, 0.5f, "image/x-be-bitmap", "Bitmap"},
};
const translation_format kIconRow[] = {
    {'ICO ', B_TRANSLATOR_BITMAP, 0.5f, 0.5f, "image/x-icon", "Misbehaving icon"},
};

// The header of the bitmap stream source is, in host order; false for any other stream.
bool read_bitmap_header(BPositionIO* source, TranslatorBitmap& header)
{
    return source->Read(&header, sizeof(header)) == (ssize_t)sizeof(header) &&
        swap_data(B_UINT32_TYPE, &header, sizeof(header), B_SWAP_BENDIAN_TO_HOST) == B_OK &&
        header.magic == B_TRANSLATOR_BITMAP;
}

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
        if (misbehaving_mode == kThrowsAtSizes)
            return kBitmapRow;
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
        return misbehaving_mode == kThrowsAtSizes ? kIconRow : kOneRow;
    }

    status_t Identify(BPositionIO* source, const translation_format*, BMessage*,
        translator_info* info, uint32) override
    {
        if (misbehaving_mode == kIdentifyThrows)
            throw std::runtime_error("cannot look today");
        if (misbehaving_mode == kRunsOutOfMemory)
            throw std::bad_alloc();
        if (misbehaving_mode == kThrowsAtSizes)
            return IdentifyBitmap(source, info);
        if (hands_out_one_picky_translator() && !starts_with_mark(source))
            return B_NO_TRANSLATOR;
        info->type = 'misb';
        info->group = 'misb';
        info->quality = misbehaving_quality[index];
        info->capability = misbehaving_capability[index];
        strcpy(info->name, index == 0 ? "first" : "second");
        strcpy(info->MIME, "application/x-misbehaving");
        return B_OK;
    }

    status_t Translate(BPositionIO* source, const translator_info*, BMessage*, uint32 outType,
        BPositionIO* destination) override
    {
        if (misbehaving_mode == kRunsOutOfMemory)
            throw std::bad_alloc();
        if (misbehaving_mode == kThrowsAtSizes)
            return TranslateAtSizes(source);
        if (misbehaving_mode != kTranslateThrows &&
            misbehaving_mode != kTranslateThrowsSomethingElse)
            return B_OK;
        if (outType != B_TRANSLATOR_BITMAP && outType != 'misb')
            return B_NO_TRANSLATOR;
        // Half done when it gives up; what it wrote is not its caller's to keep.
        (void)destination->Write("par", 3);
        if (misbehaving_mode == kTranslateThrows)
            throw std::runtime_error("out of paper");
        throw 42;
    }

    status_t MakeConfigurationView(BMessage*, BView**, BRect*) override
    {
        if (misbehaving_mode == kConfigurationThrows)
            throw std::runtime_error("no panel today");
        return B_ERROR;
    }

    status_t GetConfigurationMessage(BMessage* message) override
    {
        if (misbehaving_mode == kConfigurationThrows)
            throw std::runtime_error("no settings today");
        if (misbehaving_mode == kThrowsAtSizes)
            return message->AddInt32(B_TRANSLATOR_EXT_IMAGE_SIZES, 16);
        return B_ERROR;
    }

protected:
    ~MisbehavingTranslator() override { misbehaving_destroyed++; }

private:
    status_t IdentifyBitmap(BPositionIO* source, translator_info* info)
    {
        TranslatorBitmap header;
        if (!read_bitmap_header(source, header))
            return B_NO_TRANSLATOR;
        info->type = B_TRANSLATOR_BITMAP;
        info->group = B_TRANSLATOR_BITMAP;
        info->quality = 1.0f;
        info->capability = 1.0f;
        strcpy(info->name, "Misbehaving bitmap");
        strcpy(info->MIME, "image/x-be-bitmap");
        return B_OK;
    }

    status_t TranslateAtSizes(BPositionIO* source)
    {
        TranslatorBitmap header;
        if (!read_bitmap_header(source, header))
            return B_NO_TRANSLATOR;
        if (header.bounds.right - header.bounds.left + 1 > 16)
            throw std::runtime_error("no icons of that size today");
        return B_NO_TRANSLATOR;
    }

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
    if (n < 0 || n > (hands_out_one_picky_translator() ? 0 : 1))
        return NULL;
    MisbehavingTranslator* made = new MisbehavingTranslator(n);
    if (n == 0)
        sHandedOut = made;
    return made;
}
