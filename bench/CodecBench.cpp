// Throughput of the icon codec, driven the way the translation library drives it: the real
// Quorven translator's Identify and Translate on memory streams, with nothing but the
// conversion in the timed loop. Every case counts bitmap bytes (width x height x 4) and
// images; memcpy of the same bytes between page-aligned buffers runs in the same program
// as the limit, and after the table one line per case gives its speed as a share of it.
#include <DataIO.h>
#include <TranslatorFormats.h>

#include "BenchImages.h"
#include "Quorven.h"

#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench::Bytes;

const int kDepths[] = {1, 4, 8, 16, 24, 32};
const int kDecodeSizes[] = {16, 32, 48, 255};
const int kEncodeSizes[] = {16, 32, 48};
const uint32 kIconType = 'ICO ';
const int64_t kPassThroughBytes = 1 << 20;

BTranslator* translator()
{
    static BTranslator* shared = [] {
        // The settings file plays no part in a conversion; keep the user's out of it.
        setenv("XDG_CONFIG_HOME", "/nonexistent", 1);
        return make_nth_translator(0, 0, 0);
    }();
    return shared;
}

std::string size_name(int64_t bytes, int side)
{
    return side > 0 ? std::to_string(side) : std::to_string(bytes >> 20) + "MiB";
}

void count(benchmark::State& state, int64_t bitmapBytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * bitmapBytes);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// One conversion outside the timed loop: a failure or an output of the wrong length marks
// the case as failed instead of timing an error path.
bool converts(const Bytes& input, uint32 type, size_t expectedLength)
{
    BMemoryIO source(input.data(), input.size());
    BMallocIO target;
    if (translator()->Translate(&source, NULL, NULL, type, &target) != B_OK)
        return false;
    return expectedLength == 0 || target.BufferLength() == expectedLength;
}

void run_translation(benchmark::State& state, const Bytes& input, uint32 type,
    size_t expectedLength, int64_t bitmapBytes)
{
    if (!converts(input, type, expectedLength)) {
        state.SkipWithError("the conversion fails");
        return;
    }
    for (auto _ : state) {
        BMemoryIO source(input.data(), input.size());
        BMallocIO target;
        status_t status = translator()->Translate(&source, NULL, NULL, type, &target);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(target.Buffer());
    }
    count(state, bitmapBytes);
}

void run_identify(benchmark::State& state, const Bytes& icon, int64_t bitmapBytes)
{
    for (auto _ : state) {
        BMemoryIO source(icon.data(), icon.size());
        translator_info info;
        status_t status = translator()->Identify(&source, NULL, NULL, &info, 0);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(info.name[0]);
    }
    BMemoryIO source(icon.data(), icon.size());
    translator_info info;
    if (translator()->Identify(&source, NULL, NULL, &info, 0) != B_OK)
        state.SkipWithError("the icon is not identified");
    count(state, bitmapBytes);
}

struct FreeDeleter {
    void operator()(void* memory) const { free(memory); }
};

// Page-aligned, so that source and destination never sit 16 bytes apart modulo 4096 as
// back-to-back heap blocks do, which makes glibc's memcpy of 4 KiB or more many times
// slower on some processors.
std::unique_ptr<uint8, FreeDeleter> page_aligned(size_t size)
{
    void* memory = aligned_alloc(4096, (size + 4095) / 4096 * 4096);
    if (memory != NULL)
        memset(memory, 0x5A, size);
    return std::unique_ptr<uint8, FreeDeleter>(static_cast<uint8*>(memory));
}

void run_memcpy(benchmark::State& state, size_t size)
{
    auto from = page_aligned(size);
    auto to = page_aligned(size);
    if (!from || !to) {
        state.SkipWithError("no memory");
        return;
    }
    for (auto _ : state) {
        memcpy(to.get(), from.get(), size);
        benchmark::ClobberMemory();
    }
    count(state, (int64_t)size);
}

// Every case's name in the order it was registered, for the summary.
std::vector<std::string>& registered()
{
    static std::vector<std::string> names;
    return names;
}

void add_case(const std::string& name, std::function<void(benchmark::State&)> run)
{
    registered().push_back(name);
    benchmark::RegisterBenchmark(name.c_str(), [run](benchmark::State& state) { run(state); });
}

