// Fonts: a family and style at a size, measured with the system's real font files.
#ifndef _FONT_H
#define _FONT_H

#include <SupportDefs.h>

#define B_FONT_FAMILY_LENGTH 63
#define B_FONT_STYLE_LENGTH 63
typedef char font_family[B_FONT_FAMILY_LENGTH + 1];
typedef char font_style[B_FONT_STYLE_LENGTH + 1];

// The vertical extent of a font: a line takes ascent + descent + leading.
struct font_height {
    float ascent;
    float descent;
    float leading;
};

// Which properties BView::SetFont copies.
enum {
    B_FONT_FAMILY_AND_STYLE = 0x0001,
    B_FONT_SIZE = 0x0002,
    B_FONT_SHEAR = 0x0004,
    B_FONT_ROTATION = 0x0008,
    B_FONT_SPACING = 0x0010,
    B_FONT_ENCODING = 0x0020,
    B_FONT_FACE = 0x0040,
    B_FONT_FLAGS = 0x0080,
    B_FONT_ALL = 0x00FF,
};

// Faces, as a bit set.
enum {
    B_ITALIC_FACE = 0x0001,
    B_BOLD_FACE = 0x0020,
    B_REGULAR_FACE = 0x0040,
};

class BFont {
public:
    // A copy of be_plain_font.
    BFont();
    BFont(const BFont& font);
    BFont(const BFont* font);
    BFont& operator=(const BFont& font);
    bool operator==(const BFont& font) const;
    bool operator!=(const BFont& font) const { return !(*this == font); }

    status_t SetFamilyAndStyle(const char* family, const char* style);
    void GetFamilyAndStyle(font_family* family, font_style* style) const;
    void SetSize(float size);
    float Size() const;
    void SetFace(uint16 face);
    uint16 Face() const;

    // Copies the properties named by mask from font.
    void CopyFrom(const BFont& font, uint32 mask);

    // Metrics of the font file that the family, style and size select. Work without a
    // display.
    void GetHeight(font_height* height) const;
    float StringWidth(const char* string) const;
    float StringWidth(const char* string, int32 length) const;

private:
    font_family family;
    font_style style;
    float size;
    uint16 face;
};

extern const BFont* be_plain_font;
extern const BFont* be_bold_font;
extern const BFont* be_fixed_font;

#endif
