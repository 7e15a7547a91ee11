// Fonts are measured with the files that fontconfig picks and FreeType reads, the same
// files the toolkit draws with, so measuring needs no display.
#include <Font.h>

#include "Backend.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <math.h>
#include <string.h>
#include <strings.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

namespace {

const char* const kPlainFamily = "DejaVu Sans";
const char* const kPlainStyle = "Book";
const char* const kBoldStyle = "Bold";
const char* const kFixedFamily = "DejaVu Sans Mono";
const float kDefaultSize = 10.0f;

// One font file opened at one pixel size.
struct SizedFace {
    FT_Face face = NULL;
    int32 loadFlags = FT_LOAD_DEFAULT;
    std::string family;
    bool bold = false;
    bool italic = false;
    int pixelSize = 0;
};

class FontRegistry {
public:
    static FontRegistry& Get()
    {
        // Lives to the end of the program: views may measure during static destruction.
        static FontRegistry* registry = new FontRegistry;
        return *registry;
    }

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
        auto key = std::make_tuple(std::string(family), bold, italic, pixelSize);
        auto found = faces.find(key);
        if (found != faces.end())
            return found->second.get();
        std::unique_ptr<SizedFace> made = Open(family, bold, italic, pixelSize);
        const SizedFace* result = made.get();
        faces.emplace(key, std::move(made));
        return result;
    }

private:
    FontRegistry()
    {
        if (FT_Init_FreeType(&library) != 0)
            library = NULL;
    }

    static bool wants_bold(const char* style, uint16 face)
    {
        return (face & B_BOLD_FACE) != 0 || strcasestr(style, "bold") != NULL;
    }

    static bool wants_italic(const char* style, uint16 face)
    {
        return (face & B_ITALIC_FACE) != 0 || strcasestr(style, "italic") != NULL ||
               strcasestr(style, "oblique") != NULL;
    }

    static int pixel_size(float size)
    {
        if (!(size >= 1.0f))
            return 1;
        if (size > 1000.0f)
            return 1000;
        return (int)lroundf(size);
    }

    // NULL where fontconfig has no match or FreeType cannot read the file.
    std::unique_ptr<SizedFace> Open(const char* family, bool bold, bool italic,
        int pixelSize)
    {
        if (library == NULL || !FcInit())
            return NULL;
        std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(
            FcPatternCreate(), FcPatternDestroy);
        if (!pattern)
            return NULL;
        FcPatternAddString(pattern.get(), FC_FAMILY, (const FcChar8*)family);
        FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddDouble(pattern.get(), FC_PIXEL_SIZE, pixelSize);
        FcConfigSubstitute(NULL, pattern.get(), FcMatchPattern);
        FcDefaultSubstitute(pattern.get());
        FcResult result;
        std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> match(
            FcFontMatch(NULL, pattern.get(), &result), FcPatternDestroy);
        if (!match)
            return NULL;
        FcChar8* file = NULL;
        int index = 0;
        if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch)
            return NULL;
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
        if (hintStyle == FC_HINT_SLIGHT)
            return FT_LOAD_TARGET_LIGHT;
        return FT_LOAD_DEFAULT;
    }

    FT_Library library = NULL;
    std::map<std::tuple<std::string, bool, bool, int>, std::unique_ptr<SizedFace>> faces;
};

// Reads one UTF-8 sequence; malformed bytes count as one character each.
uint32 next_code_point(const unsigned char*& text, const unsigned char* end)
{
    uint32 first = *text++;
    int extra = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
    if (first >= 0x80 && first < 0xC0)
        return 0xFFFD;
    uint32 code = extra == 0 ? first : first & (0x3F >> extra);
    for (int i = 0; i < extra; i++) {
        if (text >= end || (*text & 0xC0) != 0x80)
            return 0xFFFD;
        code = (code << 6) | (*text++ & 0x3F);
    }
    return code;
}

void copy_name(char* target, const char* source, size_t size)
{
    strncpy(target, source != NULL ? source : "", size - 1);
    target[size - 1] = '\0';
}

} // namespace

BFont::BFont() : size(kDefaultSize), face(B_REGULAR_FACE)
{
    copy_name(family, kPlainFamily, sizeof(family));
    copy_name(style, kPlainStyle, sizeof(style));
}

BFont::BFont(const BFont& font)
{
    *this = font;
}

BFont::BFont(const BFont* font) : BFont()
{
    if (font != NULL)
        *this = *font;
}

BFont& BFont::operator=(const BFont& font)
{
    memcpy(family, font.family, sizeof(family));
    memcpy(style, font.style, sizeof(style));
    size = font.size;
    face = font.face;
    return *this;
}

