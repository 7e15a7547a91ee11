#include "FuzzDrivers.h"

#include "DriverSupport.h"
#include "FaultPlan.h"

#include <ByteOrder.h>
#include <DataIO.h>
#include <File.h>
#include <Message.h>
#include <Resources.h>
#include <TranslatorFormats.h>

#include "ByteWords.h"
#include "Quorven.h"
#include "TranslatorSettings.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace fuzz {

namespace {

using test::read_floatbe;
using test::read_u32be;

// A settings folder of its own, so that no user's settings file is read.
const std::string& settings_dir()
{
    static const std::string dir = use_own_settings_folder("quorven-fuzz");
    return dir;
}

BTranslator* translator()
{
    settings_dir();
    static BTranslator* shared = make_nth_translator(0, 0, 0);
    return shared;
}

Outcome translate_to(BTranslator* icoTranslator, const uint8_t* data, size_t size, uint32 type,
    const FaultPlan& plan)
{
    return translate_planned(icoTranslator, data, size, type, NULL, plan);
}

// A bitmap stream whose header promises exactly the bytes that follow it.
bool is_whole_bitmap_stream(const Bytes& bytes)
{
    return bytes.size() >= 32 && memcmp(bytes.data(), "bits", 4) == 0 &&
        bytes.size() == 32 + (uint64)read_u32be(bytes, 28);
}

// What every translation must hold to: a target that lost bytes is a failure, and a
// refusal writes nothing.
void check_outcome(const Outcome& outcome)
{
    if (outcome.writeFault && outcome.status == B_OK)
        abort();
    if (outcome.status == B_NO_TRANSLATOR && !outcome.output.empty())
        abort();
}

// A translation to 'bits' that succeeded wrote a whole bitmap stream: a copy of the source's
// own when it was one, else the decoded icon, width x 4 bytes a row, one row a pixel of
// height.
void check_bits_output(const Outcome& outcome, const uint8_t* data, size_t size)
{
    check_outcome(outcome);
    if (outcome.status != B_OK)
        return;
    if (!is_whole_bitmap_stream(outcome.output))
        abort();
    if (size >= 4 && memcmp(data, "bits", 4) == 0) {
        if (outcome.output.size() > size ||
            memcmp(outcome.output.data(), data, outcome.output.size()) != 0)
            abort();
        return;
    }
    uint64 rows = (uint64)(read_floatbe(outcome.output, 16) + 1.0f);
    uint32 rowBytes = read_u32be(outcome.output, 20);
    if (read_u32be(outcome.output, 24) != B_RGBA32 ||
        (uint64)rowBytes * rows != read_u32be(outcome.output, 28))
        abort();
}

// ceil(high - low) + 1, as the encoder measures a side.
int32 side_of(float low, float high)
{
    return (int32)ceilf(high - low) + 1;
}

// An icon that the encoder wrote is an icon of the bitmap's size to this translator.
void check_icon_output(BTranslator* icoTranslator, const Outcome& outcome,
    const TranslatorBitmap& header)
{
    check_outcome(outcome);
    if (outcome.status != B_OK || outcome.writeFault)
        return;
    BMemoryIO icon(outcome.output.data(), outcome.output.size());
    translator_info info;
    if (icoTranslator->Identify(&icon, NULL, NULL, &info, B_TRANSLATOR_BITMAP) != B_OK ||
        info.type != 'ICO ')
        abort();
    Outcome decoded = translate_to(icoTranslator, outcome.output.data(), outcome.output.size(),
        B_TRANSLATOR_BITMAP, FaultPlan());
    if (decoded.status != B_OK || !is_whole_bitmap_stream(decoded.output))
        abort();
    int32 width = (int32)read_floatbe(decoded.output, 12) + 1;
    int32 height = (int32)read_floatbe(decoded.output, 16) + 1;
    if (width != side_of(header.bounds.left, header.bounds.right) ||
        height != side_of(header.bounds.top, header.bounds.bottom))
        abort();
}

// The host-order header of a bitmap stream of at least 32 bytes.
TranslatorBitmap header_of(const Bytes& stream)
{
    TranslatorBitmap header;
    memcpy(&header, stream.data(), sizeof(header));
    if (swap_data(B_UINT32_TYPE, &header, sizeof(header), B_SWAP_BENDIAN_TO_HOST) != B_OK)
        abort();
    return header;
}

// A byte writer for ELF files of either byte order.
class ElfBytes {
public:
    explicit ElfBytes(bool bigEndian) : bigEndian(bigEndian) {}

    void Put(uint64_t value, int size)
    {
        for (int i = 0; i < size; i++) {
            int shift = 8 * (bigEndian ? size - 1 - i : i);
            bytes.push_back(uint8_t(value >> shift));
        }
    }
    void PutBytes(const uint8_t* data, size_t size)
    {
        bytes.insert(bytes.end(), data, data + size);
    }

