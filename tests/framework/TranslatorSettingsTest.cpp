/*
 * Checks the settings store through its public calls: a table of rows supplies names, kinds and
 * defaults, and values then move between the store, a file and a message. The fixture supplies the
 * path of the settings file, and tests prepare what lies there before a store loads or saves it.
 * Most tests hold their store in a small scope guard, while those about reference counting call
 * Acquire and Release directly. The last test shares one store between threads and relies on each
 * of them giving back the references it took.
 */
#include <File.h>
#include <Message.h>

#include "SettingsEnvironment.h"
#include "TestSupport.h"
#include "TranslatorSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdlib.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// A store hands out pointers into this table, as the FindTranSetting check on &kRows[2] shows, so
// the rows must outlive every store built on them. The order matters too, since that check goes by
// index.
const TranSetting kRows[] = {
    {"a/flag", kSettingTypeBool, 0},
    {"a/on", kSettingTypeBool, 5}, // any non-zero default means true
    {"a/number", kSettingTypeInt32, -3},
    {"a/odd", (SettingValueType)7, 1}, // a kind the store does not know
};
// Must follow the number of rows above. Three of the four are of a known kind, which is the 3 that
// the field counts below expect.
const int32 kRowCount = 4;
const char kFile[] = "Test_Settings";

// A store that is released at the end of the scope.
struct Store {
    explicit Store(const TranSetting* rows = kRows, int32 count = kRowCount,
        const char* file = kFile)
        : settings(new TranslatorSettings(file, rows, count))
    {
    }
    ~Store()
    {
        if (settings != NULL)
            settings->Release();
    }
    TranslatorSettings* operator->() { return settings; }
    // The one reference that new gave. A Store must stay its sole owner: a copy would release the
    // same reference a second time.
    TranslatorSettings* settings;
};

// ASSERT_ macros return from the function they stand in, so this helper has to be void, and a
// failure here ends the helper but not the calling test. The file is closed on return, before a
// store loads it.
void write_message(const std::string& path, const BMessage& message)
{
    BFile file(path.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
    ASSERT_EQ(file.InitCheck(), B_OK);
    ASSERT_EQ(message.Flatten(&file), B_OK);
}

class TranslatorSettingsTest : public SettingsTest {};

} // namespace

TEST_F(TranslatorSettingsTest, StartsWithTheDefaultsOfItsTable)
{
    Store store;
    EXPECT_STREQ(store->SettingsPath(), SettingsFile(kFile).c_str());
    EXPECT_FALSE(store->SetGetBool("a/flag"));
    EXPECT_TRUE(store->SetGetBool("a/on"));
    EXPECT_EQ(store->SetGetInt32("a/number"), -3);
    EXPECT_EQ(store->FindTranSetting("a/number"), &kRows[2]);
    // One letter short of a real name: a lookup has to match the whole name, not a prefix.
    EXPECT_EQ(store->FindTranSetting("a/numbe"), nullptr);
    EXPECT_EQ(store->FindTranSetting(NULL), nullptr);
}

TEST_F(TranslatorSettingsTest, LoadsTheFileAndKeepsDefaultsForWhatItLacksOrMistypes)
{
    BMessage stored;
    stored.AddBool("a/flag", true);
    stored.AddInt32("a/on", 0); // a bool row stored as int32 reads as its default
    stored.AddInt32("a/number", 1234);
    stored.AddString("unrelated", "ignored");
    write_message(SettingsFile(kFile), stored);

    Store store;
    EXPECT_EQ(store->LoadSettings(), B_OK);
    EXPECT_TRUE(store->SetGetBool("a/flag"));
    // Converting the stored int32 0 would give false; true can only come from the row's default of
    // 5.
    EXPECT_TRUE(store->SetGetBool("a/on"));
    EXPECT_EQ(store->SetGetInt32("a/number"), 1234);
}

