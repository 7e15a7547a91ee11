// The names by which the command lets its user name a format: a type code in any case
// ("ico", "'ICO '", "BITS"), a file extension, a MIME type or a format name, from the
// translators' tables and from the command's own list of well-known formats.
#ifndef TRANSLATE_FORMAT_NAMES_H
#define TRANSLATE_FORMAT_NAMES_H

#include <SupportDefs.h>

#include <string>

class BTranslatorRoster;

// The type code that text names, or 0. A code that no table knows may still be given as it
// is, one to four characters (trailing spaces may be left out).
uint32 format_from_name(const BTranslatorRoster& roster, const std::string& text);

// The type code that a file's extension names, or 0 (for no extension or an unknown one).
uint32 format_from_path(const BTranslatorRoster& roster, const std::string& path);

// The extension that files of a type get: "ico" for 'ICO ', else the code in lower case
// without its trailing spaces.
std::string extension_for_format(uint32 type);

// A type code as text: 'ICO '.
std::string type_code_text(uint32 type);

#endif
