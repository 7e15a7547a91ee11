// Everything the command says on standard error: error lines of the form
// "translate: FILE: what went wrong (STATUS_NAME)", warnings, the line per file of -v and the
// progress line of a run over many files. Safe to call from several workers at once.
#ifndef TRANSLATE_REPORTER_H
#define TRANSLATE_REPORTER_H

#include <SupportDefs.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

enum class Verbosity { kQuiet, kNormal, kVerbose };

// The words for a file that no loaded translator recognises.
extern const char kUnrecognisedText[];

// A type code as messages show it: 'ICO '.
std::string type_code_text(uint32 type);

// What failed, as an error line tells it: "cannot open" is followed by the status's
// description, an explanation of the command's own stands alone before the status name.
struct Failure {
    std::string what;
    bool explained = false;

    void Set(const std::string& text) { what = text, explained = false; }
    void Explain(const std::string& text) { what = text, explained = true; }
};

class Reporter {
public:
    explicit Reporter(Verbosity verbosity);

    // "translate: FILE: what: Description (NAME)".
    void Error(const std::string& file, const std::string& what, status_t status);
    // "translate: FILE: explanation (NAME)", for a failure that the command explains itself.
    void Explained(const std::string& file, const std::string& explanation, status_t status);
    void Failed(const std::string& file, const Failure& failure, status_t status);
    // An explained failure that the user's options caused for this file (a hotspot outside
    // its image): the run ends as after a usage error.
    void Misused(const std::string& file, const std::string& explanation, status_t status);
    bool SawMisuse() const { return misused; }
    void Warning(const std::string& file, const std::string& what);
    void Converted(const std::string& in, const std::string& out);
    // With -v: "translate: IN -> OUT: copied unchanged, it is 'PNG ' already".
    void Copied(const std::string& in, const std::string& out, const std::string& type);

    // From Capture to EndCapture the lines this thread would say go into lines instead, for
    // a run that tells each file's lines in the files' order although some are told late.
    void Capture(std::vector<std::string>& lines);
    void EndCapture();
    void SayAll(const std::vector<std::string>& lines);

    // A progress line on a terminal, over the given number of files.
    void StartProgress(size_t total);
    void FileDone(bool failed);
    void EndProgress();

private:
    void Say(const std::string& line);
    void DrawProgress(bool force);
    void ClearProgress();

    std::mutex lock;
    Verbosity verbosity;
    bool progressShown = false;
    bool progressDrawn = false;
    size_t total = 0;
    size_t done = 0;
    size_t failed = 0;
    long long lastDrawn = 0;
    std::atomic<bool> misused{false};
};

#endif
