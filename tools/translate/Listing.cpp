// The listing of --identify, plain and as JSON.

#include "Listing.h"

#include "Reporter.h"

#include <Errors.h>
#include <TranslatorRoster.h>

#include <stdio.h>
#include <string.h>

namespace {

// The codes are compared as whole 32-bit values, so the closing space of each is part of it.
const uint32 kCursorKind = 'CUR ';
const uint32 kPNGStorage = 'PNG ';
const uint32 kBitmapStorage = 'BMP ';

// A 251-byte text field of a translator record, shown even when unterminated.
std::string field_text(const char* field)
{
    return std::string(field, strnlen(field, B_MIME_STRING_LENGTH));
}

std::string counted(long long count, const char* one, const char* many)
{
    // Unlike a bare number, the count gets thousands separators: "1 byte", "1,384 bytes", and the
    // plural for 0.
    return grouped_number(count) + " " + (count == 1 ? one : many);
}

// A name as the listing quotes it: "APP", anything unprintable escaped.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    // The bytes are taken as unsigned so that those from 0x80 up do not compare as negative and
    // fall under 0x20. UTF-8 names therefore pass through unescaped.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c < 0x20 || c == 0x7F) {
            char escape[8];
            snprintf(escape, sizeof(escape), "\\x%02x", c);
            out += escape;
        } else {
            out += (char)c;
        }
    }
    return out + "\"";
}

// NULL marks a storage that is neither of the two known ones. image_words then says that the image
// cannot be read, and json_image writes null.
const char* storage_words(uint32 storage)
{
    if (storage == kPNGStorage)
        return "PNG";
    if (storage == kBitmapStorage)
        return "bitmap";
    return NULL;
}

std::string hotspot_words(int32 x, int32 y)
{
    // One negative coordinate is enough to mean no hotspot, while 0,0 is a real one. The words
    // bring their own leading comma, so callers append them without testing.
    if (x < 0 || y < 0)
        return "";
    return ", hotspot " + std::to_string(x) + "," + std::to_string(y);
}

// "16x16, 8 bit, bitmap, 1,384 bytes, hotspot 3,4"
std::string image_words(const ReportedImage& image)
{
    std::string text = size_text(image.width, image.height);
    const char* storage = storage_words(image.storage);
    // The depth is left out along with the storage when the image cannot be read; the size, the
    // bytes and any hotspot are still given.
    if (storage == NULL)
        text += ", cannot be read";
    else
        text += ", " + std::to_string(image.depth) + " bit, " + storage;
    text += ", " + counted(image.bytes, "byte", "bytes");
    return text + hotspot_words(image.hotspotX, image.hotspotY);
}

// "    * 1: 48x48, …": the image a conversion gives marked.
std::string image_line(const ImageReport& report, int32 index)
{
    // index is the position in report.images and is used unchecked, so it must be in range. A
    // negative defaultImage matches no line, and then no image is marked.
    return std::string("    ") + (index == report.defaultImage ? "* " : "  ") +
        std::to_string(index) + ": " + image_words(report.images[index]) + "\n";
}

// "icon, named "APP", language 1033, 2 images"
std::string group_words(const ReportedGroup& group, int32 images)
{
    std::string text = group.kind == kCursorKind ? "cursor" : "icon";
    // A negative id means that the group goes by its name. json_groups uses the same test, and the
    // two should agree.
    if (group.id < 0)
        text += ", named " + quoted(group.name);
    else
        text += ", id " + std::to_string(group.id);
    text += ", language " + std::to_string(group.language);
    return text + ", " +
        (images == 0 ? std::string("no images") : counted(images, "image", "images"));
}

std::string grouped_images(const ImageReport& report)
{
    std::string text;
    // Goes through all images once for each group, so the images of a group need not stand
    // together. The lines are collected first because the heading before them needs their count.
    for (size_t g = 0; g < report.groups.size(); g++) {
        std::string lines;
        int32 images = 0;
        for (size_t i = 0; i < report.images.size(); i++) {
            if (report.images[i].group == (int32)g) {
                // The number shown is the image's place in the whole file, not in its group, which
                // is also the index that settle_request finds for a size.
                lines += image_line(report, (int32)i);
                images++;
            }
        }
        text += "  group " + std::to_string(g) + ": " + group_words(report.groups[g], images) +
            "\n" + lines;
    }
    // Images of no group the report lists stand after the groups.
    for (size_t i = 0; i < report.images.size(); i++) {
        int32 group = report.images[i].group;
        // Covers both a negative group and one past the end of the list, so that each image
        // appears exactly once in the listing.
        if (group < 0 || group >= (int32)report.groups.size())
            text += image_line(report, (int32)i);
    }
    return text;
}

