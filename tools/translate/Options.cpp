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
// Used when the build defines no version text of its own; --version then prints "translate
// (Quorven) unknown".
#define QUORVEN_VERSION_TEXT "unknown"
#endif

namespace {

// Applies an option to the options; returns an error message, or an empty text.
typedef std::string (*ApplyOption)(Options& options, const std::string& value);

// One row of the table. The parser reads valueName to decide whether the option consumes a value,
// and the help prints the same string as its placeholder, so the two cannot disagree. apply is a
// plain function pointer, so a lambda in the table can capture nothing and reaches its target only
// through the options it is given.
struct OptionRule {
    const char* longName;  // without the two dashes
    char shortName;        // 0 when there is none
    const char* valueName; // NULL for an option that takes no value
    // Called with an empty value for an option that takes none. A text it returns ends the parsing
    // as a usage error, so apply may already have changed the options when it fails.
    ApplyOption apply;
    const char* help; // lines after the first are indented under it
};

// Stores a count from 1 to kMaxJobs. 0 is refused, which leaves 0 in options.jobs to mean that -j
// was not given; check_combination relies on that.
std::string parse_jobs(Options& options, const std::string& value)
{
    char* end = NULL;
    long jobs = strtol(value.c_str(), &end, 10);
    // The empty text needs its own test, since strtol then stops at the terminator and *end looks
    // like a full match. "4x" stops at the x and is refused. A number too large for a long comes
    // back as LONG_MAX, which the upper bound refuses.
    if (value.empty() || *end != '\0' || jobs < 1 || jobs > kMaxJobs)
        return "-j takes a number of workers from 1 to " + std::to_string(kMaxJobs);
    options.jobs = (int)jobs;
    return "";
}

// parse_memory_size refuses 0 as well as malformed text, so a nonzero options.memory is proof that
// --memory was given.
std::string parse_memory(Options& options, const std::string& value)
{
    if (!parse_memory_size(value, options.memory))
        return "--memory takes a size in bytes, or with K, M or G, as 512M or 2G";
    return "";
}

// The number, the size and the word "all" share one option; parse_image tells them apart and
// records the choice in the request. What may go with it is left to check_combination, because the
// other options may still follow.
std::string parse_image_option(Options& options, const std::string& value)
{
    if (!parse_image(value, options.request))
        return "--image takes the number of an image counted from 0, a size such as 32x32, "
               "or all";
    return "";
}

// Stores a group index counted from 0. Since 0 is a real group, a negative value in the request is
// what stands for no group, and check_combination tests for group >= 0.
std::string parse_group(Options& options, const std::string& value)
{
    char* end = NULL;
    long group = strtol(value.c_str(), &end, 10);
    // The first character must be a digit because strtol would also accept leading spaces and a
    // sign: "-1" and "+1" are refused here, while "07" is read in base 10 as 7. The bound keeps
    // the cast to int32 below from changing the value.
    if (value.empty() || value[0] < '0' || value[0] > '9' || *end != '\0' || group > INT32_MAX)
        return "--group takes the number of a group, counted from 0";
    options.request.group = (int32)group;
    return "";
}

// The list goes straight into the request. A list that is not empty is how check_combination knows
// that --sizes was given.
std::string parse_image_sizes(Options& options, const std::string& value)
{
    if (!parse_sizes(value, options.request.sizes))
        return "--sizes takes sizes of 1 to 256 pixels separated by commas, as 16,32,48,256";
    return "";
}

// Reads both coordinates into the request, then records that they came from the command line.
std::string parse_cursor_hotspot(Options& options, const std::string& value)
{
    ImageRequest& request = options.request;
    if (!parse_hotspot(value, request.hotspotX, request.hotspotY))
        return "--hotspot takes a pixel as X,Y, two whole numbers from 0 to 65535";
    // The coordinates alone cannot show whether the option was given, since 0,0 is both a valid
    // hotspot and the default. The flag is set only after both numbers were read.
    request.hotspotGiven = true;
    return "";
}

// The parser and the help both walk this table, so a new option needs only a row here, and a check
// in check_combination if it does not go with every mode. The order matters to the help text
// alone. Long names and nonzero short names must be unique, because the lookups return the first
// match. Help lines are broken by hand, with no newline at the end: print_help indents after each
// newline and adds the last one itself.
const OptionRule kOptionRules[] = {
    {"to", 0, "TYPE",
        [](Options& o, const std::string& v) {
            // A repeated --to replaces the earlier one. An empty name is refused because an empty
            // toType is what stands for no --to at all.
            o.toType = v;
            return v.empty() ? std::string("--to needs a format name") : std::string();
        },
        "the output format, in any case: a type code (ico,\n"
        "cur, 'ICO ', png, bits), a file extension, a MIME\n"
        "type (image/x-icon, image/x-win-bitmap, image/png,\n"
        "image/x-be-bitmap) or a format name from the\n"
        "translators' tables. Without it, OUT's extension\n"
        "decides (.bits, .cur, .ico, .png), and a run with -o\n"
        "makes icons, cursors, programs and bitmap streams\n"
        "PNGs and PNGs icons (with --sizes, icons). A type\n"
        "that no loaded translator writes is a usage error\n"
        "that names the ones there are."},
    {"output-dir", 'o', "DIR",
        [](Options& o, const std::string& v) {
            // An empty folder name must be an error: check_combination takes an empty outputDir to
            // mean the IN OUT form, so `-o ""` would otherwise silently change the mode of the
            // run.
            o.outputDir = v;
            return v.empty() ? std::string("-o needs a folder") : std::string();
        },
        "translates every IN into the existing folder DIR,\n"
        "each named after its IN with the extension of the\n"
        "output format"},
    {"image", 0, "N|WxH|all", parse_image_option,
        "from a file of several images (an icon, a cursor,\n"
        "a program, the frames of an animated cursor),\n"
        "image N, counted from 0 in the file's order;\n"
        "WxH, as 32x32, the deepest image of that size;\n"
        "without it the largest (by area, then depth, the\n"
        "first of equals). With --identify, marks the image\n"
        "chosen. An image the file lacks is an error\n"
        "(B_BAD_INDEX). \"all\" with -o writes every image\n"
        "into DIR as its own file, named after IN, the index\n"
        "and the size (app-2-32x32.png); as icons or cursors\n"
        "(--to ico or cur), every group of a program as the\n"
        "file it was made from (app-0-MAINICON.ico,\n"
        "app-1-7.cur)."},
    {"group", 0, "N", parse_group,
        "from a Windows program, group N (counted from 0,\n"
        "icon groups first, as --identify lists them): as\n"
        "a PNG or bitmap its largest image, as an icon or\n"
        "cursor the whole group; with --image WxH or all,\n"
        "the images of that group"},
    {"sizes", 0, "LIST", parse_image_sizes,
        "the sizes of the images of an icon written from a\n"
        "bitmap, a PNG or an icon, as 16,32,48,256 (1 to 256\n"
        "pixels a side; those larger than the bitmap are left\n"
        "out). Without it a bitmap of 16, 32 or 48 pixels a\n"
        "side gets one image, any other its own size (fitted\n"
        "into 256 when larger) and the sizes 16, 24, 32, 48,\n"
        "64 and 128 below it, largest first. For an output\n"
        "format that no translator writes at several sizes\n"
        "(a bitmap stream, a PNG) it is a usage error. A\n"
        "cursor remade at sizes keeps the hotspot of the\n"
        "image it is made from, scaled with each image."},
    {"hotspot", 0, "X,Y", parse_cursor_hotspot,
        "the hotspot of a cursor written from a bitmap, a\n"
        "PNG or any other image (--to cur or OUT.cur): the\n"
        "pixel that points, from the top left, scaled with\n"
        "each image (default 0,0). Outside the image it is\n"
        "a usage error."},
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
        "best, what it reports (type, group, quality,\n"
        "capability, name, MIME) and every image the file\n"
        "holds, one line each: index, size, depth, bitmap or\n"
        "PNG, bytes, a cursor's hotspot; the groups of a\n"
        "program, the frames and steps of an animated\n"
        "cursor. * marks the image a conversion gives."},
    {"json", 0, NULL,
        [](Options& o, const std::string&) {
            o.json = true;
            return std::string();
        },
        "with --identify, a JSON array of one object per\n"
        "FILE, one line each (translate(1) tells the\n"
        "members)"},
    {"addons", 0, "DIR",
        [](Options& o, const std::string& v) {
            // Unlike the options that overwrite their value, this one appends, so the directories
            // stay in the order of the command line.
            o.addOnDirs.push_back(v);
            return std::string();
        },
        "an add-on directory or file (repeatable), loaded\n"
        "in place of the default folders, not beside them.\n"
        "Without it the colon-separated TRANSLATOR_PATH is\n"
        "used, else the installed add-on folder\n"
        "(lib/quorven/translators in the prefix, translators/\n"
        "in a build tree). To add a folder to the installed\n"
        "ones, name both."},
    {"help", 'h', NULL,
        [](Options& o, const std::string&) {
            // Only noted here; parse_options prints the help after the last argument was read, so
            // a bad option later on the line is still reported as an error.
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

// The part of the help before the option list. STREAM_INPUT_LIMIT_TEXT has to be a string literal,
// as it is joined to its neighbours when compiled. The text is written with fputs, so a percent
// sign in it would need no escaping.
const char kUsageHead[] =
    "Usage:\n"
    "  translate [OPTION]... [--to TYPE] IN OUT\n"
    "  translate [OPTION]... [--to TYPE] -o DIR IN...\n"
    "  translate [OPTION]... --image all -o DIR IN...\n"
    "  translate [OPTION]... --identify [--json] FILE...\n"
    "  translate [OPTION]... --list\n"
    "\n"
    "Finds every translator add-on in the add-on directories and uses the translators\n"
    "they hand out to translate IN into OUT; an add-on that describes its translators\n"
    "is loaded only when a file or a request needs one of them.\n"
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
    "Errors are one line each: \"translate: FILE: what went wrong (STATUS_NAME)\".\n"
    "\n"
    "Exit status: 0 when every file was identified or converted, 1 when some file\n"
    "could not be, 2 for usage errors (a hotspot outside a file's image included).\n";

// The column where the help of each option starts. The longest title that shares a line with its
// help is two characters shorter, which leaves a gap between them.
const int kHelpColumn = 24;

// Builds the left column of one row, as "  -j, --jobs N". Without a short name four spaces take
// the place of "-j, ", so that the long names line up.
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
        // "  -o, --output-dir DIR" has 22 characters, and 22 + 2 is not above 24, so its help
        // follows on the same line. "      --image N|WxH|all" has 23, so it gets a line of its own
        // and the help starts below it, after 24 spaces.
        if (title.size() + 2 > (size_t)kHelpColumn)
            printf("%s\n%*s", title.c_str(), kHelpColumn, "");
        else
            printf("%-*s", kHelpColumn, title.c_str());
        // Copied character by character so that each newline inside the help can be followed by
        // the indent of the help column.
        for (const char* c = rule.help; *c != '\0'; c++) {
            putchar(*c);
            if (*c == '\n')
                printf("%*s", kHelpColumn, "");
        }
        putchar('\n');
    }
    fputs(kUsageTail, stdout);
}

// Matches the whole name, so abbreviations such as --out are unknown options. The pointer returned
// is into the constant table and stays valid; NULL means there is no such option.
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
        // Rows without a short name hold 0 there and are skipped, so they can be reached by their
        // long name only.
        if (rule.shortName != 0 && rule.shortName == name)
            return &rule;
    }
    return NULL;
}

