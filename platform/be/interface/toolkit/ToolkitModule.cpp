// The interface kit's toolkit module: FLTK on X11 for windows, an X connection of its own
// for queries of the pointer and the screen, fontconfig and FreeType for fonts. The kit
// loads it on first need through the one entry at the end.
#include "ToolkitModule.h"

#include <InterfaceDefs.h>

#include <FL/Fl.H>
#include <FL/x.H>

#include <X11/Xlib.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

#include <mutex>

namespace BPrivate {

namespace {

struct QueryConnection {
    std::mutex mutex;
    bool tried = false;
    ::Display* display = NULL;
};

QueryConnection& query_connection()
{
    static QueryConnection* connection = new QueryConnection;
    return *connection;
}

// Opens the connection for queries on first use; the caller holds the mutex.
::Display* query_display(QueryConnection& connection)
{
    if (!connection.tried) {
        connection.tried = true;
        const char* name = getenv("DISPLAY");
        if (name != NULL && name[0] != '\0')
            connection.display = XOpenDisplay(NULL);
    }
    return connection.display;
}

class FltkToolkit : public Toolkit {
public:
    bool MeasureHeight(const BFont& font, font_height* height) override
    {
        return FontFiles::Height(font, height);
    }

    bool MeasureWidth(const BFont& font, const char* text, int32 length, float* width) override
    {
        return FontFiles::Width(font, text, length, width);
    }

    bool Resolve(const BFont& font, FontKey* key) override { return FontFiles::Resolve(font, key); }

    bool DisplayAvailable() override
    {
        QueryConnection& connection = query_connection();
        std::lock_guard<std::mutex> lock(connection.mutex);
        return query_display(connection) != NULL;
    }

    bool QueryPointer(BPoint* where, uint32* buttons) override;
    bool QueryScreen(int32 index, BRect* frame) override;

    void WaitForEvents() override
    {
        // Blocks until an event or Fl::awake; without an argument it would spin when no
        // window is open.
        Fl::wait(1e20);
    }

    void Awake() override { Fl::awake(); }

    WindowPeer* NewWindowPeer(BLooper* events) override { return new_fltk_window_peer(events); }
};

FltkToolkit& the_toolkit()
{
    static FltkToolkit* toolkit = new FltkToolkit;
    return *toolkit;
}

bool FltkToolkit::QueryPointer(BPoint* where, uint32* buttons)
{
    QueryConnection& connection = query_connection();
    std::lock_guard<std::mutex> lock(connection.mutex);
    ::Display* display = query_display(connection);
    if (display == NULL)
        return false;
    Window root = DefaultRootWindow(display);
    Window rootReturn, child;
    int rootX, rootY, windowX, windowY;
    unsigned int mask;
    if (!XQueryPointer(display, root, &rootReturn, &child, &rootX, &rootY, &windowX, &windowY,
            &mask))
        return false;
    where->Set(rootX, rootY);
    *buttons = 0;
    if (mask & Button1Mask)
        *buttons |= B_PRIMARY_MOUSE_BUTTON;
    if (mask & Button3Mask)
        *buttons |= B_SECONDARY_MOUSE_BUTTON;
    if (mask & Button2Mask)
        *buttons |= B_TERTIARY_MOUSE_BUTTON;
    return true;
}

bool FltkToolkit::QueryScreen(int32 index, BRect* frame)
{
    QueryConnection& connection = query_connection();
    std::lock_guard<std::mutex> lock(connection.mutex);
    ::Display* display = query_display(connection);
    if (display == NULL || index != 0)
        return false;
    int screen = DefaultScreen(display);
    frame->Set(0, 0, DisplayWidth(display, screen) - 1, DisplayHeight(display, screen) - 1);
    return true;
}

bool sToolkitOpen = false;

} // namespace

void open_toolkit()
{
    if (sToolkitOpen)
        return;
    Display::Require("show a window");
    // Opening the display ourselves keeps the toolkit from ending the program on failure.
    ::Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "%s: cannot show a window: the X display \"%s\" cannot be opened\n",
            program_invocation_short_name, getenv("DISPLAY"));
        exit(1);
    }
    fl_open_display(display);
    // Sets up the toolkit's wake-up pipe for Fl::awake from other threads.
    Fl::lock();
    sToolkitOpen = true;
    MainThread::ServeEvents(&the_toolkit());
}

} // namespace BPrivate

extern "C" __attribute__((visibility("default"))) BPrivate::Toolkit* be_interface_toolkit(
    int32 interface)
{
    if (interface != BPrivate::kToolkitInterface)
        return NULL;
    return &BPrivate::the_toolkit();
}
