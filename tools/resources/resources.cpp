// resources: lists the resources that a program, library or resource file carries, with
// type code, id, name, size and value.
#include <AppFileInfo.h>
#include <Errors.h>
#include <File.h>
#include <Resources.h>
#include <TypeConstants.h>

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#ifndef QUORVEN_VERSION_TEXT
// The build can define the version text; this fallback keeps the program compiling without it.
#define QUORVEN_VERSION_TEXT "unknown"
#endif

namespace {

// Indexed by the variety number of a version record, so the order is part of the meaning: 0 is
// development and 5 is final.
const char* const kVarieties[] = {"development", "alpha", "beta", "gamma", "golden master",
    "final"};

// A type code is four characters packed into 32 bits, the first in the highest byte: 0x43535452
// gives 'CSTR'. If even one byte is unprintable the whole code is shown as a number, so 1 gives
// 0x00000001.
std::string type_text(type_code type)
{
    char chars[4] = {(char)(type >> 24), (char)(type >> 16), (char)(type >> 8), (char)type};
    bool printable = true;
    for (char c : chars)
        printable = printable && isprint((unsigned char)c);
    char text[16];
    if (printable)
        snprintf(text, sizeof(text), "'%c%c%c%c'", chars[0], chars[1], chars[2], chars[3]);
    else
        snprintf(text, sizeof(text), "0x%08x", (unsigned)type);
    return text;
}

// The bytes as a quoted text, with anything unprintable escaped.
std::string quoted(const char* bytes, size_t length)
{
    // The length decides where the text ends, not a NUL, so a NUL inside it appears as \x00.
    std::string text = "\"";
    for (size_t i = 0; i < length; i++) {
        // The unsigned type matters twice: isprint is undefined for negative values, and a byte
        // such as 0xe9 would otherwise be widened to more than two digits.
        unsigned char c = (unsigned char)bytes[i];
        if (c == '"' || c == '\\') {
            text += '\\';
            text += (char)c;
        } else if (isprint(c)) {
            text += (char)c;
        } else {
            char escape[8];
            snprintf(escape, sizeof(escape), "\\x%02x", c);
            text += escape;
        }
    }
    return text + "\"";
}

// A text field of a fixed size, up to its first NUL.
std::string field_text(const char* field, size_t size)
{
    // The search stays within the field, because a text that fills it completely has no NUL; then
    // all of its bytes are shown.
    const char* end = (const char*)memchr(field, '\0', size);
    return quoted(field, end != NULL ? (size_t)(end - field) : size);
}

void print_hex(const unsigned char* bytes, size_t length)
{
    // Longer data is cut and marked: 33 bytes print 32 and then " ...", while exactly 32 print
    // without the mark. Empty data gives just the colon.
    const size_t kShown = 32;
    printf(":");
    for (size_t i = 0; i < length && i < kShown; i++)
        printf(" %02x", bytes[i]);
    printf(length > kShown ? " ...\n" : "\n");
}

// Just one NUL is taken off, so further ones before it remain visible as \x00.
void print_string(const char* bytes, size_t length)
{
    // The terminator is part of a stored string, not of its text.
    if (length > 0 && bytes[length - 1] == '\0')
        length--;
    printf(": %s\n", quoted(bytes, length).c_str());
}

void print_versions(const unsigned char* bytes, size_t length)
{
    // Only whole records can be copied out below. Any other length, 0 included, is shown in
    // hexadecimal, and print_hex ends the line.
    if (length == 0 || length % sizeof(version_info) != 0) {
        printf(" (not a whole number of version records)");
        print_hex(bytes, length);
        return;
    }
    size_t count = length / sizeof(version_info);
    printf(": %zu version record%s\n", count, count == 1 ? "" : "s");
    for (size_t i = 0; i < count; i++) {
        version_info version;
        // Copying avoids reading the record in place, where the bytes need not be aligned for its
        // integers.
        memcpy(&version, bytes + i * sizeof(version), sizeof(version));
        // A record's position tells its kind, as nothing inside the record does.
        const char* kind = i == B_APP_VERSION_KIND ? "application version"
            : i == B_SYSTEM_VERSION_KIND           ? "system version"
                                                   : "further version";
        // The number comes from the file, so it is checked before it indexes the table. The number
        // itself is printed in either case.
        const char* variety = version.variety < sizeof(kVarieties) / sizeof(kVarieties[0])
            ? kVarieties[version.variety]
            : "unknown";
        printf("    %s: major %u, middle %u, minor %u, variety %u (%s), internal %u\n", kind,
            (unsigned)version.major, (unsigned)version.middle, (unsigned)version.minor,
            (unsigned)version.variety, variety, (unsigned)version.internal);
        printf("        short text: %s\n",
            field_text(version.short_info, sizeof(version.short_info)).c_str());
        printf("        long text: %s\n",
            field_text(version.long_info, sizeof(version.long_info)).c_str());
    }
}

// Finishes the line that list_resources has begun, so every branch must end with a newline. The
// length is checked along with the integer type: an integer resource of, say, 8 bytes goes to
// print_hex instead.
void print_value(type_code type, const void* data, size_t length)
{
    const unsigned char* bytes = (const unsigned char*)data;
    if (type == B_MIME_STRING_TYPE || type == B_STRING_TYPE) {
        print_string((const char*)bytes, length);
    } else if (type == B_VERSION_INFO_TYPE) {
        print_versions(bytes, length);
    } else if (type == B_INT32_TYPE && length == 4) {
        int32 value;
        memcpy(&value, bytes, sizeof(value));
        printf(": %d\n", (int)value);
    } else {
        print_hex(bytes, length);
    }
}

// "resources: FILE: what went wrong (STATUS_NAME)", and the exit status of a failure.
int fail(const char* path, const std::string& what, status_t status)
{
    char code[16];
    fprintf(stderr, "resources: %s: %s (%s)\n", path, what.c_str(),
        status_name_or_code(status, code));
    // Returning the exit status lets callers report and leave in one statement.
    return 1;
}

int list_resources(const char* path)
{
    BFile file(path, B_READ_ONLY);
    if (file.InitCheck() != B_OK) {
        return fail(path, std::string("cannot open: ") + status_description(file.InitCheck()),
            file.InitCheck());
    }
    BResources resources;
    // Two outcomes get their own wording, with the detail kept by the BResources object: a file
    // without resources and a damaged one. Other failures are described by their status alone. All
    // of them exit with 1.
    status_t status = resources.SetTo(&file);
    if (status == B_ENTRY_NOT_FOUND)
        return fail(path, std::string("no resources: ") + resources.ErrorDetail(), status);
    if (status == B_BAD_DATA)
        return fail(path, std::string("damaged resources: ") + resources.ErrorDetail(), status);
    if (status != B_OK) {
        return fail(path, std::string("cannot read resources: ") + status_description(status),
            status);
    }
    int32 count = resources.CountResources();
    printf("%s: %d resource%s\n", path, (int)count, count == 1 ? "" : "s");
    for (int32 index = 0; index < count; index++) {
        type_code type;
        int32 id;
        const char* name;
        size_t length;
        resources.GetResourceInfo(index, &type, &id, &name, &length);
        // No newline here, since print_value adds the value to the same line.
        printf("%s %d %s %zu byte%s", type_text(type).c_str(), (int)id,
            quoted(name, strlen(name)).c_str(), length, length == 1 ? "" : "s");
        // The size is already known from the resource's info, hence the NULL. The data belongs to
        // the BResources object and is not freed here.
        print_value(type, resources.LoadResource(type, id, NULL), length);
    }
    return 0;
}

// The 32 bytes mentioned here are kShown in print_hex, and the exit statuses are those returned by
// list_resources, fail and usage_error; they have to change together.
const char kHelp[] =
    "Usage: resources [OPTION] FILE\n"
    "Lists the resources that a program, library or resource file carries, one line each:\n"
    "type code, id, name, size in bytes and value (a text, a number, version records, or\n"
    "the first 32 bytes in hexadecimal).\n"
    "\n"
    "Options:\n"
    "  -h, --help     this text\n"
    "      --version  the version of resources\n"
    "\n"
    "Errors are one line each: \"resources: FILE: what went wrong (STATUS_NAME)\".\n"
    "\n"
    "Exit status: 0 when the resources were listed, 1 when the file has none or could not\n"
    "be read, 2 for usage errors.\n";

// Returns 2, so that a script can tell a wrong command line from a file that could not be listed.
int usage_error(const std::string& message)
{
    fprintf(stderr, "resources: %s\nTry 'resources --help' for more information.\n",
        message.c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> files;
    bool endOfOptions = false;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        // The test for an empty argument must come before arg[0] is compared. A lone "-" counts as
        // a file name, and after "--" so does everything: "resources -- --help" lists a file
        // called --help.
        if (endOfOptions || arg.empty() || arg[0] != '-' || arg == "-") {
            files.push_back(arg);
        } else if (arg == "--") {
            endOfOptions = true;
        } else if (arg == "--help" || arg == "-h") {
            fputs(kHelp, stdout);
            return 0;
        } else if (arg == "--version") {
            printf("resources (Quorven) %s\n", QUORVEN_VERSION_TEXT);
            return 0;
        } else {
            return usage_error("unknown option " + arg);
        }
    }
    // Counted only after the loop, so --help and --version work without a file.
    if (files.size() != 1)
        return usage_error("expected one FILE");
    return list_resources(files[0].c_str());
}
