#include "Backend.h"

#include <AppDefs.h>
#include <InterfaceDefs.h>
#include <Looper.h>
#include <Message.h>

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <X11/Xlib.h>

#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <map>

namespace BPrivate {

int ToPixel(float coordinate)
{
    return (int)floorf(coordinate);
}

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

} // namespace

// #pragma mark - main thread

namespace {

struct MainQueue {
    std::mutex mutex;
    std::condition_variable wakeup;
    std::deque<std::function<void()>> tasks;
    bool wakePending = false;
    // Set on the main thread once the toolkit serves a display; from then on the main
    // thread waits inside the toolkit, which only its own wake-up can interrupt.
    bool toolkitOpen = false;
};

MainQueue& main_queue()
{
    static MainQueue* queue = new MainQueue;
    return *queue;
}

} // namespace

bool MainThread::IsCurrent()
{
    return syscall(SYS_gettid) == getpid();
}

void MainThread::Wake()
{
    MainQueue& queue = main_queue();
    bool nudgeToolkit;
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        // One toolkit wake-up per wait is enough; more would only fill its pipe.
        nudgeToolkit = queue.toolkitOpen && !queue.wakePending;
        queue.wakePending = true;
    }
    queue.wakeup.notify_one();
    if (nudgeToolkit)
        Fl::awake();
}

void MainThread::Post(std::function<void()> task)
{
    {
        MainQueue& queue = main_queue();
        std::lock_guard<std::mutex> lock(queue.mutex);
        queue.tasks.push_back(std::move(task));
    }
    Wake();
}

void MainThread::RunPending()
{
    MainQueue& queue = main_queue();
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard<std::mutex> lock(queue.mutex);
            if (queue.tasks.empty())
                return;
            task = std::move(queue.tasks.front());
            queue.tasks.pop_front();
        }
        task();
    }
}

void MainThread::Wait()
{
    MainQueue& queue = main_queue();
    std::unique_lock<std::mutex> lock(queue.mutex);
    if (!queue.toolkitOpen) {
        queue.wakeup.wait(lock, [&queue] { return queue.wakePending || queue.toolkitOpen; });
        queue.wakePending = false;
        return;
    }
    if (queue.wakePending) {
        queue.wakePending = false;
        return;
    }
    lock.unlock();
    // Blocks until an event or Fl::awake; without an argument it would spin when no window
    // is open.
    Fl::wait(1e20);
    lock.lock();
    queue.wakePending = false;
}

// #pragma mark - display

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

} // namespace

bool Display::IsAvailable()
{
    QueryConnection& connection = query_connection();
    std::lock_guard<std::mutex> lock(connection.mutex);
    return query_display(connection) != NULL;
}

void Display::Require(const char* what)
{
    if (IsAvailable())
        return;
    const char* name = getenv("DISPLAY");
    if (name == NULL || name[0] == '\0') {
        fprintf(stderr, "%s: cannot %s: no X display (DISPLAY is not set)\n",
            program_invocation_short_name, what);
    } else {
        fprintf(stderr, "%s: cannot %s: the X display \"%s\" cannot be opened\n",
            program_invocation_short_name, what, name);
    }
    fflush(stderr);
    exit(1);
}

bool Display::QueryPointer(BPoint* where, uint32* buttons)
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

bool Display::QueryScreen(int32 index, BRect* frame)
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

// #pragma mark - display lists

void DisplayList::PushClip(BRect rect)
{
    commands.push_back({DrawCommand::kPushClip, rect.left, rect.top, rect.right, rect.bottom,
        {0, 0, 0, 0}, std::string(), FontKey()});
}

void DisplayList::PopClip()
{
    commands.push_back(
        {DrawCommand::kPopClip, 0, 0, 0, 0, {0, 0, 0, 0}, std::string(), FontKey()});
}

void DisplayList::FillRect(BRect rect, rgb_color color)
{
    commands.push_back({DrawCommand::kFillRect, rect.left, rect.top, rect.right, rect.bottom,
        color, std::string(), FontKey()});
}

void DisplayList::StrokeRect(BRect rect, rgb_color color)
{
    commands.push_back({DrawCommand::kStrokeRect, rect.left, rect.top, rect.right,
        rect.bottom, color, std::string(), FontKey()});
}

