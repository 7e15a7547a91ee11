// Converting one file, and telling the causes of a failure apart.

#include "Conversion.h"

#include "FormatNames.h"
#include "Input.h"
#include "Output.h"
#include "Reporter.h"

#include <ByteOrder.h>
#include <Errors.h>
#include <TranslatorFormats.h>
#include <TranslatorRoster.h>

#include <math.h>
#include <new>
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

// For a bitmap stream that the icon encoder refused for its size, the line that says which
// sizes an icon takes. False when the refusal had another cause.
bool explain_icon_size(BTranslatorRoster& roster, const Input& input,
    const Conversion& conversion, status_t status, Reporter& reporter)
{
    TranslatorBitmap header;
    if (conversion.type != kIconType || status != B_BAD_VALUE ||
        !bitmap_header_of(roster, input.stream.get(), header))
        return false;
    float width = icon_edge(header.bounds.left, header.bounds.right);
    float height = icon_edge(header.bounds.top, header.bounds.bottom);
    if (is_icon_edge(width) && is_icon_edge(height))
        return false;
    char text[160];
    snprintf(text, sizeof(text), "icons are 16, 32 or 48 pixels a side, this bitmap is %g x %g",
        width, height);
    reporter.Explained(conversion.in, text, status);
    return true;
}

// A bitmap stream whose pixel data ends before its header says converts all the same; its
// user hears how much was missing.
void warn_of_missing_pixels(const Input& input, const Conversion& conversion,
    Reporter& reporter)
{
    TranslatorBitmap header;
    if (!read_bits_header(input.stream.get(), header))
        return;
    uint64 present = input.size > (off_t)sizeof(header) ? (uint64)input.size - sizeof(header)
                                                        : 0;
    if (present >= header.dataSize)
        return;
    char text[200];
    snprintf(text, sizeof(text),
        "the pixel data is %llu bytes short of the %llu bytes its header declares",
        (unsigned long long)(header.dataSize - present), (unsigned long long)header.dataSize);
    reporter.Warning(conversion.in, text);
}

void report_translation_failure(BTranslatorRoster& roster, const Input& input,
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
    if (explain_icon_size(roster, input, conversion, status, reporter))
        return;
    reporter.Error(conversion.in, "cannot translate to " + type_code_text(conversion.type),
        status);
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
    status = roster.Translate(input.stream.get(), NULL, NULL, output.Stream(), conversion.type);
    if (status != B_OK) {
        report_translation_failure(roster, input, output, conversion, status, reporter);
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
