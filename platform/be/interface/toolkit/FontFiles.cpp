// Font files, found by fontconfig and read by FreeType: the files that the toolkit's Xft
// renderer draws with, so that measured text matches what appears on the screen.
#include "ToolkitModule.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <math.h>
#include <strings.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

namespace BPrivate {

namespace {

// One font file opened at one pixel size.
struct SizedFace {
    // Has no destructor to close it: whoever drops a SizedFace with an open face must call
    // FT_Done_Face first.
    FT_Face face = NULL;
    int32 loadFlags = FT_LOAD_DEFAULT;
    // Family, bold and italic describe the font that was matched, which may differ from the one
    // asked for.
    std::string family;
    bool bold = false;
    bool italic = false;
    int pixelSize = 0;
};

// Opens each requested combination of family, style and pixel size once and keeps the result for
// the life of the program. Entries are not removed, so a pointer from Find stays good after later
// insertions.
class FontRegistry {
public:
    static FontRegistry& Get()
    {
        // Lives to the end of the program: views may measure during static destruction.
        static FontRegistry* registry = new FontRegistry;
        return *registry;
    }

    // Guards the faces as well as the map: loading a glyph overwrites the face's glyph slot, so
    // the lock has to last through the measuring, not just the lookup.
    std::mutex mutex;

    // The face for the font's family, style, face bits and size; NULL when no font file
    // can be had. The caller holds the mutex.
    const SizedFace* Find(const BFont& font)
    {
        font_family family;
        font_style style;
        font.GetFamilyAndStyle(&family, &style);
        bool bold = wants_bold(style, font.Face());
        bool italic = wants_italic(style, font.Face());
        int pixelSize = pixel_size(font.Size());
        // The key holds the request, not the match. Sizes 11.8 and 12.2 both round to 12 and share
        // an entry, while two names that lead to the same file get one each.
        auto key = std::make_tuple(std::string(family), bold, italic, pixelSize);
        auto found = faces.find(key);
        if (found != faces.end())
            return found->second.get();
        std::unique_ptr<SizedFace> made = Open(family, bold, italic, pixelSize);
        // Taken before the move, which leaves made empty. A NULL result is stored too, so a failed
        // search is not repeated.
        const SizedFace* result = made.get();
        faces.emplace(key, std::move(made));
        return result;
    }

private:
    FontRegistry()
    {
        // With library at NULL, Open gives up at once and measurements report false.
        if (FT_Init_FreeType(&library) != 0)
            library = NULL;
    }

    static bool wants_bold(const char* style, uint16 face)
    {
        // The face bit or the style name is enough, in any letter case: "Semibold" counts as bold,
        // and "Bold Oblique" as both bold and italic.
        return (face & B_BOLD_FACE) != 0 || strcasestr(style, "bold") != NULL;
    }

    static bool wants_italic(const char* style, uint16 face)
    {
        return (face & B_ITALIC_FACE) != 0 || strcasestr(style, "italic") != NULL ||
            strcasestr(style, "oblique") != NULL;
    }

    static int pixel_size(float size)
    {
        // Written as a negation so that NaN, which fails every comparison, also ends up at 1.
        if (!(size >= 1.0f))
            return 1;
        if (size > 1000.0f)
            return 1000;
        // Halves round away from zero, so 12.5 becomes 13. The limits above keep the value within
        // an int.
        return (int)lroundf(size);
    }

    // NULL where fontconfig has no match or FreeType cannot read the file.
    std::unique_ptr<SizedFace> Open(const char* family, bool bold, bool italic, int pixelSize)
    {
        if (library == NULL || !FcInit())
            return NULL;
        // The deleter frees the pattern on each of the returns below.
        std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(),
            FcPatternDestroy);
        if (!pattern)
            return NULL;
        FcPatternAddString(pattern.get(), FC_FAMILY, (const FcChar8*)family);
        FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddDouble(pattern.get(), FC_PIXEL_SIZE, pixelSize);
        // The configuration's rules go in first, then defaults fill what is still unset;
        // FcFontMatch expects both steps to be done.
        FcConfigSubstitute(NULL, pattern.get(), FcMatchPattern);
        FcDefaultSubstitute(pattern.get());
        FcResult result;
        std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> match(FcFontMatch(NULL,
                                                                          pattern.get(), &result),
            FcPatternDestroy);
        if (!match)
            return NULL;
        // Points into match's own memory: it must not be freed and is good only while match lives.
        FcChar8* file = NULL;
        int index = 0;
        if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch)
            return NULL;
        // Picks the face in a file that holds several; index stays 0 if the pattern has none.
        FcPatternGetInteger(match.get(), FC_INDEX, 0, &index);

