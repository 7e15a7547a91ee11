// The fonts measured without a display agree with what the toolkit draws on one.
// The test framework comes before the X headers, whose macros would clash with it.
#include <gtest/gtest.h>

#include <Font.h>

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <stdlib.h>

#include <string>

namespace {

const char* const kTexts[] = {"Windows Icon Images", "Write 32 bit images on true color input",
    "Valid icon sizes are 16, 32, or 48", "pixel in either direction."};

struct FaceCase {
    const char* name;
    const BFont* font;
    const char* toolkitPrefix;
};

TEST(FontToolkit, HeightsAndWidthsMatchTheToolkitsOnTheDisplay)
{
    ASSERT_NE(getenv("DISPLAY"), nullptr);
    fl_open_display();
    const FaceCase faces[] = {
        {"plain", be_plain_font, " "},
        {"bold", be_bold_font, "B"},
    };
    int number = 0;
    for (const FaceCase& face : faces) {
        SCOPED_TRACE(face.name);
        font_family family;
        face.font->GetFamilyAndStyle(&family, NULL);
        static std::string names[2];
        names[number] = std::string(face.toolkitPrefix) + family;
        Fl_Font toolkitFont = (Fl_Font)(FL_FREE_FONT + number);
        Fl::set_font(toolkitFont, names[number].c_str());
        number++;
        fl_font(toolkitFont, (Fl_Fontsize)face.font->Size());

        font_height height;
        face.font->GetHeight(&height);
        EXPECT_EQ(height.ascent + height.descent, fl_height());
        EXPECT_EQ(height.descent, fl_descent());
        for (const char* text : kTexts)
            EXPECT_EQ(face.font->StringWidth(text), fl_width(text)) << text;
    }
}

} // namespace
