// Converting one file, and telling the causes of a failure apart.

#include "Conversion.h"

#include "Input.h"
#include "Output.h"
#include "Reporter.h"

#include <ByteOrder.h>
#include <Errors.h>
#include <Message.h>
#include <TranslatorFormats.h>
#include <TranslatorRoster.h>

#include <algorithm>
#include <math.h>
#include <memory>
#include <new>
#include <stdio.h>
#include <string.h>

namespace {

const uint32 kIconType = 'ICO ';

// The input's bitmap stream header in host order, when the input is a bitmap stream.
bool read_bits_header(BPositionIO* input, TranslatorBitmap& header)
{
    return input->ReadAt(0, &header, sizeof(header)) == (ssize_t)sizeof(header) &&
        swap_data(B_UINT32_TYPE, &header, sizeof(header), B_SWAP_BENDIAN_TO_HOST) == B_OK &&
        header.magic == B_TRANSLATOR_BITMAP;
}

// The header of the bitmap stream the input is, or becomes through the roster (a PNG, say).
bool bitmap_header_of(BTranslatorRoster& roster, BPositionIO* input, TranslatorBitmap& header)
{
    if (read_bits_header(input, header))
        return true;
    BMallocIO bits;
    input->Seek(0, SEEK_SET);
    return roster.Translate(input, NULL, NULL, &bits, B_TRANSLATOR_BITMAP) == B_OK &&
        read_bits_header(&bits, header);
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

// For a bitmap stream that the one-image icon translator refused for its size, when no
// translator that writes icons of several sizes is loaded, the line that says which sizes
// an icon takes. False when the refusal had another cause. (A translator that writes
// several sizes says itself why it refused.)
bool explain_icon_size(BTranslatorRoster& roster, const Input& input, const Conversion& conversion,
    status_t status, Reporter& reporter)
{
    TranslatorBitmap header;
    if (conversion.type != kIconType || status != B_BAD_VALUE || roster.WritesAtSizes(kIconType) ||
        !bitmap_header_of(roster, input.stream.get(), header))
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

// Identifies the input from its start with the conversion's request; message receives what
// the translator reports.
status_t identify_input(BTranslatorRoster& roster, const Input& input, const Conversion& conversion,
    BMessage& message, translator_info& info)
{
    conversion.request.AddTo(message);
    memset(&info, 0, sizeof(info));
    input.stream->Seek(0, SEEK_SET);
    return roster.Identify(input.stream.get(), &message, &info);
}

// With --image, the number of images the input holds, as identification reports it: 1 for
// a file that no translator reports a count of. 0 when no translator recognises the input.
int32 image_count(BTranslatorRoster& roster, const Input& input, const Conversion& conversion)
{
    BMessage message;
    translator_info info;
    if (identify_input(roster, input, conversion, message, info) != B_OK)
        return 0;
    return reported_image_count(message);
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

// A short bitmap stream converts all the same where the translator allows it; its user hears
// how much was missing.
void warn_of_missing_pixels(const Input& input, const Conversion& conversion, Reporter& reporter)
{
    std::string missing = missing_pixels_text(input);
    if (!missing.empty())
        reporter.Warning(conversion.in, missing);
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

// The type of the input as identification has it, or 0 when no translator recognises it.
uint32 input_type(BTranslatorRoster& roster, const Input& input, const Conversion& conversion)
{
    BMessage message;
    translator_info info;
    return identify_input(roster, input, conversion, message, info) == B_OK ? info.type : 0;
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

// The words a translator gave for its failure, or an empty text.
std::string failure_text(const BMessage& message)
{
    const char* text = NULL;
    if (message.FindString(B_TRANSLATOR_EXT_FAILURE_TEXT, &text) != B_OK || text == NULL)
        return std::string();
    return text;
}

void report_translation_failure(BTranslatorRoster& roster, const Input& input,
    const BMessage& message, const Output& output, const Conversion& conversion, status_t status,
    Reporter& reporter)
{
    // A failure of the system beneath a stream is the cause, whatever the translator made of it.
    if (output.WriteError() != B_OK) {
        reporter.Error(conversion.out, "cannot write", output.WriteError());
        return;
    }
    if (input.ReadError() != B_OK) {
        reporter.Error(conversion.in, "cannot read", input.ReadError());
        return;
    }
    std::string reason = failure_text(message);
    if (!reason.empty()) {
        reporter.Explained(conversion.in, reason, status);
        return;
    }
    if (explain_icon_size(roster, input, conversion, status, reporter) ||
        explain_missing_pixels(input, conversion, status, reporter) ||
        explain_own_format(roster, input, conversion, status, reporter))
        return;
    reporter.Error(conversion.in, "cannot translate to " + type_code_text(conversion.type), status);
}

// An input that is of the output type already, asked for as a whole (no image chosen, no
// sizes), is copied as it is: the user asked for a file of that type and this is one.
bool is_own_format(BTranslatorRoster& roster, const Input& input, const Conversion& conversion)
{
    if (conversion.request.image >= 0 || !conversion.request.sizes.empty() ||
        conversion.type == B_TRANSLATOR_BITMAP)
        return false;
    return input_type(roster, input, conversion) == conversion.type;
}

// Copies the whole input to the output, from the input's start.
status_t copy_stream(BPositionIO& input, BPositionIO& output)
{
    char buffer[64 * 1024];
    for (off_t at = 0;;) {
        ssize_t got = input.ReadAt(at, buffer, sizeof(buffer));
        if (got < 0)
            return (status_t)got;
        if (got == 0)
            return B_OK;
        ssize_t written = output.Write(buffer, (size_t)got);
        if (written < 0)
            return (status_t)written;
        if (written != got)
            return B_IO_ERROR;
        at += got;
    }
}

bool convert(BTranslatorRoster& roster, const Conversion& conversion,
    const OutputSettings& settings, Reporter& reporter)
{
    Input input;
    Failure failure;
    status_t status = open_input(conversion.in, input, failure);
    if (status != B_OK) {
        reporter.Failed(conversion.in, failure, status);
        return false;
    }
    Output output(conversion.out, settings);
    status = output.Open(failure);
    if (status != B_OK) {
        reporter.Failed(conversion.out, failure, status);
        return false;
    }
    if (conversion.request.image >= 0) {
        int32 count = image_count(roster, input, conversion);
        if (count > 0 && lacks_image(conversion.request, count)) {
            reporter.Explained(conversion.in, lacking_image_text(conversion.request, count),
                B_BAD_INDEX);
            return false;
        }
    }
    BMessage message;
    conversion.request.AddTo(message);
    bool copied = is_own_format(roster, input, conversion);
    if (copied)
        status = copy_stream(*input.stream, *output.Stream());
    else
        status =
            roster.Translate(input.stream.get(), NULL, &message, output.Stream(), conversion.type);
    if (status != B_OK) {
        report_translation_failure(roster, input, message, output, conversion, status, reporter);
        return false;
    }
    status = output.Commit(failure);
    if (status != B_OK) {
        reporter.Failed(conversion.out, failure, status);
        return false;
    }
    warn_of_missing_pixels(input, conversion, reporter);
    if (copied)
        reporter.Copied(conversion.in, conversion.out, type_code_text(conversion.type));
    else
        reporter.Converted(conversion.in, conversion.out);
    return true;
}

} // namespace

bool convert_file(BTranslatorRoster& roster, const Conversion& conversion,
    const OutputSettings& settings, Reporter& reporter)
{
    try {
        return convert(roster, conversion, settings, reporter);
    } catch (const std::bad_alloc&) {
        reporter.Error(conversion.in, "cannot translate", B_NO_MEMORY);
        return false;
    }
}
