// translate: loads translator add-ons the way the translation library does and uses them
// to list, identify and convert files.

#include "Batch.h"
#include "Conversion.h"
#include "Extraction.h"
#include "Input.h"
#include "Listing.h"
#include "Options.h"
#include "Output.h"
#include "Reporter.h"

#include <Errors.h>
#include <Message.h>
#include <OutputFile.h>
#include <TranslatorFormats.h>
#include <TranslatorRoster.h>

#include <limits.h>
#include <set>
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

// Identifies each file and lists it, plain or as JSON; the lines of a file that fails go to
// standard error (and its object, with --json, into the array).
int identify_files(BTranslatorRoster& roster, const Options& options, Reporter& reporter)
{
    int result = kExitOK;
    bool first = true;
    if (options.json)
        printf("[\n");
    auto failed = [&](const std::string& file, const std::string& words, status_t status) {
        if (options.json)
            printf("%s%s", first ? "" : ",\n", failure_json(file, words, status).c_str());
        first = false;
        result = kExitFailed;
    };
    for (const std::string& file : options.files) {
        Input input;
        Failure failure;
        status_t status = open_input(file, input, failure);
        if (status != B_OK) {
            reporter.Failed(file, failure, status);
            failed(file,
                failure.explained ? failure.what : failure.what + ": " + status_description(status),
                status);
            continue;
        }
        Identified identified;
        identified.file = file;
        ImageRequest request = options.request;
        status = identify_input(roster, input, request, identified.info, identified.report);
        if (status != B_OK && input.ReadError() != B_OK) {
            reporter.Error(file, "cannot read", input.ReadError());
            failed(file, std::string("cannot read: ") + status_description(input.ReadError()),
                input.ReadError());
            continue;
        }
        if (status != B_OK) {
            reporter.Explained(file, kUnrecognisedText, status);
            failed(file, kUnrecognisedText, status);
            continue;
        }
        // An image the file lacks fails as the translation of it would; one named by its size
        // is described as the one chosen.
        std::string words;
        status = settle_request(request, identified.report, words);
        if (status == B_OK && options.request.NamesSize())
            status = identify_input(roster, input, request, identified.info, identified.report);
        if (status != B_OK) {
            reporter.Explained(file, words, status);
            failed(file, words, status);
            continue;
        }
        const char* name = "?";
        (void)roster.GetTranslatorInfo(identified.info.translator, &name, NULL, NULL);
        identified.translator = name;
        if (options.json)
            printf("%s%s", first ? "" : ",\n", listing_json(identified).c_str());
        else
            fputs(listing_text(identified).c_str(), stdout);
        first = false;
    }
    if (options.json)
        printf("%s]\n", first ? "" : "\n");
    return result;
}

// "bits, cur, ico, png": the types some loaded translator writes, by their extensions.
std::string writable_types(const BTranslatorRoster& roster)
{
    std::set<std::string> names;
    for (int32 i = 0; i < roster.CountTranslators(); i++) {
        const translation_format* formats = NULL;
        int32 count = 0;
        if (roster.GetOutputFormats(roster.TranslatorIDAt(i), &formats, &count) != B_OK)
            continue;
        for (int32 j = 0; j < count; j++) {
            char extension[B_FORMAT_EXTENSION_LENGTH];
            names.insert(BTranslatorRoster::ExtensionFor(formats[j].type, extension));
        }
    }
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text.empty() ? "none" : text;
}

// In a run with -o and no --to, each input's type decides its output's.
const uint32 kTypeByInput = 0xFFFFFFFF;
const uint32 kIconType = 'ICO ';
const uint32 kCursorType = 'CUR ';

// The extension of a path's last component, or an empty text.
std::string extension_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    return path.substr(dot + 1);
}

// The output type: --to, else OUT's extension; 0 after a usage error. A type that no loaded
// translator writes is a usage error that names those that are written.
uint32 output_type(const BTranslatorRoster& roster, const Options& options)
{
    if (!options.toType.empty()) {
        uint32 type = roster.FindFormat(options.toType.c_str());
        if (type == 0) {
            usage_error("unknown output type \"" + options.toType +
                "\"; the types that can be written: " + writable_types(roster));
        } else if (!roster.WritesFormat(type)) {
            usage_error("--to " + options.toType + ": no loaded translator writes " +
                type_code_text(type) +
                "; the types that can be written: " + writable_types(roster));
            type = 0;
        }
        return type;
    }
    // A run with -o: each file its own default, or an icon when sizes are asked for; every
    // image as a PNG.
    if (!options.outputDir.empty()) {
        if (options.request.allImages)
            return 0;
        if (options.request.hotspotGiven)
            return kCursorType;
        return options.request.sizes.empty() ? kTypeByInput : kIconType;
    }
    const std::string& out = options.files[1];
    std::string extension = extension_of(out);
    uint32 type = extension.empty() ? 0 : roster.FindFormatForExtension(extension.c_str());
    if (type == 0) {
        usage_error("cannot tell the output type from \"" + out +
            "\"; name it with --to, one of: " + writable_types(roster));
    } else if (!roster.WritesFormat(type)) {
        usage_error("no loaded translator writes " + type_code_text(type) + " (\"" + out +
            "\"); the types that can be written: " + writable_types(roster));
        type = 0;
    }
    return type;
}

Verbosity verbosity_of(const Options& options)
{
    // Quiet wins when both flags are set.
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
        return identify_files(roster, options, reporter);

    uint32 type = output_type(roster, options);
    bool everyImage = options.request.allImages;
    if (type == 0 && !everyImage)
        return kExitUsage;
    if (!options.request.sizes.empty() && type != 0 && !roster.WritesAtSizes(type)) {
        return usage_error(
            "--sizes: no translator writes " + type_code_text(type) + " at several sizes");
    }
    if (options.request.hotspotGiven && type != kCursorType) {
        return usage_error("--hotspot is only for cursors: name them with --to cur or an OUT "
                           "ending in .cur");
    }
    BOutputFile::RemoveTemporariesOnSignal();
    OutputSettings settings;
    settings.force = options.force;
    int status;
    if (everyImage) {
        status = extract_images(roster, options.files, options.outputDir, type, options.request,
            settings, reporter);
    } else if (!options.outputDir.empty()) {
        status =
            run_batch(roster, options.files, options.outputDir, type == kTypeByInput ? 0 : type,
                options.request, options.jobs, options.memory, settings, reporter);
    } else {
        Conversion conversion{options.files[0], options.files[1], type, options.request};
        status = convert_file(roster, conversion, settings, reporter) ? kExitOK : kExitFailed;
    }
    return reporter.SawMisuse() ? kExitUsage : status;
}
