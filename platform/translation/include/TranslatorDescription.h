// What an add-on may say of its translators without being loaded: one ELF note per
// translator, in the section B_TRANSLATOR_DESCRIPTION_SECTION, which the roster reads from
// the file when it scans the add-on folder. With it the roster answers what a translator
// is and what it reads and writes from the note, and loads the add-on only when one of its
// translators has a stream to look at. The records hold no pointers: the roster reads them
// from the file, unrelocated. Every record lies in the file as laid out here, in the byte
// order and alignment of the process that loads the add-on.
#ifndef _TRANSLATOR_DESCRIPTION_H
#define _TRANSLATOR_DESCRIPTION_H

#include <TranslationDefs.h>

#define B_TRANSLATOR_DESCRIPTION_SECTION ".note.quorven.translators"
// The note's owner and type; a note of another owner or type is passed over.
#define B_TRANSLATOR_DESCRIPTION_OWNER "Quorven"
#define B_TRANSLATOR_DESCRIPTION_NOTE_TYPE 1
// The layout of translator_description below; a note of another layout is no description.
#define B_TRANSLATOR_DESCRIPTION_LAYOUT 1

// The bytes of a name or info text, terminator included.
#define B_TRANSLATOR_DESCRIPTION_TEXT_LENGTH 256
// The most bytes one signature compares, and how far into a stream the last may reach.
#define B_TRANSLATOR_SIGNATURE_LENGTH 16
#define B_TRANSLATOR_SIGNATURE_REACH 256

// Bytes that every stream the translator recognises has at one of its signatures: bytes
// [offset, offset + length) of the stream, each compared under its mask. A translator that
// declares no signature may recognise anything.
struct translator_signature {
    uint32 offset;
    uint32 length; // 1 to B_TRANSLATOR_SIGNATURE_LENGTH
    uint8 bytes[B_TRANSLATOR_SIGNATURE_LENGTH];
    uint8 mask[B_TRANSLATOR_SIGNATURE_LENGTH]; // a bit set: that bit of the byte counts
};
static_assert(sizeof(translator_signature) == 40, "translator_signature is its note layout");

// The note's descriptor: what make_nth_translator(index) makes says of itself. The format
// rows and signatures follow at the offsets given, counted from the start of this record.
struct translator_description {
    uint32 layout; // B_TRANSLATOR_DESCRIPTION_LAYOUT
    int32 index;
    int32 version;
    int32 inputCount;
    int32 outputCount;
    int32 signatureCount;
    uint32 inputsOffset;     // inputCount translation_format rows
    uint32 outputsOffset;    // outputCount translation_format rows
    uint32 signaturesOffset; // signatureCount translator_signature records
    char name[B_TRANSLATOR_DESCRIPTION_TEXT_LENGTH];
    char info[B_TRANSLATOR_DESCRIPTION_TEXT_LENGTH];
};
static_assert(sizeof(translator_description) == 548, "translator_description is its note layout");
static_assert(sizeof(translation_format) == 520, "translation_format rows as a note holds them");

#endif
