// The command's own explanations of failures, found by looking at the input again.

#include "Explanations.h"

#include "Conversion.h"
#include "Input.h"
#include "Reporter.h"

#include <ByteOrder.h>
#include <TranslatorFormats.h>
#include <TranslatorRoster.h>

#include <math.h>
#include <stdio.h>

namespace {

const uint32 kIconType = 'ICO ';

// The input's bitmap stream header in host order, when the input is a bitmap stream.
bool read_bits_header(BPositionIO* input, TranslatorBitmap& header)
{
    return input->ReadAt(0, &header, sizeof(header)) == (ssize_t)sizeof(header) &&
        swap_data(B_UINT32_TYPE, &header, sizeof(header), B_SWAP_BENDIAN_TO_HOST) == B_OK &&
        header.magic == B_TRANSLATOR_BITMAP;
}

// One side of a bitmap stream's bounds as the icon encoder measures it.
float icon_edge(float low, float high)
{
    return ceilf(high - low) + 1;
}

bool is_icon_edge(float side)
{
    return side == 16 || side == 32 || side == 48;
}

// For an input bitmap stream that the one-image icon translator refused for its size, when
// no translator that writes icons of several sizes is loaded, the line that says which sizes
// an icon takes. False when the refusal had another cause, and for an input of another
// format: its size is known only once it is decoded, and a conversion decodes once. (A
// translator that writes several sizes says itself why it refused.)
bool explain_icon_size(BTranslatorRoster& roster, const Input& input, const Conversion& conversion,
    status_t status, Reporter& reporter)
{
    TranslatorBitmap header;
    if (conversion.type != kIconType || status != B_BAD_VALUE || roster.WritesAtSizes(kIconType) ||
        !read_bits_header(input.stream.get(), header))
        return false;
    float width = icon_edge(header.bounds.left, header.bounds.right);
    float height = icon_edge(header.bounds.top, header.bounds.bottom);
    if (is_icon_edge(width) && is_icon_edge(height))
        return false;
    char text[200];
    snprintf(text, sizeof(text), "icons are 16, 32 or 48 pixels a side, this bitmap is %g x %g",
        width, height);
    reporter.Explained(conversion.in, text, status);
    return true;
}

// For an input that is a bitmap stream whose pixel data ends before its header says, how
// many bytes are missing; empty for any other input.
std::string missing_pixels_text(const Input& input)
{
    TranslatorBitmap header;
    if (!read_bits_header(input.stream.get(), header))
        return "";
    uint64 present = input.size > (off_t)sizeof(header) ? (uint64)input.size - sizeof(header) : 0;
    if (present >= header.dataSize)
        return "";
    char text[200];
    snprintf(text, sizeof(text),
        "the pixel data is %llu bytes short of the %llu bytes its header declares",
        (unsigned long long)(header.dataSize - present), (unsigned long long)header.dataSize);
    return text;
}

// Where the translator failed on the data of a short bitmap stream, the line that says the
// data is short. False for any other input or cause.
bool explain_missing_pixels(const Input& input, const Conversion& conversion, status_t status,
    Reporter& reporter)
{
    if (status != B_BAD_DATA && status != B_ERROR)
        return false;
    std::string missing = missing_pixels_text(input);
    if (missing.empty())
        return false;
    reporter.Explained(conversion.in,
        "cannot translate to " + type_code_text(conversion.type) + ": " + missing, status);
    return true;
}

// Where no translator took an input that is already of the output type, the line that says
// why: a translation into its own format would gain nothing and could lose images (those
// of an icon that the bitmap stream between cannot hold). False for any other refusal.
bool explain_own_format(BTranslatorRoster& roster, const Input& input, const Conversion& conversion,
    status_t status, Reporter& reporter)
{
    if (status != B_NO_TRANSLATOR || conversion.type == B_TRANSLATOR_BITMAP ||
        input_type(roster, input, conversion) != conversion.type)
        return false;
    reporter.Explained(conversion.in,
        "is " + type_code_text(conversion.type) +
            " already and is not made over into its own format: nothing would be gained and "
            "images could be lost",
        status);
    return true;
}

} // namespace

bool explain_failure(BTranslatorRoster& roster, const Input& input, const Conversion& conversion,
    status_t status, Reporter& reporter)
{
    return explain_icon_size(roster, input, conversion, status, reporter) ||
        explain_missing_pixels(input, conversion, status, reporter) ||
        explain_own_format(roster, input, conversion, status, reporter);
}

// A short bitmap stream converts all the same where the translator allows it; its user hears
// how much was missing.
void warn_of_missing_pixels(const Input& input, const Conversion& conversion, Reporter& reporter)
{
    std::string missing = missing_pixels_text(input);
    if (!missing.empty())
        reporter.Warning(conversion.in, missing);
}
