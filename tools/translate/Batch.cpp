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
#include <deque>
#include <errno.h>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <sched.h>
#include <string.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Converts many inputs into one folder on several threads. run_batch checks the folder, has
// plan_jobs settle every output name and clash on the calling thread, and then lets Workers run
// the list. The workers share that list unchanged and draw indexes from an atomic counter, so no
// lock is needed to hand out work. A failed file is counted and the rest go on; the count decides
// the exit status once all threads have joined.
int processor_count()
{
    // The affinity mask comes first because a process may be confined to fewer processors than are
    // online: bound to 2 of 16, it gets 2. If neither source answers, the result is 1.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? (int)online : 1;
}

// The outputs written and not yet in place, in groups whose data is flushed to the disk at
// once (BOutputFile::CommitTogether) rather than file by file. A group is full at its count
// or when its bytes reach the memory budget; one worker at a time flushes the full groups,
// after its conversion, while the others convert. A worker that fills a group while another
// waits to be flushed waits for it to be taken, so that no more than three groups are held
// at once: one being flushed, one waiting, one filling.
class HeldOutputs : public OutputGroup {
public:
    HeldOutputs(size_t groupSize, uint64 groupBytes, BOutputFolders& folders, Reporter& reporter)
        : groupSize(groupSize), groupBytes(groupBytes), folders(folders), reporter(reporter)
    {
    }

    void Hold(std::unique_ptr<Output> output, std::function<void()> placed) override
    {
        off_t size = 0;
        if (output->Stream()->GetSize(&size) != B_OK || size < 0)
            size = 0;
        std::unique_lock<std::mutex> guard(lock);
        filling.push_back(Held{std::move(output), std::move(placed)});
        fillingOutputs++;
        fillingBytes += (uint64)size;
        if (fillingOutputs < groupSize && fillingBytes < groupBytes)
            return;
        taken.wait(guard, [this] { return full.empty(); });
        // Another worker that waited too may have passed the group on meanwhile.
        if (fillingOutputs < groupSize && fillingBytes < groupBytes)
            return;
        full.push_back(std::move(filling));
        filling.clear();
        fillingOutputs = 0;
        fillingBytes = 0;
    }

    // Whether some output waits for its group: lines told now would come before its own.
    bool Holds()
    {
        std::lock_guard<std::mutex> guard(lock);
        return !filling.empty() || !full.empty() || flushing;
    }

    // Keeps a file's lines until the outputs held before it have been told.
    void TellInTurn(std::vector<std::string> lines)
    {
        std::lock_guard<std::mutex> guard(lock);
        filling.push_back(Held{nullptr, [this, lines] { reporter.SayAll(lines); }});
    }

    // Flushes the full groups unless another worker is flushing them.
    void FlushFull()
    {
        std::unique_lock<std::mutex> guard(lock);
        if (flushing)
            return;
        while (!full.empty()) {
            std::vector<Held> group = std::move(full.front());
            full.pop_front();
            flushing = true;
            taken.notify_all();
            guard.unlock();
            Commit(group);
            guard.lock();
            flushing = false;
        }
    }

    // Flushes every output still held, the last group whether full or not.
    void FlushAll()
    {
        FlushFull();
        std::vector<Held> group;
        {
            std::lock_guard<std::mutex> guard(lock);
            group.swap(filling);
            fillingOutputs = 0;
            fillingBytes = 0;
        }
        Commit(group);
    }

    size_t Failures() const { return failures.load(); }

private:
    typedef HeldOutput Held;

    void Commit(std::vector<Held>& group)
    {
        commit_held(group, folders, [this](Held& held, status_t status) { Tell(held, status); });
    }

    void Tell(Held& held, status_t status)
    {
        // Lines told in their turn belong to a file counted already.
        if (!held.output || status == B_OK) {
            held.placed();
        } else {
            Failure failure;
            held.output->DescribeFailure(failure);
            reporter.Failed(held.output->Name(), failure, status);
            failures++;
        }
        if (held.output)
            reporter.FileDone(status != B_OK);
    }

    const size_t groupSize;
    const uint64 groupBytes;
    BOutputFolders& folders;
    Reporter& reporter;
    std::mutex lock;
    std::vector<Held> filling;
    size_t fillingOutputs = 0;
    uint64 fillingBytes = 0;
    std::deque<std::vector<Held>> full;
    bool flushing = false;
    std::condition_variable taken; // a full group was taken to be flushed
    std::atomic<size_t> failures{0};
};

// The lines this thread says while it lives go into lines.
class Captured {
public:
    Captured(Reporter& reporter, std::vector<std::string>& lines) : reporter(reporter)
    {
        reporter.Capture(lines);
    }
    ~Captured() { reporter.EndCapture(); }

private:
    Reporter& reporter;
};

class Workers {
public:
    Workers(BTranslatorRoster& roster, const std::vector<Job>& jobs, const OutputSettings& settings,
        MemoryBudget& memory, HeldOutputs& held, bool ordered, Reporter& reporter)
        : roster(roster), jobs(jobs), settings(settings), memory(memory), held(held),
          ordered(ordered), reporter(reporter)
    {
    }

    void Run(int count)
    {
        std::vector<std::thread> threads;
        // Starts one thread fewer than count, as the calling thread works too; with a count of 0
        // or 1 it works alone.
        for (int i = 1; i < count; i++)
            threads.emplace_back([this] { Work(); });
        Work();
        // Failures is final only after these joins.
        for (std::thread& thread : threads)
            thread.join();
    }

