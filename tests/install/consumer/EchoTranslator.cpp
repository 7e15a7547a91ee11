// A translator add-on of somebody else's, built on the installed translator framework: it
// offers the translator bitmap stream and nothing else, which the framework's base copies
// through by itself.
#include <BaseTranslator.h>
#include <TranslatorAddOn.h>
#include <TranslatorFormats.h>

namespace {

const translation_format sFormats[] = {
    {B_TRANSLATOR_BITMAP, B_TRANSLATOR_BITMAP, 0.4f, 0.4f, "image/x-be-bitmap", "Be Bitmap image"},
};

const TranSetting sSettings[] = {
    {B_TRANSLATOR_EXT_HEADER_ONLY, kSettingTypeBool, 0},
};

class EchoTranslator : public BaseTranslator {
public:
    EchoTranslator()
        : BaseTranslator("Echo Images", "Passes bitmap streams through", 100, sFormats, 1, sFormats,
              1, "Echo_Settings", sSettings, 1, B_TRANSLATOR_BITMAP, B_TRANSLATOR_BITMAP)
    {
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) BTranslator* make_nth_translator(int32 n,
    image_id, uint32, ...)
{
    return n == 0 ? new EchoTranslator() : NULL;
}
