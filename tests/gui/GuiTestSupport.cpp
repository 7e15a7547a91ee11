/*
 * Gives GUI tests a private X server, runs the programs under test as children, and drives and
 * inspects their windows through Xlib and the XTEST extension. Starting the server puts its name
 * into DISPLAY, and both a new client connection and a new child's environment take the display
 * from there, so the server has to come first. A child's output goes to files instead of pipes, so
 * it cannot block on a full pipe and can be read during the run or after it. The timed waits poll
 * against a deadline on the monotonic clock.
 */
#include "GuiTestSupport.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <png.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

extern char** environ;

namespace guitest {

namespace {

// Seconds on a clock that setting the system time does not move, so a deadline is neither cut
// short nor stretched. Only the difference of two readings means anything.
double now()
{
    struct timespec time;
    clock_gettime(CLOCK_MONOTONIC, &time);
    return time.tv_sec + time.tv_nsec / 1e9;
}

// A file that cannot be opened reads as an empty string, so callers cannot tell a missing file
// from an empty one.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// A fresh folder for a child's outputs under $TMPDIR (or /tmp); empty when none can be made.
std::string make_output_folder()
{
    const char* base = getenv("TMPDIR");
    // A relative TMPDIR is passed over: with TMPDIR=build the pattern becomes
    // /tmp/gui-test-XXXXXX.
    std::string pattern =
        std::string(base != NULL && base[0] == '/' ? base : "/tmp") + "/gui-test-XXXXXX";
    // mkdtemp writes the chosen name over the six X characters, so it needs a writable copy that
    // ends in NUL.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    return mkdtemp(name.data()) != NULL ? std::string(name.data()) : std::string();
}

} // namespace

void pause_for(double seconds)
{
    // Whole seconds and the rest go into separate fields because nanosleep refuses a nanosecond
    // part of 1e9 or more: 1.25 becomes 1 s and 250000000 ns.
    struct timespec wait = {(time_t)seconds, (long)((seconds - (time_t)seconds) * 1e9)};
    // When a signal interrupts the sleep, the time left is written back into wait, so the next
    // round sleeps only the remainder.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {}
}

// #pragma mark - Xvfb

XvfbServer::~XvfbServer()
{
    // The pid is -1 when no server runs. Passing that to kill would signal every process this user
    // may signal.
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, NULL, 0);
    }
}

// The server picks a free display number and reports it through a pipe. The child keeps the write
// end open across exec, and the parent reads the number from the other end.
bool XvfbServer::Start(std::string* error)
{
    int fds[2];
    if (pipe(fds) != 0) {
        *error = "no pipe";
        return false;
    }
    pid = fork();
    if (pid == 0) {
        close(fds[0]);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDOUT_FILENO);
        dup2(devnull, STDERR_FILENO);
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten",
            "tcp", "-noreset", (char*)NULL);
        // _exit skips the exit handlers and stdio buffers copied from the parent. It also closes
        // the child's write end, which the parent then sees as end of file.
        _exit(127);
    }
    // Without closing its own copy of the write end, the parent would see no end of file when Xvfb
    // dies early and would wait out the whole deadline.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        *error = "cannot fork";
        return false;
    }
    // Xvfb writes its display number once it accepts connections.
    std::string number;
    double deadline = now() + 20;
    while (now() < deadline) {
        struct pollfd poller = {fds[0], POLLIN, 0};
        // Waiting in slices of 200 ms brings the loop back to the deadline check even when nothing
        // arrives.
        if (poll(&poller, 1, 200) <= 0)
            continue;
        char c;
        // End of file here means that Xvfb ended or could not be executed.
        if (read(fds[0], &c, 1) != 1)
            break;
        // The newline closes the number: the bytes "99\n" give number "99" and the display name
        // ":99".
        if (c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        *error = "Xvfb did not start (is the xvfb package installed?)";
        kill(pid, SIGTERM);
        waitpid(pid, NULL, 0);
        // The process is already reaped, so the destructor must not signal or wait for this pid
        // again.
        pid = -1;
        return false;
    }
    name = ":" + number;
    // XOpenDisplay(NULL) reads this variable, and ChildProcess copies it from environ into the
    // child's environment.
    setenv("DISPLAY", name.c_str(), 1);
    return true;
}

