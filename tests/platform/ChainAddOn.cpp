// An add-on with two readers and two writers for the roster's chaining tests. The readers
// turn streams that begin with "RDR" into a one-pixel bitmap stream; the writers turn
// bitmap streams into 'wrt ' streams. The test sets how each translator answers its next
// translations (chain_modes) and reads which translators were asked, in order, and where
// each found its source (chain_log, chain_positions); chain_scores, where not 0, replace
// the quality and capability each translator reports. A translator that fails says so in
// the extension message's failure text ("high writer: mode 2"), except in the quiet mode; the
// low writer also writes
// at the sizes the extension message asks for.
#include <ByteOrder.h>
#include <DataIO.h>
#include <Message.h>
#include <Translator.h>
#include <TranslatorAddOn.h>
#include <TranslatorFormats.h>

#include <stdio.h>
#include <string.h>

enum ChainMode {
    kChainOK = 0,
    kChainNoTranslator = 1,     // refuses, writes nothing
    kChainBadValue = 2,         // refuses, writes nothing
    kChainWriteThenRefuse = 3,  // writes one byte, then refuses
    kChainBadData = 4,          // fails, writes nothing
    kChainQuietBadValue = 5,    // refuses, writes nothing and gives no failure text
    kChainAppendThenRefuse = 6, // appends "y" in place past the filters, then refuses
};

extern "C" {
int chain_modes[4];
float chain_scores[4];
char chain_log[64];
int chain_log_length = 0;
off_t chain_positions[64];
}

namespace {

const uint32 kReaderType = 'rdr ';
const uint32 kWriterType = 'wrt ';

const translation_format kReaderInputs[] = {
    {kReaderType, B_TRANSLATOR_BITMAP, 0.8f, 0.8f, "application/x-rdr", "reader stream"},
    {B_TRANSLATOR_BITMAP, B_TRANSLATOR_BITMAP, 0.9f, 0.9f, "x-be-bitmap", "bitmap"},
};
const translation_format kReaderOutputs[] = {
    {B_TRANSLATOR_BITMAP, B_TRANSLATOR_BITMAP, 0.9f, 0.9f, "x-be-bitmap", "bitmap"},
};
const translation_format kWriterInputs[] = {
    {B_TRANSLATOR_BITMAP, B_TRANSLATOR_BITMAP, 0.5f, 0.5f, "x-be-bitmap", "bitmap"},
};
const translation_format kWriterOutputs[] = {
    {kWriterType, B_TRANSLATOR_BITMAP, 0.5f, 0.5f, "application/x-wrt", "writer stream"},
    {kReaderType, B_TRANSLATOR_BITMAP, 0.5f, 0.5f, "application/x-rdr", "reader stream"},
};

bool starts_with(BPositionIO* source, const char* prefix, size_t length)
{
    char bytes[4] = {};
    return source->Read(bytes, length) == (ssize_t)length && memcmp(bytes, prefix, length) == 0;
}

void fill_info(translator_info* info, uint32 type, float score, const char* name, int index)
{
    if (chain_scores[index] != 0)
        score = chain_scores[index];
    info->type = type;
    info->group = B_TRANSLATOR_BITMAP;
    info->quality = info->capability = score;
    strcpy(info->name, name);
    strcpy(info->MIME, "application/x-chain");
}

// "y" appended to the BMallocIO behind the destination's write-through filters, each told.
bool append_in_place(BPositionIO* destination)
{
    BWriteThroughFilter* filter = dynamic_cast<BWriteThroughFilter*>(destination);
    BMallocIO* heap = filter != NULL ? dynamic_cast<BMallocIO*>(filter->WritesGoTo()) : NULL;
    void* span;
    if (heap == NULL || heap->AppendUncleared(1, &span) != B_OK)
        return false;
    *static_cast<char*>(span) = 'y';
    filter->NoteWrittenInPlace();
    return true;
}

// The mode's answer before anything is written, or B_OK to go on.
status_t refusal_of(int mode, BPositionIO* destination)
{
    switch (mode) {
    case kChainNoTranslator:
        return B_NO_TRANSLATOR;
    case kChainBadValue:
    case kChainQuietBadValue:
        return B_BAD_VALUE;
    case kChainWriteThenRefuse:
        return destination->Write("x", 1) == 1 ? B_BAD_VALUE : B_IO_ERROR;
    case kChainBadData:
        return B_BAD_DATA;
    case kChainAppendThenRefuse:
        return append_in_place(destination) ? B_BAD_VALUE : B_IO_ERROR;
    default:
        return B_OK;
    }
}

class ChainTranslator : public BTranslator {
public:
    explicit ChainTranslator(int32 index) : index(index) {}

    const char* TranslatorName() const override { return kNames[index]; }
    const char* TranslatorInfo() const override { return "chain"; }
    int32 TranslatorVersion() const override { return 0x100; }
    const translation_format* InputFormats(int32* count) const override
    {
        *count = IsReader() ? 2 : 1;
        return IsReader() ? kReaderInputs : kWriterInputs;
    }
    // The low writer also writes the readers' type from bitmaps.
    const translation_format* OutputFormats(int32* count) const override
    {
        *count = IsReader() ? 1 : index == 3 ? 2 : 1;
        return IsReader() ? kReaderOutputs : kWriterOutputs;
    }

