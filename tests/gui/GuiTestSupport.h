// Helpers for tests that run windows on a real X server: an Xvfb server of their own,
// child processes, and an X client that finds, measures, photographs, clicks and closes
// windows the way a person and a window manager would.
#ifndef GUI_TEST_SUPPORT_H
#define GUI_TEST_SUPPORT_H

#include <X11/Xlib.h>

#include <stdint.h>
#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace guitest {

// An Xvfb server with one 800 x 600 screen, on a display number that it picks itself.
class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer();
    // Starts the server and points DISPLAY at it; false with a reason when it cannot.
    bool Start(std::string* error);
    const std::string& Name() const { return name; }

private:
    pid_t pid = -1;
    std::string name;
};

// Starts Xvfb for the whole test program, or ends it with a message: tests that need a
// display never pass without one.
void start_display_or_exit();

// A child process whose standard output and standard error go to files in a folder of its
// own under $TMPDIR, removed with the object.
class ChildProcess {
public:
    // Environment changes: a value sets the variable, nullopt removes it.
    using Environment = std::map<std::string, std::optional<std::string>>;

    ChildProcess(const std::vector<std::string>& arguments, const Environment& changes = {});
    ~ChildProcess();

    bool Started() const { return pid > 0; }
    bool IsRunning();
    // The exit status, or -1 when the process did not end in time (it is then killed).
    int Wait(double seconds);
    std::string Stderr() const;
    std::string Stdout() const;
    // The folder that holds the two files.
    const std::string& OutputFolder() const { return outputFolder; }

private:
    pid_t pid = -1;
    int status = -1;
    bool reaped = false;
    std::string outputFolder;
    std::string stdoutPath;
    std::string stderrPath;
};

struct Geometry {
    int x;
    int y;
    int width;
    int height;
};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; // three bytes per pixel, rows top to bottom

    const uint8_t* At(int x, int y) const { return &rgb[(size_t)(y * width + x) * 3]; }
    // Pixels in the rectangle (edges inside it) darker than the threshold.
    int CountDark(int left, int top, int right, int bottom, int threshold = 128) const;
    bool SavePng(const std::string& path) const;
    bool operator==(const Image& other) const
    {
        return width == other.width && height == other.height && rgb == other.rgb;
    }
};

class XClient {
public:
    XClient();
    ~XClient();
    bool IsOpen() const { return display != NULL; }

    // A mapped window with this title, or 0.
    Window FindWindow(const char* title);
    Window WaitForWindow(const char* title, double seconds);
    bool WaitUntilGone(const char* title, double seconds);
    bool GetGeometry(Window window, Geometry* geometry);
    // Polls until the window stands at x, y; false when it never did in time.
    bool WaitForPosition(Window window, int x, int y, double seconds, Geometry* last);
    bool Capture(Window window, Image* image);

    // The size hints a window manager would follow (WM_NORMAL_HINTS).
    struct SizeHints {
        bool hasMinimum = false;
        bool hasMaximum = false;
        int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    };
    bool GetSizeHints(Window window, SizeHints* hints);
    // The functions that the window's Motif hints offer the user, as MWM_FUNC_* bits; all
    // of them when the hints name none.
    long GetMotifFunctions(Window window);
    // Gives the window a new size, as a window manager does when the user drags an edge.
    void Resize(Window window, int width, int height);

    void WarpPointer(int x, int y);
    // A press and release of the first mouse button at x, y on the screen.
    void Click(int x, int y);
    void PressKey(const char* keysymName);
    // What a window manager sends when the user closes the window.
    void SendDeleteRequest(Window window);
    void Sync();

private:
    Window Search(Window parent, const char* title);

    ::Display* display = NULL;
};

// Waits a little for the X server and the program under test to catch up.
void pause_for(double seconds);

} // namespace guitest

#endif