void start_display_or_exit()
{
    // Being static, the server outlives this call, and its destructor stops it when the program
    // exits.
    static XvfbServer server;
    std::string error;
    if (!server.Start(&error)) {
        fprintf(stderr, "FATAL: cannot run the GUI tests without an X server: %s\n", error.c_str());
        exit(1);
    }
}

// #pragma mark - processes

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, const Environment& changes)
    : outputFolder(make_output_folder()), stdoutPath(outputFolder + "/stdout"),
      stderrPath(outputFolder + "/stderr")
{
    // A map keeps one value per name, so a change replaces the inherited variable instead of
    // adding a second entry. The environment and arguments are complete before the fork, leaving
    // the child little more than system calls to make.
    std::map<std::string, std::string> environment;
    for (char** entry = environ; *entry != NULL; entry++) {
        // The split is at the first equals sign, so "A=b=c" gives the name A and the value "b=c".
        // An entry without one is dropped.
        const char* equals = strchr(*entry, '=');
        if (equals != NULL)
            environment[std::string(*entry, equals - *entry)] = equals + 1;
    }
    for (const auto& change : changes) {
        if (change.second)
            environment[change.first] = *change.second;
        else
            environment.erase(change.first);
    }
    std::vector<std::string> entries;
    for (const auto& variable : environment)
        entries.push_back(variable.first + "=" + variable.second);
    // These pointers lead into the strings of entries, which must therefore stay unchanged until
    // execve has run.
    std::vector<char*> envp;
    for (std::string& entry : entries)
        envp.push_back(&entry[0]);
    envp.push_back(NULL);
    std::vector<char*> argv;
    // execve takes pointers to non-const characters, so argv points into a copy and not into the
    // caller's strings.
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies)
        argv.push_back(&argument[0]);
    argv.push_back(NULL);

    pid = fork();
    if (pid == 0) {
        int out = open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int in = open("/dev/null", O_RDONLY);
        // A child that reads standard input gets end of file at once and does not wait for the
        // terminal of the test run.
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        // execve does not search PATH, so the first argument must be the path of the program. If
        // it fails, Started() is still true and Wait() reports 127.
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
}

ChildProcess::~ChildProcess()
{
    // Once reaped, the pid may belong to another process, so it must be neither signalled nor
    // waited for.
    if (pid > 0 && !reaped) {
        kill(pid, SIGKILL);
        waitpid(pid, NULL, 0);
    }
    // The files go first because rmdir removes only an empty folder.
    unlink(stdoutPath.c_str());
    unlink(stderrPath.c_str());
    if (!outputFolder.empty())
        rmdir(outputFolder.c_str());
}

// Asking also collects the exit status: the call that finds the process ended reaps it and stores
// the result that Wait() returns.
bool ChildProcess::IsRunning()
{
    if (pid <= 0 || reaped)
        return false;
    int result;
    pid_t done = waitpid(pid, &result, WNOHANG);
    if (done == pid) {
        reaped = true;
        // Death by a signal is reported as shells do it: signal 11 gives 139.
        status = WIFEXITED(result) ? WEXITSTATUS(result) : 128 + WTERMSIG(result);
        return false;
    }
    return true;
}

int ChildProcess::Wait(double seconds)
{
    double deadline = now() + seconds;
    while (IsRunning()) {
        // A killed process leaves status at its initial -1, so a later Wait() also returns -1. A
        // failed fork gives the same value without any waiting.
        if (now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, NULL, 0);
            reaped = true;
            return -1;
        }
        pause_for(0.02);
    }
    return status;
}

std::string ChildProcess::Stderr() const
{
    return read_file(stderrPath);
}

std::string ChildProcess::Stdout() const
{
    return read_file(stdoutPath);
}

