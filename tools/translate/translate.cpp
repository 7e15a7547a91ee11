// translate: loads translator add-ons the way the translation library does and uses them
// to list, identify and convert files.

#include <ByteOrder.h>
#include <DataIO.h>
#include <File.h>
#include <Message.h>
#include <Translator.h>
#include <TranslatorFormats.h>
#include <TranslatorRoster.h>

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <math.h>
#include <memory>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs a command-line tool that lists the loaded translators, identifies files or converts one
// file into another. The main function parses the arguments into an Options value, loads the
// add-ons into one BTranslatorRoster and passes that roster to the routine for the chosen mode.
// Loading comes before the mode runs, since output types can be looked up in the translators' own
// format tables. Inputs are wrapped as positioned streams, and a converted file is built under a
// temporary name and renamed when finished. Functions report failure through status_t values or
// exit statuses, and messages go to standard error.
const char kUsage[] =
    "Usage:\n"
    "  translate [--addons DIR]... --list\n"
    "  translate [--addons DIR]... --identify FILE...\n"
    "  translate [--addons DIR]... [--to TYPE] IN OUT\n"
    "\n"
    "Loads every translator add-on in the add-on directories and uses the translators\n"
    "they hand out.\n"
    "\n"
    "  --list            every loaded translator: name, info text, version (as three\n"
    "                    numbers and as the raw value), input and output formats\n"
    "  --identify FILE   for each FILE, the translator that recognises it best and what\n"
    "                    it reports (type, group, quality, capability, name, MIME)\n"
    "  IN OUT            translates IN into OUT. OUT is written to a temporary file in\n"
    "                    its folder and renamed into place only when the translation\n"
    "                    succeeds, so a failure never leaves a partial or clobbered OUT.\n"
    "                    IN may be - for standard input, OUT - for standard output.\n"
    "  --to TYPE         the output format: a four-character type code (bits, 'ICO ';\n"
    "                    trailing spaces may be left out), a MIME type or a format name\n"
    "                    from the translators' tables. Without --to, OUT's extension\n"
    "                    decides: .bits, .ico, .png.\n"
    "  --addons DIR      an add-on directory or file (repeatable). Without it the\n"
    "                    colon-separated TRANSLATOR_PATH is used, else the folder\n"
    "                    translators/ beside the folder of this program.\n"
    "  --help            this text\n"
    "\n"
    "Exit status: 0 on success, 1 when a file could not be identified or translated,\n"
    "2 for usage errors.\n";

enum { kExitOK = 0, kExitFailed = 1, kExitUsage = 2 };

// What parse_options hands to the rest of the program. Once parsing has succeeded, list and
// identify are not both set, files is empty for list, holds at least one name for identify, and
// holds exactly IN and OUT when neither flag is set.
struct Options {
    // Left empty when no --addons was given, which makes addon_dirs fall back to the environment
    // and then to the program's own folder.
    std::vector<std::string> addOnDirs;
    bool list = false;
    bool identify = false;
    // Empty means that translate_file takes the type from the output's extension.
    std::string toType;
    std::vector<std::string> files;
};

struct ExtensionType {
    const char* extension;
    uint32 type;
};

// Extensions are stored without the dot and compared without regard to case. The codes are four
// characters wide, so the three-letter ones carry a trailing space, the same padding
// type_from_code produces.
const ExtensionType kExtensionTypes[] = {
    {"bits", B_TRANSLATOR_BITMAP},
    {"ico", 'ICO '},
    {"png", 'PNG '},
};

std::string status_text(status_t status)
{
    // The array lives only in this call; returning it builds a std::string copy first. snprintf
    // cuts a longer text to fit.
    char text[128];
    const char* name = status_name(status);
    if (name != NULL)
        snprintf(text, sizeof(text), "%s (0x%08x)", name, (unsigned)status);
    else
        snprintf(text, sizeof(text), "status %d (0x%08x)", (int)status, (unsigned)status);
    return text;
}

