// The application object: the looper of the program's main thread, which also serves the
// display. A program has at most one, reachable as be_app.
#ifndef _APPLICATION_H
#define _APPLICATION_H

#include <Looper.h>

class BWindow;

class BApplication : public BLooper {
public:
    // signature is a MIME type of the "application" supertype.
    explicit BApplication(const char* signature);
    BApplication(const char* signature, status_t* error);
    // Quits the windows that are left and waits for their threads.
    virtual ~BApplication();

    [[nodiscard]] status_t InitCheck() const;
    const char* Signature() const;

    // Runs the loop on the calling thread until the application quits; returns that thread.
    virtual thread_id Run();
    // Ends Run's loop. The application object itself lives on (it is the caller's).
    virtual void Quit();
    // Asks every window to quit and quits them; the default allows quitting if all do.
    virtual bool QuitRequested();
    virtual void ReadyToRun();

    int32 CountWindows() const;
    BWindow* WindowAt(int32 index) const;

protected:
    virtual BMessage* NextMessage();

private:
    friend class BWindow;

    // A window registers itself and the looper it is: the application asks it to quit as a
    // looper, and knows no more of it than that.
    void RegisterWindow(BWindow* window, BLooper* looper);
    void UnregisterWindow(BWindow* window);
    void QuitWindows();

    struct Private;
    Private* appData;
};

extern BApplication* be_app;

#endif
