// A rectangle of a window's content: a tree of child views, each with a frame in its
// parent's coordinate system, a view colour, a font and drawing state.
#ifndef _VIEW_H
#define _VIEW_H

#include <Font.h>
#include <GraphicsDefs.h>
#include <Handler.h>
#include <InterfaceDefs.h>
#include <Rect.h>

class BWindow;

namespace BPrivate {
class DisplayList;
}

// Resizing modes: one nibble per edge (top, left, bottom, right, from the high nibble
// down) naming the parent edge that the view's edge keeps its distance to.
enum {
    _VIEW_TOP_ = 1,
    _VIEW_LEFT_ = 2,
    _VIEW_BOTTOM_ = 3,
    _VIEW_RIGHT_ = 4,
};
#define _rule_(top, left, bottom, right) (((top) << 12) | ((left) << 8) | ((bottom) << 4) | (right))

#define B_FOLLOW_NONE 0
#define B_FOLLOW_ALL_SIDES _rule_(_VIEW_TOP_, _VIEW_LEFT_, _VIEW_BOTTOM_, _VIEW_RIGHT_)
#define B_FOLLOW_ALL B_FOLLOW_ALL_SIDES
#define B_FOLLOW_LEFT _rule_(0, _VIEW_LEFT_, 0, _VIEW_LEFT_)
#define B_FOLLOW_RIGHT _rule_(0, _VIEW_RIGHT_, 0, _VIEW_RIGHT_)
#define B_FOLLOW_LEFT_RIGHT _rule_(0, _VIEW_LEFT_, 0, _VIEW_RIGHT_)
#define B_FOLLOW_TOP _rule_(_VIEW_TOP_, 0, _VIEW_TOP_, 0)
#define B_FOLLOW_BOTTOM _rule_(_VIEW_BOTTOM_, 0, _VIEW_BOTTOM_, 0)
#define B_FOLLOW_TOP_BOTTOM _rule_(_VIEW_TOP_, 0, _VIEW_BOTTOM_, 0)

// View flags.
enum {
    B_FULL_UPDATE_ON_RESIZE = 0x80000000u,
    B_WILL_DRAW = 0x20000000u,
    B_PULSE_NEEDED = 0x10000000u,
    B_NAVIGABLE_JUMP = 0x08000000u,
    B_FRAME_EVENTS = 0x04000000u,
    B_NAVIGABLE = 0x02000000u,
};

class BView : public BHandler {
public:
    BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
    // Removes the view from its parent and deletes its children.
    virtual ~BView();

    // Hooks.
    virtual void AttachedToWindow();
    virtual void DetachedFromWindow();
    // Draws the view's own content in its coordinates; the view colour is already laid down.
    virtual void Draw(BRect updateRect);
    virtual void MouseDown(BPoint where);
    virtual void MouseUp(BPoint where);
    virtual void FrameMoved(BPoint newPosition);
    virtual void FrameResized(float newWidth, float newHeight);
    // The size the content asks for, as a width and height (right - left, bottom - top).
    virtual void GetPreferredSize(float* width, float* height);
    // Resizes to GetPreferredSize, keeping the left-top corner.
    virtual void ResizeToPreferred();

    // The tree. A view belongs to at most one parent, which owns it.
    void AddChild(BView* child, BView* before = NULL);
    bool RemoveChild(BView* child);
    bool RemoveSelf();
    int32 CountChildren() const;
    BView* ChildAt(int32 index) const;
    BView* NextSibling() const;
    BView* PreviousSibling() const;
    BView* Parent() const;
    BWindow* Window() const;
    // This view or a descendant with the name, searched depth first.
    BView* FindView(const char* name) const;

    // Geometry: Frame in the parent's coordinates, Bounds in the view's own (left-top 0, 0).
    BRect Frame() const;
    BRect Bounds() const;
    void MoveBy(float dx, float dy);
    void MoveTo(BPoint where);
    void MoveTo(float x, float y);
    void ResizeBy(float dx, float dy);
    void ResizeTo(float width, float height);
    uint32 ResizingMode() const;
    void SetResizingMode(uint32 mode);
    uint32 Flags() const;
    void SetFlags(uint32 flags);

    void ConvertToParent(BPoint* point) const;
    void ConvertFromParent(BPoint* point) const;
    void ConvertToScreen(BPoint* point) const;
    void ConvertFromScreen(BPoint* point) const;
    BPoint ConvertToScreen(BPoint point) const;
    BPoint ConvertFromScreen(BPoint point) const;
    BRect ConvertToScreen(BRect rect) const;

    // The mouse position in the view's coordinates and the buttons held. Without a display
    // the position is the view's origin and no button is held.
    void GetMouse(BPoint* location, uint32* buttons, bool checkMessageQueue = true);

    // Colours. B_TRANSPARENT_COLOR as view colour leaves the parent's pixels.
    void SetViewColor(rgb_color color);
    void SetViewColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255);
    rgb_color ViewColor() const;
    void SetHighColor(rgb_color color);
    void SetHighColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255);
    rgb_color HighColor() const;
    void SetLowColor(rgb_color color);
    void SetLowColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255);
    rgb_color LowColor() const;

    // Fonts. A new view has be_plain_font.
    void SetFont(const BFont* font, uint32 mask = B_FONT_ALL);
    void GetFont(BFont* font) const;
    void GetFontHeight(font_height* height) const;
    float StringWidth(const char* string) const;

    // Drawing, in the view's coordinates; only has an effect inside Draw.
    void MovePenTo(BPoint point);
    void MovePenTo(float x, float y);
    BPoint PenLocation() const;
    void StrokeLine(BPoint start, BPoint end);
    void StrokeRect(BRect rect);
    void FillRect(BRect rect);
    // Draws at the pen (or at point), the pen standing on the baseline; moves the pen on.
    void DrawString(const char* string);
    void DrawString(const char* string, BPoint point);

    // Asks for the view to be drawn again.
    void Invalidate();
    void Invalidate(BRect rect);

    bool IsHidden() const;
    void Hide();
    void Show();

private:
    friend class BWindow;

    BView(const BView&);
    BView& operator=(const BView&);

    void AttachTo(BWindow* window);
    void DetachFromWindow();
    void ParentResized(float dx, float dy);
    void DrawTree(BPrivate::DisplayList& list, BPoint offset);
    BView* ViewAt(BPoint point, BPoint* local);

    BRect frame;
    uint32 resizingMode;
    uint32 flags;
    BView* parent;
    BView* firstChild;
    BView* nextSibling;
    BView* previousSibling;
    BWindow* window;
    rgb_color viewColor;
    rgb_color highColor;
    rgb_color lowColor;
    BFont font;
    BPoint penLocation;
    int32 hideLevel;
    // Set while the view draws into a display list; in window coordinates at the offset.
    BPrivate::DisplayList* drawingList;
    BPoint drawingOffset;
};

#endif
