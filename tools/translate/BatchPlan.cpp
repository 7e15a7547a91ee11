// Planning a run over many files: the outputs' names and what they would replace.

#include "BatchPlan.h"

#include "Batch.h"

#include <TranslatorFormats.h>
#include <TranslatorRoster.h>

#include <sys/stat.h>

#include <map>
#include <utility>

namespace {

// Jobs are planned in one pass over the inputs, then the finished list is searched for outputs
// that are also inputs. Outputs are compared with each other by path text, since they may not
// exist yet, but with inputs by device and inode, so another spelling or a link still matches.
typedef std::pair<dev_t, ino_t> FileIdentity;

// The file a name stands for, its links followed as the output is written through them.
bool identity_of(const std::string& path, FileIdentity& identity)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return false;
    identity = FileIdentity(info.st_dev, info.st_ino);
    return true;
}

} // namespace

std::vector<Job> plan_jobs(BTranslatorRoster& roster, const std::vector<std::string>& inputs,
    const std::string& directory, uint32 type, const ImageRequest& request)
{
    // back() needs a non-empty directory; run_batch has already rejected an empty one, as stat
    // fails on it.
    std::string folder = directory.back() == '/' ? directory : directory + "/";
    std::map<std::string, std::string> owners;
    std::vector<Job> jobs;
    for (const std::string& in : inputs) {
        uint32 outType = type != 0 ? type : default_output_type(roster, in);
        char extension[B_FORMAT_EXTENSION_LENGTH];
        BTranslatorRoster::ExtensionFor(outType, extension);
        Job job;
        job.conversion = Conversion{in, folder + output_name_for(in, extension), outType, request};
        // emplace keeps the first owner: a/x.bmp, b/x.gif and c/x.bmp going to one type give the
        // last two the clash a/x.bmp. They stay in the list, so that Convert reports them as
        // failures.
        auto owner = owners.emplace(job.conversion.out, in);
        if (!owner.second)
            job.clash = owner.first->second;
        jobs.push_back(job);
    }
    return jobs;
}

std::vector<OverwrittenInput> find_overwritten_inputs(const std::vector<Job>& jobs)
{
    // Every input is gathered before an output is checked, because an output may replace an input
    // that comes later in the list.
    std::map<FileIdentity, std::string> inputs;
    for (const Job& job : jobs) {
        FileIdentity identity;
        if (identity_of(job.conversion.in, identity))
            inputs.emplace(identity, job.conversion.in);
    }
    std::vector<OverwrittenInput> found;
    for (const Job& job : jobs) {
        FileIdentity identity;
        // A clashing job is never written, and an output that does not exist yet has nothing to
        // replace.
        if (!job.clash.empty() || !identity_of(job.conversion.out, identity))
            continue;
        auto input = inputs.find(identity);
        if (input != inputs.end())
            found.push_back(OverwrittenInput{job.conversion.in, job.conversion.out, input->second});
    }
    return found;
}
