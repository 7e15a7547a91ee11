/*
 * Keeps a tree of views, each with a frame in its parent's coordinates, and turns it into drawing
 * and mouse targets. Changes to the tree, geometry or look call Invalidate, which asks the window
 * for an update. DrawTree then walks the tree from back to front and points drawingList at the
 * list being recorded, so the drawing calls made inside Draw land there, shifted to window
 * coordinates. ViewAt walks the same tree from front to back to find the view under a point. A
 * parent owns its children and deletes those still attached to it.
 */
#include <View.h>

#include <Window.h>

#include "Backend.h"

#include <string.h>

namespace {

const rgb_color kWhite = {255, 255, 255, 255};
const rgb_color kBlack = {0, 0, 0, 255};

bool same_color(rgb_color a, rgb_color b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

// How far one edge moves when the parent grows by delta, for the nibble's rule.
float edge_shift(uint32 rule, float dx, float dy)
{
    switch (rule) {
    case _VIEW_RIGHT_:
        return dx;
    case _VIEW_BOTTOM_:
        return dy;
    default:
        return 0;
    }
}

} // namespace

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
    : BHandler(name), frame(frame), resizingMode(resizingMode), flags(flags), parent(NULL),
      firstChild(NULL), nextSibling(NULL), previousSibling(NULL), window(NULL), viewColor(kWhite),
      highColor(kBlack), lowColor(kWhite), font(be_plain_font), hideLevel(0), drawingList(NULL)
{
}

BView::~BView()
{
    // Leaves the parent first, so it keeps no pointer to a dead view. The derived part is already
    // gone here, so a subclass that needs its own DetachedFromWindow called must be removed from
    // its parent before it is deleted.
    RemoveSelf();
    while (firstChild != NULL) {
        BView* child = firstChild;
        // Unlinked before the delete, which moves firstChild on and lets the child's own
        // RemoveSelf find no parent.
        RemoveChild(child);
        delete child;
    }
}

void BView::AttachedToWindow() {}

void BView::DetachedFromWindow() {}

void BView::Draw(BRect) {}

void BView::MouseDown(BPoint) {}

void BView::MouseUp(BPoint) {}

void BView::FrameMoved(BPoint) {}

void BView::FrameResized(float, float) {}

void BView::GetPreferredSize(float* width, float* height)
{
    if (width != NULL)
        *width = frame.Width();
    if (height != NULL)
        *height = frame.Height();
}

void BView::ResizeToPreferred()
{
    float width, height;
    GetPreferredSize(&width, &height);
    ResizeTo(width, height);
}

// #pragma mark - the tree

void BView::AddChild(BView* child, BView* before)
{
    // A view has one parent at a time: a child that still has one is refused, and must be removed
    // there first.
    if (child == NULL || child == this || child->parent != NULL)
        return;
    // A before that is not a child of this view is ignored, and the child goes to the end of the
    // list, which is the top of the drawing order.
    if (before != NULL && before->parent != this)
        before = NULL;
    child->parent = this;
    if (before != NULL) {
        child->nextSibling = before;
        child->previousSibling = before->previousSibling;
        if (before->previousSibling != NULL)
            before->previousSibling->nextSibling = child;
        else
            firstChild = child;
        before->previousSibling = child;
    } else {
        BView* last = firstChild;
        while (last != NULL && last->nextSibling != NULL)
            last = last->nextSibling;
        child->previousSibling = last;
        child->nextSibling = NULL;
        if (last != NULL)
            last->nextSibling = child;
        else
            firstChild = child;
    }
    // Attached after the links are set, so AttachedToWindow can already reach the parent and
    // siblings.
    if (window != NULL)
        child->AttachTo(window);
    Invalidate();
}

bool BView::RemoveChild(BView* child)
{
    if (child == NULL || child->parent != this)
        return false;
    // Detached while still linked, so DetachedFromWindow can still reach the parent and the
    // window.
    if (child->window != NULL)
        child->DetachFromWindow();
    if (child->previousSibling != NULL)
        child->previousSibling->nextSibling = child->nextSibling;
    else
        firstChild = child->nextSibling;
    if (child->nextSibling != NULL)
        child->nextSibling->previousSibling = child->previousSibling;
    // The child is not deleted. With its links cleared it belongs to the caller and can be added
    // elsewhere.
    child->parent = NULL;
    child->nextSibling = NULL;
    child->previousSibling = NULL;
    Invalidate();
    return true;
}

bool BView::RemoveSelf()
{
    if (parent != NULL)
        return parent->RemoveChild(this);
    return false;
}

int32 BView::CountChildren() const
{
    int32 count = 0;
    for (BView* child = firstChild; child != NULL; child = child->nextSibling)
        count++;
    return count;
}

BView* BView::ChildAt(int32 index) const
{
    // An index below 0 or past the last child gives NULL.
    if (index < 0)
        return NULL;
    BView* child = firstChild;
    for (; child != NULL && index > 0; index--)
        child = child->nextSibling;
    return child;
}

BView* BView::NextSibling() const
{
    return nextSibling;
}

BView* BView::PreviousSibling() const
{
    return previousSibling;
}

BView* BView::Parent() const
{
    return parent;
}

BWindow* BView::Window() const
{
    return window;
}

BView* BView::FindView(const char* name) const
{
    if (name == NULL)
        return NULL;
    // The view tests itself before its children and goes depth first, so with duplicate names the
    // first one in that order wins.
    if (Name() != NULL && strcmp(Name(), name) == 0)
        return const_cast<BView*>(this);
    for (BView* child = firstChild; child != NULL; child = child->nextSibling) {
        if (BView* found = child->FindView(name))
            return found;
    }
    return NULL;
}

void BView::AttachTo(BWindow* newWindow)
{
    // Set before the hook runs, so AttachedToWindow can use Window(). Parents are attached before
    // their children.
    window = newWindow;
    AttachedToWindow();
    for (BView* child = firstChild; child != NULL; child = child->nextSibling)
        child->AttachTo(newWindow);
}

void BView::DetachFromWindow()
{
    // Children go first, the reverse of AttachTo. The window pointer is cleared last because both
    // the hook and ViewDetached come before it.
    for (BView* child = firstChild; child != NULL; child = child->nextSibling)
        child->DetachFromWindow();
    DetachedFromWindow();
    if (window != NULL)
        window->ViewDetached(this);
    window = NULL;
}

// #pragma mark - geometry

BRect BView::Frame() const
{
    return frame;
}

BRect BView::Bounds() const
{
    return BRect(0, 0, frame.Width(), frame.Height());
}

void BView::MoveBy(float dx, float dy)
{
    if (dx == 0 && dy == 0)
        return;
    frame.OffsetBy(dx, dy);
    // The hook runs after the frame has changed, and a move by nothing does not reach it.
    FrameMoved(frame.LeftTop());
    if (parent != NULL)
        parent->Invalidate();
}

void BView::MoveTo(BPoint where)
{
    MoveBy(where.x - frame.left, where.y - frame.top);
}

void BView::MoveTo(float x, float y)
{
    MoveTo(BPoint(x, y));
}

void BView::ResizeBy(float dx, float dy)
{
    if (dx == 0 && dy == 0)
        return;
    frame.right += dx;
    frame.bottom += dy;
    // The children follow before FrameResized is called, so the hook finds them already laid out
    // for the new size.
    for (BView* child = firstChild; child != NULL; child = child->nextSibling)
        child->ParentResized(dx, dy);
    FrameResized(frame.Width(), frame.Height());
    Invalidate();
    // The parent is asked too, since a smaller view uncovers part of it.
    if (parent != NULL)
        parent->Invalidate();
}

void BView::ResizeTo(float width, float height)
{
    ResizeBy(width - frame.Width(), height - frame.Height());
}

void BView::ParentResized(float dx, float dy)
{
    // resizingMode holds one rule per edge, four bits each: top, left, bottom, right from the
    // highest. With dx 20, _VIEW_RIGHT_ for both left and right moves the view 20 to the right at
    // the same width, while _VIEW_RIGHT_ for right alone widens it by 20. All edges are worked out
    // from the old frame before anything is applied.
    BRect moved = frame;
    moved.top += edge_shift((resizingMode >> 12) & 0xF, dx, dy);
    moved.left += edge_shift((resizingMode >> 8) & 0xF, dx, dy);
    moved.bottom += edge_shift((resizingMode >> 4) & 0xF, dx, dy);
    moved.right += edge_shift(resizingMode & 0xF, dx, dy);
    if (moved.left != frame.left || moved.top != frame.top)
        MoveTo(moved.left, moved.top);
    // Resizing passes the change on to this view's own children through ResizeBy, which returns at
    // once if the size is the same.
    ResizeTo(moved.Width(), moved.Height());
}

uint32 BView::ResizingMode() const
{
    return resizingMode;
}

void BView::SetResizingMode(uint32 mode)
{
    resizingMode = mode;
}

uint32 BView::Flags() const
{
    return flags;
}

void BView::SetFlags(uint32 newFlags)
{
    flags = newFlags;
}

void BView::ConvertToParent(BPoint* point) const
{
    point->x += frame.left;
    point->y += frame.top;
}

void BView::ConvertFromParent(BPoint* point) const
{
    point->x -= frame.left;
    point->y -= frame.top;
}

void BView::ConvertToScreen(BPoint* point) const
{
    // Adds the frame origin of this view and of each ancestor: a view at (10, 5) in a top view at
    // (20, 30) turns (1, 1) into (31, 36). Outside a window the result stays relative to the top
    // of the tree.
    for (const BView* view = this; view != NULL; view = view->parent)
        view->ConvertToParent(point);
    if (window != NULL)
        window->ConvertToScreen(point);
}

void BView::ConvertFromScreen(BPoint* point) const
{
    // Converts the view's origin to the screen and subtracts it, which relies on the conversion
    // being a plain shift without scaling.
    BPoint origin(0, 0);
    ConvertToScreen(&origin);
    point->x -= origin.x;
    point->y -= origin.y;
}

BPoint BView::ConvertToScreen(BPoint point) const
{
    ConvertToScreen(&point);
    return point;
}

BPoint BView::ConvertFromScreen(BPoint point) const
{
    ConvertFromScreen(&point);
    return point;
}

BRect BView::ConvertToScreen(BRect rect) const
{
    BPoint leftTop = ConvertToScreen(rect.LeftTop());
    return BRect(leftTop.x, leftTop.y, leftTop.x + rect.Width(), leftTop.y + rect.Height());
}

void BView::GetMouse(BPoint* location, uint32* buttons, bool)
{
    // Asks for the pointer's state at this moment rather than that of the event being handled. If
    // the query fails the position is reset to (0, 0), and either result pointer may be NULL.
    BPoint where(0, 0);
    uint32 held = 0;
    if (BPrivate::Display::QueryPointer(&where, &held))
        ConvertFromScreen(&where);
    else
        where.Set(0, 0);
    if (location != NULL)
        *location = where;
    if (buttons != NULL)
        *buttons = held;
}

// #pragma mark - colours and fonts

void BView::SetViewColor(rgb_color color)
{
    if (same_color(color, viewColor))
        return;
    viewColor = color;
    Invalidate();
}

void BView::SetViewColor(uint8 red, uint8 green, uint8 blue, uint8 alpha)
{
    SetViewColor(rgb_color{red, green, blue, alpha});
}

rgb_color BView::ViewColor() const
{
    return viewColor;
}

void BView::SetHighColor(rgb_color color)
{
    // Needs no redraw: the colour is stored with each command as it is recorded, so it affects
    // later drawing calls only.
    highColor = color;
}

void BView::SetHighColor(uint8 red, uint8 green, uint8 blue, uint8 alpha)
{
    highColor = rgb_color{red, green, blue, alpha};
}

rgb_color BView::HighColor() const
{
    return highColor;
}

void BView::SetLowColor(rgb_color color)
{
    lowColor = color;
}

void BView::SetLowColor(uint8 red, uint8 green, uint8 blue, uint8 alpha)
{
    lowColor = rgb_color{red, green, blue, alpha};
}

rgb_color BView::LowColor() const
{
    return lowColor;
}

void BView::SetFont(const BFont* newFont, uint32 mask)
{
    if (newFont == NULL)
        return;
    font.CopyFrom(*newFont, mask);
    Invalidate();
}

void BView::GetFont(BFont* outFont) const
{
    if (outFont != NULL)
        *outFont = font;
}

void BView::GetFontHeight(font_height* height) const
{
    font.GetHeight(height);
}

float BView::StringWidth(const char* string) const
{
    return font.StringWidth(string);
}

// #pragma mark - drawing

void BView::MovePenTo(BPoint point)
{
    penLocation = point;
}

void BView::MovePenTo(float x, float y)
{
    penLocation.Set(x, y);
}

BPoint BView::PenLocation() const
{
    return penLocation;
}

void BView::StrokeLine(BPoint start, BPoint end)
{
    // Outside Draw there is no list, so nothing is recorded, but the pen still moves.
    if (drawingList != NULL)
        drawingList->StrokeLine(start + drawingOffset, end + drawingOffset, highColor);
    penLocation = end;
}

void BView::StrokeRect(BRect rect)
{
    if (drawingList != NULL)
        drawingList->StrokeRect(rect.OffsetByCopy(drawingOffset.x, drawingOffset.y), highColor);
}

void BView::FillRect(BRect rect)
{
    if (drawingList != NULL)
        drawingList->FillRect(rect.OffsetByCopy(drawingOffset.x, drawingOffset.y), highColor);
}

void BView::DrawString(const char* string)
{
    if (string == NULL)
        return;
    if (drawingList != NULL)
        drawingList->DrawText(string, penLocation + drawingOffset, font, highColor);
    // The pen ends up behind the text, so a second DrawString continues the same line.
    penLocation.x += font.StringWidth(string);
}

void BView::DrawString(const char* string, BPoint point)
{
    penLocation = point;
    DrawString(string);
}

void BView::Invalidate()
{
    // A view outside a window has nothing to update, so setters may be called freely before it is
    // attached.
    if (window != NULL)
        window->RequestUpdate();
}

void BView::Invalidate(BRect)
{
    // The rectangle is ignored: an update is requested for the whole window.
    Invalidate();
}

bool BView::IsHidden() const
{
    // A view also counts as hidden when an ancestor is, whatever its own level.
    return hideLevel > 0 || (parent != NULL && parent->IsHidden());
}

void BView::Hide()
{
    // Calls nest: after two calls to Hide it takes two to Show before the view appears.
    hideLevel++;
    if (parent != NULL)
        parent->Invalidate();
}

void BView::Show()
{
    // A surplus Show is dropped, so it cannot cancel a later Hide.
    if (hideLevel > 0)
        hideLevel--;
    if (parent != NULL)
        parent->Invalidate();
}

// Lays down the view colour, lets the view draw, then draws the children on top, each
// clipped to its frame.
void BView::DrawTree(BPrivate::DisplayList& list, BPoint origin)
{
    // Skips the children as well, and returns before PushClip so that pushes and pops stay paired.
    if (hideLevel > 0)
        return;
    BRect area(origin.x, origin.y, origin.x + frame.Width(), origin.y + frame.Height());
    list.PushClip(area);
    if (!same_color(viewColor, B_TRANSPARENT_COLOR))
        list.FillRect(area, viewColor);
    if (flags & B_WILL_DRAW) {
        // Set only while Draw runs. Clearing it afterwards keeps later drawing calls from writing
        // to a list this view does not own.
        drawingList = &list;
        drawingOffset = origin;
        Draw(Bounds());
        drawingList = NULL;
    }
    // Children are drawn even if this view lacks B_WILL_DRAW. A child at (10, 5) in a view whose
    // origin is (20, 30) gets the origin (30, 35).
    for (BView* child = firstChild; child != NULL; child = child->nextSibling)
        child->DrawTree(list, origin + child->frame.LeftTop());
    list.PopClip();
}

// The deepest visible view under point (in this view's coordinates), and the point in its
// own coordinates.
BView* BView::ViewAt(BPoint point, BPoint* local)
{
    // A point outside this view rules out its children too, which matches the clipping in
    // DrawTree. local is left untouched when NULL is returned.
    if (hideLevel > 0 || !Bounds().Contains(point))
        return NULL;
    BView* last = NULL;
    for (BView* child = firstChild; child != NULL; child = child->nextSibling)
        last = child;
    // Children drawn later lie on top, so they are asked first.
    for (BView* child = last; child != NULL; child = child->previousSibling) {
        // Each child gets a fresh copy, because the conversion changes the point in place.
        BPoint inChild = point;
        child->ConvertFromParent(&inChild);
        if (BView* found = child->ViewAt(inChild, local))
            return found;
    }
    *local = point;
    // No child claimed the point, so this view is the deepest one under it.
    return this;
}