// "10 jiffies (167 ms)"
std::string rate_words(int32 jiffies)
{
    // A jiffy is a sixtieth of a second. Adding 30, half the divisor, rounds to the nearest
    // millisecond: 10 jiffies give 10030 / 60 = 167. The product is made in long long because a
    // large int32 times 1000 would overflow.
    long long milliseconds = ((long long)jiffies * 1000 + 30) / 60;
    return counted(jiffies, "jiffy", "jiffies") + " (" + grouped_number(milliseconds) + " ms)";
}

std::string frame_image_words(const FrameImage& image)
{
    return size_text(image.width, image.height) + ", " + std::to_string(image.depth) + " bit" +
        hotspot_words(image.hotspotX, image.hotspotY);
}

std::string animation(const ImageReport& report)
{
    std::string text = "  frames " + grouped_number(report.count) +
        ", * is the one a conversion gives, at its " + "largest image\n";
    for (size_t f = 0; f < report.frames.size(); f++) {
        const std::vector<FrameImage>& images = report.frames[f];
        // For an animation defaultImage is compared with the frame's index, not with an image's. A
        // frame without images keeps its line, so the numbers that the steps refer to stay in
        // view.
        text += std::string("    ") + ((int32)f == report.defaultImage ? "* " : "  ") + "frame " +
            std::to_string(f) + ": " +
            (images.empty() ? std::string("no image that can be read")
                            : counted((long long)images.size(), "image", "images")) +
            "\n";
        for (const FrameImage& image : images)
            text += "        " + frame_image_words(image) + "\n";
    }
    text += "  steps " + grouped_number((long long)report.steps.size()) + "\n";
    for (size_t s = 0; s < report.steps.size(); s++) {
        text += "      step " + std::to_string(s) + ": frame " +
            std::to_string(report.steps[s].frame) + " for " + rate_words(report.steps[s].jiffies) +
            "\n";
    }
    return text;
}

std::string images(const ImageReport& report)
{
    // The tests go from the least known to the most: no count gives no lines at all, and an
    // animation is listed by frames and steps whatever else the report holds.
    if (!report.counted)
        return "";
    if (report.animated)
        return animation(report);
    std::string text = "  images " + grouped_number(report.count);
    // The count is still shown when no image is described, but without the note on the asterisk,
    // as no line would carry one.
    if (report.images.empty())
        return text + "\n";
    text += ", * is the one a conversion gives\n";
    if (report.grouped)
        return text + grouped_images(report);
    for (size_t i = 0; i < report.images.size(); i++)
        text += image_line(report, (int32)i);
    return text;
}

// JSON ---------------------------------------------------------------------------------------

