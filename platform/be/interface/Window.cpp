/*
 * Keeps a window's frame, title and view tree, and mirrors them to a toolkit peer that exists from
 * the first Show() on. Pictures go out whole: the view tree is drawn into a display list, which
 * the peer takes over. Input comes back as messages, which DispatchMessage() turns into calls on
 * views and hooks. Moves, resizes and title changes update the window's own fields first, then the
 * peer if there is one.
 */
#include <Window.h>

#include <AppDefs.h>
#include <Application.h>
#include <Message.h>
#include <View.h>

#include "../app/LooperPrivate.h"
#include "Backend.h"

#include <stdlib.h>
#include <string.h>

// hideLevel starts at 1, so a window counts as hidden before its first Show(). The top view has
// the frame's size but starts at 0, 0: a frame from 100, 50 to 300, 150 gives it 0, 0 to 200, 100.
BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32 workspace)
    : BLooper(title), title(strdup(title != NULL ? title : "")), type(type), flags(flags),
      workspaces(workspace), frame(frame),
      topView(new BView(BRect(0, 0, frame.Width(), frame.Height()), "top view", B_FOLLOW_ALL,
          B_WILL_DRAW)),
      shown(false), hideLevel(1), peer(NULL), mouseDownView(NULL), updatePending(false)
{
    topView->AttachTo(this);
    if (be_app != NULL)
        be_app->RegisterWindow(this, this);
}

BWindow::~BWindow()
{
    if (be_app != NULL)
        be_app->UnregisterWindow(this);
    delete topView;
    topView = NULL;
    delete peer;
    free(title);
}

void BWindow::Show()
{
    // Once the peer exists, Show() only undoes Hide(): after two hides the level is 2, and the
    // second Show() brings it to 0 and the window back. On a visible window it does nothing.
    if (shown) {
        if (hideLevel > 0 && --hideLevel == 0)
            peer->SetVisible(true);
        return;
    }
    BPrivate::Display::Require("show a window");
    shown = true;
    hideLevel = 0;
    peer = BPrivate::Toolkit::Get()->NewWindowPeer(this);
    BPrivate::WindowAttributes attributes;
    attributes.frame = frame;
    attributes.title = title;
    attributes.modal = type == B_MODAL_WINDOW;
    attributes.fixedWidth = (flags & (B_NOT_RESIZABLE | B_NOT_H_RESIZABLE)) != 0;
    attributes.fixedHeight = (flags & (B_NOT_RESIZABLE | B_NOT_V_RESIZABLE)) != 0;
    peer->Create(attributes);
    // The first picture is ready before the window appears.
    UpdateContent();
    peer->SetVisible(true);
    // The message loop starts last, when the peer and its first content are in place.
    Run();
}

void BWindow::Hide()
{
    // Only the step from 0 to 1 reaches the peer. Before the first Show() nothing is counted, so
    // an early Hide() needs no matching call.
    if (shown && hideLevel++ == 0)
        peer->SetVisible(false);
}

bool BWindow::IsHidden() const
{
    return hideLevel > 0;
}

void BWindow::Quit()
{
    if (be_app != NULL)
        be_app->UnregisterWindow(this);
    // Stops toolkit events from reaching this looper before the looper itself quits. The peer
    // object stays until the destructor deletes it.
    if (peer != NULL)
        peer->Destroy();
    BLooper::Quit();
}

// #pragma mark - views

void BWindow::AddChild(BView* child, BView* before)
{
    topView->AddChild(child, before);
}

bool BWindow::RemoveChild(BView* child)
{
    return topView->RemoveChild(child);
}

int32 BWindow::CountChildren() const
{
    return topView->CountChildren();
}

BView* BWindow::ChildAt(int32 index) const
{
    return topView->ChildAt(index);
}

BView* BWindow::FindView(const char* name) const
{
    return topView->FindView(name);
}

// Forgets a view that leaves between press and release, so that RouteMouse() does not call it
// through a stale pointer.
void BWindow::ViewDetached(BView* view)
{
    if (mouseDownView == view)
        mouseDownView = NULL;
}

// #pragma mark - geometry

BRect BWindow::Frame() const
{
    return frame;
}

BRect BWindow::Bounds() const
{
    return BRect(0, 0, frame.Width(), frame.Height());
}

void BWindow::MoveTo(BPoint where)
{
    MoveBy(where.x - frame.left, where.y - frame.top);
}

void BWindow::MoveTo(float x, float y)
{
    MoveTo(BPoint(x, y));
}

void BWindow::MoveBy(float dx, float dy)
{
    if (dx == 0 && dy == 0)
        return;
    frame.OffsetBy(dx, dy);
    if (peer != NULL)
        peer->SetFrame(frame);
    // The hook runs directly in the caller, after the frame has changed, not through a message.
    FrameMoved(frame.LeftTop());
}

void BWindow::ResizeTo(float width, float height)
{
    ResizeBy(width - frame.Width(), height - frame.Height());
}

