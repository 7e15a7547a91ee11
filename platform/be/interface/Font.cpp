// Fonts are measured by the toolkit module with the files that fontconfig picks and FreeType
// reads, the same files the toolkit draws with, so measuring needs no display. Without a
// font file, or without the module, fixed proportions of a common sans-serif face stand in.
#include <Font.h>

#include "Backend.h"

#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <atomic>

namespace {

const char* const kPlainFamily = "DejaVu Sans";
const char* const kPlainStyle = "Book";
// SetFace writes this name into the style, and SetFamilyAndStyle looks for "bold" in a style to
// set the face, so the word must stay in it.
const char* const kBoldStyle = "Bold";
const char* const kFixedFamily = "DejaVu Sans Mono";
const float kDefaultSize = 10.0f;

// strncpy adds no terminator when source fills the space, so the last byte is set by hand. A
// longer name is cut to size - 1 bytes, and NULL gives an empty name.
void copy_name(char* target, const char* source, size_t size)
{
    strncpy(target, source != NULL ? source : "", size - 1);
    target[size - 1] = '\0';
}

// The toolkit module, or NULL after one line on standard error that says why text is
// measured by proportions.
BPrivate::Toolkit* measuring_toolkit()
{
    BPrivate::Toolkit* toolkit = BPrivate::Toolkit::Get();
    static std::atomic<bool> warned(false);
    // exchange hands back false to just one caller, so several threads measuring at once still
    // print one line.
    if (toolkit == NULL && !warned.exchange(true)) {
        fprintf(stderr, "%s: fonts are measured by fixed proportions: %s\n",
            program_invocation_short_name, BPrivate::Toolkit::LoadError());
    }
    return toolkit;
}

} // namespace

namespace BPrivate {

// The caller must ensure text < end, since the first byte is read unchecked. The lead byte gives
// the number of continuation bytes, each adding six bits: for E2 82 AC, extra is 2 and 0xE2 & 0x0F
// leaves 2, which grows to 0x82 and then to 0x20AC.
uint32 NextCodePoint(const unsigned char*& text, const unsigned char* end)
{
    uint32 first = *text++;
    int extra = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
    if (first >= 0x80 && first < 0xC0)
        return 0xFFFD;
    uint32 code = extra == 0 ? first : first & (0x3F >> extra);
    for (int i = 0; i < extra; i++) {
        // text stays on the byte that broke the sequence, so the next call reads it as a new
        // start.
        if (text >= end || (*text & 0xC0) != 0x80)
            return 0xFFFD;
        code = (code << 6) | (*text++ & 0x3F);
    }
    return code;
}

FontKey ResolveFont(const BFont& font)
{
    FontKey key;
    Toolkit* toolkit = measuring_toolkit();
    if (toolkit != NULL && toolkit->Resolve(font, &key))
        return key;
    // Without an answer from the toolkit the requested family is passed on as it is, never as
    // italic, and the size is rounded: 12.5 becomes 13.
    font_family family;
    font.GetFamilyAndStyle(&family, NULL);
    return FontKey{family, (font.Face() & B_BOLD_FACE) != 0, false, (int)lroundf(font.Size())};
}

} // namespace BPrivate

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
        // The face follows the style name alone: "Bold Oblique" gives B_BOLD_FACE, and a name
        // without "bold" resets the face to regular.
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
    // Keeps the style name in step with the bold bit.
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
    // SetFamilyAndStyle derives the face from the style, so the face travels with family and style
    // even when B_FONT_FACE is not asked for.
    if (mask & (B_FONT_FACE | B_FONT_FAMILY_AND_STYLE))
        face = font.face;
}

void BFont::GetHeight(font_height* height) const
{
    if (height == NULL)
        return;
    BPrivate::Toolkit* toolkit = measuring_toolkit();
    if (toolkit != NULL && toolkit->MeasureHeight(*this, height))
        return;
    // At size 12 this gives ascent ceil(9.6) = 10 and descent 3.
    height->ascent = ceilf(size * 0.8f);
    height->descent = ceilf(size * 0.25f);
    height->leading = 0;
}

float BFont::StringWidth(const char* string) const
{
    return string != NULL ? StringWidth(string, (int32)strlen(string)) : 0.0f;
}

float BFont::StringWidth(const char* string, int32 length) const
{
    if (string == NULL || length <= 0)
        return 0.0f;
    float width = 0;
    BPrivate::Toolkit* toolkit = measuring_toolkit();
    if (toolkit != NULL && toolkit->MeasureWidth(*this, string, length, &width))
        return width;
    const unsigned char* text = (const unsigned char*)string;
    const unsigned char* end = text + length;
    // width starts again from 0 in case the failed call wrote to it. length counts bytes, but the
    // width grows per code point: at size 12 each adds ceil(7.2) = 8, so three characters give 24.
    for (width = 0; text < end; width += ceilf(size * 0.6f))
        BPrivate::NextCodePoint(text, end);
    return width;
}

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
