/*
 * Checks the message container and its flattened form. Field tests add, find, replace and remove
 * values and compare the exact status codes. The serialisation tests turn a message into bytes
 * through one memory stream and read them back through another, whole, cut short, followed by
 * other data or built by hand with one defect. A failed read must leave the target message as it
 * was.
 */
#include <DataIO.h>
#include <Message.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string.h>

using test::Bytes;

namespace {

// Copies the bytes out, since the stream and its buffer end with this call. It uses EXPECT because
// gtest's ASSERT macros return without a value and so cannot stand in a function that returns one.
Bytes flatten(const BMessage& message)
{
    BMallocIO stream;
    EXPECT_EQ(message.Flatten(&stream), B_OK);
    const uint8* bytes = static_cast<const uint8*>(stream.Buffer());
    return Bytes(bytes, bytes + stream.BufferLength());
}

// The stream reads straight from the caller's bytes, which must outlive the call. The status goes
// back unchecked so that tests can expect failure too.
status_t unflatten(BMessage& message, const Bytes& bytes)
{
    BMemoryIO stream(bytes.data(), bytes.size());
    return message.Unflatten(&stream);
}

// Five fields with six values: "count" holds two. Tests rely on the order of the calls, with
// "count" at field index 1, and on -7 coming before 42.
BMessage sample_message()
{
    BMessage message('abcd');
    message.AddBool("flag", true);
    message.AddInt32("count", -7);
    message.AddInt32("count", 42);
    message.AddString("label", "hello");
    message.AddFloat("ratio", 0.5f);
    uint8 raw[3] = {1, 2, 3};
    message.AddData("blob", 'XYZW', raw, sizeof(raw));
    return message;
}

// Header of a flattened message: magic, version, what, field count, body size.
Bytes flat_header(uint32 fieldCount, uint32 bodySize)
{
    // The header takes 20 bytes: four of magic and four words of four. The body size leaves these
    // out, and nothing here compares it with what a caller appends, so a case can lie about it.
    Bytes bytes = {'B', 'M', 'S', 'G'};
    test::append_u32le(bytes, 1); // version
    test::append_u32le(bytes, 0); // what
    test::append_u32le(bytes, fieldCount);
    test::append_u32le(bytes, bodySize);
    return bytes;
}

} // namespace

TEST(Message, FieldsHoldValuesOfOneTypeEach)
{
    BMessage message;
    EXPECT_EQ(message.AddInt32("n", 1), B_OK);
    // The first Add settled the type of "n", so a bool is refused and the int32 after it becomes
    // value 1.
    EXPECT_EQ(message.AddBool("n", true), B_BAD_TYPE);
    EXPECT_EQ(message.AddInt32("n", 2), B_OK);

    int32 value = 0;
    EXPECT_EQ(message.FindInt32("n", 1, &value), B_OK);
    EXPECT_EQ(value, 2);
    bool flag;
    EXPECT_EQ(message.FindBool("n", &flag), B_BAD_TYPE);
    // Two values have the indexes 0 and 1, so index 2 is the first one out of range.
    EXPECT_EQ(message.FindInt32("n", 2, &value), B_BAD_INDEX);
    EXPECT_EQ(message.FindInt32("missing", &value), B_NAME_NOT_FOUND);
    EXPECT_EQ(message.FindInt32(NULL, &value), B_BAD_VALUE);
}

TEST(Message, ReplaceChangesOnlyExistingValuesOfTheSameType)
{
    BMessage message;
    message.AddBool("b", false);
    EXPECT_EQ(message.ReplaceBool("b", true), B_OK);
    bool value = false;
    EXPECT_EQ(message.FindBool("b", &value), B_OK);
    EXPECT_TRUE(value);
    EXPECT_EQ(message.ReplaceInt32("b", 3), B_BAD_TYPE);
    EXPECT_EQ(message.ReplaceBool("absent", true), B_NAME_NOT_FOUND);
    EXPECT_EQ(message.ReplaceBool("b", 1, true), B_BAD_INDEX);
}

