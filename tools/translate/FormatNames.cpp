// Naming formats on the command line.

#include "FormatNames.h"

#include <Translator.h>
#include <TranslatorFormats.h>
#include <TranslatorRoster.h>

#include <ctype.h>
#include <string.h>
#include <strings.h>

namespace {

// Formats that may be named even when no loaded translator's table names them so; the MIME
// types include the ones that identification reports.
struct KnownFormat {
    uint32 type;
    // Written without a dot. Places left over are NULL, which is where in_list stops. The first
    // entry is special: extension_for_format gives it to new files, so it must be present and be
    // the preferred one.
    const char* extensions[3];
    const char* mimeTypes[4];
    const char* names[3];
};

const KnownFormat kKnownFormats[] = {
    {B_TRANSLATOR_BITMAP, {"bits"}, {"image/x-be-bitmap", "x-be-bitmap"},
        {"Be Bitmap image", "Be Bitmap Format"}},
    {'ICO ', {"ico"}, {"image/x-icon", "image/x-ico", "image/vnd.microsoft.icon"},
        {"Windows Icon image", "Windows icon"}},
    {'PNG ', {"png"}, {"image/png"}, {"PNG image", "Portable Network Graphics"}},
};

bool same_words(const char* known, const std::string& text)
{
    return known != NULL && strcasecmp(known, text.c_str()) == 0;
}

bool in_list(const char* const* list, size_t count, const std::string& text)
{
    // Stops at count or at the first NULL, whichever comes first, so a completely filled array
    // needs no terminator.
    for (size_t i = 0; i < count && list[i] != NULL; i++) {
        if (same_words(list[i], text))
            return true;
    }
    return false;
}

// A table field of 251 bytes that may lack its terminator.
bool same_field(const char* field, const std::string& text)
{
    // The length test refuses a text that could not fit in the field with its terminator. The
    // bounded comparison stops after the field's last byte when the terminator is lacking.
    return text.size() < B_MIME_STRING_LENGTH &&
        strncasecmp(field, text.c_str(), B_MIME_STRING_LENGTH) == 0;
}

// The four characters of a type code, trailing spaces dropped.
std::string code_characters(uint32 type)
{
    std::string text;
    // The highest byte comes first: 'ICO ' is 0x49434F20, so the shifts 24, 16, 8 and 0 give I, C,
    // O and a space, and the result is "ICO".
    for (int shift = 24; shift >= 0; shift -= 8)
        text += (char)(type >> shift);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// "'ICO '" stands for ICO followed by a space; quotes let a code keep its spaces.
std::string without_quotes(const std::string& text)
{
    // With fewer than two characters a lone quote would count as both the opening and the closing
    // one.
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'')
        return text.substr(1, text.size() - 2);
    return text;
}

bool names_code(uint32 type, const std::string& text, bool exactCase)
{
    // Both sides lose their trailing spaces, so "ICO" and "ICO " name 'ICO ' alike. The length is
    // tested after that, and a text of nothing but spaces names no code.
    std::string code = code_characters(type);
    std::string given = text;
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
    // The exact pass looks at codes alone. MIME types and format names wait for the second pass,
    // so a code typed exactly wins even over a MIME match in an earlier translator.
    return !exactCase && (same_field(row.MIME, text) || same_field(row.name, text));
}

// Every row of every loaded translator's tables, inputs and outputs, until found says stop.
template<typename Visit>
uint32 find_in_tables(const BTranslatorRoster& roster, Visit found)
{
    // The first match wins, in roster order and with a translator's inputs before its outputs. 0
    // stands for no match, as it does in the other lookups here, which lets the callers chain
    // them.
    for (int32 i = 0; i < roster.CountTranslators(); i++) {
        BTranslator* translator = roster.TranslatorAt(i);
        for (int output = 0; output < 2; output++) {
            int32 count = 0;
            const translation_format* rows =
                output ? translator->OutputFormats(&count) : translator->InputFormats(&count);
            for (int32 j = 0; rows != NULL && j < count; j++) {
                if (found(rows[j]))
                    return rows[j].type;
            }
        }
    }
    return 0;
}

uint32 find_known(const std::string& text, bool byExtension)
{
    // One leading dot is dropped for the extension test only: ".ico" and "ico" both match, while
    // codes, MIME types and names are compared with the text as given.
    std::string extension = !text.empty() && text[0] == '.' ? text.substr(1) : text;
    for (const KnownFormat& format : kKnownFormats) {
        if (in_list(format.extensions, 3, extension))
            return format.type;
        // For a path only the extensions count, so a file's ending is not mistaken for a MIME type
        // or a format name.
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
        // The cast keeps the value in the range isprint accepts and stops a negative char from
        // spreading its sign over the bytes already gathered. "ab" becomes 0x61622020, with its
        // case kept.
        unsigned char c = i < text.size() ? (unsigned char)text[i] : ' ';
        if (!isprint(c))
            return 0;
        code = code << 8 | c;
    }
    return code;
}

} // namespace

uint32 format_from_name(const BTranslatorRoster& roster, const std::string& given)
{
    std::string text = without_quotes(given);
    // A code in the exact case wins over one that differs only in case.
    uint32 type = find_in_tables(roster,
        [&](const translation_format& row) { return row_names(row, text, true); });
    if (type == 0) {
        type = find_in_tables(roster,
            [&](const translation_format& row) { return row_names(row, text, false); });
    }
    // The literal code has to come last, since nearly any short text is one: tried earlier, "ico"
    // would become the code 'ico ' instead of finding 'ICO '.
    if (type == 0)
        type = find_known(text, false);
    if (type == 0)
        type = literal_code(text);
    return type;
}

uint32 format_from_path(const BTranslatorRoster& roster, const std::string& path)
{
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: in "a.d/file" the dot is at 1 and the slash
    // at 3, so there is no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return 0;
    std::string extension = path.substr(dot + 1);
    if (extension.empty())
        return 0;
    // Here the known list goes before the tables, the reverse of format_from_name. The tables can
    // then only match a code, as "tga" matches 'TGA '. literal_code is not tried, so an unknown
    // extension gives 0 and not an invented type.
    uint32 type = find_known(extension, true);
    if (type == 0) {
        type = find_in_tables(roster,
            [&](const translation_format& row) { return names_code(row.type, extension, false); });
    }
    return type;
}

std::string extension_for_format(uint32 type)
{
    for (const KnownFormat& format : kKnownFormats) {
        if (format.type == type)
            return format.extensions[0];
    }
    std::string extension;
    // Anything but a letter or digit becomes an underscore, so a slash in a code cannot end up in
    // a file name: 'A/B ' gives "a_b". A code of four spaces leaves nothing, hence "out".
    for (char c : code_characters(type))
        extension += isalnum((unsigned char)c) ? (char)tolower((unsigned char)c) : '_';
    return extension.empty() ? "out" : extension;
}

std::string type_code_text(uint32 type)
{
    std::string text = "'";
    // Unlike code_characters this keeps trailing spaces, so the text is always four characters
    // between quotes. Unprintable bytes show as dots; type 0 reads '....'.
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = char(type >> shift);
        text += isprint((unsigned char)c) ? c : '.';
    }
    return text + "'";
}