std::string type_text(uint32 code)
{
    std::string text = "'";
    // Takes the highest byte first, so the code reads in its written order: 0x49434F20 gives 'ICO
    // ' with shifts 24, 16, 8 and 0. Bytes that can't be printed show as dots, which keeps the
    // text at four characters between the quotes.
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = char(code >> shift);
        // isprint is undefined for negative values other than EOF, so a char with its top bit set
        // must become unsigned first.
        text += isprint((unsigned char)c) ? c : '.';
    }
    return text + "'";
}

// A 251-byte text field of a translator record, shown even when unterminated.
std::string field_text(const char* field)
{
    return std::string(field, strnlen(field, B_MIME_STRING_LENGTH));
}

// Returns the exit status as well as printing, so that callers can report and leave in one return
// statement.
int usage_error(const char* message)
{
    fprintf(stderr, "translate: %s\n", message);
    fprintf(stderr, "Try 'translate --help' for more information.\n");
    return kExitUsage;
}

std::string executable_dir()
{
    char path[PATH_MAX];
    // readlink adds no terminator, so one byte is held back for the one written below.
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return ".";
    path[length] = '\0';
    char* slash = strrchr(path, '/');
    if (slash == NULL)
        return ".";
    *slash = '\0';
    // For a program directly in the root, such as /translate, cutting at the slash leaves an empty
    // string, which has to become "/" again.
    return path[0] != '\0' ? path : "/";
}

// The three sources replace each other and are not merged: directories from --addons win, then
// TRANSLATOR_PATH, then the default folder. A variable that is set but holds no usable entry, such
// as "::", also ends at the default.
std::vector<std::string> addon_dirs(const Options& options)
{
    if (!options.addOnDirs.empty())
        return options.addOnDirs;
    std::vector<std::string> dirs;
    if (const char* env = getenv("TRANSLATOR_PATH")) {
        std::string all = env;
        size_t start = 0;
        // The <= lets the loop end by itself: after the last entry, end is all.size() and start
        // becomes one more than that. For "a::b" the entries start at 0, 2 and 3; the one at 2 is
        // empty and is skipped.
        while (start <= all.size()) {
            size_t end = all.find(':', start);
            if (end == std::string::npos)
                end = all.size();
            if (end > start)
                dirs.push_back(all.substr(start, end - start));
            start = end + 1;
        }
        if (!dirs.empty())
            return dirs;
    }
    dirs.push_back(executable_dir() + "/../translators");
    return dirs;
}

// A directory that fails gets a message but doesn't stop the others. Only an empty roster at the
// end counts as failure, so one bad entry in a search path leaves the remaining translators
// usable.
bool load_translators(BTranslatorRoster& roster, const Options& options)
{
    std::vector<std::string> dirs = addon_dirs(options);
    for (const std::string& dir : dirs) {
        int32 result = roster.AddTranslators(dir.c_str());
        if (result < 0)
            fprintf(stderr, "translate: cannot read add-on directory %s: %s\n", dir.c_str(),
                status_text(result).c_str());
    }
    if (roster.CountTranslators() > 0)
        return true;
    std::string joined;
    for (const std::string& dir : dirs)
        joined += (joined.empty() ? "" : ":") + dir;
    fprintf(stderr, "translate: no translators found in %s\n", joined.c_str());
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
            type_text(row.type).c_str(), type_text(row.group).c_str(), row.quality,
            row.capability, field_text(row.MIME).c_str(), field_text(row.name).c_str());
    }
}

int list_translators(BTranslatorRoster& roster)
{
    for (int32 i = 0; i < roster.CountTranslators(); i++) {
        BTranslator* translator = roster.TranslatorAt(i);
        // The version packs three numbers: the low four bits, the next four bits, and everything
        // above them. For example 0x123 prints as 1.2.3, followed by the raw value 291.
        int32 version = translator->TranslatorVersion();
        const char* path = roster.AddOnPathFor(roster.TranslatorIDAt(i));
        if (i > 0)
            printf("\n");
        printf("%s\n", translator->TranslatorName());
        printf("  info: %s\n", translator->TranslatorInfo());
        printf("  version: %d.%d.%d (%d, 0x%x)\n", (int)(version >> 8),
            (int)((version >> 4) & 0xF), (int)(version & 0xF), (int)version,
            (unsigned)version);
        if (path != NULL)
            printf("  add-on: %s\n", path);
        // The count starts at zero before each table is requested, so print_formats shows "(none)"
        // if the translator leaves it untouched.
        int32 count = 0;
        const translation_format* formats = translator->InputFormats(&count);
        print_formats("input formats", formats, count);
        count = 0;
        formats = translator->OutputFormats(&count);
        print_formats("output formats", formats, count);
    }
    return kExitOK;
}

