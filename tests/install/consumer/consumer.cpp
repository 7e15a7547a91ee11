// A program of somebody else's, built against an installed prefix: it includes every public
// header of the platform libraries, the framework and the codecs, loads the installed
// translators and an add-on of its own, converts an icon with them, reads it with the icon set
// codec, and finds the installed translators by itself with the roster's default folders.
//   consumer TRANSLATORS_FOLDER OWN_ADDON ICON
#include <Alert.h>
#include <AppDefs.h>
#include <AppFileInfo.h>
#include <Application.h>
#include <Archivable.h>
#include <ByteOrder.h>
#include <CheckBox.h>
#include <Control.h>
#include <DataIO.h>
#include <Errors.h>
#include <File.h>
#include <FindDirectory.h>
#include <Font.h>
#include <GraphicsDefs.h>
#include <Handler.h>
#include <InterfaceDefs.h>
#include <Locker.h>
#include <Looper.h>
#include <Message.h>
#include <OS.h>
#include <Path.h>
#include <Point.h>
#include <Rect.h>
#include <Resources.h>
#include <Screen.h>
#include <StorageDefs.h>
#include <StringView.h>
#include <SupportDefs.h>
#include <TypeConstants.h>
#include <View.h>
#include <Window.h>

#include <TranslationDefs.h>
#include <Translator.h>
#include <TranslatorAddOn.h>
#include <TranslatorFormats.h>
#include <TranslatorRoster.h>

#include <BaseTranslator.h>
#include <TranslatorSettings.h>

#include <BMPLayout.h>
#include <BMPRecords.h>
#include <CodecBuffers.h>
#include <CodecResult.h>
#include <ICO.h>
#include <IconContainer.h>
#include <IconRecords.h>
#include <IconSet.h>
#include <PNG.h>
#include <PNGHeader.h>

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Tries an installed tree from the outside, one stage after another: it loads two sets of
// translators into a roster, identifies an icon first with the codec alone and then through the
// roster, converts it to a bitmap stream, and sends that stream through the add-on's translator to
// see that it returns unchanged. The first stage that fails prints its status and ends the program
// with 1; a wrong number of arguments gives 2.
int fail(const char* what, status_t status)
{
    fprintf(stderr, "consumer: %s: %d\n", what, (int)status);
    return 1;
}

// The translators of the installed folder, as a roster told where it is loads them.
int32 installed_count(const char* folder)
{
    BTranslatorRoster roster;
    return roster.AddTranslators(folder);
}

// Returns the first translator whose name matches exactly, or null if the roster has none of that
// name.
BTranslator* translator_named(BTranslatorRoster& roster, const char* name)
{
    for (int32 i = 0; i < roster.CountTranslators(); i++) {
        if (strcmp(roster.TranslatorAt(i)->TranslatorName(), name) == 0)
            return roster.TranslatorAt(i);
    }
    return NULL;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: consumer TRANSLATORS_FOLDER OWN_ADDON ICON\n");
        return 2;
    }
    BTranslatorRoster roster;
    int32 installed = roster.AddTranslators(argv[1]);
    int32 own = roster.AddTranslators(argv[2]);
    printf("translators: %d installed, %d own\n", (int)installed, (int)own);

    BFile icon(argv[3], B_READ_ONLY);
    if (icon.InitCheck() != B_OK)
        return fail("cannot open the icon", icon.InitCheck());
    int32 depth = 0;
    status_t status = ICO::identify(icon, depth);
    if (status != B_OK)
        return fail("the codec does not take the icon", status);
    printf("codec: %d bit icon\n", (int)depth);

    icon.Seek(0, SEEK_SET);
    translator_info info;
    status = roster.Identify(&icon, NULL, &info, 0, NULL, B_TRANSLATOR_BITMAP);
    if (status != B_OK)
        return fail("no translator takes the icon", status);
    printf("roster: %s, %s\n", info.name, info.MIME);

    BMallocIO bits;
    status = roster.Translate(&icon, &info, NULL, &bits, B_TRANSLATOR_BITMAP);
    if (status != B_OK || bits.BufferLength() < sizeof(TranslatorBitmap))
        return fail("the icon does not convert", status);
    TranslatorBitmap header;
    memcpy(&header, bits.Buffer(), sizeof(header));
    status = swap_data(B_UINT32_TYPE, &header, sizeof(header), B_SWAP_BENDIAN_TO_HOST);
    if (status != B_OK)
        return fail("the bitmap header does not swap", status);
    printf("bitmap: %g x %g, %u bytes of rows\n", header.bounds.Width() + 1,
        header.bounds.Height() + 1, (unsigned)header.dataSize);

    // The own add-on's translator copies the bitmap stream through unchanged.
    BTranslator* echo = translator_named(roster, "Echo Images");
    if (echo == NULL)
        return fail("the own add-on gave no translator", B_ERROR);
    bits.Seek(0, SEEK_SET);
    BMallocIO copy;
    status = echo->Translate(&bits, NULL, NULL, B_TRANSLATOR_BITMAP, &copy);
    bool same = status == B_OK && copy.BufferLength() == bits.BufferLength() &&
        memcmp(copy.Buffer(), bits.Buffer(), bits.BufferLength()) == 0;
    printf("own translator: %s\n", same ? "copied through" : "changed the stream");
    if (!same)
        return 1;

    // The icon set codec reads every image of the icon and decodes the largest.
    icon.Seek(0, SEEK_SET);
    ICO::IconSet set;
    Codec::Result<> read = set.Read(icon);
    if (!read.IsOk())
        return fail(read.Reason(), read.Status());
    const ICO::SetImage& largest = set.ImageAt(set.PreferredImage());
    BMallocIO decoded;
    status = set.DecodeImage(set.PreferredImage(), decoded).Status();
    printf("icon set: %d image, %u x %u %u bit, %s\n", (int)set.CountImages(),
        (unsigned)largest.width, (unsigned)largest.height, (unsigned)largest.depth,
        status == B_OK && decoded.BufferLength() == bits.BufferLength() ? "decoded"
                                                                        : "not decoded");

    // Without being told where they are, the roster loads the installed translators.
    BTranslatorRoster defaults;
    int32 found = defaults.AddTranslators(NULL);
    char told[PATH_MAX], folder[PATH_MAX];
    bool here = realpath(BTranslatorRoster::DefaultTranslatorPath(), told) != NULL &&
        realpath(argv[1], folder) != NULL && strcmp(told, folder) == 0;
    printf("default roster: %d translators, %s\n", (int)found,
        here ? "from the installed folder" : BTranslatorRoster::DefaultTranslatorPath());
    return found == installed_count(argv[1]) && here ? 0 : 1;
}
