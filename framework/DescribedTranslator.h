// A translator's identity as constants, and the note that describes it to the roster
// without loading its add-on (TranslatorDescription.h). The translator's constructor and
// its note are made from the same TranslatorIdentity, and the constructor takes its info
// text from the note itself, so the two cannot say different things.
#ifndef DESCRIBED_TRANSLATOR_H
#define DESCRIBED_TRANSLATOR_H

#include <TranslationDefs.h>
#include <TranslatorDescription.h>

#include <stddef.h>

// What a translator says of itself, and the bytes that every stream it recognises has.
struct TranslatorIdentity {
    const char* name;
    const char* info; // the framework adds the version and the build date
    int32 version;
    const translation_format* inputs;
    int32 inputCount;
    const translation_format* outputs;
    int32 outputCount;
    const translator_signature* signatures;
    int32 signatureCount; // 0: it may recognise anything
};

// The note of one translator, laid out as the roster reads it: the note header, its owner,
// the description and its tables. A table of no rows keeps one unused row, which its count
// of 0 leaves unread.
template<int32 Inputs, int32 Outputs, int32 Signatures>
struct TranslatorNote {
    uint32 ownerSize;
    uint32 descriptionSize;
    uint32 type;
    char owner[8];
    translator_description description;
    translation_format inputs[Inputs > 0 ? Inputs : 1];
    translation_format outputs[Outputs > 0 ? Outputs : 1];
    translator_signature signatures[Signatures > 0 ? Signatures : 1];
};

namespace BPrivate {

constexpr size_t text_length(const char* text)
{
    size_t length = 0;
    while (text[length] != '\0')
        length++;
    return length;
}

// Appends text to field at length, or fails the constant evaluation when it does not fit.
constexpr size_t append_text(char* field, size_t size, size_t length, const char* text)
{
    for (size_t i = 0; text[i] != '\0'; i++) {
        if (length + 1 >= size)
            throw "a translator's text is longer than its description holds";
        field[length++] = text[i];
    }
    field[length] = '\0';
    return length;
}

constexpr size_t append_decimal(char* field, size_t size, size_t length, int32 value)
{
    char digits[12] = {};
    size_t count = 0;
    uint32 magnitude = value < 0 ? 0u - (uint32)value : (uint32)value;
    do {
        digits[count++] = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    char text[13] = {};
    size_t at = 0;
    if (value < 0)
        text[at++] = '-';
    while (count > 0)
        text[at++] = digits[--count];
    return append_text(field, size, length, text);
}

} // namespace BPrivate

// The translator's info text as its translators report it: "INFO vMAJOR.MIDDLE.MINOR DATE".
constexpr void build_described_info(char* field, size_t size, const char* info, int32 version,
    const char* date)
{
    size_t length = BPrivate::append_text(field, size, 0, info);
    length = BPrivate::append_text(field, size, length, " v");
    length = BPrivate::append_decimal(field, size, length, version >> 8);
    length = BPrivate::append_text(field, size, length, ".");
    length = BPrivate::append_decimal(field, size, length, (version >> 4) & 0xF);
    length = BPrivate::append_text(field, size, length, ".");
    length = BPrivate::append_decimal(field, size, length, version & 0xF);
    length = BPrivate::append_text(field, size, length, " ");
    BPrivate::append_text(field, size, length, date);
}

template<int32 Inputs, int32 Outputs, int32 Signatures>
constexpr TranslatorNote<Inputs, Outputs, Signatures>
describe_translator(const TranslatorIdentity& identity, int32 index, const char* date)
{
    typedef TranslatorNote<Inputs, Outputs, Signatures> Note;
    Note note{};
    note.ownerSize = sizeof(B_TRANSLATOR_DESCRIPTION_OWNER);
    note.descriptionSize = (uint32)(sizeof(Note) - offsetof(Note, description));
    note.type = B_TRANSLATOR_DESCRIPTION_NOTE_TYPE;
    BPrivate::append_text(note.owner, sizeof(note.owner), 0, B_TRANSLATOR_DESCRIPTION_OWNER);
    translator_description& description = note.description;
    description.layout = B_TRANSLATOR_DESCRIPTION_LAYOUT;
    description.index = index;
    description.version = identity.version;
    description.inputCount = Inputs;
    description.outputCount = Outputs;
    description.signatureCount = Signatures;
    description.inputsOffset = (uint32)(offsetof(Note, inputs) - offsetof(Note, description));
    description.outputsOffset = (uint32)(offsetof(Note, outputs) - offsetof(Note, description));
    description.signaturesOffset =
        (uint32)(offsetof(Note, signatures) - offsetof(Note, description));
    BPrivate::append_text(description.name, sizeof(description.name), 0, identity.name);
    build_described_info(description.info, sizeof(description.info), identity.info,
        identity.version, date);
    for (int32 i = 0; i < Inputs; i++)
        note.inputs[i] = identity.inputs[i];
    for (int32 i = 0; i < Outputs; i++)
        note.outputs[i] = identity.outputs[i];
    for (int32 i = 0; i < Signatures; i++)
        note.signatures[i] = identity.signatures[i];
    return note;
}

// A signature of the bytes of a string literal (its terminator left out) at offset; a '?'
// in mask (when given) leaves that byte out of the comparison.
template<size_t Size>
constexpr translator_signature signature_at(uint32 offset, const char (&bytes)[Size],
    const char* mask = NULL)
{
    static_assert(Size >= 2 && Size - 1 <= B_TRANSLATOR_SIGNATURE_LENGTH,
        "a signature compares 1 to 16 bytes");
    translator_signature signature{};
    signature.offset = offset;
    signature.length = (uint32)(Size - 1);
    for (size_t i = 0; i + 1 < Size; i++) {
        bool compared = mask == NULL || mask[i] != '?';
        signature.bytes[i] = compared ? (uint8)bytes[i] : 0;
        signature.mask[i] = compared ? 0xFF : 0;
    }
    return signature;
}

// The first bytes of a bitmap stream, which every translator of the bitmap group recognises.
constexpr translator_signature kBitsStreamSignature = signature_at(0, "bits");

// Places the note of translator index, made from identity (a constexpr TranslatorIdentity),
// in the add-on's description section as variable.
#define DESCRIBE_TRANSLATOR(variable, index, identity)                                             \
    __attribute__((section(B_TRANSLATOR_DESCRIPTION_SECTION), used,                                \
        aligned(4))) constexpr TranslatorNote<(identity).inputCount, (identity).outputCount,       \
        (identity).signatureCount>                                                                 \
        variable = describe_translator<(identity).inputCount, (identity).outputCount,              \
            (identity).signatureCount>((identity), (index), __DATE__)

#endif
