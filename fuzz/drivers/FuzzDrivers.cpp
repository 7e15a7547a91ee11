#include "FuzzDrivers.h"

#include <DataIO.h>
#include <File.h>
#include <Message.h>
#include <TranslatorFormats.h>

#include "Quorven.h"
#include "TranslatorSettings.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace fuzz {

namespace {

// A settings folder of its own, so that no user's settings file is read.
const std::string& settings_dir()
{
    static const std::string dir = [] {
        char pattern[] = "/tmp/quorven-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        std::string path = made != NULL ? made : "/tmp";
        setenv("XDG_CONFIG_HOME", path.c_str(), 1);
        return path;
    }();
    return dir;
}

BTranslator* translator()
{
    settings_dir();
    static BTranslator* shared = make_nth_translator(0, 0, 0);
    return shared;
}

void translate_to(BTranslator* icoTranslator, const uint8_t* data, size_t size, uint32 type)
{
    BMemoryIO source(data, size);
    BMallocIO target;
    icoTranslator->Translate(&source, NULL, NULL, type, &target);
}

void append_be(std::vector<uint8_t>& out, uint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

void append_be_float(std::vector<uint8_t>& out, float value)
{
    uint32 bits;
    memcpy(&bits, &value, sizeof(bits));
    append_be(out, bits);
}

// A valid header for a side of 16, 32 or 48 pixels in one of the encoder's colour spaces.
std::vector<uint8_t> valid_header(uint8_t selector)
{
    static const uint32 kSpaces[] = {B_RGBA32, B_RGB32, B_RGB16, B_CMAP8, B_GRAY8, B_GRAY1,
        B_RGB24};
    static const int32 kSides[] = {16, 32, 48};
    static const uint32 kBitsPerPixel[] = {32, 32, 16, 8, 8, 1, 24};
    size_t space = selector % 7;
    int32 width = kSides[(selector / 7) % 3];
    int32 height = kSides[(selector / 21) % 3];
    uint32 rowBytes = (uint32)((width * kBitsPerPixel[space] + 7) / 8);
    std::vector<uint8_t> header = {'b', 'i', 't', 's'};
    append_be_float(header, 0);
    append_be_float(header, 0);
    append_be_float(header, (float)(width - 1));
    append_be_float(header, (float)(height - 1));
    append_be(header, rowBytes);
    append_be(header, kSpaces[space]);
    append_be(header, rowBytes * (uint32)height);
    return header;
}

} // namespace

void drive_translator(const uint8_t* data, size_t size)
{
    BTranslator* icoTranslator = translator();
    for (uint32 type : {0u, (uint32)B_TRANSLATOR_BITMAP, (uint32)'ICO '}) {
        BMemoryIO source(data, size);
        translator_info info;
        icoTranslator->Identify(&source, NULL, NULL, &info, type);
    }
    translate_to(icoTranslator, data, size, B_TRANSLATOR_BITMAP);
    translate_to(icoTranslator, data, size, 'ICO ');
}

void drive_bits_to_ico(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    std::vector<uint8_t> stream;
    if (data[0] == 0xFF) {
        stream.assign(data + 1, data + size);
    } else {
        stream = valid_header(data[0]);
        stream.insert(stream.end(), data + 1, data + size);
    }
    translate_to(translator(), stream.data(), stream.size(), 'ICO ');
    translate_to(translator(), stream.data(), stream.size(), B_TRANSLATOR_BITMAP);
}

void drive_settings(const uint8_t* data, size_t size)
{
    BMessage fromBuffer;
    if (fromBuffer.Unflatten(data, size) == B_OK) {
        // Whatever was read must flatten again and read back the same.
        BMallocIO again;
        if (fromBuffer.Flatten(&again) != B_OK)
            abort();
        BMessage copy;
        if (copy.Unflatten(again.Buffer(), again.BufferLength()) != B_OK)
            abort();
    }
    BMemoryIO stream(data, size);
    BMessage fromStream;
    fromStream.Unflatten(&stream);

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
    settings->LoadSettings();
    BMessage message;
    if (settings->GetConfigurationMessage(&message) != B_OK ||
        message.CountNames(B_ANY_TYPE) != 3)
        abort();
    settings->Release();
}

} // namespace fuzz
