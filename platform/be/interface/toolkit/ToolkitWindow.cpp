// Windows on FLTK: each platform window gets a toolkit window that paints the window's
// latest display list and turns the toolkit's events into the platform's messages.
#include "ToolkitModule.h"

#include <AppDefs.h>
#include <InterfaceDefs.h>
#include <Looper.h>
#include <Message.h>

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <X11/Xlib.h>

#include <string.h>

#include <map>
#include <memory>
#include <mutex>

namespace BPrivate {

namespace {

// A window's size follows its bounds, wherever its corner falls on the grid.
int pixel_width(BRect frame)
{
    return ToPixel(frame.Width()) + 1;
}

int pixel_height(BRect frame)
{
    return ToPixel(frame.Height()) + 1;
}

// Toolkit font numbers for the faces in use, registered on first use.
Fl_Font toolkit_font(const FontKey& key)
{
    static std::map<std::string, Fl_Font>* fonts = new std::map<std::string, Fl_Font>;
    // The toolkit keeps the name's pointer: the map's strings live as long as the program.
    char prefix = key.bold ? (key.italic ? 'P' : 'B') : (key.italic ? 'I' : ' ');
    std::string name = prefix + key.family;
    auto found = fonts->find(name);
    if (found != fonts->end())
        return found->second;
    Fl_Font number = (Fl_Font)(FL_FREE_FONT + fonts->size());
    auto inserted = fonts->emplace(name, number);
    Fl::set_font(number, inserted.first->first.c_str());
    return number;
}

void set_color(rgb_color color)
{
    fl_color(fl_rgb_color(color.red, color.green, color.blue));
}

void replay(const DrawCommand& command)
{
    int left = ToPixel(command.x0);
    int top = ToPixel(command.y0);
    int right = ToPixel(command.x1);
    int bottom = ToPixel(command.y1);
    switch (command.kind) {
    case DrawCommand::kPushClip:
        fl_push_clip(left, top, right - left + 1, bottom - top + 1);
        break;
    case DrawCommand::kPopClip:
        fl_pop_clip();
        break;
    case DrawCommand::kFillRect:
        set_color(command.color);
        fl_rectf(left, top, right - left + 1, bottom - top + 1);
        break;
    case DrawCommand::kStrokeRect:
        set_color(command.color);
        fl_rect(left, top, right - left + 1, bottom - top + 1);
        break;
    case DrawCommand::kLine:
        set_color(command.color);
        fl_line(left, top, right, bottom);
        break;
    case DrawCommand::kText:
        set_color(command.color);
        fl_font(toolkit_font(command.font), command.font.size);
        fl_draw(command.text.c_str(), left, top);
        break;
    }
}

BMessage* mouse_message(uint32 what)
{
    BMessage* message = new BMessage(what);
    BPoint where(Fl::event_x(), Fl::event_y());
    message->AddData("where", B_POINT_TYPE, &where, sizeof(where));
    int32 buttons = 0;
    if (Fl::event_button() == FL_LEFT_MOUSE)
        buttons = B_PRIMARY_MOUSE_BUTTON;
    else if (Fl::event_button() == FL_RIGHT_MOUSE)
        buttons = B_SECONDARY_MOUSE_BUTTON;
    else if (Fl::event_button() == FL_MIDDLE_MOUSE)
        buttons = B_TERTIARY_MOUSE_BUTTON;
    message->AddInt32("buttons", buttons);
    return message;
}

BMessage* key_message()
{
    BMessage* message = new BMessage(B_KEY_DOWN);
    char bytes[8] = {0};
    switch (Fl::event_key()) {
    case FL_Escape:
        bytes[0] = B_ESCAPE;
        break;
    case FL_Enter:
    case FL_KP_Enter:
        bytes[0] = B_ENTER;
        break;
    case FL_Tab:
        bytes[0] = B_TAB;
        break;
    case FL_BackSpace:
        bytes[0] = B_BACKSPACE;
        break;
    default:
        strncpy(bytes, Fl::event_text(), sizeof(bytes) - 1);
        break;
    }
    message->AddString("bytes", bytes);
    message->AddInt32("key", Fl::event_key());
    return message;
}

// Where a toolkit window sends its events: the BWindow's queue, until the window goes.
class EventTarget {
public:
    explicit EventTarget(BLooper* looper) : looper(looper) {}

    void Post(BMessage* message)
    {
        std::unique_ptr<BMessage> owned(message);
        std::lock_guard<std::mutex> lock(mutex);
        if (looper != NULL)
            looper->PostMessage(owned.get());
    }

    void Detach()
    {
        std::lock_guard<std::mutex> lock(mutex);
        looper = NULL;
    }

private:
    std::mutex mutex;
    BLooper* looper;
};

class ToolkitWindow;

struct PeerState {
    std::mutex contentMutex;
    DisplayList content;
    std::shared_ptr<EventTarget> target;
    // Main thread only: the toolkit window and where its left-top corner belongs.
    ToolkitWindow* window = NULL;
    int x = 0;
    int y = 0;
    bool fixedWidth = false;
    bool fixedHeight = false;
    // Set while the platform itself sizes the window: no resize message goes back then.
    bool sizing = false;
};

// A toolkit window that paints a display list and forwards its events.
class ToolkitWindow : public Fl_Double_Window {
public:
    ToolkitWindow(PeerState* state, int x, int y, int w, int h, const char* title)
        : Fl_Double_Window(x, y, w, h), state(state)
    {
        copy_label(title);
        callback(close_requested, this);
        end();
    }

    void draw() override
    {
        fl_color(FL_WHITE);
        fl_rectf(0, 0, w(), h());
        std::lock_guard<std::mutex> lock(state->contentMutex);
        for (const DrawCommand& command : state->content.Commands())
            replay(command);
    }

