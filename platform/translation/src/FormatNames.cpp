// Naming formats: type codes, extensions, MIME types and format names.
#include "FormatNames.h"

#include <TranslatorFormats.h>

#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <string>

namespace {

// Formats that may be named even when no loaded translator's table names them so; the MIME
// types include the ones that identification reports.
struct KnownFormat {
    uint32 type;
    const char* extension;
    // Slots a row leaves out are NULL, which ends the search in in_list. A full row has no NULL,
    // so the 4 and 3 passed in find_known must match these array sizes.
    const char* mimeTypes[4];
    const char* names[3];
};

const KnownFormat kKnownFormats[] = {
    {B_TRANSLATOR_BITMAP, "bits", {"image/x-be-bitmap", "x-be-bitmap"},
        {"Be Bitmap image", "Be Bitmap Format"}},
    {'ICO ', "ico", {"image/x-icon", "image/x-ico", "image/vnd.microsoft.icon"},
        {"Windows Icon image", "Windows icon"}},
    {'PNG ', "png", {"image/png"}, {"PNG image", "Portable Network Graphics"}},
};

// Stops at count or at the first NULL, whichever comes first, and compares whole strings without
// regard to case.
bool in_list(const char* const* list, size_t count, const std::string& text)
{
    for (size_t i = 0; i < count && list[i] != NULL; i++) {
        if (strcasecmp(list[i], text.c_str()) == 0)
            return true;
    }
    return false;
}

// A table field of 251 bytes that may lack its terminator.
bool same_field(const char* field, const std::string& text)
{
    // strncasecmp looks at no more than B_MIME_STRING_LENGTH bytes, so without the size test a
    // longer text that merely begins with a full field would match it.
    return text.size() < B_MIME_STRING_LENGTH &&
        strncasecmp(field, text.c_str(), B_MIME_STRING_LENGTH) == 0;
}

// The four characters of a type code, trailing spaces dropped.
std::string code_characters(uint32 type)
{
    std::string text;
    // The highest byte comes first, so 'ICO ' yields I, C, O and a space, and the loop below
    // leaves "ICO".
    for (int shift = 24; shift >= 0; shift -= 8)
        text += (char)(type >> shift);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// "'ICO '" stands for ICO followed by a space; quotes let a code keep its spaces.
std::string without_quotes(const std::string& text)
{
    // The size test keeps a lone quote, which is both front and back, from being taken as a pair.
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'')
        return text.substr(1, text.size() - 2);
    return text;
}

bool names_code(uint32 type, const std::string& text, bool exactCase)
{
    std::string code = code_characters(type);
    std::string given = text;
    // Trailing spaces go from both sides, so "ICO" and "ICO " both name 'ICO '. A text of nothing
    // but spaces ends up empty and names no code.
    while (!given.empty() && given.back() == ' ')
        given.pop_back();
    if (given.empty() || given.size() > 4)
        return false;
    return exactCase ? code == given : strcasecmp(code.c_str(), given.c_str()) == 0;
}

bool row_names(const translation_format& row, const std::string& text, bool exactCase)
{
    if (names_code(row.type, text, exactCase))
        return true;
    // MIME types and names count only in the loose pass, so they cannot win over an exact code in
    // a later row.
    return !exactCase && (same_field(row.MIME, text) || same_field(row.name, text));
}

std::string without_dot(const std::string& text)
{
    return !text.empty() && text[0] == '.' ? text.substr(1) : text;
}

uint32 find_known(const std::string& text, bool byExtension)
{
    std::string extension = without_dot(text);
    for (const KnownFormat& format : kKnownFormats) {
        if (strcasecmp(format.extension, extension.c_str()) == 0)
            return format.type;
        // An extension lookup must not match on a type code, MIME type or format name.
        if (byExtension)
            continue;
        if (names_code(format.type, text, false) || in_list(format.mimeTypes, 4, text) ||
            in_list(format.names, 3, text))
            return format.type;
    }
    return 0;
}

// A code as typed: one to four printable characters, padded with spaces.
uint32 literal_code(const std::string& text)
{
    if (text.empty() || text.size() > 4)
        return 0;
    uint32 code = 0;
    for (size_t i = 0; i < 4; i++) {
        // Missing characters become spaces: "ab" gives 0x61622020. Case stays as typed.
        unsigned char c = i < text.size() ? (unsigned char)text[i] : ' ';
        if (!isprint(c))
            return 0;
        code = code << 8 | c;
    }
    return code;
}

} // namespace

uint32 BPrivate::format_named(const char* given, const FormatTables& tables)
{
    if (given == NULL)
        return 0;
    std::string text = without_quotes(given);
    // A code in the exact case wins over one that differs only in case.
    uint32 type = tables([&](const translation_format& row) { return row_names(row, text, true); });
    if (type == 0)
        type = tables([&](const translation_format& row) { return row_names(row, text, false); });
    // The fallbacks run from specific to general. literal_code must be last because it takes
    // nearly any short text: with no table row for it, "png" has to reach the known list and give
    // 'PNG ', not become 'png '.
    if (type == 0)
        type = find_known(text, false);
    if (type == 0)
        type = literal_code(text);
    return type;
}

uint32 BPrivate::format_of_extension(const char* given, const FormatTables& tables)
{
    if (given == NULL)
        return 0;
    std::string extension = without_dot(given);
    if (extension.empty())
        return 0;
    // The known list is asked before the tables, the reverse of format_named. Table rows are then
    // matched by type code alone, so an extension longer than four characters finds nothing there.
    uint32 type = find_known(extension, true);
    if (type == 0) {
        type = tables(
            [&](const translation_format& row) { return names_code(row.type, extension, false); });
    }
    return type;
}

const char* BPrivate::extension_for(uint32 type, char* extension, size_t size)
{
    std::string text;
    for (const KnownFormat& format : kKnownFormats) {
        if (format.type == type)
            text = format.extension;
    }
    if (text.empty()) {
        // Only trailing spaces were dropped, so an inner one becomes an underscore: 'AB C' gives
        // "ab_c".
        for (char c : code_characters(type))
            text += isalnum((unsigned char)c) ? (char)tolower((unsigned char)c) : '_';
    }
    // snprintf cuts the text to fit size and still terminates it, provided size is not 0.
    snprintf(extension, size, "%s", text.empty() ? "out" : text.c_str());
    return extension;
}

const char* BPrivate::type_code_text(uint32 type, char* text)
{
    text[0] = '\'';
    for (int i = 0; i < 4; i++) {
        char c = char(type >> (24 - 8 * i));
        // A space is printable and stays, so the result is always six characters and the
        // terminator.
        text[1 + i] = isprint((unsigned char)c) ? c : '.';
    }
    text[5] = '\'';
    text[6] = '\0';
    return text;
}
