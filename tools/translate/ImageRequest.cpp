// The extension fields of --image and --sizes.

#include "ImageRequest.h"

#include <Message.h>
#include <TranslationDefs.h>

#include <stdlib.h>

void ImageRequest::AddTo(BMessage& message) const
{
    if (image >= 0)
        (void)message.AddInt32(B_TRANSLATOR_EXT_IMAGE_INDEX, image);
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
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        std::string item = text.substr(start, end - start);
        char* rest = NULL;
        long size = strtol(item.c_str(), &rest, 10);
        if (item.empty() || *rest != '\0' || size < 1 || size > 256)
            return false;
        sizes.push_back((int32)size);
        start = end + 1;
    }
    return !sizes.empty();
}