    std::vector<uint8_t> bytes;

private:
    bool bigEndian;
};

// One section header: name offset, type, offset and size; the other fields are 0.
void put_section(ElfBytes& out, bool is64, uint32 name, uint32 type, uint64_t offset, uint64_t size)
{
    int word = is64 ? 8 : 4;
    out.Put(name, 4);
    out.Put(type, 4);
    out.Put(0, word); // flags
    out.Put(0, word); // address
    out.Put(offset, word);
    out.Put(size, word);
    out.Put(0, 4);    // link
    out.Put(0, 4);    // info
    out.Put(1, word); // alignment
    out.Put(0, word); // entry size
}

// A relocatable ELF file with the sections .shstrtab and .resources, the latter holding
// the given bytes.
std::vector<uint8_t> elf_with_resources(bool is64, bool bigEndian, const uint8_t* data, size_t size)
{
    static const char kNames[] = "\0.shstrtab\0.resources"; // offsets 1 and 11
    const uint32 kProgBits = 1, kStringTable = 3;
    uint64_t headerSize = is64 ? 64 : 52;
    uint64_t namesOffset = headerSize;
    uint64_t dataOffset = namesOffset + sizeof(kNames);
    uint64_t tableOffset = dataOffset + size;

    ElfBytes out(bigEndian);
    const uint8_t ident[16] = {0x7f, 'E', 'L', 'F', uint8_t(is64 ? 2 : 1),
        uint8_t(bigEndian ? 2 : 1), 1};
    out.PutBytes(ident, sizeof(ident));
    out.Put(1, 2); // relocatable
    out.Put(is64 ? 62 : 3, 2);
    out.Put(1, 4);
    out.Put(0, is64 ? 8 : 4); // entry
    out.Put(0, is64 ? 8 : 4); // program headers
    out.Put(tableOffset, is64 ? 8 : 4);
    out.Put(0, 4); // flags
    out.Put(headerSize, 2);
    out.Put(0, 2); // program header size
    out.Put(0, 2); // program header count
    out.Put(is64 ? 64 : 40, 2);
    out.Put(3, 2); // section count
    out.Put(1, 2); // names section
    out.PutBytes(reinterpret_cast<const uint8_t*>(kNames), sizeof(kNames));
    out.PutBytes(data, size);
    put_section(out, is64, 0, 0, 0, 0);
    put_section(out, is64, 1, kStringTable, namesOffset, sizeof(kNames));
    put_section(out, is64, 11, kProgBits, dataOffset, size);
    return out.bytes;
}

bool same_resources(const BResources& one, const BResources& other)
{
    if (one.CountResources() != other.CountResources())
        return false;
    for (int32 index = 0; index < one.CountResources(); index++) {
        type_code type, otherType;
        int32 id, otherId;
        const char *name, *otherName;
        size_t length, otherLength;
        one.GetResourceInfo(index, &type, &id, &name, &length);
        other.GetResourceInfo(index, &otherType, &otherId, &otherName, &otherLength);
        const void* bytes = one.LoadResource(type, id, NULL);
        const void* otherBytes = other.LoadResource(otherType, otherId, NULL);
        if (type != otherType || id != otherId || strcmp(name, otherName) != 0 ||
            length != otherLength || (length > 0 && memcmp(bytes, otherBytes, length) != 0))
            return false;
    }
    return true;
}

// Every accessor on every resource; what was read must write out and read back the same.
void exercise_resources(const BResources& resources)
{
    const uint64_t kMaxContainer = 16 * 1024 * 1024;
    uint64_t containerSize = 16;
    for (int32 index = 0; index < resources.CountResources(); index++) {
        type_code type;
        int32 id;
        const char* name;
        size_t length;
        if (!resources.GetResourceInfo(index, &type, &id, &name, &length))
            abort();
        size_t loaded = 0;
        if (resources.LoadResource(type, id, &loaded) == NULL || loaded != length)
            abort();
        if (!resources.HasResource(type, name) || resources.LoadResource(type, name, NULL) == NULL)
            abort();
        containerSize += 24 + strlen(name) + length;
    }
    BMallocIO written;
    status_t status = resources.WriteContainer(&written);
    if (status != B_OK) {
        if (containerSize <= kMaxContainer)
            abort();
        return;
    }
    BMemoryIO again(written.Buffer(), written.BufferLength());
    BResources reread;
    if (reread.SetTo(&again) != B_OK || !same_resources(resources, reread))
        abort();
}

void read_resources(const uint8_t* data, size_t size)
{
    BMemoryIO file(data, size);
    BResources resources;
    if (resources.SetTo(&file) == B_OK)
        exercise_resources(resources);
    else if (resources.CountResources() != 0 || resources.ErrorDetail()[0] == '\0')
        abort();
}

} // namespace