void register_cases()
{
    for (int side : kDecodeSizes) {
        for (int depth : kDepths) {
            std::string suffix = "/d" + std::to_string(depth) + "/" + std::to_string(side);
            Bytes icon = bench::icon_file(depth, side);
            int64_t bytes = (int64_t)side * side * 4;
            add_case("identify" + suffix,
                [icon, bytes](benchmark::State& state) { run_identify(state, icon, bytes); });
            add_case("decode" + suffix, [icon, bytes](benchmark::State& state) {
                run_translation(state, icon, B_TRANSLATOR_BITMAP, 32 + (size_t)bytes, bytes);
            });
        }
    }
    for (int side : kEncodeSizes) {
        for (bench::Input input : bench::all_inputs()) {
            std::string name =
                std::string("encode/") + bench::input_name(input) + "/" + std::to_string(side);
            Bytes stream = bench::bitmap_stream(input, side);
            int64_t bytes = (int64_t)side * side * 4;
            add_case(name, [stream, bytes](benchmark::State& state) {
                run_translation(state, stream, kIconType, 0, bytes);
            });
        }
    }
    Bytes passThrough = bench::plain_bitmap_stream(512, (int)(kPassThroughBytes / 2048));
    add_case("passthrough/" + size_name(kPassThroughBytes, 0),
        [passThrough](benchmark::State& state) {
            run_translation(state, passThrough, B_TRANSLATOR_BITMAP, passThrough.size(),
                kPassThroughBytes);
        });
    for (int side : kDecodeSizes) {
        size_t bytes = (size_t)side * side * 4;
        add_case("memcpy/" + std::to_string(side),
            [bytes](benchmark::State& state) { run_memcpy(state, bytes); });
    }
    add_case("memcpy/" + size_name(kPassThroughBytes, 0),
        [](benchmark::State& state) { run_memcpy(state, (size_t)kPassThroughBytes); });
}

double seconds_per_unit(benchmark::TimeUnit unit)
{
    switch (unit) {
    case benchmark::kNanosecond:
        return 1e-9;
    case benchmark::kMicrosecond:
        return 1e-6;
    case benchmark::kMillisecond:
        return 1e-3;
    default:
        return 1;
    }
}

// Keeps every timed run (or, when only aggregates are reported, each case's median), and
// whether any failed, for the summary after the table.
struct Results {
    std::map<std::string, std::vector<double>> seconds;
    bool failed = false;

    void Add(const std::vector<benchmark::BenchmarkReporter::Run>& runs)
    {
        for (const auto& run : runs) {
            if (run.error_occurred) {
                failed = true;
                continue;
            }
            bool timed = run.run_type == benchmark::BenchmarkReporter::Run::RT_Iteration;
            bool median = run.run_type == benchmark::BenchmarkReporter::Run::RT_Aggregate &&
                run.aggregate_name == "median";
            if ((!timed && !median) || run.iterations == 0)
                continue;
            const std::string& name = run.run_name.function_name;
            seconds[name].push_back(run.GetAdjustedRealTime() * seconds_per_unit(run.time_unit));
        }
    }

    double Median(const std::string& name) const
    {
        auto found = seconds.find(name);
        if (found == seconds.end())
            return 0;
        std::vector<double> times = found->second;
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    }
};

template<typename Reporter>
class Collecting : public Reporter {
public:
    template<typename... Options>
    explicit Collecting(Results& results, Options... options)
        : Reporter(options...), results(results)
    {
    }
    void ReportRuns(const std::vector<benchmark::BenchmarkReporter::Run>& runs) override
    {
        results.Add(runs);
        Reporter::ReportRuns(runs);
    }

private:
    Results& results;
};

// The memcpy case that moves as many bytes as the named case counts.
std::string baseline_for(const std::string& name)
{
    if (name.rfind("passthrough/", 0) == 0)
        return "memcpy/" + name.substr(name.find('/') + 1);
    return "memcpy/" + name.substr(name.rfind('/') + 1);
}

// Nothing when no case ran beside its baseline (as when the cases are only listed).
void print_summary(const Results& results, FILE* out)
{
    bool heading = false;
    for (const std::string& name : registered()) {
        if (name.rfind("memcpy/", 0) == 0)
            continue;
        double baseline = results.Median(baseline_for(name));
        double seconds = results.Median(name);
        if (baseline <= 0 || seconds <= 0)
            continue;
        if (!heading)
            fprintf(out, "\nSpeed as a share of memcpy of the same bytes (median of the runs):\n");
        heading = true;
        fprintf(out, "%-24s %8.4f of %s (%.0f ns vs %.0f ns)\n", name.c_str(), baseline / seconds,
            baseline_for(name).c_str(), seconds * 1e9, baseline * 1e9);
    }
}

std::string format_of(int argc, char** argv)
{
    const char* flag = "--benchmark_format=";
    for (int i = 1; i < argc; i++) {
        if (strncmp(argv[i], flag, strlen(flag)) == 0)
            return argv[i] + strlen(flag);
    }
    return "console";
}

} // namespace

int main(int argc, char** argv)
{
    std::string format = format_of(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    register_cases();

    Results results;
    std::unique_ptr<benchmark::BenchmarkReporter> reporter;
    if (format == "json")
        reporter.reset(new Collecting<benchmark::JSONReporter>(results));
    else
        reporter.reset(new Collecting<benchmark::ConsoleReporter>(results,
            isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Color
                                  : benchmark::ConsoleReporter::OO_None));
    benchmark::RunSpecifiedBenchmarks(reporter.get());
    // JSON on the standard output stays JSON; the summary then goes to the error stream.
    print_summary(results, format == "json" ? stderr : stdout);
    benchmark::Shutdown();
    return results.failed ? 1 : 0;
}
