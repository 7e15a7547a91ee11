/*
 * Implements the reference count that decides how long a translator lives, and default answers of
 * B_ERROR for the optional calls.
 */
#include <Translator.h>

BTranslator::BTranslator() : referenceCount(1) {}

BTranslator::~BTranslator() {}

BTranslator* BTranslator::Acquire()
{
    referenceCount.fetch_add(1, std::memory_order_relaxed);
    return this;
}

BTranslator* BTranslator::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // The acquire-release order makes other threads' writes before their own releases visible to
    // the destructor.
    if (referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete this;
        return NULL;
    }
    return this;
}

int32 BTranslator::ReferenceCount()
{
    return referenceCount.load(std::memory_order_relaxed);
}

status_t BTranslator::MakeConfigurationView(BMessage*, BView**, BRect*)
{
    return B_ERROR;
}

status_t BTranslator::GetConfigurationMessage(BMessage*)
{
    return B_ERROR;
}

status_t BTranslator::_Reserved_Translator_0(int32, void*)
{
    return B_ERROR;
}

status_t BTranslator::_Reserved_Translator_1(int32, void*)
{
    return B_ERROR;
}

status_t BTranslator::_Reserved_Translator_2(int32, void*)
{
    return B_ERROR;
}

status_t BTranslator::_Reserved_Translator_3(int32, void*)
{
    return B_ERROR;
}
