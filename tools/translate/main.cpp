// translate: loads translator add-ons the way the translation library does and uses them
// to list, identify and convert files.

#include "Batch.h"
#include "Conversion.h"
#include "Input.h"
#include "Options.h"
#include "Output.h"
#include "Reporter.h"

#include <Errors.h>
#include <Message.h>
#include <OutputFile.h>
#include <TranslatorFormats.h>
#include <TranslatorRoster.h>

#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A 251-byte text field of a translator record, shown even when unterminated.
std::string field_text(const char* field)
{
    return std::string(field, strnlen(field, B_MIME_STRING_LENGTH));
}

// The roster itself warns of every path it cannot read and every file it skips.
bool load_translators(BTranslatorRoster& roster, const Options& options, Reporter& reporter)
{
    roster.SetProgramName("translate");
    std::string joined;
    if (options.addOnDirs.empty()) {
        (void)roster.AddTranslators(NULL);
        joined = BTranslatorRoster::DefaultTranslatorPath();
    }
    for (const std::string& dir : options.addOnDirs) {
        (void)roster.AddTranslators(dir.c_str());
        joined += (joined.empty() ? "" : ":") + dir;
    }
    if (roster.CountTranslators() > 0)
        return true;
    reporter.Explained(joined, "no translators found", B_NO_TRANSLATOR);
    return false;
}

void print_formats(const char* title, const translation_format* formats, int32 count)
{
    printf("  %s:\n", title);
    if (formats == NULL || count <= 0) {
        printf("    (none)\n");
        return;
    }
    for (int32 i = 0; i < count; i++) {
        const translation_format& row = formats[i];
        printf("    %s group %s quality %.2f capability %.2f MIME \"%s\" name \"%s\"\n",
            type_code_text(row.type).c_str(), type_code_text(row.group).c_str(), row.quality,
            row.capability, field_text(row.MIME).c_str(), field_text(row.name).c_str());
    }
}

int list_translators(BTranslatorRoster& roster)
{
    for (int32 i = 0; i < roster.CountTranslators(); i++) {
        translator_id id = roster.TranslatorIDAt(i);
        const char* name = "?";
        const char* info = "?";
        int32 version = 0;
        (void)roster.GetTranslatorInfo(id, &name, &info, &version); // "?" when it threw
        const char* path = roster.AddOnPathFor(id);
        if (i > 0)
            printf("\n");
        printf("%s\n", name);
        printf("  info: %s\n", info);
        printf("  version: %d.%d.%d (%d, 0x%x)\n", (int)(version >> 8), (int)((version >> 4) & 0xF),
            (int)(version & 0xF), (int)version, (unsigned)version);
        if (path != NULL)
            printf("  add-on: %s\n", path);
        const translation_format* formats = NULL;
        int32 count = 0;
        (void)roster.GetInputFormats(id, &formats, &count); // none when it threw
        print_formats("input formats", formats, count);
        (void)roster.GetOutputFormats(id, &formats, &count);
        print_formats("output formats", formats, count);
    }
    return kExitOK;
}

// What a translator reports of a file; the number of images when one reports it.
void print_info(const std::string& file, const BTranslatorRoster& roster,
    const translator_info& info, const BMessage& reported)
{
    const char* name = "?";
    (void)roster.GetTranslatorInfo(info.translator, &name, NULL, NULL);
    printf("%s: %s\n", file.c_str(), name);
    printf("  type %s group %s quality %.2f capability %.2f\n", type_code_text(info.type).c_str(),
        type_code_text(info.group).c_str(), info.quality, info.capability);
    printf("  name \"%s\"\n", field_text(info.name).c_str());
    printf("  MIME \"%s\"\n", field_text(info.MIME).c_str());
    int32 count = 0;
    if (reported.FindInt32(B_TRANSLATOR_EXT_IMAGE_COUNT, &count) == B_OK)
        printf("  images %d\n", (int)count);
    // The image a translation gives, as the translator that reads the images reports it.
    int32 chosen = -1, width = 0, height = 0, depth = 0;
    if (reported.FindInt32(B_TRANSLATOR_EXT_IMAGE_DEFAULT, &chosen) == B_OK && chosen >= 0 &&
        reported.FindInt32(B_TRANSLATOR_EXT_IMAGE_WIDTH, chosen, &width) == B_OK &&
        reported.FindInt32(B_TRANSLATOR_EXT_IMAGE_HEIGHT, chosen, &height) == B_OK &&
        reported.FindInt32(B_TRANSLATOR_EXT_IMAGE_DEPTH, chosen, &depth) == B_OK)
        printf("  converts image %d: %d \u00d7 %d, %d bit\n", (int)chosen, (int)width, (int)height,
            (int)depth);
}