// One argument that starts with a dash. May take the next argument as its value.
std::string parse_option(int argc, char** argv, int& i, Options& options)
{
    std::string arg = argv[i];
    // A bare "--" does not get here, since parse_options takes it as the end of the options first.
    if (arg.compare(0, 2, "--") == 0) {
        size_t equals = arg.find('=');
        // The name ends at the first equals sign: in "--to=png" it is at position 4, so the name
        // is the 2 characters from position 2, "to". Later equals signs belong to the value.
        std::string name =
            arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const OptionRule* rule = find_long(name);
        if (rule == NULL)
            return "unknown option --" + name;
        if (rule->valueName == NULL) {
            // Even "--quiet=" is refused: the equals sign counts, not whether text follows it.
            if (equals != std::string::npos)
                return "--" + name + " takes no value";
            return rule->apply(options, "");
        }
        // The value may be empty here, as in "--to="; whether that is an error is up to the row's
        // apply.
        if (equals != std::string::npos)
            return rule->apply(options, arg.substr(equals + 1));
        if (i + 1 >= argc)
            return "--" + name + " needs an argument";
        // The next argument is taken whatever it looks like, so "--to --list" asks for a type
        // named "--list". Moving i, which is the caller's loop index, keeps parse_options from
        // reading the value again as a file or an option.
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
            // Goes on with the next letter of the run: "-qj4" sets quiet, then reaches j, which
            // takes "4".
            continue;
        }
        // What is left of the argument is the value, even when its letters are options themselves:
        // "-fov" sets force and names the folder "v".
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
    // The two modes that only report and write no output. Options about outputs are refused for
    // both below. The first conflict found is the one reported, so the order of the checks decides
    // the message.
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
    const ImageRequest& request = options.request;
    // True for any of the three forms of --image: a number, a size or "all". A negative image
    // number stands for none given.
    bool namesImage = request.image >= 0 || request.NamesSize() || request.allImages;
    if (options.list && (namesImage || request.group >= 0))
        return "--image and --group are only for translating and --identify";
    if (query && request.hotspotGiven)
        return "--hotspot is only for translating";
    if (options.json && !options.identify)
        return "--json is only for --identify";
    // Since -o is refused for queries above, this also rules out --identify with --image all; a
    // number or a size is still allowed there, to mark the chosen image.
    if (request.allImages && options.outputDir.empty())
        return "--image all writes every image into the folder that -o names";
    // 0 can only mean that the option was not given, because parse_jobs and parse_memory both
    // refuse it.
    if (options.jobs != 0 && options.outputDir.empty())
        return "-j is only for a run with -o";
    if (options.memory != 0 && options.outputDir.empty())
        return "--memory is only for a run with -o";
    // Queries are finished here: their files were checked above, and the rules below count the
    // inputs and outputs of a translation.
    if (query)
        return "";
    if (options.outputDir.empty()) {
        // Without -o the arguments are exactly one input and one output, so three names are an
        // error rather than a run over several files.
        if (options.files.size() != 2)
            return "expected IN and OUT";
        return "";
    }
    if (options.files.empty())
        return "-o needs at least one IN";
    for (const std::string& file : options.files) {
        // Outputs in the folder are named after their inputs, and "-" gives no name to use. In the
        // IN OUT form it stays allowed.
        if (file == "-")
            return "standard input cannot be an IN of a run with -o";
    }
    return "";
}

} // namespace

// Returns the exit status so that a caller can print and return in one statement. The message may
// quote the command line, so it is passed as an argument to the format, where a percent sign in it
// is printed as it is.
int usage_error(const std::string& message)
{
    fprintf(stderr, "translate: %s\n", message.c_str());
    fprintf(stderr, "Try 'translate --help' for more information.\n");
    return kExitUsage;
}

// Works in two passes: the loop applies each argument as it comes, then the combinations are
// checked on the finished result, so options may stand in any order and between the files.
int parse_options(int argc, char** argv, Options& options)
{
    bool endOfOptions = false;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        // A lone "-" stands for a standard stream and counts as a file. The test for an empty
        // argument comes before the look at its first character. After "--" everything is a file,
        // so "-- -x.png" names a file that starts with a dash.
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
    // Comes before the check of combinations, so "translate --help" works without files, and also
    // beside options that do not go together. With both --help and --version, the help wins.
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
    // None of the exit statuses is negative, so -1 cannot be mistaken for one.
    return -1;
}
