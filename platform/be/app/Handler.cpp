/*
 * Keeps a handler's own copy of its name, its link to the looper it is registered with, and the
 * chain along which unhandled messages pass.
 */
#include <Handler.h>

#include <Looper.h>
#include <Message.h>

#include <stdlib.h>
#include <string.h>

BHandler::BHandler(const char* name)
    : name(name != NULL ? strdup(name) : NULL), looper(NULL), nextHandler(NULL)
{
}

BHandler::~BHandler()
{
    if (looper != NULL)
        looper->RemoveHandler(this);
    free(name);
}

const char* BHandler::Name() const
{
    return name;
}

void BHandler::SetName(const char* newName)
{
    // The copy is made before the old name is freed, so the pointer that Name() gave may be passed
    // in.
    char* copy = newName != NULL ? strdup(newName) : NULL;
    free(name);
    name = copy;
}

void BHandler::MessageReceived(BMessage* message)
{
    // Messages nobody understands are dropped.
    if (nextHandler != NULL && nextHandler != this)
        nextHandler->MessageReceived(message);
}

BLooper* BHandler::Looper() const
{
    return looper;
}

BHandler* BHandler::NextHandler() const
{
    return nextHandler;
}

void BHandler::SetNextHandler(BHandler* handler)
{
    nextHandler = handler;
}
