// Planning and running the conversions of --image all, one input after the other.

#include "Extraction.h"

#include "Batch.h"
#include "BatchPlan.h"
#include "Conversion.h"
#include "ImageReport.h"
#include "Input.h"
#include "Options.h"
#include "Output.h"
#include "Reporter.h"

#include <Errors.h>
#include <OutputFile.h>
#include <TranslatorFormats.h>
#include <TranslatorRoster.h>

#include <algorithm>
#include <ctype.h>
#include <errno.h>
#include <map>
#include <string.h>
#include <sys/stat.h>

namespace {

const uint32 kIconType = 'ICO ', kCursorType = 'CUR ', kPNGType = 'PNG ';

bool is_icon_type(uint32 type)
{
    return type == kIconType || type == kCursorType;
}

// A group's name as part of a file name: letters, digits, '.', '-' and '_' as they are, any
// other byte '_', at most 64 of them.
std::string name_part(const std::string& name)
{
    std::string part;
    for (unsigned char c : name.substr(0, 64))
        part += isalnum(c) || c == '.' || c == '-' || c == '_' ? (char)c : '_';
    return part;
}

// The output of in in folder with suffix before the extension of type: "DIR/app-2-32x32.png".
std::string output_path(const std::string& folder, const std::string& in, const std::string& suffix,
    uint32 type)
{
    char extension[B_FORMAT_EXTENSION_LENGTH];
    BTranslatorRoster::ExtensionFor(type, extension);
    std::string name = output_name_for(in, extension);
    name.insert(name.size() - strlen(extension) - 1, suffix);
    return folder + name;
}

// One conversion per group of a program, each of the group's own kind.
void plan_groups(const std::string& folder, const std::string& in, const ImageReport& report,
    const ImageRequest& request, std::vector<Conversion>& plan)
{
    for (size_t g = 0; g < report.groups.size(); g++) {
        if (request.group >= 0 && (int32)g != request.group)
            continue;
        const ReportedGroup& group = report.groups[g];
        uint32 type = group.kind == kCursorType ? kCursorType : kIconType;
        std::string identity = group.id >= 0 ? std::to_string(group.id) : name_part(group.name);
        ImageRequest one = request;
        one.allImages = false;
        one.group = (int32)g;
        plan.push_back(Conversion{in,
            output_path(folder, in, "-" + std::to_string(g) + "-" + identity, type), type, one});
    }
}

// One conversion per image (of the group asked for), as type; an icon or cursor output
// takes each image's own kind, a cursor where the report gives a hotspot. An image of an icon
// or cursor that becomes a file of the input's own type is remade alone at its own size, since
// the roster makes no file over into its own type.
void plan_images(const std::string& folder, const std::string& in, const ImageReport& report,
    uint32 inputType, uint32 type, const ImageRequest& request, std::vector<Conversion>& plan)
{
    // A file that reports no images (a program without icons) is converted once, whole, so
    // that its translator says why it gives none.
    int32 count = report.counted && report.count == 0 ? 1 : report.count;
    for (int32 i = 0; i < count; i++) {
        bool described = i < (int32)report.images.size();
        const ReportedImage* image = described ? &report.images[i] : NULL;
        if (request.group >= 0 && image != NULL && image->group != request.group)
            continue;
        uint32 imageType = type;
        if (is_icon_type(type) && image != NULL)
            imageType = image->IsCursor() ? kCursorType : kIconType;
        std::string suffix = "-" + std::to_string(i);
        if (image != NULL)
            suffix += "-" + size_text(image->width, image->height);
        ImageRequest one = request;
        one.allImages = false;
        // A file that reports no images is one image: it is converted (or copied) whole.
        if (report.counted && report.count > 0)
            one.image = i;
        if (imageType == inputType && image != NULL && one.sizes.empty())
            one.sizes.push_back(std::min(256, std::max(image->width, image->height)));
        plan.push_back(Conversion{in, output_path(folder, in, suffix, imageType), imageType, one});
    }
}

// The images of one input, written whole and held, to be flushed together and put in
// place once its last image is written (or when as many are held as may be).
class ImageOutputs : public OutputGroup {
public:
    ImageOutputs(BOutputFolders& folders, Reporter& reporter)
        : folders(folders), reporter(reporter), limit(BOutputFile::HeldLimit(0))
    {
    }

    void Hold(std::unique_ptr<Output> output, std::function<void()> placed) override
    {
        held.push_back(HeldOutput{std::move(output), std::move(placed)});
        if (held.size() >= limit)
            Place();
    }

    // False when an image held since the last call could not be put in place.
    bool PlaceAll()
    {
        Place();
        bool placedAll = !failed;
        failed = false;
        return placedAll;
    }

private:
    void Place()
    {
        commit_held(held, folders, [this](HeldOutput& image, status_t status) {
            if (status == B_OK) {
                image.placed();
                return;
            }
            Failure failure;
            image.output->DescribeFailure(failure);
            reporter.Failed(image.output->Name(), failure, status);
            failed = true;
        });
    }

