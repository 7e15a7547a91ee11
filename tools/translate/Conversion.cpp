// Converting one file, and telling the causes of a failure apart.

#include "Conversion.h"

#include "Input.h"
#include "Output.h"
#include "Reporter.h"

#include <Errors.h>
#include <Message.h>
#include <TranslatorFormats.h>
#include <TranslatorRoster.h>

#include <new>
#include <string.h>

namespace {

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

// The words a translator gave for its failure, or an empty text.
std::string failure_text(const BMessage& message)
{
    const char* text = NULL;
    if (message.FindString(B_TRANSLATOR_EXT_FAILURE_TEXT, &text) != B_OK || text == NULL)
        return std::string();
    return text;
}

void report_translation_failure(const Input& input, const BMessage& message, const Output& output,
    const Conversion& conversion, status_t status, Reporter& reporter)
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
    reporter.Error(conversion.in, "cannot translate to " + type_code_text(conversion.type), status);
}

// What the translator warned of, though it succeeded (pixel data cut short, say).
void warn_as_told(const BMessage& message, const Conversion& conversion, Reporter& reporter)
{
    const char* text = NULL;
    for (int32 i = 0; message.FindString(B_TRANSLATOR_EXT_WARNING_TEXT, i, &text) == B_OK; i++)
        reporter.Warning(conversion.in, text);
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
        report_translation_failure(input, message, output, conversion, status, reporter);
        return false;
    }
    status = output.Commit(failure);
    if (status != B_OK) {
        reporter.Failed(conversion.out, failure, status);
        return false;
    }
    warn_as_told(message, conversion, reporter);
    if (copied)
        reporter.Copied(conversion.in, conversion.out, type_code_text(conversion.type));
    else
        reporter.Converted(conversion.in, conversion.out);
    return true;
}

} // namespace

// The type of the input as identification has it, or 0 when no translator recognises it.
uint32 input_type(BTranslatorRoster& roster, const Input& input, const Conversion& conversion)
{
    BMessage message;
    translator_info info;
    return identify_input(roster, input, conversion, message, info) == B_OK ? info.type : 0;
}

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