    // The window manager (or anybody else) gave the window a new size: the platform
    // window follows, its width and height being the new size less one.
    void resize(int x, int y, int w, int h) override
    {
        bool resized = !state->sizing && (w != this->w() || h != this->h());
        Fl_Double_Window::resize(x, y, w, h);
        if (!resized)
            return;
        BMessage* message = new BMessage(B_WINDOW_RESIZED);
        message->AddFloat("width", w - 1);
        message->AddFloat("height", h - 1);
        state->target->Post(message);
    }

    int handle(int event) override
    {
        switch (event) {
        case FL_PUSH:
            Fl::focus(this);
            state->target->Post(mouse_message(B_MOUSE_DOWN));
            return 1;
        case FL_RELEASE:
            state->target->Post(mouse_message(B_MOUSE_UP));
            return 1;
        case FL_DRAG:
        case FL_MOVE:
        case FL_ENTER:
        case FL_LEAVE:
        case FL_FOCUS:
        case FL_UNFOCUS:
            return 1;
        case FL_KEYDOWN:
            state->target->Post(key_message());
            // Taken here, so the toolkit never turns Escape into a close request.
            return 1;
        case FL_KEYUP:
            return 1;
        default:
            return Fl_Double_Window::handle(event);
        }
    }

private:
    static void close_requested(Fl_Widget*, void* data)
    {
        // The toolkit also calls back on Escape; only the window manager's request counts.
        if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape)
            return;
        ToolkitWindow* window = (ToolkitWindow*)data;
        window->state->target->Post(new BMessage(B_QUIT_REQUESTED));
    }

    PeerState* state;
};

// Places the window exactly: the toolkit pulls new windows fully onto the screen, while a
// window of this platform may reach past its edges.
void place_window(ToolkitWindow* window, int x, int y)
{
    window->position(x, y);
    if (window->shown()) {
        XMoveWindow(fl_display, fl_xid(window), x, y);
        XFlush(fl_display);
    }
}

// The size hints: a fixed direction has its minimum and maximum at the window's size, a
// free one at least a pixel and no maximum (0 to the toolkit).
void set_size_hints(const PeerState& peer)
{
    int width = peer.window->w();
    int height = peer.window->h();
    peer.window->size_range(peer.fixedWidth ? width : 1, peer.fixedHeight ? height : 1,
        peer.fixedWidth ? width : 0, peer.fixedHeight ? height : 0);
}

class FltkWindowPeer : public WindowPeer {
public:
    explicit FltkWindowPeer(BLooper* events)
        : state(std::make_shared<PeerState>()), target(std::make_shared<EventTarget>(events))
    {
        state->target = target;
    }

    ~FltkWindowPeer() override { Destroy(); }

    void Create(const WindowAttributes& attributes) override
    {
        std::shared_ptr<PeerState> peer = state;
        WindowAttributes copy = attributes;
        MainThread::Post([peer, copy] {
            open_toolkit();
            if (peer->window != NULL)
                return;
            int x = ToPixel(copy.frame.left);
            int y = ToPixel(copy.frame.top);
            peer->x = x;
            peer->y = y;
            peer->fixedWidth = copy.fixedWidth;
            peer->fixedHeight = copy.fixedHeight;
            peer->window = new ToolkitWindow(peer.get(), x, y, pixel_width(copy.frame),
                pixel_height(copy.frame), copy.title.c_str());
            set_size_hints(*peer);
            if (copy.modal)
                peer->window->set_modal();
        });
    }

    void SetContent(DisplayList list) override
    {
        {
            std::lock_guard<std::mutex> lock(state->contentMutex);
            state->content = std::move(list);
        }
        std::shared_ptr<PeerState> peer = state;
        MainThread::Post([peer] {
            if (peer->window != NULL)
                peer->window->redraw();
        });
    }

    void SetFrame(BRect frame) override
    {
        std::shared_ptr<PeerState> peer = state;
        MainThread::Post([peer, frame] {
            if (peer->window == NULL)
                return;
            int x = ToPixel(frame.left);
            int y = ToPixel(frame.top);
            int width = pixel_width(frame);
            int height = pixel_height(frame);
            if (width != peer->window->w() || height != peer->window->h()) {
                peer->sizing = true;
                peer->window->size(width, height);
                peer->sizing = false;
                set_size_hints(*peer);
            }
            peer->x = x;
            peer->y = y;
            place_window(peer->window, x, y);
        });
    }

    void SetTitle(const char* title) override
    {
        std::shared_ptr<PeerState> peer = state;
        std::string copy(title != NULL ? title : "");
        MainThread::Post([peer, copy] {
            if (peer->window != NULL)
                peer->window->copy_label(copy.c_str());
        });
    }

    void SetVisible(bool visible) override
    {
        std::shared_ptr<PeerState> peer = state;
        MainThread::Post([peer, visible] {
            ToolkitWindow* window = peer->window;
            if (window == NULL)
                return;
            if (!visible) {
                window->hide();
                return;
            }
            window->show();
            place_window(window, peer->x, peer->y);
            Fl::focus(window);
        });
    }

    void Destroy() override
    {
        target->Detach();
        std::shared_ptr<PeerState> peer = state;
        MainThread::Post([peer] {
            delete peer->window;
            peer->window = NULL;
        });
    }

private:
    std::shared_ptr<PeerState> state;
    std::shared_ptr<EventTarget> target;
};

} // namespace

WindowPeer* new_fltk_window_peer(BLooper* events)
{
    return new FltkWindowPeer(events);
}

} // namespace BPrivate