// #pragma mark - images

int Image::CountDark(int left, int top, int right, int bottom, int threshold) const
{
    int count = 0;
    // The right and bottom edges are clipped to the image, but left and top are not, so they must
    // not be negative.
    for (int y = top; y <= bottom && y < height; y++) {
        for (int x = left; x <= right && x < width; x++) {
            const uint8_t* pixel = At(x, y);
            // Darkness is the plain mean of the three channels, rounded down: (200, 100, 60) gives
            // 120 and counts at threshold 128, while a sum of 384 gives exactly 128 and does not.
            if ((pixel[0] + pixel[1] + pixel[2]) / 3 < threshold)
                count++;
        }
    }
    return count;
}

bool Image::SavePng(const std::string& path) const
{
    FILE* file = fopen(path.c_str(), "wb");
    if (file == NULL)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png != NULL ? png_create_info_struct(png) : NULL;
    bool written = false;
    // libpng reports an error by jumping back here with a nonzero value, which skips the block.
    // Since written is set only after the last libpng call inside, it is still false then.
    if (info != NULL && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
            PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; y++)
            png_write_row(png, (png_const_bytep)At(0, y));
        png_write_end(png, NULL);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    // fclose comes first so that the file is closed in either case, and its result counts because
    // buffered data may fail to reach the disk only now.
    return fclose(file) == 0 && written;
}

// #pragma mark - the X client

XClient::XClient() : display(XOpenDisplay(NULL)) {}

XClient::~XClient()
{
    if (display != NULL)
        XCloseDisplay(display);
}

// Walks the window tree depth first. XQueryTree lists children from the bottom of the stack up, so
// of two siblings with the same title the lower one is found.
Window XClient::Search(Window parent, const char* title)
{
    Window root, parentReturn;
    Window* children = NULL;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &parentReturn, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; i++) {
        char* name = NULL;
        XWindowAttributes attributes;
        if (XFetchName(display, children[i], &name) && name != NULL) {
            // Viewable means that the window and all its ancestors are mapped, so a window that is
            // created but not yet shown does not match.
            if (strcmp(name, title) == 0 &&
                XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable)
                found = children[i];
            XFree(name);
        }
        // Titled windows may sit deeper than the root's children, for example inside a window
        // manager's frame.
        if (found == 0)
            found = Search(children[i], title);
    }
    if (children != NULL)
        XFree(children);
    return found;
}

Window XClient::FindWindow(const char* title)
{
    XSync(display, False);
    return Search(DefaultRootWindow(display), title);
}

Window XClient::WaitForWindow(const char* title, double seconds)
{
    double deadline = now() + seconds;
    // The check runs before the deadline is looked at, so even a wait of 0 seconds looks once.
    do {
        if (Window window = FindWindow(title))
            return window;
        pause_for(0.05);
    } while (now() < deadline);
    return 0;
}

bool XClient::WaitUntilGone(const char* title, double seconds)
{
    double deadline = now() + seconds;
    do {
        if (FindWindow(title) == 0)
            return true;
        pause_for(0.05);
    } while (now() < deadline);
    return false;
}

bool XClient::GetGeometry(Window window, Geometry* geometry)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return false;
    Window child;
    int x, y;
    // The attributes give a position relative to the parent. Translating the window's own origin
    // to the root gives screen coordinates, which the pointer functions take.
    if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        return false;
    *geometry = {x, y, attributes.width, attributes.height};
    return true;
}

bool XClient::WaitForPosition(Window window, int x, int y, double seconds, Geometry* last)
{
    double deadline = now() + seconds;
    do {
        XSync(display, False);
        // The last measurement stays in the caller's geometry after a timeout, so a test can
        // report where the window really stood.
        if (GetGeometry(window, last) && last->x == x && last->y == y)
            return true;
        pause_for(0.05);
    } while (now() < deadline);
    return false;
}

