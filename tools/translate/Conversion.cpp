// Converting one file, and telling the causes of a failure apart.

#include "Conversion.h"

#include "FormatNames.h"
#include "Input.h"
#include "Output.h"
#include "Reporter.h"

#include <ByteOrder.h>
#include <Errors.h>
#include <Message.h>
#include <Translator.h>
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

// The largest side of a bitmap that an icon of several sizes is made from.
const float kMaxIconSetSide = 1024;

// For a bitmap stream that every icon writer refused for its size, the line that says which
// sizes an icon takes: 16, 32 or 48 pixels a side for the one-image icon translator, up to
// 1024 when a translator that writes several sizes is loaded. False when the refusal had
// another cause.
bool explain_icon_size(BTranslatorRoster& roster, const Input& input, const Conversion& conversion,
    status_t status, Reporter& reporter)
{
    TranslatorBitmap header;
    if (conversion.type != kIconType || status != B_BAD_VALUE ||
        !bitmap_header_of(roster, input.stream.get(), header))
        return false;
    float width = icon_edge(header.bounds.left, header.bounds.right);
    float height = icon_edge(header.bounds.top, header.bounds.bottom);
    uint32 id;
    char text[200];
    if (sizes_writer(roster, kIconType, &id) != NULL) {
        if (width <= kMaxIconSetSide && height <= kMaxIconSetSide)
            return false;
        snprintf(text, sizeof(text),
            "icons are made from bitmaps of at most %g pixels a side, this bitmap is %g x %g",
            kMaxIconSetSide, width, height);
    } else {
        if (is_icon_edge(width) && is_icon_edge(height))
            return false;
        snprintf(text, sizeof(text), "icons are 16, 32 or 48 pixels a side, this bitmap is %g x %g",
            width, height);
    }
    reporter.Explained(conversion.in, text, status);
    return true;
}

// For a bitmap refused with --sizes whose every size is larger than it, the line that says
// so. False when the refusal had another cause.
bool explain_sizes(BPositionIO* bits, const Conversion& conversion, status_t status,
    Reporter& reporter)
{
    TranslatorBitmap header;
    if (conversion.request.sizes.empty() || status != B_BAD_VALUE || bits == NULL ||
        !read_bits_header(bits, header))
        return false;
    float width = icon_edge(header.bounds.left, header.bounds.right);
    float height = icon_edge(header.bounds.top, header.bounds.bottom);
    const std::vector<int32>& sizes = conversion.request.sizes;
    if (width > kMaxIconSetSide || height > kMaxIconSetSide ||
        *std::min_element(sizes.begin(), sizes.end()) <= std::max(width, height))
        return false;
    char text[160];
    snprintf(text, sizeof(text), "every size of --sizes is larger than this %g x %g bitmap", width,
        height);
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

// With --sizes: the input as a bitmap stream (itself when it is one, else translated into
// memory), then written by the translator that reads the sizes field. bits is set to the
// bitmap stream that the writer was given.
status_t translate_with_sizes(BTranslatorRoster& roster, const Input& input, BMessage& message,
    const Conversion& conversion, BPositionIO* output, std::unique_ptr<BPositionIO>& converted,
    BPositionIO*& bits)
{
    uint32 id = 0;
    BTranslator* writer = sizes_writer(roster, conversion.type, &id);
    if (writer == NULL)
        return B_NO_TRANSLATOR;
    TranslatorBitmap header;
    bits = input.stream.get();
    if (!read_bits_header(bits, header)) {
        converted.reset(new BMallocIO());
        status_t status = roster.Translate(input.stream.get(), NULL, &message, converted.get(),
            B_TRANSLATOR_BITMAP);
        if (status != B_OK)
            return status;
        bits = converted.get();
    }
    bits->Seek(0, SEEK_SET);
    translator_info info;
    memset(&info, 0, sizeof(info));
    status_t status = writer->Identify(bits, NULL, &message, &info, conversion.type);
    if (status != B_OK)
        return status;
    info.translator = id;
    bits->Seek(0, SEEK_SET);
    // The writer itself, not the roster, which would hand a refused bitmap to the others.
    return writer->Translate(bits, &info, &message, conversion.type, output);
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

void report_translation_failure(BTranslatorRoster& roster, const Input& input, BPositionIO* bits,
    const Output& output, const Conversion& conversion, status_t status, Reporter& reporter)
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
    if (explain_sizes(bits, conversion, status, reporter) ||
        explain_icon_size(roster, input, conversion, status, reporter) ||
        explain_missing_pixels(input, conversion, status, reporter) ||
        explain_own_format(roster, input, conversion, status, reporter))
        return;
    reporter.Error(conversion.in, "cannot translate to " + type_code_text(conversion.type), status);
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
    std::unique_ptr<BPositionIO> converted;
    BPositionIO* bits = NULL;
    if (conversion.request.sizes.empty()) {
        status =
            roster.Translate(input.stream.get(), NULL, &message, output.Stream(), conversion.type);
    } else {
        status = translate_with_sizes(roster, input, message, conversion, output.Stream(),
            converted, bits);
    }
    if (status != B_OK) {
        report_translation_failure(roster, input, bits, output, conversion, status, reporter);
        return false;
    }
    status = output.Commit(failure);
    if (status != B_OK) {
        reporter.Failed(conversion.out, failure, status);
        return false;
    }
    warn_of_missing_pixels(input, conversion, reporter);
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
