// The extension fields of --image, --group, --sizes and --hotspot, and the settling of an
// image named by its size.

#include "ImageRequest.h"

#include "ImageReport.h"

#include <Errors.h>
#include <Message.h>
#include <TranslationDefs.h>

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>

namespace {

// A whole number of text from low to high, the whole text.
bool parse_number(const std::string& text, long low, long high, long& value)
{
    // strtol by itself skips leading blanks and takes a sign, so the first character must be a
    // digit: " 5", "+5" and "-1" are all refused here.
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    char* end = NULL;
    // strtol sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would make a good number look bad.
    errno = 0;
    value = strtol(text.c_str(), &end, 10);
    // Text left after the digits, as in "16px", leaves end short of the terminator. value has been
    // written even when the answer is false, so callers pass a local and copy it only on true.
    return errno == 0 && *end == '\0' && value >= low && value <= high;
}

std::string counted(int32 count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "16x16, 32x32 and 48x48": the sizes of the images, each once, in the file's order.
std::string sizes_of(const ImageReport& report)
{
    std::vector<std::string> sizes;
    for (const ReportedImage& image : report.images) {
        std::string size = size_text(image.width, image.height);
        bool seen = false;
        // A linear search rather than a sorted set, because the sizes must stay in the order in
        // which they first appear.
        for (const std::string& known : sizes)
            seen = seen || known == size;
        if (!seen)
            sizes.push_back(size);
    }
    std::string text;
    // The last size is joined by " and ", those between by ", ". Two sizes give "16x16 and 32x32",
    // and a single one stands alone because i == 0 is tested first.
    for (size_t i = 0; i < sizes.size(); i++)
        text += (i == 0 ? "" : i + 1 == sizes.size() ? " and " : ", ") + sizes[i];
    return text;
}

// The deepest image of the size, the first of equals; of the group when one is named. -1 when
// there is none.
int32 image_of_size(const ImageReport& report, int32 width, int32 height, int32 group)
{
    int32 found = -1;
    for (size_t i = 0; i < report.images.size(); i++) {
        const ReportedImage& image = report.images[i];
        // A negative group matches images of every group.
        if (image.width != width || image.height != height || (group >= 0 && image.group != group))
            continue;
        // The strict comparison keeps the first of equals: depths 8, 32, 32 give the second image.
        // found < 0 is tested first, so -1 is not used as an index.
        if (found < 0 || image.depth > report.images[found].depth)
            found = (int32)i;
    }
    return found;
}

} // namespace

bool ImageRequest::AsksForMore() const
{
    // Index 0 is a real image or group, hence >= 0 and not a test for nonzero.
    return image >= 0 || NamesSize() || group >= 0 || !sizes.empty() || hotspotGiven;
}

// A size given as WxH has no field here. settle_request must first have turned it into an image
// index, or the translators are not told of it.
void ImageRequest::AddTo(BMessage& message) const
{
    if (image >= 0)
        (void)message.AddInt32(B_TRANSLATOR_EXT_IMAGE_INDEX, image);
    if (group >= 0)
        (void)message.AddInt32(B_TRANSLATOR_EXT_GROUP_INDEX, group);
    // Each size is added under the same name, which makes one field of several values in the order
    // given.
    for (int32 size : sizes)
        (void)message.AddInt32(B_TRANSLATOR_EXT_IMAGE_SIZES, size);
    if (hotspotGiven) {
        // parse_sizes accepts nothing below 1, so 0 cannot be mistaken for a size somebody asked
        // for.
        if (sizes.empty())
            (void)message.AddInt32(B_TRANSLATOR_EXT_IMAGE_SIZES, 0);
        (void)message.AddInt32(B_TRANSLATOR_EXT_CURSOR_HOTSPOT_X, hotspotX);
        (void)message.AddInt32(B_TRANSLATOR_EXT_CURSOR_HOTSPOT_Y, hotspotY);
    }
}

int32 reported_image_count(const BMessage& message)
{
    int32 count = 1;
    (void)message.FindInt32(B_TRANSLATOR_EXT_IMAGE_COUNT, &count);
    return count;
}

// The steps depend on their order: the group is checked before it narrows the search for a size,
// and a size becomes an index before the index is checked against the count. request changes only
// when a size is found.
status_t settle_request(ImageRequest& request, const ImageReport& report, std::string& words)
{
    if (request.group >= 0) {
        int32 groups = (int32)report.groups.size();
        if (!report.grouped) {
            words = "has no groups of images: --group is for Windows programs";
            return B_BAD_INDEX;
        }
        if (request.group >= groups) {
            words = "there is no group " + std::to_string(request.group) + ": it holds " +
                counted(groups, "group", "groups") + ", counted from 0";
            return B_BAD_INDEX;
        }
    }
    if (request.NamesSize()) {
        int32 found = image_of_size(report, request.width, request.height, request.group);
        if (found < 0) {
            std::string size = size_text(request.width, request.height);
            std::string where = request.group >= 0
                ? "group " + std::to_string(request.group) + " has no " + size + " image"
                : "has no " + size + " image";
            // With no images reported there are no sizes to name, so the sentence ends before the
            // colon.
            words = report.images.empty() ? where : where + ": its sizes are " + sizes_of(report);
            return B_BAD_INDEX;
        }
        request.image = found;
        // Clearing the size makes NamesSize() false, so the request now names its image by index
        // alone and settling it again does not search anew.
        request.width = request.height = 0;
    }
    // A file that reports no images fails in its translator's words ("has no icons").
    if (request.image >= 0 && report.count > 0 && request.image >= report.count) {
        // Valid indexes end at count - 1, so image 4 of a file of 4 is refused.
        words = "there is no image " + std::to_string(request.image) + ": it holds " +
            counted(report.count, "image", "images") + ", counted from 0";
        return B_BAD_INDEX;
    }
    return B_OK;
}

bool parse_sizes(const std::string& text, std::vector<int32>& sizes)
{
    sizes.clear();
    size_t start = 0;
    // The <= lets an empty last item be seen. For "16," start becomes 3, the length of the text,
    // and the empty piece is refused; for "16,32" start ends at 6 and the loop stops. Empty text
    // fails on the first pass in the same way.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        long size = 0;
        // On failure sizes keeps the items read so far, so it is of use only after true.
        if (!parse_number(text.substr(start, end - start), 1, 256, size))
            return false;
        sizes.push_back((int32)size);
        start = end + 1;
    }
    return !sizes.empty();
}