TEST_F(TranslatorSettingsTest, AMissingOrCorruptFileLeavesTheDefaults)
{
    struct Case {
        const char* what;
        bool create;
        test::Bytes contents;
    };
    test::Bytes random;
    // A fixed seed gives the same bytes on each run with the same C library, so a failure can be
    // repeated.
    srand(7);
    for (int i = 0; i < 4096; i++)
        random.push_back(uint8(rand()));
    test::Bytes truncated;
    {
        BMessage stored;
        stored.AddBool("a/flag", true);
        stored.AddInt32("a/number", 1234);
        BMallocIO flat;
        EXPECT_EQ(stored.Flatten(&flat), B_OK);
        const uint8* bytes = static_cast<const uint8*>(flat.Buffer());
        // Copies all but the last byte, since the buffer belongs to flat and goes away with this
        // block. The load must then give up as a whole: a/flag stays false and a/number stays -3,
        // although true and 1234 were put in the message.
        truncated.assign(bytes, bytes + flat.BufferLength() - 1);
    }
    const Case cases[] = {
        {"missing", false, {}},
        {"empty", true, {}},
        {"random bytes", true, random},
        {"truncated message", true, truncated},
    };
    for (const Case& c : cases) {
        if (c.create)
            test::write_file(SettingsFile(kFile), c.contents);
        else
            unlink(SettingsFile(kFile).c_str());
        Store store;
        status_t status = store->LoadSettings();
        EXPECT_NE(status, B_OK) << c.what;
        // Only the missing file has a fixed status here; for the damaged ones any error will do.
        if (!c.create) {
            EXPECT_EQ(status, B_ENTRY_NOT_FOUND);
        }
        EXPECT_FALSE(store->SetGetBool("a/flag")) << c.what;
        EXPECT_EQ(store->SetGetInt32("a/number"), -3) << c.what;
    }
}

TEST_F(TranslatorSettingsTest, SaveWritesAFileThatTheNextStoreLoads)
{
    {
        // This store is gone before the file is read, so the 77 found by the second store must
        // have come from disk.
        Store store;
        bool on = true;
        int32 number = 77;
        store->SetGetBool("a/flag", &on);
        store->SetGetInt32("a/number", &number);
        EXPECT_EQ(store->SaveSettings(), B_OK);
    }
    BFile file(SettingsFile(kFile).c_str(), B_READ_ONLY);
    BMessage saved;
    ASSERT_EQ(saved.Unflatten(&file), B_OK);
    EXPECT_EQ(saved.what, 0u);
    // The fields are a/flag, a/on and a/number; a/odd has a kind the store does not know and is
    // not written.
    EXPECT_EQ(saved.CountNames(B_ANY_TYPE), 3) << "one field per row of a known kind";

    Store reloaded;
    EXPECT_EQ(reloaded->LoadSettings(), B_OK);
    EXPECT_TRUE(reloaded->SetGetBool("a/flag"));
    EXPECT_EQ(reloaded->SetGetInt32("a/number"), 77);
}

TEST_F(TranslatorSettingsTest, SaveReportsAFileThatCannotBeWritten)
{
    mkdir(SettingsFile(kFile).c_str(), 0700); // a folder where the file should be
    Store store;
    EXPECT_EQ(store->SaveSettings(), B_IS_A_DIRECTORY);
}

TEST_F(TranslatorSettingsTest, AnEmptyTableNeverTouchesTheFileSystem)
{
    mkdir(SettingsFile(kFile).c_str(), 0700); // opening it would fail
    // The rows are passed all the same, so it is the count that makes the table empty, and a
    // negative count acts like zero.
    for (int32 count : {0, -1}) {
        Store store(kRows, count);
        EXPECT_EQ(store->LoadSettings(), B_OK);
        EXPECT_EQ(store->SaveSettings(), B_OK);
        BMessage message;
        // With the full table this int32 would be replaced by a bool, so its survival shows that
        // no row was applied.
        message.AddInt32("a/flag", 1);
        EXPECT_EQ(store->GetConfigurationMessage(&message), B_OK);
        EXPECT_EQ(message.CountNames(B_ANY_TYPE), 1) << "left unchanged";
        EXPECT_TRUE(message.HasData("a/flag", B_INT32_TYPE));
        EXPECT_FALSE(store->SetGetBool("a/flag"));
    }
}

TEST_F(TranslatorSettingsTest, AMessageReplacesEveryValueOrResetsItToItsDefault)
{
    Store store;
    BMessage both;
    both.AddBool("a/flag", true);
    both.AddInt32("a/number", 5);
    EXPECT_EQ(store->LoadSettings(&both), B_OK);
    EXPECT_TRUE(store->SetGetBool("a/flag"));
    EXPECT_EQ(store->SetGetInt32("a/number"), 5);

    BMessage one;
    one.AddInt32("a/number", 6);
    EXPECT_EQ(store->LoadSettings(&one), B_OK);
    EXPECT_FALSE(store->SetGetBool("a/flag")) << "absent from the message: back to default";
    EXPECT_EQ(store->SetGetInt32("a/number"), 6);

    EXPECT_EQ(store->LoadSettings(NULL), B_OK);
    // A reset to the default would give -3 here.
    EXPECT_EQ(store->SetGetInt32("a/number"), 6) << "a null message changes nothing";
}