    BOutputFolders& folders;
    Reporter& reporter;
    const size_t limit;
    std::vector<HeldOutput> held;
    bool failed = false;
};

class Extraction {
public:
    Extraction(BTranslatorRoster& roster, const std::vector<std::string>& inputs,
        const std::string& directory, uint32 type, const ImageRequest& request,
        const OutputSettings& settings, ImageOutputs& images, Reporter& reporter)
        : roster(roster), inputs(inputs),
          folder(directory.back() == '/' ? directory : directory + "/"), type(type),
          request(request), settings(settings), images(images), reporter(reporter)
    {
    }

    // False when the input, or any of its images, failed.
    bool Extract(const std::string& in)
    {
        Input input;
        Failure failure;
        status_t status = open_input(in, input, failure);
        if (status != B_OK) {
            reporter.Failed(in, failure, status);
            return false;
        }
        translator_info info;
        ImageReport report;
        ImageRequest asked = request;
        asked.allImages = false;
        if (identify_input(roster, input, asked, info, report) != B_OK) {
            reporter.Explained(in, kUnrecognisedText, B_NO_TRANSLATOR);
            return false;
        }
        std::string words;
        if (settle_request(asked, report, words) != B_OK) {
            reporter.Explained(in, words, B_BAD_INDEX);
            return false;
        }
        std::vector<Conversion> plan;
        if (is_icon_type(type) && report.grouped)
            plan_groups(folder, in, report, asked, plan);
        else
            plan_images(folder, in, report, info.type, type, asked, plan);
        if (ReplacesAnInput(plan))
            return false;
        bool ok = true;
        for (const Conversion& conversion : plan)
            ok = Convert(input, conversion) && ok;
        ok = images.PlaceAll() && ok;
        return ok;
    }

private:
    // Tells each output of the plan that is, by device and inode, an input of the run; true
    // when there is one, and then none of the plan's images is written.
    bool ReplacesAnInput(const std::vector<Conversion>& plan)
    {
        std::vector<Job> jobs;
        for (const Conversion& conversion : plan)
            jobs.push_back(Job{conversion, ""});
        // The run's other inputs, with no output of their own.
        for (const std::string& other : inputs)
            jobs.push_back(Job{Conversion{other, "", 0, request}, ""});
        std::vector<OverwrittenInput> overwritten = find_overwritten_inputs(jobs);
        for (const OverwrittenInput& found : overwritten) {
            std::string replaced = found.input == found.in ? "it" : "the input " + found.input;
            reporter.Explained(found.in,
                "its output " + found.out + " would replace " + replaced +
                    ", so none of its images is written",
                B_NOT_ALLOWED);
        }
        return !overwritten.empty();
    }

    bool Convert(const Input& input, const Conversion& conversion)
    {
        auto owner = owners.emplace(conversion.out, conversion.in);
        if (!owner.second) {
            reporter.Explained(conversion.in,
                "its output " + conversion.out + " is already the output of " + owner.first->second,
                B_FILE_EXISTS);
            return false;
        }
        return convert_input(roster, input, conversion, settings, reporter);
    }

    BTranslatorRoster& roster;
    const std::vector<std::string>& inputs;
    std::string folder;
    uint32 type;
    const ImageRequest& request;
    const OutputSettings& settings;
    ImageOutputs& images; // where the images wait to be put in place
    Reporter& reporter;
    std::map<std::string, std::string> owners; // each output and the input it is of
};

} // namespace

int extract_images(BTranslatorRoster& roster, const std::vector<std::string>& inputs,
    const std::string& directory, uint32 type, const ImageRequest& request,
    const OutputSettings& settings, Reporter& reporter)
{
    if (!is_output_folder(directory, reporter))
        return kExitFailed;
    if (type == 0)
        type = roster.WritesFormat(kPNGType) ? kPNGType : (uint32)B_TRANSLATOR_BITMAP;
    // Each input's images are flushed together, as a group of a run with -o is, and the
    // folder once, after the last image took its place.
    BOutputFolders folders;
    ImageOutputs images(folders, reporter);
    OutputSettings extractionSettings = settings;
    extractionSettings.folders = &folders;
    extractionSettings.group = &images;
    Extraction extraction(roster, inputs, directory, type, request, extractionSettings, images,
        reporter);
    reporter.StartProgress(inputs.size());
    bool ok = true;
    for (const std::string& in : inputs) {
        bool extracted = extraction.Extract(in);
        reporter.FileDone(!extracted);
        ok = extracted && ok;
    }
    status_t flushed = folders.Flush();
    reporter.EndProgress();
    if (flushed != B_OK)
        reporter.Error(folders.FailedFolder(), "cannot flush the folder", flushed);
    return ok && flushed == B_OK ? kExitOK : kExitFailed;
}
