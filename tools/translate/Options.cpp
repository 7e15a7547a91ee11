// Option parsing for translate. Each option is one row of kOptionRules; the help text lists
// the rows in order, so an option added to the table is documented with it.

#include "Options.h"

#include "Input.h"
#include "MemoryBudget.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifndef QUORVEN_VERSION_TEXT
#define QUORVEN_VERSION_TEXT "unknown"
#endif

namespace {

// Applies an option to the options; returns an error message, or an empty text.
typedef std::string (*ApplyOption)(Options& options, const std::string& value);

struct OptionRule {
    const char* longName;  // without the two dashes
    char shortName;        // 0 when there is none
    const char* valueName; // NULL for an option that takes no value
    ApplyOption apply;
    const char* help; // lines after the first are indented under it
};

std::string parse_jobs(Options& options, const std::string& value)
{
    char* end = NULL;
    long jobs = strtol(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || jobs < 1 || jobs > kMaxJobs)
        return "-j takes a number of workers from 1 to " + std::to_string(kMaxJobs);
    options.jobs = (int)jobs;
    return "";
}

std::string parse_memory(Options& options, const std::string& value)
{
    if (!parse_memory_size(value, options.memory))
        return "--memory takes a size in bytes, or with K, M or G, as 512M or 2G";
    return "";
}

std::string parse_image(Options& options, const std::string& value)
{
    char* end = NULL;
    long image = strtol(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || image < 0 || image > INT32_MAX)
        return "--image takes the number of an image, counted from 0";
    options.request.image = (int32)image;
    return "";
}

std::string parse_image_sizes(Options& options, const std::string& value)
{
    if (!parse_sizes(value, options.request.sizes))
        return "--sizes takes sizes of 1 to 256 pixels separated by commas, as 16,32,48,256";
    return "";
}

const OptionRule kOptionRules[] = {
    {"to", 0, "TYPE",
        [](Options& o, const std::string& v) {
            o.toType = v;
            return v.empty() ? std::string("--to needs a format name") : std::string();
        },
        "the output format, in any case: a type code (ico,\n"
        "'ICO ', png, bits), a file extension, a MIME type\n"
        "(image/x-icon, image/png, image/x-be-bitmap) or a\n"
        "format name from the translators' tables. Without\n"
        "it, OUT's extension decides (.bits, .ico, .png), and\n"
        "a run with -o makes icons, cursors and bitmap\n"
        "streams PNGs and PNGs icons (with --sizes, icons)."},
    {"output-dir", 'o', "DIR",
        [](Options& o, const std::string& v) {
            o.outputDir = v;
            return v.empty() ? std::string("-o needs a folder") : std::string();
        },
        "translates every IN into the existing folder DIR,\n"
        "each named after its IN with the extension of the\n"
        "output format"},
    {"image", 0, "N", parse_image,
        "from a file of several images (an icon or a\n"
        "cursor), image N, counted from 0 in the file's\n"
        "order; without it the largest (by area, then\n"
        "depth, the first of equals). With --identify,\n"
        "describes image N. An N the file lacks is an\n"
        "error (B_BAD_INDEX)."},
    {"sizes", 0, "LIST", parse_image_sizes,
        "the sizes of the images of an icon written from a\n"
        "bitmap, a PNG or an icon, as 16,32,48,256 (1 to 256\n"
        "pixels a side; those larger than the bitmap are left\n"
        "out). Without it a bitmap of 16, 32 or 48 pixels a\n"
        "side gets one image, any other its own size (fitted\n"
        "into 256 when larger) and the sizes 16, 24, 32, 48,\n"
        "64 and 128 below it, largest first. For an output\n"
        "format that no translator writes at several sizes\n"
        "(a bitmap stream, a PNG) it is a usage error."},
    {"jobs", 'j', "N", parse_jobs,
        "with -o, how many files are translated at once\n"
        "(default: one per processor)"},
    {"memory", 0, "SIZE", parse_memory,
        "with -o, the memory that the files translated at\n"
        "once may hold between them, as 512M or 2G (default:\n"
        "a quarter of the physical memory, at most 1G): a\n"
        "file counts twice the bitmap it decodes to, so large\n"
        "images run fewer at a time, and one larger than SIZE\n"
        "alone"},
    {"force", 'f', NULL,
        [](Options& o, const std::string&) {
            o.force = true;
            return std::string();
        },
        "replaces an OUT that is read-only"},
    {"quiet", 'q', NULL,
        [](Options& o, const std::string&) {
            o.quiet = true;
            return std::string();
        },
        "says nothing but errors"},
    {"verbose", 'v', NULL,
        [](Options& o, const std::string&) {
            o.verbose = true;
            return std::string();
        },
        "tells each file translated"},
    {"list", 0, NULL,
        [](Options& o, const std::string&) {
            o.list = true;
            return std::string();
        },
        "every loaded translator: name, info text, version\n"
        "(as three numbers and as the raw value), input and\n"
        "output formats"},
    {"identify", 0, NULL,
        [](Options& o, const std::string&) {
            o.identify = true;
            return std::string();
        },
        "for each FILE, the translator that recognises it\n"
        "best and what it reports (type, group, quality,\n"
        "capability, name, MIME)"},
    {"addons", 0, "DIR",
        [](Options& o, const std::string& v) {
            o.addOnDirs.push_back(v);
            return std::string();
        },
        "an add-on directory or file (repeatable). Without\n"
        "it the colon-separated TRANSLATOR_PATH is used, else\n"
        "the folder translators/ beside the folder of this\n"
        "program (lib/quorven/translators in an installed\n"
        "prefix)."},
    {"help", 'h', NULL,
        [](Options& o, const std::string&) {
            o.help = true;
            return std::string();
        },
        "this text"},
    {"version", 0, NULL,
        [](Options& o, const std::string&) {
            o.version = true;
            return std::string();
        },
        "the version of translate"},
};

const char kUsageHead[] =
    "Usage:\n"
    "  translate [OPTION]... [--to TYPE] IN OUT\n"
    "  translate [OPTION]... [--to TYPE] -o DIR IN...\n"
    "  translate [OPTION]... --identify FILE...\n"
    "  translate [OPTION]... --list\n"
    "\n"
    "Loads every translator add-on in the add-on directories and uses the translators\n"
    "they hand out to translate IN into OUT.\n"
    "\n"
    "IN is a file, a pipe, or - for standard input. A pipe or standard input is read\n"
    "into memory, at most " STREAM_INPUT_LIMIT_TEXT
    " of it: more is refused as \"input too large\".\n"
    "Devices are refused as inputs.\n"
    "\n"
    "A new or regular OUT is written to an unnamed (or else hidden) temporary file in\n"
    "its folder, flushed, and put in place only when the translation succeeds, so a\n"
    "failure or an interruption never leaves a partial or clobbered OUT. A replaced\n"
    "OUT keeps its permission bits; a read-only one is replaced only with --force; a\n"
    "symbolic link to a file keeps pointing at the new file. OUT may be - for\n"
    "standard output; an OUT that exists and is not a regular file (/dev/null,\n"
    "/dev/stdout, a pipe, a device) is written directly, and a FIFO that no process\n"
    "reads is an error at once.\n"
    "\n"
    "A file that is of the output format already (an icon asked for as an icon, a PNG\n"
    "named .ico asked for as a PNG) is copied unchanged, and -v says so; with --sizes\n"
    "an icon is remade at those sizes from its largest image.\n"
    "\n"
    "Options:\n";

const char kUsageTail[] =
    "\n"
    "With -o, a file that fails does not stop the others; a terminal shows a progress\n"
    "line (files done of all, failures) on standard error. Nothing is translated when\n"
    "an output would replace one of the inputs.\n"
    "\n"
    "Exit status: 0 on success, 1 when a file could not be identified or translated,\n"
    "2 for usage errors.\n";

const int kHelpColumn = 24;

std::string option_title(const OptionRule& rule)
{
    std::string title = "  ";
    title += rule.shortName != 0 ? std::string("-") + rule.shortName + ", " : "    ";
    title += std::string("--") + rule.longName;
    if (rule.valueName != NULL)
        title += std::string(" ") + rule.valueName;
    return title;
}

void print_help()
{
    fputs(kUsageHead, stdout);
    for (const OptionRule& rule : kOptionRules) {
        std::string title = option_title(rule);
        if (title.size() + 2 > (size_t)kHelpColumn)
            printf("%s\n%*s", title.c_str(), kHelpColumn, "");
        else
            printf("%-*s", kHelpColumn, title.c_str());
        for (const char* c = rule.help; *c != '\0'; c++) {
            putchar(*c);
            if (*c == '\n')
                printf("%*s", kHelpColumn, "");
        }
        putchar('\n');
    }
    fputs(kUsageTail, stdout);
}

const OptionRule* find_long(const std::string& name)
{
    for (const OptionRule& rule : kOptionRules) {
        if (name == rule.longName)
            return &rule;
    }
    return NULL;
}

const OptionRule* find_short(char name)
{
    for (const OptionRule& rule : kOptionRules) {
        if (rule.shortName != 0 && rule.shortName == name)
            return &rule;
    }
    return NULL;
}

// One argument that starts with a dash. May take the next argument as its value.
std::string parse_option(int argc, char** argv, int& i, Options& options)
{
    std::string arg = argv[i];
    if (arg.compare(0, 2, "--") == 0) {
        size_t equals = arg.find('=');
        std::string name =
            arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const OptionRule* rule = find_long(name);
        if (rule == NULL)
            return "unknown option --" + name;
        if (rule->valueName == NULL) {
            if (equals != std::string::npos)
                return "--" + name + " takes no value";
            return rule->apply(options, "");
        }
        if (equals != std::string::npos)
            return rule->apply(options, arg.substr(equals + 1));
        if (i + 1 >= argc)
            return "--" + name + " needs an argument";
        return rule->apply(options, argv[++i]);
    }
    // Short options: flags may be run together (-qf); one that takes a value ends the run,
    // with the value after it (-j4) or in the next argument (-j 4).
    for (size_t at = 1; at < arg.size(); at++) {
        const OptionRule* rule = find_short(arg[at]);
        if (rule == NULL)
            return "unknown option -" + std::string(1, arg[at]);
        if (rule->valueName == NULL) {
            std::string error = rule->apply(options, "");
            if (!error.empty())
                return error;
            continue;
        }
        if (at + 1 < arg.size())
            return rule->apply(options, arg.substr(at + 1));
        if (i + 1 >= argc)
            return "-" + std::string(1, arg[at]) + " needs an argument";
        return rule->apply(options, argv[++i]);
    }
    return "";
}

// Which options go together, once every argument is read.
std::string check_combination(const Options& options)
{
    bool query = options.list || options.identify;
    if (options.list && options.identify)
        return "--list and --identify cannot be combined";
    if (options.quiet && options.verbose)
        return "-q and -v cannot be combined";
    if (options.list && !options.files.empty())
        return "--list takes no files";
    if (options.identify && options.files.empty())
        return "--identify needs at least one file";
    if (query && !options.toType.empty())
        return "--to is only for translating";
    if (query && !options.outputDir.empty())
        return "-o is only for translating";
    if (query && !options.request.sizes.empty())
        return "--sizes is only for translating";
    if (options.list && options.request.image >= 0)
        return "--image is only for translating and --identify";
    if (options.jobs != 0 && options.outputDir.empty())
        return "-j is only for a run with -o";
    if (options.memory != 0 && options.outputDir.empty())
        return "--memory is only for a run with -o";
    if (query)
        return "";
    if (options.outputDir.empty()) {
        if (options.files.size() != 2)
            return "expected IN and OUT";
        return "";
    }
    if (options.files.empty())
        return "-o needs at least one IN";
    for (const std::string& file : options.files) {
        if (file == "-")
            return "standard input cannot be an IN of a run with -o";
    }
    return "";
}

} // namespace

int usage_error(const std::string& message)
{
    fprintf(stderr, "translate: %s\n", message.c_str());
    fprintf(stderr, "Try 'translate --help' for more information.\n");
    return kExitUsage;
}

int parse_options(int argc, char** argv, Options& options)
{
    bool endOfOptions = false;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (endOfOptions || arg == "-" || arg.empty() || arg[0] != '-') {
            options.files.push_back(arg);
        } else if (arg == "--") {
            endOfOptions = true;
        } else {
            std::string error = parse_option(argc, argv, i, options);
            if (!error.empty())
                return usage_error(error);
        }
    }
    if (options.help) {
        print_help();
        return kExitOK;
    }
    if (options.version) {
        printf("translate (Quorven) %s\n", QUORVEN_VERSION_TEXT);
        return kExitOK;
    }
    std::string error = check_combination(options);
    if (!error.empty())
        return usage_error(error);
    return -1;
}
