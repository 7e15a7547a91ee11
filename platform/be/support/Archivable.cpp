/*
 * Supplies the base archiving behaviour: Archive records the class name under "class", and this
 * Instantiate creates nothing and returns NULL.
 */
#include <Archivable.h>

#include <Message.h>

BArchivable::BArchivable() {}
BArchivable::BArchivable(BMessage*) {}
BArchivable::~BArchivable() {}

status_t BArchivable::Archive(BMessage* into, bool) const
{
    if (into == NULL)
        return B_BAD_VALUE;
    return into->AddString("class", ArchiveClassName());
}

BArchivable* BArchivable::Instantiate(BMessage*)
{
    return NULL;
}

const char* BArchivable::ArchiveClassName() const
{
    return "BArchivable";
}