    status_t Identify(BPositionIO* source, const translation_format*, BMessage*,
        translator_info* info, uint32 outType) override
    {
        off_t start = source->Position();
        bool bits = starts_with(source, "bits", 4);
        source->Seek(start, SEEK_SET);
        bool reader = starts_with(source, "RDR", 3);
        if (IsReader()) {
            if (outType != 0 && outType != B_TRANSLATOR_BITMAP)
                return B_NO_TRANSLATOR;
            // The first reader also describes bitmap streams, as bitmap translators do.
            if (bits && index == 0)
                fill_info(info, B_TRANSLATOR_BITMAP, 0.9f, "bitmap", index);
            else if (reader)
                fill_info(info, kReaderType, index == 0 ? 0.8f : 0.7f, kNames[index], index);
            else
                return B_NO_TRANSLATOR;
            return B_OK;
        }
        bool writes = outType == kWriterType || (index == 3 && outType == kReaderType);
        if (!writes || !bits)
            return B_NO_TRANSLATOR;
        fill_info(info, B_TRANSLATOR_BITMAP, index == 2 ? 0.9f : 0.5f, kNames[index], index);
        return B_OK;
    }

    // The low writer names the sizes field among its settings: it reads it.
    status_t GetConfigurationMessage(BMessage* message) override
    {
        if (index == 3)
            (void)message->AddInt32(B_TRANSLATOR_EXT_IMAGE_SIZES, 0);
        return B_OK;
    }

    status_t Translate(BPositionIO* source, const translator_info* info, BMessage* message,
        uint32 outType, BPositionIO* destination) override
    {
        status_t status = TranslateInMode(source, info, outType, destination);
        if (status != B_OK && message != NULL && chain_modes[index] != kChainQuietBadValue) {
            char text[64];
            snprintf(text, sizeof(text), "%s: mode %d", kNames[index], chain_modes[index]);
            (void)message->AddString(B_TRANSLATOR_EXT_FAILURE_TEXT, text);
        }
        return status;
    }

private:
    status_t TranslateInMode(BPositionIO* source, const translator_info*, uint32 outType,
        BPositionIO* destination)
    {
        if (chain_log_length < 64) {
            chain_positions[chain_log_length] = source->Position();
            chain_log[chain_log_length++] = (char)('0' + index);
        }
        if (IsReader()) {
            if (outType != B_TRANSLATOR_BITMAP || !starts_with(source, "RDR", 3))
                return B_NO_TRANSLATOR;
        } else if ((outType != kWriterType && !(index == 3 && outType == kReaderType)) ||
            !starts_with(source, "bits", 4)) {
            return B_NO_TRANSLATOR;
        }
        status_t refusal = refusal_of(chain_modes[index], destination);
        if (refusal != B_OK)
            return refusal;
        return IsReader() ? WriteBitmap(source, destination) : WriteOutput(source, destination);
    }

    bool IsReader() const { return index < 2; }

    // A 1 x 1 B_RGBA32 bitmap: the reader's number, then the three bytes after "RDR".
    status_t WriteBitmap(BPositionIO* source, BPositionIO* destination)
    {
        TranslatorBitmap header = {B_TRANSLATOR_BITMAP, BRect(0, 0, 0, 0), 4, B_RGBA32, 4};
        // Words of a type swap_data knows: it cannot fail.
        (void)swap_data(B_UINT32_TYPE, &header, sizeof(header), B_SWAP_HOST_TO_BENDIAN);
        uint8 pixel[4] = {(uint8)('1' + index)};
        if (source->Read(pixel + 1, 3) != 3)
            return B_BAD_DATA;
        if (destination->Write(&header, sizeof(header)) != (ssize_t)sizeof(header) ||
            destination->Write(pixel, sizeof(pixel)) != (ssize_t)sizeof(pixel))
            return B_IO_ERROR;
        return B_OK;
    }

    // 'H' or 'L' for the writer, then the whole bitmap stream.
    status_t WriteOutput(BPositionIO* source, BPositionIO* destination)
    {
        if (destination->Write(index == 2 ? "H" : "L", 1) != 1)
            return B_IO_ERROR;
        source->Seek(-4, SEEK_CUR);
        char byte;
        while (source->Read(&byte, 1) == 1) {
            if (destination->Write(&byte, 1) != 1)
                return B_IO_ERROR;
        }
        return B_OK;
    }

    static const char* const kNames[4];
    int32 index;
};

const char* const ChainTranslator::kNames[4] = {"first reader", "second reader", "high writer",
    "low writer"};

} // namespace

extern "C" BTranslator* make_nth_translator(int32 n, image_id, uint32, ...)
{
    return n >= 0 && n < 4 ? new ChainTranslator(n) : NULL;
}