void DisplayList::StrokeLine(BPoint from, BPoint to, rgb_color color)
{
    commands.push_back(
        {DrawCommand::kLine, from.x, from.y, to.x, to.y, color, std::string(), FontKey()});
}

void DisplayList::DrawText(const char* text, BPoint baseline, const BFont& font,
    rgb_color color)
{
    commands.push_back({DrawCommand::kText, baseline.x, baseline.y, 0, 0, color,
        std::string(text), ResolveFont(font)});
}

// #pragma mark - the toolkit

namespace {

// Opens the toolkit's own display connection on the main thread.
void open_toolkit()
{
    MainQueue& queue = main_queue();
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        if (queue.toolkitOpen)
            return;
    }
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
    std::lock_guard<std::mutex> lock(queue.mutex);
    queue.toolkitOpen = true;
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

} // namespace

struct WindowPeer::State {
    std::mutex contentMutex;
    DisplayList content;
    std::shared_ptr<EventTarget> target;
    // Main thread only: the toolkit window and where its left-top corner belongs.
    class ToolkitWindow* window = NULL;
    int x = 0;
    int y = 0;
};

// A toolkit window that paints a display list and forwards its events.
class ToolkitWindow : public Fl_Double_Window {
public:
    ToolkitWindow(WindowPeer::State* state, int x, int y, int w, int h, const char* title)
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

    WindowPeer::State* state;
};

void EventTarget::Post(BMessage* message)
{
    std::unique_ptr<BMessage> owned(message);
    std::lock_guard<std::mutex> lock(mutex);
    if (looper != NULL)
        looper->PostMessage(owned.get());
}

void EventTarget::Detach()
{
    std::lock_guard<std::mutex> lock(mutex);
    looper = NULL;
}

WindowPeer::WindowPeer(BLooper* events)
    : state(std::make_shared<State>()), target(std::make_shared<EventTarget>(events))
{
    state->target = target;
}

WindowPeer::~WindowPeer()
{
    Destroy();
}

namespace {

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

} // namespace

void WindowPeer::Create(const WindowAttributes& attributes)
{
    std::shared_ptr<State> peer = state;
    WindowAttributes copy = attributes;
    MainThread::Post([peer, copy] {
        open_toolkit();
        if (peer->window != NULL)
            return;
        int x = ToPixel(copy.frame.left);
        int y = ToPixel(copy.frame.top);
        int width = pixel_width(copy.frame);
        int height = pixel_height(copy.frame);
        peer->x = x;
        peer->y = y;
        peer->window = new ToolkitWindow(peer.get(), x, y, width, height, copy.title.c_str());
        if (!copy.resizable)
            peer->window->size_range(width, height, width, height);
        if (copy.modal)
            peer->window->set_modal();
    });
}

void WindowPeer::SetContent(DisplayList list)
{
    {
        std::lock_guard<std::mutex> lock(state->contentMutex);
        state->content = std::move(list);
    }
    std::shared_ptr<State> peer = state;
    MainThread::Post([peer] {
        if (peer->window != NULL)
            peer->window->redraw();
    });
}

void WindowPeer::SetFrame(BRect frame)
{
    std::shared_ptr<State> peer = state;
    MainThread::Post([peer, frame] {
        if (peer->window == NULL)
            return;
        int x = ToPixel(frame.left);
        int y = ToPixel(frame.top);
        int width = pixel_width(frame);
        int height = pixel_height(frame);
        if (width != peer->window->w() || height != peer->window->h())
            peer->window->size(width, height);
        peer->x = x;
        peer->y = y;
        place_window(peer->window, x, y);
    });
}

void WindowPeer::SetTitle(const char* title)
{
    std::shared_ptr<State> peer = state;
    std::string copy(title != NULL ? title : "");
    MainThread::Post([peer, copy] {
        if (peer->window != NULL)
            peer->window->copy_label(copy.c_str());
    });
}

void WindowPeer::SetVisible(bool visible)
{
    std::shared_ptr<State> peer = state;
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

void WindowPeer::Destroy()
{
    target->Detach();
    std::shared_ptr<State> peer = state;
    MainThread::Post([peer] {
        delete peer->window;
        peer->window = NULL;
    });
}

} // namespace BPrivate
