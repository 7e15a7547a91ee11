/*
 * Checks the byte-swapping functions on a little-endian host, where converting to or from
 * big-endian reverses each unit and converting to or from little-endian leaves the bytes alone.
 * swap_data works in place on a buffer and reports a status, while the 32-bit macros and
 * __swap_int32 return the converted value.
 */
#include <ByteOrder.h>

#include <gtest/gtest.h>

#include <string.h>

TEST(SwapData, BigEndianActionsReverseEachUnitAndLittleEndianOnesChangeNothing)
{
    struct Case {
        type_code type;
        swap_action action;
        uint8 expected[8];
    };
    const uint8 input[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const Case cases[] = {
        {B_UINT16_TYPE, B_SWAP_HOST_TO_BENDIAN, {2, 1, 4, 3, 6, 5, 8, 7}},
        {B_UINT16_TYPE, B_SWAP_BENDIAN_TO_HOST, {2, 1, 4, 3, 6, 5, 8, 7}},
        {B_UINT32_TYPE, B_SWAP_HOST_TO_BENDIAN, {4, 3, 2, 1, 8, 7, 6, 5}},
        {B_UINT32_TYPE, B_SWAP_BENDIAN_TO_HOST, {4, 3, 2, 1, 8, 7, 6, 5}},
        {B_UINT32_TYPE, B_SWAP_HOST_TO_LENDIAN, {1, 2, 3, 4, 5, 6, 7, 8}},
        {B_UINT32_TYPE, B_SWAP_LENDIAN_TO_HOST, {1, 2, 3, 4, 5, 6, 7, 8}},
        {B_UINT16_TYPE, B_SWAP_LENDIAN_TO_HOST, {1, 2, 3, 4, 5, 6, 7, 8}},
        {B_UINT64_TYPE, B_SWAP_ALWAYS, {8, 7, 6, 5, 4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        uint8 data[8];
        // swap_data overwrites its buffer, so each case starts from a fresh copy.
        memcpy(data, input, sizeof(data));
        EXPECT_EQ(swap_data(c.type, data, sizeof(data), c.action), B_OK);
        EXPECT_EQ(memcmp(data, c.expected, sizeof(data)), 0)
            << "type " << std::hex << c.type << " action " << c.action;
    }
}

TEST(SwapData, RefusesWhatItCannotConvertAndLeavesTheData)
{
    // Six bytes are whole 16-bit units but not whole 32-bit ones, so the first call fails for its
    // length and the third for its action alone.
    uint8 data[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(swap_data(B_UINT32_TYPE, data, 6, B_SWAP_HOST_TO_BENDIAN), B_BAD_VALUE);
    EXPECT_EQ(swap_data(B_STRING_TYPE, data, 6, B_SWAP_HOST_TO_BENDIAN), B_BAD_VALUE);
    EXPECT_EQ(swap_data(B_UINT16_TYPE, data, 6, (swap_action)7), B_BAD_VALUE);
    EXPECT_EQ(swap_data(B_UINT16_TYPE, NULL, 2, B_SWAP_HOST_TO_BENDIAN), B_BAD_VALUE);
    EXPECT_EQ(data[0], 1);
    // NULL is accepted when there are no bytes to convert.
    EXPECT_EQ(swap_data(B_UINT16_TYPE, NULL, 0, B_SWAP_HOST_TO_BENDIAN), B_OK);
}

TEST(SwapInt32, ReversesTheFourBytes)
{
    EXPECT_EQ(__swap_int32(0x62697473u), 0x73746962u);
    EXPECT_EQ(B_HOST_TO_BENDIAN_INT32(0x01020304u), 0x04030201u);
    EXPECT_EQ(B_HOST_TO_LENDIAN_INT32(0x01020304u), 0x01020304u);
}