// Fills the fields of one form (all, index or size) and leaves those of the others as they were. A
// refused text changes nothing in request.
bool parse_image(const std::string& text, ImageRequest& request)
{
    if (text == "all") {
        request.allImages = true;
        return true;
    }
    long value = 0;
    // Only the first x divides the text. In "16x16x32" the height would be "16x32", which
    // parse_number refuses.
    size_t x = text.find_first_of("xX");
    if (x == std::string::npos) {
        // The upper bound makes the cast to int32 lossless where long is wider.
        if (!parse_number(text, 0, INT32_MAX, value))
            return false;
        request.image = (int32)value;
        return true;
    }
    long height = 0;
    // The lower bound matters: a width of 0 is how a request says that it names no size.
    if (!parse_number(text.substr(0, x), 1, 65535, value) ||
        !parse_number(text.substr(x + 1), 1, 65535, height))
        return false;
    request.width = (int32)value;
    request.height = (int32)height;
    return true;
}

bool parse_hotspot(const std::string& text, int32& x, int32& y)
{
    size_t comma = text.find(',');
    long first = 0, second = 0;
    // The missing comma must be ruled out first: npos + 1 wraps to 0, so "5" would otherwise be
    // read as 5,5. A second comma falls into the second number and is refused there.
    if (comma == std::string::npos || !parse_number(text.substr(0, comma), 0, 65535, first) ||
        !parse_number(text.substr(comma + 1), 0, 65535, second))
        return false;
    // Written only once both numbers have passed, so a refused text leaves x and y alone.
    x = (int32)first;
    y = (int32)second;
    return true;
}
