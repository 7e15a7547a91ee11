// Edges of the platform stand-in that fuzzing reached: zero-byte transfers without a
// buffer, resources without bytes, and booleans that are neither 0 nor 1.
#include <DataIO.h>
#include <Message.h>
#include <Resources.h>
#include <TypeConstants.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "TestSupport.h"

namespace {

using test::Bytes;

struct StreamCase {
    const char* name;
    // Makes a new stream for every position tried, so no stream carries its state over from one
    // position to the next.
    std::function<std::unique_ptr<BPositionIO>()> make;
};

// Seven characters and the closing NUL. The memory streams are given a length of 7, which keeps
// the NUL outside them, so the array can be compared as a string at the end.
char gBacking[8] = "1234567";

std::unique_ptr<BPositionIO> filled_malloc_io()
{
    std::unique_ptr<BPositionIO> stream(new BMallocIO);
    // A heap stream takes every byte or fails for want of memory, which ends the test anyway.
    (void)stream->Write("abcdef", 6);
    return stream;
}

TEST(ZeroByteTransfers, MoveNothingWithoutABufferAtAnyPosition)
{
    // The cast to const void* picks the BMemoryIO constructor for read-only memory, over the same
    // bytes as the writable case.
    const StreamCase streams[] = {
        {"writable memory",
            [] { return std::unique_ptr<BPositionIO>(new BMemoryIO(gBacking, 7)); }},
        {"read-only memory",
            [] { return std::unique_ptr<BPositionIO>(new BMemoryIO((const void*)gBacking, 7)); }},
        {"empty malloc", [] { return std::unique_ptr<BPositionIO>(new BMallocIO); }},
        {"filled malloc", filled_malloc_io},
    };
    for (const StreamCase& c : streams) {
        // For the 7-byte memory streams these are the first byte, one in the middle, the last, the
        // end and far beyond it. For the filled heap stream of 6 bytes, 6 is already the end.
        for (off_t position : {(off_t)0, (off_t)3, (off_t)6, (off_t)7, (off_t)100}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(position));
            std::unique_ptr<BPositionIO> stream = c.make();
            EXPECT_EQ(stream->ReadAt(position, NULL, 0), 0);
            ssize_t written = stream->WriteAt(position, NULL, 0);
            EXPECT_TRUE(written == 0 || written == B_NOT_ALLOWED) << written;
        }
    }
    EXPECT_STREQ(gBacking, "1234567");
}

// A container of one resource whose name and data are both empty.
Bytes container_with_empty_resource()
{
    // The four letters and nine words make 4 + 9 * 4 = 40 bytes, so the two pairs of 40 and 0
    // place an empty name and empty data exactly at the container's end.
    Bytes bytes = {'R', 'S', 'R', 'C'};
    for (uint32 word : {1u, 1u, 40u, (uint32)B_STRING_TYPE, 7u, 40u, 0u, 40u, 0u})
        test::append_u32le(bytes, word);
    return bytes;
}

TEST(EmptyResource, IsFoundByIdAndByNameWithLengthZero)
{
    Bytes bytes = container_with_empty_resource();
    BMemoryIO file(bytes.data(), bytes.size());
    BResources resources(&file);
    ASSERT_EQ(resources.InitCheck(), B_OK) << resources.ErrorDetail();
    ASSERT_EQ(resources.CountResources(), 1);
    // Starts at a value that is not the expected one, so a lookup that leaves the length unset
    // fails the check for 0.
    size_t length = 99;
    // Even without bytes the resource must give a pointer that is not null, because null is how
    // the lookup of id 8 below reports that there is none.
    EXPECT_NE(resources.LoadResource(B_STRING_TYPE, 7, &length), nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_NE(resources.LoadResource(B_STRING_TYPE, "", &length), nullptr);
    EXPECT_EQ(resources.LoadResource(B_STRING_TYPE, 8, &length), nullptr) << "none by that id";
}

// A flattened message of one 'BOOL' field "b" holding the given byte.
Bytes flat_bool(uint8 value)
{
    Bytes body = {1, 'b'};
    test::append_u32le(body, B_BOOL_TYPE);
    body.push_back(1); // every value has the same size
    test::append_u32le(body, 1);
    test::append_u32le(body, 1);
    body.push_back(value);
    Bytes flat = {'B', 'M', 'S', 'G'};
    // The last word is the body's size, here 2 + 4 + 1 + 4 + 4 + 1 = 16, so the body has to be
    // complete before the header is written.
    for (uint32 word : {1u, 0u, 1u, (uint32)body.size()})
        test::append_u32le(flat, word);
    flat.insert(flat.end(), body.begin(), body.end());
    return flat;
}

TEST(BoolValues, OnlyZeroAndOneAreBooleans)
{
    struct Case {
        uint8 byte;
        status_t unflattened;
    };
    const Case cases[] = {{0, B_OK}, {1, B_OK}, {2, B_BAD_DATA}, {0x6F, B_BAD_DATA},
        {0xFF, B_BAD_DATA}};
    for (const Case& c : cases) {
        SCOPED_TRACE((int)c.byte);
        Bytes flat = flat_bool(c.byte);
        BMessage message;
        EXPECT_EQ(message.Unflatten(flat.data(), flat.size()), c.unflattened);
        // The same rule must hold for both ways into a message, so this runs after a refused
        // Unflatten too. The field has its own name so that it cannot answer the lookup of "b"
        // below.
        status_t added = message.AddData("added", B_BOOL_TYPE, &c.byte, 1);
        EXPECT_EQ(added == B_OK, c.unflattened == B_OK) << added;
        bool value = false;
        if (c.unflattened == B_OK) {
            ASSERT_EQ(message.FindBool("b", &value), B_OK);
            EXPECT_EQ(value, c.byte == 1);
        } else {
            EXPECT_EQ(message.FindBool("b", &value), B_NAME_NOT_FOUND) << "message left as it was";
        }
    }
}

} // namespace