void drive_translator(const uint8_t* data, size_t size)
{
    FaultPlan plan = take_fault_plan(data, size);
    BTranslator* icoTranslator = translator();
    for (uint32 type : {0u, (uint32)B_TRANSLATOR_BITMAP, (uint32)'ICO '}) {
        BMemoryIO memory(data, size);
        PlannedStream source(memory, plan);
        translator_info info;
        status_t status = icoTranslator->Identify(&source, NULL, NULL, &info, type);
        if (status == B_OK && info.type != B_TRANSLATOR_BITMAP && info.type != 'ICO ')
            abort();
    }
    check_bits_output(translate_to(icoTranslator, data, size, B_TRANSLATOR_BITMAP, plan), data,
        size);
    Outcome icon = translate_to(icoTranslator, data, size, 'ICO ', plan);
    if (size >= 32 && memcmp(data, "bits", 4) == 0)
        check_icon_output(icoTranslator, icon, header_of(Bytes(data, data + 32)));
    else
        check_outcome(icon);
}

void drive_bits_to_ico(const uint8_t* data, size_t size)
{
    FaultPlan plan = take_fault_plan(data, size);
    if (size == 0)
        return;
    Bytes stream;
    if (data[0] == 0xFF) {
        stream.assign(data + 1, data + size);
    } else {
        stream = selected_header(data[0]);
        stream.insert(stream.end(), data + 1, data + size);
    }
    Outcome icon = translate_to(translator(), stream.data(), stream.size(), 'ICO ', plan);
    if (stream.size() >= 32)
        check_icon_output(translator(), icon, header_of(stream));
    else
        check_outcome(icon);
    // The same bitmap gives the same icon every time: nothing of it comes from memory that
    // was never written.
    if (icon.status == B_OK && plan.kind == FaultPlan::kNone) {
        Outcome again = translate_to(translator(), stream.data(), stream.size(), 'ICO ', plan);
        if (again.status != B_OK || again.output != icon.output)
            abort();
    }
    check_bits_output(translate_to(translator(), stream.data(), stream.size(), B_TRANSLATOR_BITMAP,
                          plan),
        stream.data(), stream.size());
}

void drive_settings(const uint8_t* data, size_t size)
{
    FaultPlan plan = take_fault_plan(data, size);
    BMessage fromBuffer;
    status_t bufferStatus = fromBuffer.Unflatten(data, size);
    if (bufferStatus == B_OK) {
        // Whatever was read must flatten again and read back the same.
        BMallocIO again;
        if (fromBuffer.Flatten(&again) != B_OK)
            abort();
        BMessage copy;
        if (copy.Unflatten(again.Buffer(), again.BufferLength()) != B_OK)
            abort();
    }
    // The same bytes read from a stream are taken or refused alike, however the stream
    // hands them over, unless a read of it failed.
    BMemoryIO memory(data, size);
    PlannedStream stream(memory, plan);
    BMessage fromStream;
    bool streamRead = fromStream.Unflatten(&stream) == B_OK;
    bool failedRead = plan.kind == FaultPlan::kFailRead && stream.Faulted();
    if (failedRead ? streamRead : streamRead != (bufferStatus == B_OK))
        abort();

    static const TranSetting kRows[] = {
        {B_TRANSLATOR_EXT_HEADER_ONLY, kSettingTypeBool, 0},
        {B_TRANSLATOR_EXT_DATA_ONLY, kSettingTypeBool, 0},
        {"fuzz/number", kSettingTypeInt32, 5},
    };
    std::string file = settings_dir() + "/Fuzz_Settings";
    FILE* out = fopen(file.c_str(), "wb");
    if (out == NULL)
        return;
    fwrite(data, 1, size, out);
    fclose(out);
    TranslatorSettings* settings = new TranslatorSettings("Fuzz_Settings", kRows, 3);
    // The store reads the file as the message was read from memory, and keeps the value of
    // a row the file holds with the right type.
    status_t loaded = settings->LoadSettings();
    bool loadable = bufferStatus == B_OK && (off_t)size <= TranslatorSettings::kMaxFileSize;
    if ((loaded == B_OK) != loadable)
        abort();
    int32 number;
    if (loaded == B_OK && fromBuffer.FindInt32("fuzz/number", &number) == B_OK &&
        settings->SetGetInt32("fuzz/number") != number)
        abort();
    BMessage message;
    if (settings->GetConfigurationMessage(&message) != B_OK || message.CountNames(B_ANY_TYPE) != 3)
        abort();
    settings->Release();
}

void drive_resources(const uint8_t* data, size_t size)
{
    read_resources(data, size);
    for (bool is64 : {true, false}) {
        std::vector<uint8_t> elf = elf_with_resources(is64, !is64, data, size);
        read_resources(elf.data(), elf.size());
    }
}

} // namespace fuzz
