// An add-on with three translators for the roster's tests: two recognise every stream with
// different qualities, the third recognises nothing. It records where each identify call
// found the stream and how many translators were destroyed.
#include <Translator.h>
#include <TranslatorAddOn.h>

#include <string.h>

extern "C" {
int fake_destroyed = 0;
int fake_identify_calls = 0;
off_t fake_positions[16];
}

namespace {

class FakeTranslator : public BTranslator {
public:
    explicit FakeTranslator(int32 index) : index(index) {}

    const char* TranslatorName() const override { return names[index]; }
    const char* TranslatorInfo() const override { return "fake"; }
    int32 TranslatorVersion() const override { return 0x100 + index; }
    const translation_format* InputFormats(int32* count) const override
    {
        *count = 0;
        return NULL;
    }
    const translation_format* OutputFormats(int32* count) const override
    {
        *count = 0;
        return NULL;
    }

    status_t Identify(BPositionIO* source, const translation_format*, BMessage*,
        translator_info* info, uint32) override
    {
        if (fake_identify_calls < 16)
            fake_positions[fake_identify_calls] = source->Position();
        fake_identify_calls++;
        char bytes[4];
        // Moves the stream on, as real translators do; what it read plays no part.
        (void)source->Read(bytes, sizeof(bytes));
        if (index == 2)
            return B_NO_TRANSLATOR;
        info->type = 'fake';
        info->group = 'fake';
        info->quality = index == 0 ? 0.5f : 0.9f;
        info->capability = index == 0 ? 0.5f : 0.9f;
        strcpy(info->name, names[index]);
        strcpy(info->MIME, "application/x-fake");
        return B_OK;
    }

    status_t Translate(BPositionIO* source, const translator_info*, BMessage*, uint32,
        BPositionIO* destination) override
    {
        char byte;
        while (source->Read(&byte, 1) == 1) {
            if (destination->Write(&byte, 1) != 1)
                return B_IO_ERROR;
        }
        return B_OK;
    }

protected:
    ~FakeTranslator() override { fake_destroyed++; }

private:
    static const char* const names[3];
    int32 index;
};

const char* const FakeTranslator::names[3] = {"fake low", "fake high", "fake refusing"};

} // namespace

extern "C" BTranslator* make_nth_translator(int32 n, image_id, uint32, ...)
{
    return n >= 0 && n < 3 ? new FakeTranslator(n) : NULL;
}
