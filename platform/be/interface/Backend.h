// The interface kit's door to the display, private to the application library.
//
// Every toolkit call happens on the program's main thread. Window threads never wait for
// the main thread: they hand it tasks (create, move, show, redraw, destroy a window) and
// draw their views into display lists, which the main thread replays when the toolkit asks
// a window to paint. Queries of the pointer and the screen use a connection of their own,
// so any thread may make them.
#ifndef BE_INTERFACE_BACKEND_H
#define BE_INTERFACE_BACKEND_H

#include <Font.h>
#include <GraphicsDefs.h>
#include <Rect.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class BLooper;
class BMessage;

namespace BPrivate {

// Internal message that asks a window to draw its views again.
enum { kMsgUpdateContent = '_UPD' };

// The program's main thread: the one that started the process.
namespace MainThread {
bool IsCurrent();
// Queues a task for the main thread and wakes it.
void Post(std::function<void()> task);
// Wakes the main thread from Wait.
void Wake();
// Main thread only: runs every queued task.
void RunPending();
// Main thread only: waits until something is posted or the toolkit has events to serve.
void Wait();
} // namespace MainThread

// The display, as seen by any thread.
namespace Display {
// Whether an X display can be reached; tries once, then remembers.
bool IsAvailable();
// Ends the program with one line on standard error and exit status 1 when no display can
// be reached; what for says what was being attempted.
void Require(const char* what);
bool QueryPointer(BPoint* where, uint32* buttons);
// The frame of screen index (0 is the main screen).
bool QueryScreen(int32 index, BRect* frame);
} // namespace Display

// A font as the toolkit should draw it, resolved from a BFont.
struct FontKey {
    std::string family;
    bool bold;
    bool italic;
    int size;
};
// The family and faces that the font files matching font provide, and its pixel size.
FontKey ResolveFont(const BFont& font);

// Drawing recorded in window coordinates, replayed by the main thread.
struct DrawCommand {
    enum Kind { kFillRect, kStrokeRect, kLine, kText, kPushClip, kPopClip };
    Kind kind;
    float x0, y0, x1, y1;
    rgb_color color;
    std::string text;
    FontKey font;
};

class DisplayList {
public:
    void PushClip(BRect rect);
    void PopClip();
    void FillRect(BRect rect, rgb_color color);
    void StrokeRect(BRect rect, rgb_color color);
    void StrokeLine(BPoint from, BPoint to, rgb_color color);
    void DrawText(const char* text, BPoint baseline, const BFont& font, rgb_color color);

    const std::vector<DrawCommand>& Commands() const { return commands; }

private:
    std::vector<DrawCommand> commands;
};

// Where a toolkit window sends its events: the BWindow's queue, until the window goes.
class EventTarget {
public:
    explicit EventTarget(BLooper* looper) : looper(looper) {}
    void Post(BMessage* message);
    void Detach();

private:
    std::mutex mutex;
    BLooper* looper;
};

struct WindowAttributes {
    BRect frame;
    std::string title;
    bool modal;
    bool resizable;
};

// The toolkit side of one window; every operation is queued for the main thread.
class WindowPeer {
public:
    explicit WindowPeer(BLooper* events);
    ~WindowPeer();

    void Create(const WindowAttributes& attributes);
    void SetContent(DisplayList list);
    void SetFrame(BRect frame);
    void SetTitle(const char* title);
    void SetVisible(bool visible);
    void Destroy();

    struct State;

private:
    std::shared_ptr<State> state;
    std::shared_ptr<EventTarget> target;
};

// Turns a coordinate of the platform's plane into the toolkit's integer grid: the pixel
// whose square holds the coordinate.
int ToPixel(float coordinate);

} // namespace BPrivate

#endif
