// A named receiver of messages, attached to at most one looper.
#ifndef _HANDLER_H
#define _HANDLER_H

#include <Archivable.h>

class BLooper;
class BMessage;

class BHandler : public BArchivable {
public:
    explicit BHandler(const char* name = NULL);
    virtual ~BHandler();

    const char* Name() const;
    void SetName(const char* name);

    // Called for each message dispatched to this handler; the default passes it to the next
    // handler or drops it.
    virtual void MessageReceived(BMessage* message);

    BLooper* Looper() const;
    BHandler* NextHandler() const;
    void SetNextHandler(BHandler* handler);

private:
    friend class BLooper;

    BHandler(const BHandler&);
    BHandler& operator=(const BHandler&);

    char* name;
    BLooper* looper;
    BHandler* nextHandler;
};

#endif