bool BFont::operator==(const BFont& font) const
{
    return strcmp(family, font.family) == 0 && strcmp(style, font.style) == 0 &&
           size == font.size && face == font.face;
}

status_t BFont::SetFamilyAndStyle(const char* newFamily, const char* newStyle)
{
    if (newFamily == NULL && newStyle == NULL)
        return B_BAD_VALUE;
    if (newFamily != NULL)
        copy_name(family, newFamily, sizeof(family));
    if (newStyle != NULL) {
        copy_name(style, newStyle, sizeof(style));
        face = strcasestr(style, "bold") != NULL ? B_BOLD_FACE : B_REGULAR_FACE;
    }
    return B_OK;
}

void BFont::GetFamilyAndStyle(font_family* outFamily, font_style* outStyle) const
{
    if (outFamily != NULL)
        memcpy(*outFamily, family, sizeof(family));
    if (outStyle != NULL)
        memcpy(*outStyle, style, sizeof(style));
}

void BFont::SetSize(float newSize)
{
    size = newSize;
}

float BFont::Size() const
{
    return size;
}

void BFont::SetFace(uint16 newFace)
{
    face = newFace;
    copy_name(style, (face & B_BOLD_FACE) != 0 ? kBoldStyle : kPlainStyle, sizeof(style));
}

uint16 BFont::Face() const
{
    return face;
}

void BFont::CopyFrom(const BFont& font, uint32 mask)
{
    if (mask & B_FONT_FAMILY_AND_STYLE) {
        memcpy(family, font.family, sizeof(family));
        memcpy(style, font.style, sizeof(style));
    }
    if (mask & B_FONT_SIZE)
        size = font.size;
    if (mask & (B_FONT_FACE | B_FONT_FAMILY_AND_STYLE))
        face = font.face;
}

void BFont::GetHeight(font_height* height) const
{
    if (height == NULL)
        return;
    FontRegistry& registry = FontRegistry::Get();
    std::lock_guard<std::mutex> lock(registry.mutex);
    const SizedFace* sized = registry.Find(*this);
    if (sized == NULL) {
        // No font file at all: proportions of a common sans-serif face.
        height->ascent = ceilf(size * 0.8f);
        height->descent = ceilf(size * 0.25f);
        height->leading = 0;
        return;
    }
    const FT_Size_Metrics& metrics = sized->face->size->metrics;
    height->ascent = metrics.ascender / 64.0f;
    height->descent = -metrics.descender / 64.0f;
    float lineHeight = metrics.height / 64.0f;
    height->leading = fmaxf(0.0f, lineHeight - height->ascent - height->descent);
}

float BFont::StringWidth(const char* string) const
{
    return string != NULL ? StringWidth(string, (int32)strlen(string)) : 0.0f;
}

float BFont::StringWidth(const char* string, int32 length) const
{
    if (string == NULL || length <= 0)
        return 0.0f;
    const unsigned char* text = (const unsigned char*)string;
    const unsigned char* end = text + length;
    FontRegistry& registry = FontRegistry::Get();
    std::lock_guard<std::mutex> lock(registry.mutex);
    const SizedFace* sized = registry.Find(*this);
    float width = 0;
    while (text < end) {
        uint32 code = next_code_point(text, end);
        if (sized == NULL) {
            width += ceilf(size * 0.6f);
            continue;
        }
        if (FT_Load_Char(sized->face, code, sized->loadFlags) == 0)
            width += roundf(sized->face->glyph->advance.x / 64.0f);
    }
    return width;
}

namespace BPrivate {

FontKey ResolveFont(const BFont& font)
{
    FontRegistry& registry = FontRegistry::Get();
    std::lock_guard<std::mutex> lock(registry.mutex);
    const SizedFace* sized = registry.Find(font);
    if (sized == NULL) {
        font_family family;
        font.GetFamilyAndStyle(&family, NULL);
        return FontKey{family, (font.Face() & B_BOLD_FACE) != 0, false,
            (int)lroundf(font.Size())};
    }
    return FontKey{sized->family, sized->bold, sized->italic, sized->pixelSize};
}

} // namespace BPrivate

namespace {

BFont make_font(const char* family, uint16 face)
{
    BFont font;
    font.SetFamilyAndStyle(family, NULL);
    font.SetFace(face);
    return font;
}

const BFont sPlainFont = make_font(kPlainFamily, B_REGULAR_FACE);
const BFont sBoldFont = make_font(kPlainFamily, B_BOLD_FACE);
const BFont sFixedFont = make_font(kFixedFamily, B_REGULAR_FACE);

} // namespace

const BFont* be_plain_font = &sPlainFont;
const BFont* be_bold_font = &sBoldFont;
const BFont* be_fixed_font = &sFixedFont;