// An input as a positioned stream: regular files are read in place, anything else
// (standard input, pipes, devices) is read into memory first.
struct Input {
    // Owns the stream. Returning an Input from open_input moves this ownership to the caller, and
    // the stream is freed when the Input goes out of scope.
    std::unique_ptr<BPositionIO> stream;
    // Callers must check this before using the stream, which may be null or only partly filled
    // when the status isn't B_OK.
    status_t status = B_NO_INIT;
};

// Copies until end of file and leaves the position at the start, ready for a translator to read. A
// read interrupted by a signal is retried. The caller keeps ownership of the descriptor.
status_t read_all(int fd, BMallocIO* into)
{
    char buffer[65536];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return B_IO_ERROR;
        if (got == 0)
            break;
        ssize_t put = into->Write(buffer, got);
        // A negative result is already an error code and is passed on; a short write has no code
        // of its own and is reported as lack of memory.
        if (put != got)
            return put < 0 ? (status_t)put : B_NO_MEMORY;
    }
    // Writing left the position at the end of the data, where a reader would find nothing.
    into->Seek(0, SEEK_SET);
    return B_OK;
}

Input open_input(const std::string& name)
{
    Input input;
    if (name == "-") {
        BMallocIO* memory = new BMallocIO;
        input.stream.reset(memory);
        input.status = read_all(STDIN_FILENO, memory);
        return input;
    }
    struct stat info;
    // Catches pipes and devices, which can't be relied on to seek. Regular files, directories and
    // names that stat can't resolve go on to BFile below, whose InitCheck supplies the status.
    if (stat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
        int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            input.status = B_ENTRY_NOT_FOUND;
            return input;
        }
        BMallocIO* memory = new BMallocIO;
        input.stream.reset(memory);
        input.status = read_all(fd, memory);
        close(fd);
        return input;
    }
    BFile* file = new BFile(name.c_str(), B_READ_ONLY);
    input.stream.reset(file);
    input.status = file->InitCheck();
    return input;
}

// The translator may be null when the roster has none for the reported id; a question mark then
// stands in for its name.
void print_info(const std::string& file, BTranslator* translator, const translator_info& info)
{
    printf("%s: %s\n", file.c_str(), translator != NULL ? translator->TranslatorName() : "?");
    printf("  type %s group %s quality %.2f capability %.2f\n", type_text(info.type).c_str(),
        type_text(info.group).c_str(), info.quality, info.capability);
    printf("  name \"%s\"\n", field_text(info.name).c_str());
    printf("  MIME \"%s\"\n", field_text(info.MIME).c_str());
}

// Goes through all the files even after a failure. One file that can't be opened or recognised
// makes the final result kExitFailed, and later successes don't reset it.
int identify_files(BTranslatorRoster& roster, const std::vector<std::string>& files)
{
    int result = kExitOK;
    for (const std::string& file : files) {
        Input input = open_input(file);
        if (input.status != B_OK) {
            fprintf(stderr, "%s: cannot open: %s\n", file.c_str(),
                status_text(input.status).c_str());
            result = kExitFailed;
            continue;
        }
        translator_info info;
        // Zeroed so that text fields the translator doesn't fill in print as empty strings.
        memset(&info, 0, sizeof(info));
        status_t status = roster.Identify(input.stream.get(), NULL, &info);
        if (status != B_OK) {
            fprintf(stderr, "%s: not recognised: %s\n", file.c_str(),
                status_text(status).c_str());
            result = kExitFailed;
            continue;
        }
        print_info(file, roster.TranslatorFor(info.translator), info);
    }
    return result;
}

bool same_text(const char* field, const std::string& text)
{
    // The comparison stops after B_MIME_STRING_LENGTH characters, so a longer text that agrees up
    // to there would seem equal. The size test rules that out, because such a text can't fit in
    // the field with its terminator.
    return strncasecmp(field, text.c_str(), B_MIME_STRING_LENGTH) == 0 &&
        text.size() < B_MIME_STRING_LENGTH;
}

