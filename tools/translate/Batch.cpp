// The run over many files. The workers share the roster: a translator keeps the working
// state of each call in locals, and its settings store takes its own lock.

#include "Batch.h"

#include "BatchPlan.h"
#include "Conversion.h"
#include "Input.h"
#include "MemoryBudget.h"
#include "Options.h"
#include "Output.h"
#include "Reporter.h"

#include <Errors.h>
#include <TranslatorFormats.h>
#include <TranslatorRoster.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <errno.h>
#include <mutex>
#include <sched.h>
#include <string.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

const int kThreadsPerWorker = 4;

int processor_count()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? (int)online : 1;
}

// The turns at the processors: as many conversions run at once as there are turns, however
// many more threads wait on the disk for their outputs to be flushed.
class Turns : public DiskWait {
public:
    explicit Turns(int count) : free(count) {}

    void Take()
    {
        std::unique_lock<std::mutex> guard(lock);
        given.wait(guard, [this] { return free > 0; });
        free--;
    }

    void Give()
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            free++;
        }
        given.notify_one();
    }

    void Start() override { Give(); }
    void End() override { Take(); }

private:
    std::mutex lock;
    std::condition_variable given;
    int free;
};

class Workers {
public:
    Workers(BTranslatorRoster& roster, const std::vector<Job>& jobs, const OutputSettings& settings,
        MemoryBudget& memory, Turns& turns, Reporter& reporter)
        : roster(roster), jobs(jobs), settings(settings), memory(memory), turns(turns),
          reporter(reporter)
    {
    }

    void Run(int count)
    {
        std::vector<std::thread> threads;
        for (int i = 1; i < count; i++)
            threads.emplace_back([this] { Work(); });
        Work();
        for (std::thread& thread : threads)
            thread.join();
    }

    size_t Failures() const { return failures.load(); }

private:
    void Work()
    {
        for (size_t index = next++; index < jobs.size(); index = next++) {
            bool ok = Convert(jobs[index]);
            failures += !ok;
            reporter.FileDone(!ok);
        }
    }

    bool Convert(const Job& job)
    {
        if (!job.clash.empty()) {
            reporter.Explained(job.conversion.in,
                "its output " + job.conversion.out + " is already the output of " + job.clash,
                B_FILE_EXISTS);
            return false;
        }
        // Large images wait until the memory they need is free, so fewer run at a time.
        MemoryBudget::Share share(memory, conversion_memory(roster, job.conversion));
        // Taken with the memory held, never waited for while holding a turn.
        turns.Take();
        bool ok = convert_file(roster, job.conversion, settings, reporter);
        turns.Give();
        return ok;
    }

    BTranslatorRoster& roster;
    const std::vector<Job>& jobs;
    const OutputSettings& settings;
    MemoryBudget& memory;
    Turns& turns;
    Reporter& reporter;
    std::atomic<size_t> next{0};
    std::atomic<size_t> failures{0};
};

} // namespace

uint32 default_output_type(BTranslatorRoster& roster, const std::string& in)
{
    const uint32 kIconType = 'ICO ', kPNGType = 'PNG ';
    // Only a file is looked into beforehand: a pipe read now would be gone for the run.
    struct stat info;
    uint32 inType = 0;
    Input input;
    Failure failure;
    if (stat(in.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        open_input(in, input, failure) == B_OK) {
        translator_info found;
        memset(&found, 0, sizeof(found));
        if (roster.Identify(input.stream.get(), NULL, &found) == B_OK)
            inType = found.type;
    }
    uint32 wanted = inType == kPNGType ? kIconType : kPNGType;
    return roster.WritesFormat(wanted) ? wanted : (uint32)B_TRANSLATOR_BITMAP;
}

std::string output_name_for(const std::string& in, const std::string& extension)
{
    std::string leaf = in;
    while (leaf.size() > 1 && leaf.back() == '/')
        leaf.pop_back();
    size_t slash = leaf.rfind('/');
    if (slash != std::string::npos)
        leaf = leaf.substr(slash + 1);
    size_t dot = leaf.rfind('.');
    // A leading dot starts a hidden name, not an extension.
    if (dot != std::string::npos && dot > 0)
        leaf = leaf.substr(0, dot);
    if (leaf.empty() || leaf == "." || leaf == "/")
        leaf = "output";
    return leaf + "." + extension;
}

namespace {

// Tells each output that would replace an input of the run; true when there is one, and
// then nothing is translated.
bool refuse_overwritten_inputs(const std::vector<Job>& jobs, Reporter& reporter)
{
    std::vector<OverwrittenInput> overwritten = find_overwritten_inputs(jobs);
    for (const OverwrittenInput& found : overwritten) {
        std::string replaced = found.input == found.in ? "it" : "the input " + found.input;
        reporter.Explained(found.in,
            "its output " + found.out + " would replace " + replaced + ", so nothing is translated",
            B_NOT_ALLOWED);
    }
    return !overwritten.empty();
}

} // namespace

int run_batch(BTranslatorRoster& roster, const std::vector<std::string>& inputs,
    const std::string& directory, uint32 type, const ImageRequest& request, int jobs,
    uint64 memoryBudget, const OutputSettings& settings, Reporter& reporter)
{
    struct stat info;
    if (stat(directory.c_str(), &info) != 0) {
        reporter.Error(directory, "cannot write into", status_from_errno(errno));
        return kExitFailed;
    }
    if (!S_ISDIR(info.st_mode)) {
        reporter.Error(directory, "cannot write into", B_NOT_A_DIRECTORY);
        return kExitFailed;
    }
    std::vector<Job> planned = plan_jobs(roster, inputs, directory, type, request);
    if (refuse_overwritten_inputs(planned, reporter))
        return kExitFailed;
    int workers = jobs > 0 ? jobs : processor_count();
    if (workers > kMaxJobs)
        workers = kMaxJobs;
    if ((size_t)workers > planned.size())
        workers = (int)planned.size();

    reporter.StartProgress(planned.size());
    MemoryBudget memory(memoryBudget > 0 ? memoryBudget : default_memory_budget());
    // Every output's folder is flushed once, after the last file took its place and before
    // the run ends, instead of once per file.
    BOutputFolders folders;
    // A worker whose output is being flushed lets another convert: the threads outnumber
    // the workers, the turns at the processors do not. One worker takes the files one after
    // another, in order.
    Turns turns(workers);
    OutputSettings batchSettings = settings;
    batchSettings.folders = &folders;
    batchSettings.diskWait = &turns;
    Workers pool(roster, planned, batchSettings, memory, turns, reporter);
    // No more threads than -j allows workers: each may hold a temporary file that a signal
    // must be able to remove.
    int threads = workers == 1 ? 1 : std::min(workers * kThreadsPerWorker, kMaxJobs);
    pool.Run((int)std::min((size_t)threads, planned.size()));
    status_t flushed = folders.Flush();
    reporter.EndProgress();
    if (flushed != B_OK)
        reporter.Error(folders.FailedFolder(), "cannot flush the folder", flushed);
    return pool.Failures() > 0 || flushed != B_OK ? kExitFailed : kExitOK;
}