TEST(Message, RemoveNameTakesEveryValueAndReportsAbsentNames)
{
    BMessage message;
    message.AddInt32("x", 1);
    message.AddInt32("x", 2);
    message.AddBool("y", true);
    EXPECT_EQ(message.RemoveName("x"), B_OK);
    EXPECT_FALSE(message.HasData("x", B_INT32_TYPE));
    EXPECT_EQ(message.RemoveName("x"), B_NAME_NOT_FOUND);
    EXPECT_EQ(message.CountNames(B_ANY_TYPE), 1);
}

TEST(Message, FlattenAndUnflattenKeepEveryFieldInOrder)
{
    BMessage original = sample_message();
    Bytes flat = flatten(original);
    // The predicted size has to match the bytes really written.
    EXPECT_EQ((ssize_t)flat.size(), original.FlattenedSize());

    BMessage copy;
    ASSERT_EQ(unflatten(copy, flat), B_OK);
    EXPECT_EQ(copy.what, (uint32)'abcd');
    ASSERT_EQ(copy.CountNames(B_ANY_TYPE), 5);
    const char* name;
    type_code type;
    int32 count;
    ASSERT_EQ(copy.GetInfo(B_ANY_TYPE, 1, &name, &type, &count), B_OK);
    EXPECT_STREQ(name, "count");
    EXPECT_EQ(type, (type_code)B_INT32_TYPE);
    EXPECT_EQ(count, 2);
    int32 value;
    EXPECT_EQ(copy.FindInt32("count", 1, &value), B_OK);
    EXPECT_EQ(value, 42);
    const char* label;
    EXPECT_EQ(copy.FindString("label", &label), B_OK);
    EXPECT_STREQ(label, "hello");
    const void* blob;
    ssize_t size;
    EXPECT_EQ(copy.FindData("blob", 'XYZW', &blob, &size), B_OK);
    EXPECT_EQ(size, 3);
    // Comparing the bytes also covers the fields not looked up above, such as "flag" and "ratio".
    EXPECT_EQ(flatten(copy), flat) << "a round trip changes nothing";
}

TEST(Message, UnflattenOfEveryTruncationFailsAndLeavesTheMessageAlone)
{
    Bytes flat = flatten(sample_message());
    // Stops one byte short of the full length, which would succeed. Each round starts with a fresh
    // message, so an earlier failure cannot hide a later change.
    for (size_t length = 0; length < flat.size(); length++) {
        BMessage message('keep');
        message.AddInt32("old", 1);
        Bytes cut(flat.begin(), flat.begin() + length);
        EXPECT_NE(unflatten(message, cut), B_OK) << "length " << length;
        EXPECT_EQ(message.what, (uint32)'keep');
        EXPECT_TRUE(message.HasData("old", B_INT32_TYPE));
        // The overload that takes a pointer and a size must refuse the same cut.
        EXPECT_EQ(message.Unflatten(cut.data(), cut.size()) == B_OK, false) << length;
    }
}