    size_t Failures() const { return failures.load(); }

private:
    void Work()
    {
        for (size_t index = next++; index < jobs.size(); index = next++) {
            // A file whose output the group holds is told when the group is flushed.
            if (!ConvertInTurn(jobs[index])) {
                failures++;
                reporter.FileDone(true);
            }
            held.FlushFull();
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
        // Large images wait until the memory they need is free, so fewer run at a time. A
        // file is opened and identified once, for that and for its conversion; anything else
        // is read only when its turn comes (a pipe read now would be gone for the run).
        struct stat info;
        if (stat(job.conversion.in.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            MemoryBudget::Share share(memory, conversion_memory(roster, job.conversion));
            return convert_file(roster, job.conversion, settings, reporter);
        }
        Input input;
        Failure failure;
        status_t status = open_input(job.conversion.in, input, failure);
        if (status != B_OK) {
            reporter.Failed(job.conversion.in, failure, status);
            return false;
        }
        Identification identified;
        identify_for(roster, input, job.conversion.request, identified);
        MemoryBudget::Share share(memory, identified_memory(identified, *input.stream));
        return convert_input(roster, input, job.conversion, settings, reporter, &identified);
    }

    // One worker tells the files in their order: the lines of a file converted while outputs
    // before it wait for their group wait with them.
    bool ConvertInTurn(const Job& job)
    {
        if (!ordered || !held.Holds())
            return Convert(job);
        std::vector<std::string> lines;
        bool ok;
        {
            Captured captured(reporter, lines);
            ok = Convert(job);
        }
        if (!lines.empty())
            held.TellInTurn(std::move(lines));
        return ok;
    }

    BTranslatorRoster& roster;
    const std::vector<Job>& jobs;
    const OutputSettings& settings;
    MemoryBudget& memory;
    HeldOutputs& held;
    const bool ordered;
    Reporter& reporter;
    std::atomic<size_t> next{0};
    std::atomic<size_t> failures{0};
};

// As many files in a group as may be held, in groups of about one size: the last no smaller
// than the others need be.
size_t group_size(size_t files, size_t limit)
{
    if (files == 0)
        return 1;
    size_t groups = (files + limit - 1) / limit;
    return (files + groups - 1) / groups;
}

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
    // Stops at one character, so "/" survives here, becomes empty after the slash is cut, and ends
    // up as "output".
    while (leaf.size() > 1 && leaf.back() == '/')
        leaf.pop_back();
    size_t slash = leaf.rfind('/');
    if (slash != std::string::npos)
        leaf = leaf.substr(slash + 1);
    size_t dot = leaf.rfind('.');
    // A leading dot starts a hidden name, not an extension.
    if (dot != std::string::npos && dot > 0)
        leaf = leaf.substr(0, dot);
    // ".." arrives here as ".", since its second dot was taken for an extension.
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

bool is_output_folder(const std::string& directory, Reporter& reporter)
{
    struct stat info;
    if (stat(directory.c_str(), &info) != 0) {
        reporter.Error(directory, "cannot write into", status_from_errno(errno));
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        reporter.Error(directory, "cannot write into", B_NOT_A_DIRECTORY);
        return false;
    }
    return true;
}

int run_batch(BTranslatorRoster& roster, const std::vector<std::string>& inputs,
    const std::string& directory, uint32 type, const ImageRequest& request, int jobs,
    uint64 memoryBudget, const OutputSettings& settings, Reporter& reporter)
{
    if (!is_output_folder(directory, reporter))
        return kExitFailed;
    std::vector<Job> planned = plan_jobs(roster, inputs, directory, type, request);
    if (refuse_overwritten_inputs(planned, reporter))
        return kExitFailed;
    int workers = jobs > 0 ? jobs : processor_count();
    if (workers > kMaxJobs)
        workers = kMaxJobs;
    if ((size_t)workers > planned.size())
        workers = (int)planned.size();

    reporter.StartProgress(planned.size());
    uint64 budget = memoryBudget > 0 ? memoryBudget : default_memory_budget();
    MemoryBudget memory(budget);
    // Every output's folder is flushed once, after the last file took its place and before
    // the run ends, instead of once per file.
    BOutputFolders folders;
    // The outputs' data is flushed a group at a time; what a group holds sits in the page
    // cache until then, so its bytes are bounded as the conversions' memory is. Up to three
    // groups are held at once: one being flushed, one waiting, one filling.
    size_t mostHeld = BOutputFile::HeldLimit((size_t)workers);
    HeldOutputs held(group_size(planned.size(), std::max(mostHeld / 3, (size_t)1)), budget, folders,
        reporter);
    OutputSettings batchSettings = settings;
    batchSettings.folders = &folders;
    batchSettings.group = &held;
    // One worker takes the files one after another, in order, and tells them so.
    Workers pool(roster, planned, batchSettings, memory, held, workers == 1, reporter);
    pool.Run(workers);
    held.FlushAll();
    status_t flushed = folders.Flush();
    reporter.EndProgress();
    if (flushed != B_OK)
        reporter.Error(folders.FailedFolder(), "cannot flush the folder", flushed);
    size_t failures = pool.Failures() + held.Failures();
    return failures > 0 || flushed != B_OK ? kExitFailed : kExitOK;
}