// The length of the UTF-8 sequence at text, or 0 when it is none.
size_t utf8_length(const unsigned char* text, size_t left)
{
    // Reads the first byte without looking at left, so the caller must have at least one byte. The
    // top bits of that byte give the length: 0xC3 >> 5 is 6, so two bytes. A stray continuation
    // byte such as 0x80 fits no pattern and gives 0.
    unsigned char c = text[0];
    size_t length = c < 0x80 ? 1
        : (c >> 5) == 0x6    ? 2
        : (c >> 4) == 0xE    ? 3
        : (c >> 3) == 0x1E   ? 4
                             : 0;
    // The check against left keeps the loop below from reading past the end when a sequence is cut
    // short. The lead bytes 0xC0 and 0xC1 are refused because they could only spell ASCII in two
    // bytes.
    if (length == 0 || length > left || (length > 1 && c < 0xC2))
        return 0;
    for (size_t i = 1; i < length; i++) {
        // Each byte after the first must have the form 10xxxxxx.
        if ((text[i] & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

// A JSON string: quotes, backslashes and control characters escaped, a byte that is no UTF-8
// as U+FFFD.
std::string json_string(const std::string& text)
{
    std::string out = "\"";
    const unsigned char* bytes = (const unsigned char*)text.data();
    // The loop has no step of its own: every branch must move i forward, or it would not end.
    for (size_t i = 0; i < text.size();) {
        unsigned char c = bytes[i];
        size_t length = utf8_length(bytes + i, text.size() - i);
        if (length == 0) {
            out += "\\ufffd";
            // Only one byte is skipped, so reading resumes at the very next one. A three-byte
            // sequence cut after two bytes gives two replacement characters.
            i++;
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
            i++;
        } else if (c < 0x20) {
            char escape[8];
            snprintf(escape, sizeof(escape), "\\u%04x", c);
            out += escape;
            i++;
        } else {
            // Copies the sequence whole, so a character of several bytes is not split or escaped.
            out.append(text, i, length);
            i += length;
        }
    }
    return out + "\"";
}

// A type code's four characters, an unprintable one as a dot: "ICO ".
std::string json_code(uint32 type)
{
    char text[B_TYPE_CODE_TEXT_LENGTH];
    BTranslatorRoster::TypeCodeText(type, text);
    // Leaves out the first character of the text and takes the four after it, so the JSON holds
    // the bare code without the quotes that the plain listing shows.
    return json_string(std::string(text + 1, 4));
}

std::string json_number(double value)
{
    char text[32];
    // %g keeps six significant digits and drops closing zeros: 0.60 becomes 0.6. Large values may
    // take an exponent, which JSON allows.
    snprintf(text, sizeof(text), "%g", value);
    return text;
}

std::string json_hotspot(int32 x, int32 y)
{
    // Gives a finished JSON value, an object or null, which callers insert as it is and must not
    // pass through json_string.
    if (x < 0 || y < 0)
        return "null";
    return "{\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) + "}";
}

std::string json_image(const ReportedImage& image, int32 index, bool grouped)
{
    // Serves only to tell whether the storage is known; the JSON has its own lower-case words.
    // Unlike the plain line, the depth is given even when the storage is null.
    const char* storage = storage_words(image.storage);
    std::string text = "{\"index\":" + std::to_string(index) +
        ",\"width\":" + std::to_string(image.width) +
        ",\"height\":" + std::to_string(image.height) +
        ",\"depth\":" + std::to_string(image.depth) + ",\"storage\":" +
        (storage == NULL ? std::string("null")
                         : json_string(image.storage == kPNGStorage ? "png" : "bitmap")) +
        ",\"bytes\":" + std::to_string(image.bytes) +
        ",\"hotspot\":" + json_hotspot(image.hotspotX, image.hotspotY);
    // The group is the report's own value, so an image outside the listed groups may carry a
    // number that "groups" does not hold.
    if (grouped)
        text += ",\"group\":" + std::to_string(image.group);
    return text + "}";
}

std::string json_groups(const ImageReport& report)
{
    // Starts with a comma because it is appended after the closed "images" array; json_animation
    // does the same. Called first in an object, either would break the JSON.
    std::string text = ",\"groups\":[";
    for (size_t g = 0; g < report.groups.size(); g++) {
        const ReportedGroup& group = report.groups[g];
        std::string members;
        for (size_t i = 0; i < report.images.size(); i++) {
            // The members are indexes into "images", so each image is described once and only
            // referred to here. An image of no listed group appears in no list of members.
            if (report.images[i].group == (int32)g)
                members += (members.empty() ? "" : ",") + std::to_string(i);
        }
        // Of id and name exactly one is set and the other is null, so a script can test either.
        text += std::string(g == 0 ? "" : ",") + "{\"index\":" + std::to_string(g) +
            ",\"kind\":" + json_string(group.kind == kCursorKind ? "cursor" : "icon") +
            ",\"id\":" + (group.id < 0 ? std::string("null") : std::to_string(group.id)) +
            ",\"name\":" + (group.id < 0 ? json_string(group.name) : std::string("null")) +
            ",\"language\":" + std::to_string(group.language) + ",\"images\":[" + members + "]}";
    }
    return text + "]";
}

std::string json_animation(const ImageReport& report)
{
    std::string text = ",\"frames\":[";
    for (size_t f = 0; f < report.frames.size(); f++) {
        text +=
            std::string(f == 0 ? "" : ",") + "{\"index\":" + std::to_string(f) + ",\"images\":[";
        for (size_t i = 0; i < report.frames[f].size(); i++) {
            const FrameImage& image = report.frames[f][i];
            text += std::string(i == 0 ? "" : ",") + "{\"width\":" + std::to_string(image.width) +
                ",\"height\":" + std::to_string(image.height) +
                ",\"depth\":" + std::to_string(image.depth) +
                ",\"hotspot\":" + json_hotspot(image.hotspotX, image.hotspotY) + "}";
        }
        text += "]}";
    }
    // Closes the frames before the steps begin. A step refers to its frame by index, and the same
    // frame may be shown by several steps.
    text += "],\"steps\":[";
    for (size_t s = 0; s < report.steps.size(); s++) {
        const ReportedStep& step = report.steps[s];
        // The time is not rounded to whole milliseconds as in the plain listing: 10 jiffies give
        // 166.667 here and 167 there.
        text += std::string(s == 0 ? "" : ",") + "{\"frame\":" + std::to_string(step.frame) +
            ",\"jiffies\":" + std::to_string(step.jiffies) +
            ",\"milliseconds\":" + json_number(step.jiffies * 1000.0 / 60.0) + "}";
    }
    return text + "]";
}

} // namespace

std::string grouped_number(long long value)
{
    std::string digits = std::to_string(value < 0 ? -value : value);
    std::string text;
    for (size_t i = 0; i < digits.size(); i++) {
        // A comma goes before a digit when the digits still to come, that one included, are a
        // multiple of three. In 1384 this holds at i = 1, giving "1,384"; i > 0 keeps 384 from
        // starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += ',';
        text += digits[i];
    }
    // The sign is added last so that it is not counted as a digit: -384 stays "-384".
    return (value < 0 ? "-" : "") + text;
}

std::string listing_text(const Identified& file)
{
    const translator_info& info = file.info;
    // The fixed buffer takes only the type codes and the numbers. The file name and the
    // translator's texts can be longer and are joined as strings, so they are not cut.
    char line[512];
    snprintf(line, sizeof(line), "  type %s group %s quality %.2f capability %.2f\n",
        type_code_text(info.type).c_str(), type_code_text(info.group).c_str(), info.quality,
        info.capability);
    return file.file + ": " + file.translator + "\n" + line + "  name \"" + field_text(info.name) +
        "\"\n" + "  MIME \"" + field_text(info.MIME) + "\"\n" + images(file.report);
}

std::string listing_json(const Identified& file)
{
    const translator_info& info = file.info;
    const ImageReport& report = file.report;
    // Every text goes through json_string, since file names and translator records may hold quotes
    // or bytes that are not UTF-8. "images" is present even when empty, and an unknown count or
    // default is null, so these members can be read without testing for them.
    std::string text = "{\"file\":" + json_string(file.file) +
        ",\"translator\":" + json_string(file.translator) + ",\"type\":" + json_code(info.type) +
        ",\"group\":" + json_code(info.group) + ",\"quality\":" + json_number(info.quality) +
        ",\"capability\":" + json_number(info.capability) +
        ",\"name\":" + json_string(field_text(info.name)) +
        ",\"mime\":" + json_string(field_text(info.MIME)) + ",\"image_count\":" +
        (report.counted ? std::to_string(report.count) : std::string("null")) +
        ",\"default_image\":" +
        (report.defaultImage >= 0 ? std::to_string(report.defaultImage) : std::string("null")) +
        ",\"images\":[";
    for (size_t i = 0; i < report.images.size(); i++)
        text += (i == 0 ? "" : ",") + json_image(report.images[i], (int32)i, report.grouped);
    text += "]";
    // The two parts are independent here, whereas the plain listing shows an animation in place of
    // groups.
    if (report.grouped)
        text += json_groups(report);
    if (report.animated)
        text += json_animation(report);
    return text + "}";
}

std::string failure_json(const std::string& file, const std::string& words, status_t status)
{
    // Lends status_name_or_code room for its text. json_string copies the result before this
    // function returns, so nothing refers to the buffer afterwards.
    char code[16];
    return "{\"file\":" + json_string(file) + ",\"error\":" + json_string(words) +
        ",\"status\":" + json_string(status_name_or_code(status, code)) + "}";
}