// A format named by MIME type or name in any translator's output table, else 0.
uint32 type_from_tables(BTranslatorRoster& roster, const std::string& text)
{
    // The first match in roster order wins, and within one translator the first matching row. MIME
    // type and name are both tried on each row.
    for (int32 i = 0; i < roster.CountTranslators(); i++) {
        int32 count = 0;
        const translation_format* formats = roster.TranslatorAt(i)->OutputFormats(&count);
        for (int32 j = 0; formats != NULL && j < count; j++) {
            if (same_text(formats[j].MIME, text) || same_text(formats[j].name, text))
                return formats[j].type;
        }
    }
    return 0;
}

// "ICO" stands for 'ICO ': a type code shorter than four characters ends in spaces.
uint32 type_from_code(const std::string& text)
{
    if (text.empty() || text.size() > 4)
        return 0;
    // Each step moves the earlier characters up a byte and adds the next one, with spaces filling
    // in for missing characters: "ICO" gives 0x49, 0x4943, 0x49434F and finally 0x49434F20.
    uint32 code = 0;
    for (size_t i = 0; i < 4; i++)
        code = code << 8 | (uint8)(i < text.size() ? text[i] : ' ');
    return code;
}

// Returns 0 when there is no known extension. That includes "-", so writing to standard output
// needs --to.
uint32 type_from_extension(const std::string& path)
{
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: in "v1.2/picture" the dot is at 2 and the
    // slash at 4, so the file has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return 0;
    std::string extension = path.substr(dot + 1);
    for (const ExtensionType& entry : kExtensionTypes) {
        if (strcasecmp(entry.extension, extension.c_str()) == 0)
            return entry.type;
    }
    return 0;
}

// The folder part in a form that can be joined with "/" and a name: "a/b" gives "a", "b" gives "."
// and "/b" gives "/".
std::string directory_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string leaf_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A temporary file beside the final output; it takes the place of the output only on success.
class PendingOutput {
public:
    explicit PendingOutput(const std::string& target) : target(target) {}
    // Removes the temporary file unless Commit has cleared its name, so every early return or
    // failed translation cleans up without extra code.
    ~PendingOutput()
    {
        if (!temporary.empty())
            unlink(temporary.c_str());
    }

    status_t Open()
    {
        // The temporary must be in the target's own folder, because rename can't move a file
        // across file systems. For "dir/a.png" the pattern is "dir/.a.png.XXXXXX".
        std::string pattern = directory_of(target) + "/." + leaf_of(target) + ".XXXXXX";
        // mkstemp writes the chosen name over the X characters, so it needs a writable, terminated
        // buffer.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        int fd = mkstemp(name.data());
        if (fd < 0)
            return errno == EACCES ? (status_t)B_PERMISSION_DENIED : (status_t)B_ENTRY_NOT_FOUND;
        // Recorded before the remaining steps, so the destructor also removes the file if SetTo
        // fails.
        temporary = name.data();
        // The mask can be read only by setting it, hence the second call that puts it back.
        // mkstemp creates the file for its owner alone; with a mask of 022 this gives it 0644, as
        // for an ordinarily created file. The mask belongs to the whole process, so other threads
        // creating files meanwhile would be affected.
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
        close(fd);
        return file.SetTo(temporary.c_str(), B_WRITE_ONLY | B_ERASE_FILE);
    }

    // The pointer stays owned by this object and is usable for writing only between Open and
    // Commit.
    BFile* Stream() { return &file; }

    // Call once, after a successful Open and a complete translation. If the rename fails, the
    // temporary's name is kept and the destructor deletes the file.
    status_t Commit()
    {
        // Closes the file before it takes its final name.
        file.Unset();
        if (rename(temporary.c_str(), target.c_str()) != 0)
            return errno == EISDIR ? (status_t)B_IS_A_DIRECTORY : (status_t)B_PERMISSION_DENIED;
        // The name no longer refers to a leftover, and an empty string tells the destructor to
        // unlink nothing.
        temporary.clear();
        return B_OK;
    }

private:
    std::string target;
    std::string temporary;
    BFile file;
};

