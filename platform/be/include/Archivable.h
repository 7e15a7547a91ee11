// Objects that can be stored into a message.
#ifndef _ARCHIVABLE_H
#define _ARCHIVABLE_H

#include <SupportDefs.h>

class BMessage;

class BArchivable {
public:
    BArchivable();
    explicit BArchivable(BMessage* from);
    virtual ~BArchivable();

    // Adds the field "class" naming the object's class; deep archives add nothing more here.
    virtual status_t Archive(BMessage* into, bool deep = true) const;
    // The platform base cannot be rebuilt from an archive; always NULL.
    static BArchivable* Instantiate(BMessage* from);

protected:
    // Class name recorded by Archive; derived classes may override.
    virtual const char* ArchiveClassName() const;
};

#endif
