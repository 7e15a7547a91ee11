/*
 * Runs a translator on in-memory input under a fault plan and builds bitmap streams to feed it.
 * The streams come from one selector byte plus raw pixel bytes, with the header fixing how much
 * data follows. Settings go to a temporary folder named through the environment, which an exit
 * handler deletes.
 */
#include "DriverSupport.h"

#include <ByteOrder.h>
#include <DataIO.h>
#include <TranslatorFormats.h>

#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "ByteWords.h"

namespace fuzz {

namespace {

// The folders made for settings, removed when the process ends.
std::vector<std::string>& made_folders()
{
    // Never deleted, so the list still exists when the exit handler walks it.
    static std::vector<std::string>* folders = new std::vector<std::string>;
    return *folders;
}

int remove_entry(const char* path, const struct stat*, int, struct FTW*)
{
    remove(path);
    // Zero keeps the walk going even when an entry could not be removed.
    return 0;
}

void remove_made_folders()
{
    // FTW_DEPTH visits a folder's contents before the folder, which must be empty to be removed;
    // FTW_PHYS keeps the walk from following symbolic links out of it.
    for (const std::string& folder : made_folders())
        nftw(folder.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

} // namespace

std::string use_own_settings_folder(const char* prefix)
{
    const char* base = getenv("TMPDIR");
    std::string parent = base != NULL && base[0] == '/' ? base : "/tmp";
    std::string pattern = parent + "/" + prefix + "-XXXXXX";
    // mkdtemp writes the final name into its argument, so it needs a writable, terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const char* made = mkdtemp(name.data());
    std::string path = made != NULL ? made : parent;
    if (made != NULL) {
        // A static initialiser runs once, so several folders share one handler.
        static bool removedAtExit = atexit(remove_made_folders) == 0;
        (void)removedAtExit; // without it the folder stays, as it did before
        made_folders().push_back(path);
    }
    setenv("XDG_CONFIG_HOME", path.c_str(), 1);
    return path;
}

Outcome translate_planned(BTranslator* translator, const uint8_t* data, size_t size, uint32 type,
    BMessage* message, const FaultPlan& plan)
{
    BMemoryIO memory(data, size);
    PlannedStream source(memory, plan);
    BMallocIO written;
    PlannedStream target(written, plan);
    Outcome outcome;
    outcome.status = translator->Translate(&source, NULL, message, type, &target);
    const uint8_t* bytes = static_cast<const uint8_t*>(written.Buffer());
    outcome.output.assign(bytes, bytes + written.BufferLength());
    outcome.readFault = source.Faulted();
    outcome.writeFault = target.Faulted();
    return outcome;
}

Bytes bitmap_header(uint32 width, uint32 height, uint8_t selector)
{
    static const uint32 kSpaces[] = {B_RGBA32, B_RGB32, B_RGB16, B_CMAP8, B_GRAY8, B_GRAY1,
        B_RGB24};
    static const uint32 kBitsPerPixel[] = {32, 32, 16, 8, 8, 1, 24};
    size_t space = selector % 7;
    // Rounded up to whole bytes: 48 pixels of 1 bit take 6.
    uint32 rowBytes = (width * kBitsPerPixel[space] + 7) / 8;
    TranslatorBitmap header = {B_TRANSLATOR_BITMAP,
        BRect(0, 0, (float)width - 1, (float)height - 1), rowBytes, (color_space)kSpaces[space],
        rowBytes * height};
    if (swap_data(B_UINT32_TYPE, &header, sizeof(header), B_SWAP_HOST_TO_BENDIAN) != B_OK)
        abort();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&header);
    return Bytes(bytes, bytes + sizeof(header));
}

Bytes selected_header(uint8_t selector)
{
    static const uint32 kSides[] = {16, 32, 48};
    // Selector 30 gives 30 % 7 = 2, B_RGB16, and both sides 32.
    return bitmap_header(kSides[(selector / 7) % 3], kSides[(selector / 21) % 3], selector);
}

Bytes bitmap_stream(uint32 width, uint32 height, uint8_t selector, const uint8_t* pixels,
    size_t size)
{
    Bytes stream = bitmap_header(width, height, selector);
    Bytes data(pixels, pixels + size);
    // Surplus pixels are cut off and missing ones become zero.
    data.resize(test::read_u32be(stream, 28), 0); // the header's data size
    stream.insert(stream.end(), data.begin(), data.end());
    return stream;
}

} // namespace fuzz