void BWindow::ResizeBy(float dx, float dy)
{
    if (dx == 0 && dy == 0)
        return;
    // The left-top corner stays put; only the right and bottom edges move.
    frame.right += dx;
    frame.bottom += dy;
    topView->ResizeBy(dx, dy);
    if (peer != NULL)
        peer->SetFrame(frame);
    FrameResized(frame.Width(), frame.Height());
}

void BWindow::SetTitle(const char* newTitle)
{
    // Copying before the free lets newTitle point into the present title, and keeps the old title
    // if memory runs out.
    char* copy = strdup(newTitle != NULL ? newTitle : "");
    if (copy == NULL)
        return;
    free(title);
    title = copy;
    SetName(title);
    if (peer != NULL)
        peer->SetTitle(title);
}

const char* BWindow::Title() const
{
    return title;
}

window_type BWindow::Type() const
{
    return type;
}

uint32 BWindow::Flags() const
{
    return flags;
}

uint32 BWindow::Workspaces() const
{
    return workspaces;
}

// Views count from the window's left-top corner: with the frame at 100, 50, the point 5, 5 becomes
// 105, 55.
void BWindow::ConvertToScreen(BPoint* point) const
{
    point->x += frame.left;
    point->y += frame.top;
}

void BWindow::ConvertFromScreen(BPoint* point) const
{
    point->x -= frame.left;
    point->y -= frame.top;
}

void BWindow::FrameMoved(BPoint) {}

void BWindow::FrameResized(float, float) {}

void BWindow::KeyDown(const char*) {}

// #pragma mark - messages

void BWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
    switch (message->what) {
    case BPrivate::kMsgUpdateContent:
        // Cleared before drawing, so that a request made during the drawing posts a new message
        // instead of being lost.
        updatePending = false;
        UpdateContent();
        return;
    case B_MOUSE_DOWN:
    case B_MOUSE_UP:
        RouteMouse(message);
        return;
    case B_WINDOW_RESIZED:
        FollowToolkitSize(message);
        return;
    case B_KEY_DOWN: {
        const char* bytes = NULL;
        if (message->FindString("bytes", &bytes) == B_OK)
            KeyDown(bytes);
        return;
    }
    default:
        BLooper::DispatchMessage(message, handler);
        return;
    }
}

void BWindow::RequestUpdate()
{
    // The atomic exchange folds many requests into one queued message. Before the first Show()
    // requests are dropped, since Show() draws the whole tree itself.
    if (!shown || updatePending.exchange(true))
        return;
    BMessage update(BPrivate::kMsgUpdateContent);
    // Without this reset a failed post would block all later requests.
    if (PostMessage(&update) != B_OK)
        updatePending = false;
}

void BWindow::UpdateContent()
{
    if (peer == NULL)
        return;
    BPrivate::DisplayList list;
    topView->DrawTree(list, BPoint(0, 0));
    peer->SetContent(std::move(list));
}

// The toolkit window was given a new size from outside: frame and views follow it, and
// nothing goes back to the toolkit.
void BWindow::FollowToolkitSize(BMessage* message)
{
    float width, height;
    if (message->FindFloat("width", &width) != B_OK ||
        message->FindFloat("height", &height) != B_OK)
        return;
    if (width == frame.Width() && height == frame.Height())
        return;
    // The message carries the pixel size less one: a toolkit window 200 pixels wide sends 199, and
    // with left at 100 the right edge becomes 299.
    frame.right = frame.left + width;
    frame.bottom = frame.top + height;
    topView->ResizeTo(width, height);
    FrameResized(width, height);
    UpdateContent();
}

// Adds up the corners from the view to the root: a view at 10, 20 in a parent at 5, 5 under the
// top view gives 15, 25.
BPoint BWindow::ViewOrigin(const BView* view)
{
    BPoint origin(0, 0);
    for (; view != NULL; view = view->parent)
        origin = origin + view->frame.LeftTop();
    return origin;
}

// A press goes to the view under the mouse; its release to the same view.
void BWindow::RouteMouse(BMessage* message)
{
    const void* data = NULL;
    ssize_t size = 0;
    if (message->FindData("where", B_POINT_TYPE, &data, &size) != B_OK || size != sizeof(BPoint))
        return;
    BPoint where = *(const BPoint*)data;
    BPoint local;
    if (message->what == B_MOUSE_DOWN) {
        mouseDownView = topView->ViewAt(where, &local);
        if (mouseDownView != NULL)
            mouseDownView->MouseDown(local);
        return;
    }
    BView* view = mouseDownView;
    mouseDownView = NULL;
    // No press is remembered when it hit no view or its view was detached; the release then goes
    // to whatever lies under the mouse.
    if (view == NULL)
        view = topView->ViewAt(where, &local);
    if (view == NULL)
        return;
    // Computed afresh because the mouse may have left the pressed view: a release at 10, 30 for a
    // view at 15, 25 arrives as -5, 5.
    BPoint origin = ViewOrigin(view);
    view->MouseUp(BPoint(where.x - origin.x, where.y - origin.y));
}
