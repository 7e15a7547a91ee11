// Identify and translate calls of the translator base must not touch the heap. This test
// program counts every allocation made while a counter is armed.
#include <DataIO.h>
#include <Message.h>

#include "ProbeTranslator.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <stdlib.h>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {
thread_local bool counting = false;
thread_local int allocations = 0;

void note_allocation()
{
    if (counting)
        allocations++;
}
} // namespace

extern "C" void* malloc(size_t size)
{
    note_allocation();
    return __libc_malloc(size);
}

extern "C" void* calloc(size_t count, size_t size)
{
    note_allocation();
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, size_t size)
{
    note_allocation();
    return __libc_realloc(block, size);
}

extern "C" void* aligned_alloc(size_t alignment, size_t size)
{
    note_allocation();
    return __libc_memalign(alignment, size);
}

extern "C" void free(void* block)
{
    __libc_free(block);
}

namespace {

struct Counting {
    Counting()
    {
        allocations = 0;
        counting = true;
    }
    ~Counting() { counting = false; }
};

} // namespace

TEST(NoAllocation, IdentifyAndTranslateOfBitmapStreamsAndOtherStreams)
{
    setenv("XDG_CONFIG_HOME", "/nonexistent", 1);
    ProbeTranslator* translator = new ProbeTranslator();
    test::Bytes bitmap = test::bits_header(0, 0, 15, 63, 64, B_RGBA32, 4096);
    bitmap.resize(32 + 4096, 0x5A);
    const uint8 other[] = "something else";
    BMessage settings;
    settings.AddBool("probe/flag", false);
    settings.AddInt32("probe/count", 3);
    uint8 target[8192];
    int made;
    {
        Counting armed;
        translator_info info;
        BMemoryIO source(bitmap.data(), bitmap.size());
        translator->Identify(&source, NULL, &settings, &info, 0);
        BMemoryIO again(bitmap.data(), bitmap.size());
        BMemoryIO destination(target, sizeof(target));
        EXPECT_EQ(translator->Translate(&again, NULL, &settings, 'bits', &destination), B_OK);
        BMemoryIO plain(other, sizeof(other));
        translator->Identify(&plain, NULL, NULL, &info, 'bits');
        BMemoryIO plainAgain(other, sizeof(other));
        translator->Translate(&plainAgain, NULL, NULL, ProbeTranslator::kType, &destination);
        made = allocations;
    }
    EXPECT_EQ(made, 0);
    EXPECT_EQ(translator->Settings()->SetGetInt32("probe/count"), 3) << "the message was loaded";
    translator->Release();
    unsetenv("XDG_CONFIG_HOME");
}

TEST(NoAllocation, TheCounterSeesAllocations)
{
    int made;
    {
        Counting armed;
        BMallocIO stream;
        stream.Write("x", 1);
        made = allocations;
    }
    EXPECT_GT(made, 0);
}
