// Converting one file: what identification reports settles the request, a file of the
// output type already is copied, everything else goes to the roster; a failure is told in
// the translator's words where it gave some.

#include "Conversion.h"

#include "Input.h"
#include "Output.h"
#include "Reporter.h"

#include <Errors.h>
#include <Message.h>
#include <TranslatorFormats.h>
#include <TranslatorRoster.h>

#include <memory>
#include <new>
#include <string.h>
#include <vector>

namespace {

const uint32 kCursorType = 'CUR ';

// The words a translator gave for its failure, or an empty text.
std::string failure_text(const BMessage& message)
{
    const char* text = NULL;
    if (message.FindString(B_TRANSLATOR_EXT_FAILURE_TEXT, &text) != B_OK || text == NULL)
        return std::string();
    return text;
}

// What identification found of the input, for the words of a failure the translators gave
// none for: its type, 0 when nothing recognised it.
void report_translation_failure(const Input& input, const BMessage& message, const Output& output,
    const Conversion& conversion, uint32 inputType, status_t status, Reporter& reporter)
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
    // A value of the request that does not fit this input (a hotspot outside the image) is
    // the user's to mend.
    if (status == B_MISMATCHED_VALUES) {
        reporter.Misused(conversion.in, reason.empty() ? "the request does not fit it" : reason,
            status);
        return;
    }
    if (!reason.empty()) {
        reporter.Explained(conversion.in, reason, status);
        return;
    }
    if (status == B_NO_TRANSLATOR && inputType == 0) {
        reporter.Explained(conversion.in, kUnrecognisedText, status);
        return;
    }
    if (status == B_NO_TRANSLATOR) {
        reporter.Explained(conversion.in,
            "no loaded translator converts " + type_code_text(inputType) + " to " +
                type_code_text(conversion.type),
            status);
        return;
    }
    reporter.Error(conversion.in, "cannot translate to " + type_code_text(conversion.type), status);
}

// What the translator warned of, though it succeeded (pixel data cut short, say).
std::vector<std::string> warnings_of(const BMessage& message)
{
    std::vector<std::string> warnings;
    const char* text = NULL;
    for (int32 i = 0; message.FindString(B_TRANSLATOR_EXT_WARNING_TEXT, i, &text) == B_OK; i++)
        warnings.push_back(text);
    return warnings;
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

// A cursor remade at other sizes keeps the hotspot of the image it is remade from, unless
// another is asked for.
void keep_hotspot(ImageRequest& request, const ImageReport& report, uint32 type)
{
    int32 image = request.image >= 0 ? request.image : report.defaultImage;
    if (type != kCursorType || request.hotspotGiven || image < 0 ||
        image >= (int32)report.images.size() || !report.images[image].IsCursor())
        return;
    request.hotspotGiven = true;
    request.hotspotX = report.images[image].hotspotX;
    request.hotspotY = report.images[image].hotspotY;
}

bool convert(BTranslatorRoster& roster, const Input& input, const Conversion& conversion,
    const OutputSettings& settings, Reporter& reporter, const Identification* known)
{
    Failure failure;
    std::unique_ptr<Output> held(new Output(conversion.out, settings));
    Output& output = *held;
    status_t status = output.Open(failure);
    if (status != B_OK) {
        reporter.Failed(conversion.out, failure, status);
        return false;
    }
    translator_info info;
    ImageReport report;
    status_t identified;
    if (known != nullptr) {
        identified = known->status;
        info = known->info;
        if (identified == B_OK)
            report = read_image_report(known->reported);
    } else {
        identified = identify_input(roster, input, conversion.request, info, report);
    }
    uint32 inputType = identified == B_OK ? info.type : 0;
    ImageRequest request = conversion.request;
    if (identified == B_OK) {
        std::string words;
        status = settle_request(request, report, words);
        if (status != B_OK) {
            reporter.Explained(conversion.in, words, status);
            return false;
        }
    }
    // Asked for as a whole, a file of the output type already is copied as it is: the user
    // asked for a file of that type and this is one.
    bool copied = !request.AsksForMore() && conversion.type != B_TRANSLATOR_BITMAP &&
        inputType == conversion.type;
    if (!request.sizes.empty())
        keep_hotspot(request, report, conversion.type);
    BMessage message;
    request.AddTo(message);
    if (copied) {
        status = copy_stream(*input.stream, *output.Stream());
    } else {
        input.stream->Seek(0, SEEK_SET);
        status =
            roster.Translate(input.stream.get(), NULL, &message, output.Stream(), conversion.type);
    }
    if (status != B_OK) {
        report_translation_failure(input, message, output, conversion, inputType, status, reporter);
        return false;
    }
    // Told once the output is in place, which in a batch may be after other files.
    auto placed = [warnings = warnings_of(message), conversion, copied, &reporter] {
        for (const std::string& warning : warnings)
            reporter.Warning(conversion.in, warning);
        if (copied)
            reporter.Copied(conversion.in, conversion.out, type_code_text(conversion.type));
        else
            reporter.Converted(conversion.in, conversion.out);
    };
    if (settings.group != nullptr && !output.File().IsDirect()) {
        settings.group->Hold(std::move(held), placed);
        return true;
    }
    status = output.Commit(failure);
    if (status != B_OK) {
        reporter.Failed(conversion.out, failure, status);
        return false;
    }
    placed();
    return true;
}

} // namespace

void identify_for(BTranslatorRoster& roster, const Input& input, const ImageRequest& request,
    Identification& identified)
{
    request.AddTo(identified.reported);
    memset(&identified.info, 0, sizeof(identified.info));
    input.stream->Seek(0, SEEK_SET);
    identified.status = roster.Identify(input.stream.get(), &identified.reported, &identified.info);
}

status_t identify_input(BTranslatorRoster& roster, const Input& input, const ImageRequest& request,
    translator_info& info, ImageReport& report)
{
    Identification identified;
    identify_for(roster, input, request, identified);
    info = identified.info;
    report = identified.status == B_OK ? read_image_report(identified.reported) : ImageReport();
    return identified.status;
}

bool convert_input(BTranslatorRoster& roster, const Input& input, const Conversion& conversion,
    const OutputSettings& settings, Reporter& reporter, const Identification* identified)
{
    try {
        return convert(roster, input, conversion, settings, reporter, identified);
    } catch (const std::bad_alloc&) {
        reporter.Error(conversion.in, "cannot translate", B_NO_MEMORY);
        return false;
    }
}

bool convert_file(BTranslatorRoster& roster, const Conversion& conversion,
    const OutputSettings& settings, Reporter& reporter)
{
    Input input;
    Failure failure;
    status_t status = open_input(conversion.in, input, failure);
    if (status != B_OK) {
        reporter.Failed(conversion.in, failure, status);
        return false;
    }
    return convert_input(roster, input, conversion, settings, reporter);
}
