// The extension fields of --image and --sizes, and which translators read them.

#include "ImageRequest.h"

#include <Message.h>
#include <Translator.h>
#include <TranslatorFormats.h>
#include <TranslatorRoster.h>

#include <stdlib.h>

namespace {

bool lists_type(const translation_format* formats, int32 count, uint32 type)
{
    // A translator may hand out no table at all; NULL counts as an empty one, whatever count says.
    for (int32 i = 0; formats != NULL && i < count; i++) {
        if (formats[i].type == type)
            return true;
    }
    return false;
}

} // namespace

void ImageRequest::AddTo(BMessage& message) const
{
    // A negative index means that none was asked for. The field is then left out, and the choice
    // stays with the translator.
    if (image >= 0)
        (void)message.AddInt32(B_TRANSLATOR_EXT_IMAGE_INDEX, image);
    // Each size is a further value under the same name, in the order typed; an empty list adds no
    // field.
    for (int32 size : sizes)
        (void)message.AddInt32(B_TRANSLATOR_EXT_IMAGE_SIZES, size);
}

int32 reported_image_count(const BMessage& message)
{
    int32 count = 1;
    (void)message.FindInt32(B_TRANSLATOR_EXT_IMAGE_COUNT, &count);
    return count;
}

bool lacks_image(const ImageRequest& request, int32 count)
{
    // Indexes run from 0 to count - 1: with 4 images, 3 is held and 4 is lacking. A request
    // without --image never lacks one.
    return request.image >= 0 && request.image >= count;
}

std::string lacking_image_text(const ImageRequest& request, int32 count)
{
    return "there is no image " + std::to_string(request.image) + ": it holds " +
        std::to_string(count) + (count == 1 ? " image" : " images") + ", counted from 0";
}

bool parse_sizes(const std::string& text, std::vector<int32>& sizes)
{
    sizes.clear();
    size_t start = 0;
    // The comparison includes the end of the text so that an empty last item is seen: "16," comes
    // back with start at 3, finds an empty item and is refused. Empty text fails in the same way.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        std::string item = text.substr(start, end - start);
        char* rest = NULL;
        long size = strtol(item.c_str(), &rest, 10);
        // Checked as a long, before the narrowing, so a number too large for int32 is refused and
        // not cut down. On failure sizes keeps the items read so far.
        if (item.empty() || *rest != '\0' || size < 1 || size > 256)
            return false;
        sizes.push_back((int32)size);
        start = end + 1;
    }
    return !sizes.empty();
}

bool reads_field(BTranslator* translator, const char* field)
{
    BMessage configuration;
    type_code type;
    // Only the presence of the field matters; its type is fetched because GetInfo reports it, and
    // is not looked at.
    return translator->GetConfigurationMessage(&configuration) == B_OK &&
        configuration.GetInfo(field, &type) == B_OK;
}

BTranslator* sizes_writer(const BTranslatorRoster& roster, uint32 type, uint32* id)
{
    // A bitmap stream holds one image; writing one from a bitmap stream passes it through.
    if (type == B_TRANSLATOR_BITMAP)
        return NULL;
    for (int32 i = 0; i < roster.CountTranslators(); i++) {
        BTranslator* translator = roster.TranslatorAt(i);
        int32 inputs = 0, outputs = 0;
        const translation_format* in = translator->InputFormats(&inputs);
        const translation_format* out = translator->OutputFormats(&outputs);
        // The tables are consulted first, so the configuration is requested only from translators
        // that can do the conversion. id is written only for the translator returned and stays
        // untouched when the result is NULL.
        if (lists_type(in, inputs, B_TRANSLATOR_BITMAP) && lists_type(out, outputs, type) &&
            reads_field(translator, B_TRANSLATOR_EXT_IMAGE_SIZES)) {
            *id = roster.TranslatorIDAt(i);
            return translator;
        }
    }
    return NULL;
}