TEST(Message, UnflattenRefusesMalformedInput)
{
    struct Case {
        const char* what;
        Bytes bytes;
    };
    Bytes badMagic = flat_header(0, 0);
    badMagic[0] = 'X';
    Bytes badVersion = flat_header(0, 0);
    // The version follows the four magic bytes in little-endian order, so index 4 is its low byte
    // and the version becomes 2.
    badVersion[4] = 2;

    // One int32 field "n" whose value size says 5 instead of 4.
    Bytes wrongSize = flat_header(1, 1 + 1 + 4 + 1 + 4 + 4 + 5);
    // The body adds up to the 20 bytes that the header declares, which leaves the value size as
    // the only defect.
    wrongSize.insert(wrongSize.end(), {1, 'n'});        // name length, name
    test::append_u32le(wrongSize, B_INT32_TYPE);        // type
    wrongSize.push_back(1);                             // fixed size
    test::append_u32le(wrongSize, 1);                   // one value
    test::append_u32le(wrongSize, 5);                   // value size
    wrongSize.insert(wrongSize.end(), {0, 0, 0, 0, 0}); // value

    // A field count far beyond what the body could hold.
    Bytes lyingCount = flat_header(0xFFFFFFFF, 0);
    // A body size of 2 GiB with nothing behind the header.
    Bytes hugeBody = flat_header(1, 0x7FFFFF00);
    // A body size over the limit.
    Bytes overLimit = flat_header(1, 0xFFFFFFFF);

    // Field with an item count that exceeds the body.
    Bytes lyingItems = flat_header(1, 1 + 1 + 4 + 1 + 4);
    // The declared 11 bytes are all present, but they end with the item count, so not even one
    // item could follow.
    lyingItems.insert(lyingItems.end(), {1, 'n'});
    test::append_u32le(lyingItems, B_INT32_TYPE);
    lyingItems.push_back(1);
    test::append_u32le(lyingItems, 0x40000000);

    // The same name twice.
    Bytes duplicate = flat_header(2, 2 * (1 + 1 + 4 + 1 + 4 + 4 + 1));
    // Each round appends a valid field of 16 bytes, 32 in all as declared. Only the repeated name
    // is wrong.
    for (int i = 0; i < 2; i++) {
        duplicate.insert(duplicate.end(), {1, 'b'});
        test::append_u32le(duplicate, B_BOOL_TYPE);
        duplicate.push_back(1);
        test::append_u32le(duplicate, 1);
        test::append_u32le(duplicate, 1);
        duplicate.push_back(1);
    }

    // A string without its terminator.
    Bytes openString = flat_header(1, 1 + 1 + 4 + 1 + 4 + 4 + 2);
    openString.insert(openString.end(), {1, 's'});
    test::append_u32le(openString, B_STRING_TYPE);
    // Zero marks values of varying size, so the length of 2 is acceptable in itself and the
    // refusal has to come from the missing zero byte.
    openString.push_back(0);
    test::append_u32le(openString, 1);
    test::append_u32le(openString, 2);
    openString.insert(openString.end(), {'h', 'i'});

    // A body with a byte left over after its fields.
    Bytes trailing = flat_header(0, 1);
    trailing.push_back(0);

    const Case cases[] = {
        {"bad magic", badMagic},
        {"bad version", badVersion},
        {"wrong value size", wrongSize},
        {"lying field count", lyingCount},
        {"huge body", hugeBody},
        {"body over the limit", overLimit},
        {"lying item count", lyingItems},
        {"duplicate name", duplicate},
        {"open string", openString},
        {"trailing byte", trailing},
    };
    for (const Case& c : cases) {
        BMessage message;
        EXPECT_NE(unflatten(message, c.bytes), B_OK) << c.what;
        // The message started empty, so this shows that no field read before the defect was kept.
        EXPECT_TRUE(message.IsEmpty()) << c.what;
    }
}

TEST(Message, UnflattenKeepsFieldsOfUnknownTypes)
{
    BMessage message;
    // 300 does not fit in one byte, so the size must be read from more than its lowest byte.
    uint8 payload[300];
    memset(payload, 0xAB, sizeof(payload));
    message.AddData("future", 'FUTR', payload, sizeof(payload), false);
    // Added after the unknown field, so it is found only if the reader steps over exactly the 300
    // bytes before it.
    message.AddBool("known", true);
    BMessage copy;
    ASSERT_EQ(unflatten(copy, flatten(message)), B_OK);
    bool known = false;
    EXPECT_EQ(copy.FindBool("known", &known), B_OK);
    EXPECT_TRUE(known);
    EXPECT_TRUE(copy.HasData("future", 'FUTR'));
}

TEST(Message, UnflattenReadsNothingPastTheMessage)
{
    Bytes flat = flatten(sample_message());
    Bytes withTail = flat;
    withTail.insert(withTail.end(), {'t', 'a', 'i', 'l'});
    BMemoryIO stream(withTail.data(), withTail.size());
    BMessage message;
    ASSERT_EQ(message.Unflatten(&stream), B_OK);
    // The position stops where the tail begins, so a caller can go on reading whatever follows the
    // message in the same stream.
    EXPECT_EQ(stream.Position(), (off_t)flat.size());
}

TEST(Message, CopiesAreIndependent)
{
    BMessage original = sample_message();
    BMessage copy(original);
    // Changes the first value in the copy only: the original must still say -7, while the message
    // assigned from the copy takes over 99.
    copy.ReplaceInt32("count", 0, 99);
    int32 value;
    original.FindInt32("count", &value);
    EXPECT_EQ(value, -7);
    BMessage assigned;
    assigned = copy;
    assigned.FindInt32("count", &value);
    EXPECT_EQ(value, 99);
}