status_t write_to_stdout(const BMallocIO& output)
{
    const char* bytes = static_cast<const char*>(output.Buffer());
    size_t left = output.BufferLength();
    // write may accept only part of the data, as on a pipe, so the loop moves on by what was taken
    // and repeats until nothing is left.
    while (left > 0) {
        ssize_t put = write(STDOUT_FILENO, bytes, left);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return B_IO_ERROR;
        bytes += put;
        left -= put;
    }
    return B_OK;
}

// One side of a bitmap stream's bounds as the icon encoder measures it.
float icon_edge(float low, float high)
{
    // Bounds name the first and last pixel, so the size is one more than their difference: 0 to 31
    // gives 32. A fractional difference is rounded up first, so 30.5 also gives 32.
    return ceilf(high - low) + 1;
}

// For a bitmap stream that the icon encoder refused for its size, the line that says which
// sizes an icon takes. False when the refusal had another cause.
bool explain_icon_size(BPositionIO* input, const std::string& in, uint32 outType,
    status_t status)
{
    TranslatorBitmap header;
    // The tests run in order, and each relies on the one before. The header must be read
    // completely before it is swapped, and the stream stores its fields big-endian, so the magic
    // number is compared only after the swap to host order.
    if (outType != 'ICO ' || status != B_BAD_VALUE ||
        input->ReadAt(0, &header, sizeof(header)) != (ssize_t)sizeof(header) ||
        swap_data(B_UINT32_TYPE, &header, sizeof(header), B_SWAP_BENDIAN_TO_HOST) != B_OK ||
        header.magic != B_TRANSLATOR_BITMAP)
        return false;
    float width = icon_edge(header.bounds.left, header.bounds.right);
    float height = icon_edge(header.bounds.top, header.bounds.bottom);
    auto valid = [](float side) { return side == 16 || side == 32 || side == 48; };
    // Each side is checked by itself, so 16 x 32 passes here and the refusal must have had another
    // reason. A 64 x 64 bitmap fails and gets the message.
    if (valid(width) && valid(height))
        return false;
    fprintf(stderr, "translate: cannot translate %s to an icon: icons are 16, 32 or 48 pixels "
        "a side, this bitmap is %g x %g\n", in.c_str(), width, height);
    return true;
}

// The input as a bitmap stream: itself when it is one, else what the roster makes of it.
BPositionIO* as_bitmap_stream(BTranslatorRoster& roster, BPositionIO* input, BMallocIO& bits)
{
    char magic[4];
    // Compares raw bytes, so no swap is needed. ReadAt takes an explicit offset and doesn't depend
    // on where an earlier translation left the position.
    if (input->ReadAt(0, magic, sizeof(magic)) == 4 && memcmp(magic, "bits", 4) == 0)
        return input;
    // The failed translation may have moved the position, and this conversion has to start from
    // the beginning.
    input->Seek(0, SEEK_SET);
    // The result points to one of the caller's two streams and transfers no ownership, so both
    // must outlive its use. If the conversion fails, the input comes back unchanged and
    // explain_icon_size rejects it by its header.
    return roster.Translate(input, NULL, NULL, &bits, B_TRANSLATOR_BITMAP) == B_OK ? &bits
                                                                                   : input;
}

