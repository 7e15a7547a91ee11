// Identify and translate calls of the translator base must not touch the heap.
#include <DataIO.h>
#include <Message.h>

#include "AllocationWatch.h"
#include "ProbeTranslator.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <stdlib.h>

TEST(NoAllocation, IdentifyAndTranslateOfBitmapStreamsAndOtherStreams)
{
    // Points the settings lookup at a directory that does not exist, so a user's own settings
    // cannot affect the run.
    setenv("XDG_CONFIG_HOME", "/nonexistent", 1);
    ProbeTranslator* translator = new ProbeTranslator();
    test::Bytes bitmap = test::bits_header(0, 0, 15, 63, 64, B_RGBA32, 4096);
    bitmap.resize(32 + 4096, 0x5A);
    const uint8 other[] = "something else";
    BMessage settings;
    settings.AddBool("probe/flag", false);
    settings.AddInt32("probe/count", 3);
    // A stack buffer with room for 32 + 4096 = 4128 bytes. A BMallocIO would take heap memory and
    // spoil the count.
    uint8 target[8192];
    int made;
    {
        // The translator, the bitmap and the settings message are built before this line because
        // making them may allocate.
        test::AllocationWatch watch;
        translator_info info;
        BMemoryIO source(bitmap.data(), bitmap.size());
        // Only the heap is watched here; the answers are the routing tests' business.
        (void)translator->Identify(&source, NULL, &settings, &info, 0);
        BMemoryIO again(bitmap.data(), bitmap.size());
        BMemoryIO destination(target, sizeof(target));
        EXPECT_EQ(translator->Translate(&again, NULL, &settings, 'bits', &destination), B_OK);
        BMemoryIO plain(other, sizeof(other));
        (void)translator->Identify(&plain, NULL, NULL, &info, 'bits');
        BMemoryIO plainAgain(other, sizeof(other));
        (void)translator->Translate(&plainAgain, NULL, NULL, ProbeTranslator::kType, &destination);
        // Taken while the watch still exists, then compared after its scope has ended.
        made = watch.Requests();
    }
    EXPECT_EQ(made, 0);
    EXPECT_EQ(translator->Settings()->SetGetInt32("probe/count"), 3) << "the message was loaded";
    translator->Release();
    unsetenv("XDG_CONFIG_HOME");
}

// The counterpart to the test above: a watch that counted nothing would let it pass. BMallocIO
// takes its buffer from the heap, so one written byte must be noticed.
TEST(NoAllocation, TheCounterSeesAllocations)
{
    int made;
    {
        test::AllocationWatch watch;
        BMallocIO stream;
        EXPECT_EQ(stream.Write("x", 1), 1);
        made = watch.Requests();
    }
    EXPECT_GT(made, 0);
}