TEST_F(TranslatorSettingsTest, ConfigurationMessageHoldsExactlyOneFieldPerKnownRow)
{
    Store store;
    BMessage message('conf');
    message.AddInt32("a/flag", 1);
    message.AddInt32("a/flag", 2); // two int32 values under a bool row's name
    message.AddString("a/odd", "kept, since its row is of no known kind");
    message.AddString("other", "untouched");
    ASSERT_EQ(store->GetConfigurationMessage(&message), B_OK);

    type_code type;
    int32 count;
    ASSERT_EQ(message.GetInfo("a/flag", &type, &count), B_OK);
    EXPECT_EQ(type, (type_code)B_BOOL_TYPE);
    EXPECT_EQ(count, 1);
    // Starts as true so that the false checked below must have been read from the message.
    bool flag = true;
    message.FindBool("a/flag", &flag);
    EXPECT_FALSE(flag);
    EXPECT_TRUE(message.HasData("a/on", B_BOOL_TYPE));
    EXPECT_TRUE(message.HasData("a/number", B_INT32_TYPE));
    EXPECT_FALSE(message.HasData("a/odd", B_STRING_TYPE)) << "removed, like every row's name";
    EXPECT_TRUE(message.HasData("other", B_STRING_TYPE));
    EXPECT_EQ(message.what, (uint32)'conf');

    EXPECT_EQ(store->GetConfigurationMessage(NULL), B_BAD_VALUE);
}

TEST_F(TranslatorSettingsTest, SetGetReturnsThePreviousValue)
{
    Store store;
    bool on = true;
    EXPECT_FALSE(store->SetGetBool("a/flag", &on));
    EXPECT_TRUE(store->SetGetBool("a/flag"));
    int32 number = 9;
    EXPECT_EQ(store->SetGetInt32("a/number", &number), -3);
    EXPECT_EQ(store->SetGetInt32("a/number"), 9);
    // Setting an unknown name returns false or 0 and adds no row: the later read still gives false
    // although on is true.
    EXPECT_FALSE(store->SetGetBool("no/such", &on));
    EXPECT_EQ(store->SetGetInt32("no/such", &number), 0);
    EXPECT_FALSE(store->SetGetBool("no/such"));
}

TEST_F(TranslatorSettingsTest, ReleaseDestroysTheStoreWithItsLastReference)
{
    TranslatorSettings* settings = new TranslatorSettings(kFile, kRows, kRowCount);
    // Acquire returns the same store, so the count goes from 1 to 2. The first Release brings it
    // back to 1 and returns the store, the second destroys it and returns null, after which
    // settings must not be used.
    EXPECT_EQ(settings->Acquire(), settings);
    EXPECT_EQ(settings->Release(), settings) << "one holder left";
    EXPECT_EQ(settings->Release(), nullptr);
}

TEST(TranslatorSettingsFallback, UsesTmpWhenNoSettingsDirectoryCanBeFound)
{
    // The variables are unset in the child process that EXPECT_EXIT runs, so the environment of
    // the other tests stays as it was. The exit code carries the result back.
    EXPECT_EXIT(
        {
            unsetenv("HOME");
            unsetenv("XDG_CONFIG_HOME");
            TranslatorSettings* settings = new TranslatorSettings("Quorven_Settings", kRows, 1);
            bool ok = std::string(settings->SettingsPath()) == "/tmp/Quorven_Settings";
            settings->Release();
            exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(TranslatorSettingsTest, ManyThreadsMayUseOneStoreAtOnce)
{
    TranslatorSettings* settings = new TranslatorSettings(kFile, kRows, kRowCount);
    const int kThreads = 8;
    const int kRounds = 2000;
    std::atomic<int> badMessages(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; i++) {
                TranslatorSettings* mine = settings->Acquire();
                // Threads in the same round do different things: at i = 0, thread 0 sets a number,
                // thread 1 loads a message and thread 2 reads the configuration. Each thread moves
                // on to the next kind of call in its next round.
                switch ((t + i) % 3) {
                case 0: {
                    int32 number = t * kRounds + i;
                    mine->SetGetInt32("a/number", &number);
                    break;
                }
                case 1: {
                    BMessage values;
                    values.AddBool("a/flag", (i & 1) != 0);
                    values.AddInt32("a/number", -i);
                    EXPECT_EQ(mine->LoadSettings(&values), B_OK);
                    break;
                }
                default: {
                    BMessage message;
                    // Other threads change the values meanwhile, so only the number of fields is
                    // certain: one for each of the three known rows.
                    if (mine->GetConfigurationMessage(&message) != B_OK ||
                        message.CountNames(B_ANY_TYPE) != 3)
                        badMessages++;
                }
                }
                mine->Release();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(badMessages, 0);
    // The threads are joined, so only the reference from new is left after 8 * 2000 pairs of
    // Acquire and Release. One Release too few would return the store instead of null.
    EXPECT_EQ(settings->Release(), nullptr) << "every Acquire was matched by a Release";
}