bool XClient::Capture(Window window, Image* image)
{
    Geometry geometry;
    if (!GetGeometry(window, &geometry))
        return false;
    // The window must be viewable and lie wholly on the screen, or the server answers with a
    // BadMatch error. Parts covered by other windows are not reliably captured.
    XImage* shot =
        XGetImage(display, window, 0, 0, geometry.width, geometry.height, AllPlanes, ZPixmap);
    if (shot == NULL)
        return false;
    image->width = geometry.width;
    image->height = geometry.height;
    image->rgb.resize((size_t)geometry.width * geometry.height * 3);
    for (int y = 0; y < geometry.height; y++) {
        for (int x = 0; x < geometry.width; x++) {
            unsigned long pixel = XGetPixel(shot, x, y);
            uint8_t* out = &image->rgb[(size_t)(y * geometry.width + x) * 3];
            // Each channel is cut out by its mask and shifted down by the mask's trailing zeros.
            // With a red mask of 0xff0000 the shift is 16, so pixel 0x336699 gives red 0x33. The
            // masks must be nonzero and eight bits wide for this to fit a byte.
            out[0] = (uint8_t)((pixel & shot->red_mask) >> __builtin_ctzl(shot->red_mask));
            out[1] = (uint8_t)((pixel & shot->green_mask) >> __builtin_ctzl(shot->green_mask));
            out[2] = (uint8_t)((pixel & shot->blue_mask) >> __builtin_ctzl(shot->blue_mask));
        }
    }
    XDestroyImage(shot);
    return true;
}

bool XClient::GetSizeHints(Window window, SizeHints* hints)
{
    XSizeHints size;
    long supplied = 0;
    if (!XGetWMNormalHints(display, window, &size, &supplied))
        return false;
    *hints = SizeHints();
    // The flags tell which sizes the program really set, so a width or height counts only when its
    // has... field is true.
    hints->hasMinimum = (size.flags & PMinSize) != 0;
    hints->hasMaximum = (size.flags & PMaxSize) != 0;
    hints->minWidth = size.min_width;
    hints->minHeight = size.min_height;
    hints->maxWidth = size.max_width;
    hints->maxHeight = size.max_height;
    return true;
}

long XClient::GetMotifFunctions(Window window)
{
    // The property's first two words: flags (bit 0: functions given) and functions, where
    // MWM_FUNC_ALL (bit 0) turns the other bits into the functions taken away.
    const long kAll = 0x3f;
    Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = NULL;
    if (XGetWindowProperty(display, window, motif, 0, 5, False, AnyPropertyType, &type, &format,
            &count, &after, &data) != Success ||
        data == NULL)
        return kAll;
    long functions = kAll;
    // Xlib hands over format 32 data as an array of long, even where a long has 64 bits.
    const long* words = (const long*)data;
    // With bit 0 set, the other bits are removed from the full set: words[1] = 0x3 gives 0x3f &
    // ~0x3 = 0x3c, which also drops bit 0 itself. Otherwise the word is returned as it stands.
    if (format == 32 && count >= 2 && (words[0] & 1) != 0)
        functions = (words[1] & 1) != 0 ? kAll & ~words[1] : words[1];
    XFree(data);
    return functions;
}

void XClient::Resize(Window window, int width, int height)
{
    // The server does not enforce size hints, so without a window manager a size below the
    // window's minimum is applied too.
    XResizeWindow(display, window, width, height);
    XSync(display, False);
}

void XClient::WarpPointer(int x, int y)
{
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
    XSync(display, False);
}

void XClient::Click(int x, int y)
{
    // The pointer has to move first, because the server delivers a button event to the window
    // under it. XTEST events pass through the server like real input, without the mark that
    // XSendEvent leaves.
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
}

void XClient::PressKey(const char* keysymName)
{
    // No modifier is held down, so the names "A" and "a" press the same key with the same effect.
    KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysymName));
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
}

void XClient::SendDeleteRequest(Window window)
{
    XEvent event;
    memset(&event, 0, sizeof(event));
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window. It is a
    // request only: the program decides whether to close.
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

void XClient::Sync()
{
    XSync(display, False);
}

} // namespace guitest