int translate_file(BTranslatorRoster& roster, const Options& options)
{
    const std::string& in = options.files[0];
    const std::string& out = options.files[1];

    uint32 outType;
    if (!options.toType.empty()) {
        // Names and MIME types from the tables come before the reading as a type code, so a short
        // format name keeps the meaning its translator gives it. type_from_code accepts any one to
        // four characters; whether a translator can produce that type shows only in Translate.
        outType = type_from_tables(roster, options.toType);
        if (outType == 0)
            outType = type_from_code(options.toType);
        if (outType == 0)
            return usage_error(("unknown output type \"" + options.toType + "\"").c_str());
    } else {
        outType = type_from_extension(out);
        if (outType == 0)
            return usage_error(("cannot tell the output type from \"" + out +
                "\"; name it with --to").c_str());
    }

    Input input = open_input(in);
    if (input.status != B_OK) {
        fprintf(stderr, "translate: cannot open %s: %s\n", in.c_str(),
            status_text(input.status).c_str());
        return kExitFailed;
    }

    status_t status;
    if (out == "-") {
        // Gathers the whole result in memory, so nothing reaches standard output unless the
        // translation succeeds.
        BMallocIO output;
        status = roster.Translate(input.stream.get(), NULL, NULL, &output, outType);
        if (status == B_OK)
            status = write_to_stdout(output);
    } else {
        // Nothing touches OUT until Commit, and the input stays open until then, so IN and OUT may
        // name the same file. The object's scope ends before the messages below, so a failed
        // temporary file is already gone when they print.
        PendingOutput output(out);
        status = output.Open();
        if (status != B_OK) {
            fprintf(stderr, "translate: cannot create %s: %s\n", out.c_str(),
                status_text(status).c_str());
            return kExitFailed;
        }
        status = roster.Translate(input.stream.get(), NULL, NULL, output.Stream(), outType);
        if (status == B_OK)
            status = output.Commit();
    }
    BMallocIO bits;
    // The && keeps the extra conversion to a bitmap from running after a success. The bits buffer
    // is declared outside the condition because the returned stream may point to it.
    if (status != B_OK && explain_icon_size(as_bitmap_stream(roster, input.stream.get(), bits),
            in, outType, status))
        return kExitFailed;
    if (status != B_OK) {
        fprintf(stderr, "translate: cannot translate %s to %s: %s\n", in.c_str(),
            type_text(outType).c_str(), status_text(status).c_str());
        return kExitFailed;
    }
    return kExitOK;
}

// Parses the command line; returns -1 to go on, or an exit status.
int parse_options(int argc, char** argv, Options& options)
{
    bool endOfOptions = false;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        // A lone "-" stands for a standard stream and counts as a file, as does an empty argument.
        // After "--" everything is a file, even names that begin with a dash.
        if (endOfOptions || arg == "-" || arg.empty() || arg[0] != '-') {
            options.files.push_back(arg);
        } else if (arg == "--") {
            endOfOptions = true;
        } else if (arg == "--help" || arg == "-h") {
            fputs(kUsage, stdout);
            return kExitOK;
        } else if (arg == "--list") {
            options.list = true;
        } else if (arg == "--identify") {
            options.identify = true;
        } else if (arg == "--to" || arg == "--addons") {
            // The next argument is taken as it stands, even if it begins with a dash. A repeated
            // --to replaces the earlier value, while each --addons adds a directory.
            if (i + 1 >= argc)
                return usage_error((arg + " needs an argument").c_str());
            if (arg == "--to")
                options.toType = argv[++i];
            else
                options.addOnDirs.push_back(argv[++i]);
        } else if (arg.rfind("--to=", 0) == 0) {
            options.toType = arg.substr(5);
        } else if (arg.rfind("--addons=", 0) == 0) {
            options.addOnDirs.push_back(arg.substr(9));
        } else {
            return usage_error(("unknown option " + arg).c_str());
        }
    }
    // The two flags add up as 0 or 1 each, so the sum exceeds 1 only when both are set.
    if (options.list + options.identify > 1)
        return usage_error("--list and --identify cannot be combined");
    if (options.list && !options.files.empty())
        return usage_error("--list takes no files");
    if (options.identify && options.files.empty())
        return usage_error("--identify needs at least one file");
    if ((options.list || options.identify) && !options.toType.empty())
        return usage_error("--to is only for translating");
    if (!options.list && !options.identify && options.files.size() != 2)
        return usage_error("expected IN and OUT");
    // Has to be negative, because main treats zero and above as a final exit status and --help
    // returns 0.
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    // Parsing comes first, so --help and faulty command lines end the program without loading an
    // add-on.
    int exitStatus = parse_options(argc, argv, options);
    if (exitStatus >= 0)
        return exitStatus;

    BTranslatorRoster roster;
    if (!load_translators(roster, options))
        return kExitFailed;
    if (options.list)
        return list_translators(roster);
    if (options.identify)
        return identify_files(roster, options.files);
    return translate_file(roster, options);
}
