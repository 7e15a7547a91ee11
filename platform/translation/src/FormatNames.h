// The names by which a format may be given: a type code in any case ("ico", "'ICO '",
// "BITS"), a file extension, a MIME type or a format name, from the loaded translators'
// tables and from a short list of well-known formats whose other names no table carries
// (the MIME types that identification reports, the registered ones, the common names).
#ifndef FORMAT_NAMES_H
#define FORMAT_NAMES_H

#include <TranslationDefs.h>

#include <functional>

namespace BPrivate {

typedef std::function<bool(const translation_format& row)> FormatRowTest;
// Gives test every row of the loaded translators' tables until it answers true; the type
// of that row, or 0.
typedef std::function<uint32(const FormatRowTest& test)> FormatTables;

// The type code that text names, or 0. A code that no table knows may still be given as it
// is, one to four printable characters (trailing spaces may be left out).
uint32 format_named(const char* text, const FormatTables& tables);

// The type code that a file extension (with or without its dot) names, or 0.
uint32 format_of_extension(const char* extension, const FormatTables& tables);

// The extension files of type get, without the dot: "ico" for 'ICO ', else the code in lower
// case without its trailing spaces (a character that is no letter or digit as '_'), "out"
// for a code of spaces.
const char* extension_for(uint32 type, char* extension, size_t size);

// A type code as text, "'ICO '", an unprintable character as a dot; text holds 7 bytes.
const char* type_code_text(uint32 type, char* text);

} // namespace BPrivate

#endif
