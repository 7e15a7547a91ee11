// The command's messages and its progress line.

#include "Reporter.h"

#include <TranslatorRoster.h>

#include <stdio.h>
#include <time.h>
#include <unistd.h>

namespace {

// Where this thread's lines go while it captures them.
thread_local std::vector<std::string>* tCaptured = nullptr;

// The progress line is redrawn at most this often.
const long long kRedrawNanoseconds = 100 * 1000 * 1000;

// Reads the monotonic clock, so setting the system time neither stalls the progress line nor
// hurries it. The seconds are widened before the multiplication, which would overflow a 32-bit
// type.
long long now_nanoseconds()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000000000 + now.tv_nsec;
}

// The name of a status, or its code in hexadecimal when it has none.
std::string status_label_name(status_t status)
{
    char code[16];
    return status_name_or_code(status, code);
}

// The description and the name of a status, as messages show it: "Bad value (B_BAD_VALUE)".
std::string status_label(status_t status)
{
    return std::string(status_description(status)) + " (" + status_label_name(status) + ")";
}

} // namespace

// The text is returned as a string of its own, so it outlives the local buffer.
std::string type_code_text(uint32 type)
{
    char text[B_TYPE_CODE_TEXT_LENGTH];
    return BTranslatorRoster::TypeCodeText(type, text);
}

const char kUnrecognisedText[] = "no loaded translator recognises this file";

Reporter::Reporter(Verbosity verbosity) : verbosity(verbosity) {}

// Redirects this thread's lines only; other threads go on printing. The vector must live until
// EndCapture, as just its address is kept.
void Reporter::Capture(std::vector<std::string>& lines)
{
    tCaptured = &lines;
}

void Reporter::EndCapture()
{
    tCaptured = nullptr;
}

// Prints captured lines later, each under its own lock. A thread that is still capturing only adds
// them to its own capture.
void Reporter::SayAll(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        Say(line);
}

// Adds no newline, so the line must bring one. The progress line has none at its end, so it is
// erased first and redrawn below the message, all under one lock.
void Reporter::Say(const std::string& line)
{
    if (tCaptured != nullptr) {
        tCaptured->push_back(line);
        return;
    }
    std::lock_guard<std::mutex> guard(lock);
    ClearProgress();
    fputs(line.c_str(), stderr);
    DrawProgress(true);
}

void Reporter::Error(const std::string& file, const std::string& what, status_t status)
{
    Say("translate: " + file + ": " + what + ": " + status_label(status) + "\n");
}

void Reporter::Explained(const std::string& file, const std::string& explanation, status_t status)
{
    Say("translate: " + file + ": " + explanation + " (" + status_label_name(status) + ")\n");
}

// The flag is set at once, even when the line itself is only captured.
void Reporter::Misused(const std::string& file, const std::string& explanation, status_t status)
{
    misused = true;
    Explained(file, explanation, status);
}

void Reporter::Failed(const std::string& file, const Failure& failure, status_t status)
{
    if (failure.explained)
        Explained(file, failure.what, status);
    else
        Error(file, failure.what, status);
}

void Reporter::Warning(const std::string& file, const std::string& what)
{
    if (verbosity != Verbosity::kQuiet)
        Say("translate: " + file + ": warning: " + what + "\n");
}

void Reporter::Converted(const std::string& in, const std::string& out)
{
    if (verbosity == Verbosity::kVerbose)
        Say("translate: " + in + " -> " + out + "\n");
}

void Reporter::Copied(const std::string& in, const std::string& out, const std::string& type)
{
    if (verbosity == Verbosity::kVerbose)
        Say("translate: " + in + " -> " + out + ": copied unchanged, it is " + type + " already\n");
}

void Reporter::StartProgress(size_t files)
{
    std::lock_guard<std::mutex> guard(lock);
    total = files;
    done = 0;
    failed = 0;
    // Only a terminal gets the line, since its control sequences would litter a file or a pipe.
    progressShown = verbosity != Verbosity::kQuiet && isatty(STDERR_FILENO);
    DrawProgress(true);
}

void Reporter::FileDone(bool fileFailed)
{
    std::lock_guard<std::mutex> guard(lock);
    done++;
    failed += fileFailed;
    // The last file forces a redraw; otherwise a finish within 100 ms of the previous one would
    // leave an old count.
    DrawProgress(done == total);
}

void Reporter::EndProgress()
{
    std::lock_guard<std::mutex> guard(lock);
    ClearProgress();
    // Keeps later messages from drawing the line again.
    progressShown = false;
    fflush(stderr);
}

// The caller holds the lock, which is not recursive, so neither this nor ClearProgress takes it. A
// skipped redraw loses nothing: the counts are kept, and the next one shows them.
void Reporter::DrawProgress(bool force)
{
    if (!progressShown)
        return;
    long long now = now_nanoseconds();
    if (!force && progressDrawn && now - lastDrawn < kRedrawNanoseconds)
        return;
    lastDrawn = now;
    fprintf(stderr, "\r\033[Ktranslate: %zu/%zu files", done, total);
    if (failed > 0)
        fprintf(stderr, ", %zu failed", failed);
    fflush(stderr);
    progressDrawn = true;
}

void Reporter::ClearProgress()
{
    // Writes nothing when no line is on the screen, so redirected errors stay free of control
    // sequences.
    if (!progressDrawn)
        return;
    fputs("\r\033[K", stderr);
    progressDrawn = false;
}
