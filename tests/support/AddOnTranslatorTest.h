// A test of the add-on linked into the test program: its first translator, made in a settings
// folder of the test's own, and identification and translation of bytes in memory.
#ifndef ADD_ON_TRANSLATOR_TEST_H
#define ADD_ON_TRANSLATOR_TEST_H

#include "SettingsEnvironment.h"
#include "TestSupport.h"

#include <DataIO.h>
#include <Message.h>
#include <Translator.h>
#include <TranslatorAddOn.h>
#include <TranslatorFormats.h>

#include <gtest/gtest.h>

#include <string.h>

#include <vector>

class AddOnTranslatorTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        translator = make_nth_translator(0, 0, 0);
        ASSERT_NE(translator, nullptr);
    }
    void TearDown() override
    {
        if (translator != NULL) {
            EXPECT_EQ(translator->Release(), nullptr);
        }
        SettingsTest::TearDown();
    }

    status_t Identify(const test::Bytes& file, translator_info& info, BMessage* message = NULL,
        uint32 type = B_TRANSLATOR_BITMAP)
    {
        BMemoryIO source(file.data(), file.size());
        memset(&info, 0, sizeof(info));
        return translator->Identify(&source, NULL, message, &info, type);
    }

    status_t Translate(const test::Bytes& file, test::Bytes& out, BMessage* message = NULL,
        uint32 type = B_TRANSLATOR_BITMAP)
    {
        BMemoryIO source(file.data(), file.size());
        BMallocIO target;
        status_t status = translator->Translate(&source, NULL, message, type, &target);
        out = test::bytes_of(target);
        return status;
    }

    BTranslator* translator = NULL;
};

// Every int32 of a message's field, in order.
inline std::vector<int32> int32s(const BMessage& message, const char* field)
{
    std::vector<int32> values;
    int32 value;
    for (int32 i = 0; message.FindInt32(field, i, &value) == B_OK; i++)
        values.push_back(value);
    return values;
}

#endif
