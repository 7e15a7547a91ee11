// A window on the display: a looper with its own thread that owns a tree of views.
#ifndef _WINDOW_H
#define _WINDOW_H

#include <Looper.h>
#include <Rect.h>

#include <atomic>

class BView;

namespace BPrivate {
class WindowPeer;
}

enum window_type {
    B_UNTYPED_WINDOW = 0,
    B_TITLED_WINDOW = 1,
    B_MODAL_WINDOW = 3,
    B_DOCUMENT_WINDOW = 11,
    B_BORDERED_WINDOW = 20,
    B_FLOATING_WINDOW = 21,
};

// Window flags.
enum {
    B_NOT_MOVABLE = 0x00000001,
    B_NOT_RESIZABLE = 0x00000002,
    B_NOT_H_RESIZABLE = 0x00000004,
    B_NOT_V_RESIZABLE = 0x00000008,
    B_NOT_CLOSABLE = 0x00000020,
    B_NOT_ZOOMABLE = 0x00000040,
    B_NOT_MINIMIZABLE = 0x00004000,
};

#define B_CURRENT_WORKSPACE 0
#define B_ALL_WORKSPACES 0xffffffff

class BWindow : public BLooper {
public:
    // frame is the content area in screen coordinates; its edges are inside it, so
    // BRect(0, 0, 225, 175) makes a window of 226 x 176 pixels.
    BWindow(BRect frame, const char* title, window_type type, uint32 flags,
        uint32 workspace = B_CURRENT_WORKSPACE);
    // Deletes the window's views. Only Quit destroys a window that has been shown.
    virtual ~BWindow();

    // The first Show puts the window on the display and starts its thread. Without a
    // reachable display the program ends with a message and exit status 1.
    void Show();
    void Hide();
    bool IsHidden() const;
    virtual void Quit();

    void AddChild(BView* child, BView* before = NULL);
    bool RemoveChild(BView* child);
    int32 CountChildren() const;
    BView* ChildAt(int32 index) const;
    BView* FindView(const char* name) const;

    BRect Frame() const;
    BRect Bounds() const;
    void MoveTo(BPoint where);
    void MoveTo(float x, float y);
    void MoveBy(float dx, float dy);
    void ResizeTo(float width, float height);
    void ResizeBy(float dx, float dy);

    void SetTitle(const char* title);
    const char* Title() const;
    window_type Type() const;
    uint32 Flags() const;
    uint32 Workspaces() const;

    void ConvertToScreen(BPoint* point) const;
    void ConvertFromScreen(BPoint* point) const;

    // Mouse and key messages go to the view under the mouse; redraw requests are served.
    virtual void DispatchMessage(BMessage* message, BHandler* handler);

    // Hooks.
    virtual void FrameMoved(BPoint newPosition);
    virtual void FrameResized(float newWidth, float newHeight);
    // A B_KEY_DOWN that no view took, with the key's byte.
    virtual void KeyDown(const char* bytes);

private:
    friend class BView;
    friend class BApplication;

    BWindow(const BWindow&);
    BWindow& operator=(const BWindow&);

    // Asks for the content to be drawn again once the window's thread is free.
    void RequestUpdate();
    // A view leaves the window: forget it as the target of the mouse.
    void ViewDetached(BView* view);
    void UpdateContent();
    void RouteMouse(BMessage* message);
    void FollowToolkitSize(BMessage* message);
    static BPoint ViewOrigin(const BView* view);

    char* title;
    window_type type;
    uint32 flags;
    uint32 workspaces;
    BRect frame;
    BView* topView;
    bool shown;
    int32 hideLevel;
    BPrivate::WindowPeer* peer;
    BView* mouseDownView;
    std::atomic<bool> updatePending;
};

#endif