        std::unique_ptr<SizedFace> sized(new SizedFace);
        if (FT_New_Face(library, (const char*)file, index, &sized->face) != 0)
            return NULL;
        if (FT_Set_Pixel_Sizes(sized->face, 0, pixelSize) != 0) {
            FT_Done_Face(sized->face);
            return NULL;
        }
        FcChar8* matchedFamily = NULL;
        if (FcPatternGetString(match.get(), FC_FAMILY, 0, &matchedFamily) == FcResultMatch)
            sized->family = (const char*)matchedFamily;
        else
            sized->family = family;
        // These values stand when the match does not state its own. A bold request answered with a
        // regular face is recorded as not bold.
        int weight = FC_WEIGHT_REGULAR;
        int slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(match.get(), FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(match.get(), FC_SLANT, 0, &slant);
        sized->bold = weight >= FC_WEIGHT_DEMIBOLD;
        sized->italic = slant != FC_SLANT_ROMAN;
        sized->pixelSize = pixelSize;
        sized->loadFlags = load_flags(match.get());
        return sized;
    }

    // Glyphs are loaded with the hinting that the toolkit's renderer uses for this match.
    static int32 load_flags(FcPattern* match)
    {
        FcBool hinting = FcTrue;
        int hintStyle = FC_HINT_SLIGHT;
        FcPatternGetBool(match, FC_HINTING, 0, &hinting);
        FcPatternGetInteger(match, FC_HINT_STYLE, 0, &hintStyle);
        if (!hinting || hintStyle == FC_HINT_NONE)
            return FT_LOAD_NO_HINTING;
        // Light hinting has its own load target; the stronger styles use FreeType's default.
        if (hintStyle == FC_HINT_SLIGHT)
            return FT_LOAD_TARGET_LIGHT;
        return FT_LOAD_DEFAULT;
    }

    FT_Library library = NULL;
    std::map<std::tuple<std::string, bool, bool, int>, std::unique_ptr<SizedFace>> faces;
};

// Runs use on the face that sets font, under the registry's lock; false when no face does.
template<class Use>
bool with_face(const BFont& font, Use use)
{
    FontRegistry& registry = FontRegistry::Get();
    std::lock_guard<std::mutex> lock(registry.mutex);
    const SizedFace* sized = registry.Find(font);
    if (sized == NULL)
        return false;
    // Runs with the mutex held, and std::mutex is not recursive: use must not measure or resolve
    // another font, or it would deadlock.
    use(*sized);
    return true;
}

} // namespace

bool FontFiles::Height(const BFont& font, font_height* height)
{
    return with_face(font, [height](const SizedFace& sized) {
        // FreeType counts in 64ths of a pixel, with the descender negative below the baseline.
        // Values 832, -192 and 1088 give ascent 13, descent 3 and line height 17, hence leading 1;
        // a line height under 16 would give 0.
        const FT_Size_Metrics& metrics = sized.face->size->metrics;
        height->ascent = metrics.ascender / 64.0f;
        height->descent = -metrics.descender / 64.0f;
        float lineHeight = metrics.height / 64.0f;
        height->leading = fmaxf(0.0f, lineHeight - height->ascent - height->descent);
    });
}

bool FontFiles::Width(const BFont& font, const char* string, int32 length, float* width)
{
    return with_face(font, [string, length, width](const SizedFace& sized) {
        const unsigned char* text = (const unsigned char*)string;
        // The length is in bytes and sets the end, so the text needs no terminating zero.
        const unsigned char* end = text + length;
        float sum = 0;
        while (text < end) {
            uint32 code = NextCodePoint(text, end);
            // A glyph that fails to load adds nothing. Advances are rounded one by one, so two of
            // 7.4 pixels make 14, not 15.
            if (FT_Load_Char(sized.face, code, sized.loadFlags) == 0)
                sum += roundf(sized.face->glyph->advance.x / 64.0f);
        }
        *width = sum;
    });
}

bool FontFiles::Resolve(const BFont& font, FontKey* key)
{
    // Passes on the matched names rather than the requested ones; toolkit_font builds the name it
    // registers for drawing from them.
    return with_face(font, [key](const SizedFace& sized) {
        *key = FontKey{sized.family, sized.bold, sized.italic, sized.pixelSize};
    });
}

} // namespace BPrivate
