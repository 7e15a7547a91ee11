// The interface kit's door to the display, private to the application library.
//
// The toolkit itself (FLTK on X11, fontconfig and FreeType for fonts) lives in a module of
// its own that the kit loads on first need: a program that shows no window and measures no
// text maps none of those libraries. The module implements Toolkit and WindowPeer below.
//
// Every toolkit call happens on the program's main thread (app/MainThread.h). Window
// threads never wait for the main thread: they hand it tasks (create, move, show, redraw,
// destroy a window) and draw their views into display lists, which the main thread replays
// when the toolkit asks a window to paint. Queries of the pointer and the screen use a
// connection of their own, so any thread may make them.
#ifndef BE_INTERFACE_BACKEND_H
#define BE_INTERFACE_BACKEND_H

#include <Font.h>
#include <GraphicsDefs.h>
#include <Rect.h>

#include "../app/MainThread.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class BLooper;
class BMessage;

namespace BPrivate {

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
// Reads one UTF-8 sequence and moves text past it; malformed bytes count as one character
// each (U+FFFD).
uint32 NextCodePoint(const unsigned char*& text, const unsigned char* end);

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

struct WindowAttributes {
    BRect frame;
    std::string title;
    bool modal;
    // Each fixes the size in one direction: the window's size hints allow no other.
    bool fixedWidth;
    bool fixedHeight;
};

// The toolkit side of one window; every operation is queued for the main thread. Deleting
// the peer destroys the toolkit window.
class WindowPeer {
public:
    virtual ~WindowPeer() {}

    virtual void Create(const WindowAttributes& attributes) = 0;
    virtual void SetContent(DisplayList list) = 0;
    virtual void SetFrame(BRect frame) = 0;
    virtual void SetTitle(const char* title) = 0;
    virtual void SetVisible(bool visible) = 0;
    // From here on no event reaches the window's looper.
    virtual void Destroy() = 0;
};

// What the kit asks of the toolkit module. Once it serves a display the toolkit is also the
// main thread's event source (MainThread::ServeEvents): WaitForEvents blocks in the toolkit
// until it has an event to serve or Awake is called.
class Toolkit : public EventSource {
public:
    // The module, loaded on the first call from any thread; NULL when it cannot be loaded,
    // and LoadError says why.
    static Toolkit* Get();
    static const char* LoadError();

    // Fonts, from any thread: false when no font file can be had for the font.
    virtual bool MeasureHeight(const BFont& font, font_height* height) = 0;
    virtual bool MeasureWidth(const BFont& font, const char* text, int32 length, float* width) = 0;
    virtual bool Resolve(const BFont& font, FontKey* key) = 0;

    // The display, from any thread, through the module's own query connection.
    virtual bool DisplayAvailable() = 0;
    virtual bool QueryPointer(BPoint* where, uint32* buttons) = 0;
    virtual bool QueryScreen(int32 index, BRect* frame) = 0;

    virtual WindowPeer* NewWindowPeer(BLooper* events) = 0;

protected:
    ~Toolkit() {}
};

// The module's one entry point, which hands out its Toolkit when the kit and the module
// agree on kToolkitInterface; changing either class above changes the number.
#define BE_TOOLKIT_ENTRY "be_interface_toolkit"
const int32 kToolkitInterface = 2;
typedef Toolkit* (*toolkit_entry)(int32 interface);

// Turns a coordinate of the platform's plane into the toolkit's integer grid: the pixel
// whose square holds the coordinate.
int ToPixel(float coordinate);

} // namespace BPrivate

#endif