int identify_files(BTranslatorRoster& roster, const std::vector<std::string>& files,
    const ImageRequest& request, Reporter& reporter)
{
    int result = kExitOK;
    for (const std::string& file : files) {
        Input input;
        Failure failure;
        status_t status = open_input(file, input, failure);
        if (status != B_OK) {
            reporter.Failed(file, failure, status);
            result = kExitFailed;
            continue;
        }
        translator_info info;
        memset(&info, 0, sizeof(info));
        BMessage message;
        request.AddTo(message);
        status = roster.Identify(input.stream.get(), &message, &info);
        if (status != B_OK) {
            reporter.Error(file, input.ReadError() != B_OK ? "cannot read" : "not recognised",
                input.ReadError() != B_OK ? input.ReadError() : status);
            result = kExitFailed;
            continue;
        }
        // An image the file lacks fails as the translation of it would.
        int32 count = reported_image_count(message);
        if (lacks_image(request, count)) {
            reporter.Explained(file, lacking_image_text(request, count), B_BAD_INDEX);
            result = kExitFailed;
            continue;
        }
        print_info(file, roster, info, message);
    }
    return result;
}

// In a run with -o and no --to, each input's type decides its output's.
const uint32 kTypeByInput = 0xFFFFFFFF;
const uint32 kIconType = 'ICO ';

// The extension of a path's last component, or an empty text.
std::string extension_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    return path.substr(dot + 1);
}

// The output type: --to, else OUT's extension; 0 after a usage error.
uint32 output_type(const BTranslatorRoster& roster, const Options& options)
{
    if (!options.toType.empty()) {
        uint32 type = roster.FindFormat(options.toType.c_str());
        if (type == 0)
            usage_error("unknown output type \"" + options.toType + "\"");
        return type;
    }
    // A run with -o: each file its own default, or an icon when sizes are asked for.
    if (!options.outputDir.empty())
        return options.request.sizes.empty() ? kTypeByInput : kIconType;
    std::string extension = extension_of(options.files[1]);
    uint32 type = extension.empty() ? 0 : roster.FindFormatForExtension(extension.c_str());
    if (type == 0)
        usage_error(
            "cannot tell the output type from \"" + options.files[1] + "\"; name it with --to");
    return type;
}

Verbosity verbosity_of(const Options& options)
{
    if (options.quiet)
        return Verbosity::kQuiet;
    return options.verbose ? Verbosity::kVerbose : Verbosity::kNormal;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    int exitStatus = parse_options(argc, argv, options);
    if (exitStatus >= 0)
        return exitStatus;

    // A reader that goes away, or a file-size limit reached, is a write error of that output
    // (EPIPE, EFBIG), not the end of the run: the error is told and the temporary file goes.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    Reporter reporter(verbosity_of(options));
    BTranslatorRoster roster;
    if (!load_translators(roster, options, reporter))
        return kExitFailed;
    if (options.list)
        return list_translators(roster);
    if (options.identify)
        return identify_files(roster, options.files, options.request, reporter);

    uint32 type = output_type(roster, options);
    if (type == 0)
        return kExitUsage;
    if (!options.request.sizes.empty() && !roster.WritesAtSizes(type)) {
        return usage_error(
            "--sizes: no translator writes " + type_code_text(type) + " at several sizes");
    }
    BOutputFile::RemoveTemporariesOnSignal();
    OutputSettings settings;
    settings.force = options.force;
    if (!options.outputDir.empty()) {
        return run_batch(roster, options.files, options.outputDir, type == kTypeByInput ? 0 : type,
            options.request, options.jobs, options.memory, settings, reporter);
    }
    Conversion conversion{options.files[0], options.files[1], type, options.request};
    return convert_file(roster, conversion, settings, reporter) ? kExitOK : kExitFailed;
}
