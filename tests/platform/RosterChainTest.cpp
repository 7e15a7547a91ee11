// The roster's translate path with the chaining test add-on: the next translator on a
// refusal before any byte is written, and the chain through the bitmap stream in memory.
#include <ByteOrder.h>
#include <DataIO.h>
#include <Message.h>
#include <Translator.h>
#include <TranslatorFormats.h>
#include <TranslatorRoster.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <string.h>

#include <string>

namespace {

enum {
    kOK,
    kNoTranslator,
    kBadValue,
    kWriteThenRefuse,
    kBadData,
    kQuietBadValue,
    kAppendThenRefuse
};
enum { kFirstReader, kSecondReader, kHighWriter, kLowWriter };
const uint32 kWriterType = 'wrt ';

// The chaining add-on, opened a second time so that its modes and log can be reached; the
// roster's handle and this one share one loaded copy.
struct ChainAddOn {
    void* handle = dlopen(CHAIN_ADDON, RTLD_NOW);
    int* modes = Symbol<int>("chain_modes");
    float* scores = Symbol<float>("chain_scores");
    char* log = Symbol<char>("chain_log");
    int* logLength = Symbol<int>("chain_log_length");
    off_t* positions = Symbol<off_t>("chain_positions");

    ~ChainAddOn()
    {
        if (handle != NULL)
            dlclose(handle);
    }
    template<typename T>
    T* Symbol(const char* name)
    {
        return handle != NULL ? static_cast<T*>(dlsym(handle, name)) : NULL;
    }
    void Reset(std::initializer_list<int> newModes)
    {
        int i = 0;
        for (int mode : newModes)
            modes[i++] = mode;
        for (i = 0; i < 4; i++)
            scores[i] = 0;
        *logLength = 0;
    }
    std::string Log() const { return std::string(log, *logLength); }
};

std::string bytes_of(const BMallocIO& stream)
{
    return std::string(static_cast<const char*>(stream.Buffer()), stream.BufferLength());
}

// A 1 x 1 B_RGBA32 bitmap stream of the given pixel bytes, as the readers write it.
std::string bitmap_stream(const std::string& pixel)
{
    TranslatorBitmap header = {B_TRANSLATOR_BITMAP, BRect(0, 0, 0, 0), 4, B_RGBA32, 4};
    // Words of a type swap_data knows: it cannot fail.
    (void)swap_data(B_UINT32_TYPE, &header, sizeof(header), B_SWAP_HOST_TO_BENDIAN);
    return std::string(reinterpret_cast<const char*>(&header), sizeof(header)) + pixel;
}

// The source, after two bytes that are not the caller's data.
std::string padded(const std::string& data)
{
    return "--" + data;
}

class RosterChain : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(addOn.modes, nullptr) << dlerror();
        ASSERT_EQ(roster.AddTranslators(CHAIN_ADDON), 4);
    }

    // Translates data (standing at position 2 of its stream) to type; every translator
    // must have found the source where the roster put it.
    status_t Translate(const std::string& data, uint32 type, BMallocIO& out,
        const translator_info* info = NULL, BMessage* message = NULL)
    {
        std::string bytes = padded(data);
        BMemoryIO source(bytes.data(), bytes.size());
        source.Seek(2, SEEK_SET);
        return roster.Translate(&source, info, message, &out, type);
    }

    translator_id IdOf(int index) const { return roster.TranslatorIDAt(index); }

    ChainAddOn addOn;
    BTranslatorRoster roster;
};

struct WriterCase {
    const char* name;
    int high, low;      // the two writers' modes
    status_t status;    // what the roster answers
    const char* output; // what reaches the destination
    const char* log;    // the translators asked, in order
};

} // namespace

TEST_F(RosterChain, TheNextWriterOnARefusalBeforeAnyByte)
{
    const std::string bits = bitmap_stream("pxl!");
    const WriterCase cases[] = {
        {"the best writer writes", kOK, kOK, B_OK, "H", "2"},
        {"B_NO_TRANSLATOR makes way", kNoTranslator, kOK, B_OK, "L", "23"},
        {"B_BAD_VALUE makes way", kBadValue, kOK, B_OK, "L", "23"},
        {"a refusal after writing ends it", kWriteThenRefuse, kOK, B_BAD_VALUE, "x", "2"},
        {"so does one after appending in place", kAppendThenRefuse, kOK, B_BAD_VALUE, "y", "2"},
        {"another failure ends it", kBadData, kOK, B_BAD_DATA, "", "2"},
        {"all refuse: the best one's status", kBadValue, kNoTranslator, B_BAD_VALUE, "", "23"},
        {"all refuse, the other way", kNoTranslator, kBadValue, B_NO_TRANSLATOR, "", "23"},
    };
    for (const WriterCase& c : cases) {
        SCOPED_TRACE(c.name);
        addOn.Reset({kOK, kOK, c.high, c.low});
        BMallocIO out;
        EXPECT_EQ(Translate(bits, kWriterType, out), c.status);
        std::string expected = c.output;
        if (c.status == B_OK)
            expected += bits;
        EXPECT_EQ(bytes_of(out), expected);
        EXPECT_EQ(addOn.Log(), c.log);
        for (int i = 0; i < *addOn.logLength; i++)
            EXPECT_EQ(addOn.positions[i], 2) << "call " << i;
    }
}

struct ChainCase {
    const char* name;
    int modes[4];
    status_t status;
    const char* output; // empty, or the writer's letter and the reader's pixel
    const char* log;
};

TEST_F(RosterChain, ThroughTheBitmapStreamInMemory)
{
    const ChainCase cases[] = {
        {"the best reader, then the best writer", {kOK, kOK, kOK, kOK}, B_OK, "H1abc", "02"},
        {"a reader's B_NO_TRANSLATOR makes way", {kNoTranslator, kOK, kOK, kOK}, B_OK, "H2abc",
            "012"},
        {"a reader's B_BAD_VALUE makes way", {kBadValue, kOK, kOK, kOK}, B_OK, "H2abc", "012"},
        {"what a refusing reader wrote stays in memory", {kWriteThenRefuse, kOK, kOK, kOK}, B_OK,
            "H2abc", "012"},
        {"a reader's other failure ends it", {kBadData, kOK, kOK, kOK}, B_BAD_DATA, "", "0"},
        {"all readers refuse: the best one's status", {kBadValue, kNoTranslator, kOK, kOK},
            B_BAD_VALUE, "", "01"},
        {"a writer's refusal makes way", {kOK, kOK, kBadValue, kOK}, B_OK, "L1abc", "023"},
        {"all writers refuse: the best one's status", {kOK, kOK, kBadValue, kNoTranslator},
            B_BAD_VALUE, "", "023"},
        {"a writer's refusal after writing ends it", {kOK, kOK, kWriteThenRefuse, kOK}, B_BAD_VALUE,
            "x", "02"},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.name);
        addOn.Reset({c.modes[0], c.modes[1], c.modes[2], c.modes[3]});
        BMallocIO out;
        EXPECT_EQ(Translate("RDRabc", kWriterType, out), c.status);
        std::string expected = c.output;
        if (c.status == B_OK)
            expected = expected.substr(0, 1) + bitmap_stream(expected.substr(1));
        EXPECT_EQ(bytes_of(out), expected);
        EXPECT_EQ(addOn.Log(), c.log);
        // Readers read the caller's stream from its data; writers the roster's, from 0.
        for (int i = 0; i < *addOn.logLength; i++) {
            bool reader = addOn.log[i] < '2';
            EXPECT_EQ(addOn.positions[i], reader ? 2 : 0) << "call " << i;
        }
    }
}

TEST_F(RosterChain, NoChainWithoutAWriterOfTheTypeOrForBitmaps)
{
    addOn.Reset({kOK, kOK, kOK, kOK});
    BMallocIO out;
    EXPECT_EQ(Translate("RDRabc", 'zzz ', out), B_NO_TRANSLATOR);
    EXPECT_EQ(addOn.Log(), "") << "no translator's tables write 'zzz ' from bitmaps";
    EXPECT_EQ(out.BufferLength(), 0u);

    EXPECT_EQ(Translate("RDRabc", B_TRANSLATOR_BITMAP, out), B_OK);
    EXPECT_EQ(bytes_of(out), bitmap_stream("1abc"));
    EXPECT_EQ(addOn.Log(), "0");
}

TEST_F(RosterChain, ASourceOfTheWantedTypeIsNotMadeOverThroughABitmap)
{
    // The low writer writes 'rdr ' from bitmaps, but the readers find the source to be an
    // 'rdr ' stream already.
    addOn.Reset({kOK, kOK, kOK, kOK});
    BMallocIO out;
    EXPECT_EQ(Translate("RDRabc", 'rdr ', out), B_NO_TRANSLATOR);
    EXPECT_EQ(out.BufferLength(), 0u);
    EXPECT_EQ(addOn.Log(), "") << "no translator asked to translate";
    std::string bytes = padded("RDRabc");
    BMemoryIO source(bytes.data(), bytes.size());
    source.Seek(2, SEEK_SET);
    translator_info info;
    EXPECT_EQ(roster.Identify(&source, NULL, &info, 0, NULL, 'rdr '), B_NO_TRANSLATOR);

    // A bitmap stream to 'rdr ' goes to the writer that writes it.
    std::string bits = bitmap_stream("pxl!");
    BMallocIO written;
    EXPECT_EQ(Translate(bits, 'rdr ', written), B_OK);
    EXPECT_EQ(bytes_of(written), "L" + bits);
}

TEST_F(RosterChain, IdentifyAnswersWithTheFirstLinkOfTheChain)
{
    struct IdentifyCase {
        const char* name;
        std::string data;
        uint32 wantType;
        status_t status;
        int translator;
        uint32 type;
    };
    const IdentifyCase cases[] = {
        {"a reader stream for the writers' type", "RDRabc", kWriterType, B_OK, kFirstReader,
            'rdr '},
        {"a reader stream for its bitmap", "RDRabc", 0, B_OK, kFirstReader, 'rdr '},
        {"a type nobody writes from bitmaps", "RDRabc", 'zzz ', B_NO_TRANSLATOR, 0, 0},
        {"a bitmap stream for the writers' type", bitmap_stream("pxl!"), kWriterType, B_OK,
            kHighWriter, B_TRANSLATOR_BITMAP},
        {"a bitmap stream for itself", bitmap_stream("pxl!"), 0, B_OK, kFirstReader,
            B_TRANSLATOR_BITMAP},
        {"nothing anybody reads", "nothing", kWriterType, B_NO_TRANSLATOR, 0, 0},
    };
    for (const IdentifyCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = padded(c.data);
        BMemoryIO source(bytes.data(), bytes.size());
        source.Seek(2, SEEK_SET);
        translator_info info;
        memset(&info, 0, sizeof(info));
        EXPECT_EQ(roster.Identify(&source, NULL, &info, 0, NULL, c.wantType), c.status);
        EXPECT_EQ(source.Position(), 2);
        if (c.status != B_OK)
            continue;
        EXPECT_EQ(info.translator, IdOf(c.translator));
        EXPECT_EQ(info.type, c.type);
    }
}

TEST_F(RosterChain, AnIdentifiedReaderChainsAndADescribedBitmapGoesToTheWriters)
{
    addOn.Reset({kOK, kOK, kOK, kOK});
    std::string bytes = padded("RDRabc");
    BMemoryIO source(bytes.data(), bytes.size());
    source.Seek(2, SEEK_SET);
    translator_info info;
    ASSERT_EQ(roster.Identify(&source, NULL, &info, 0, NULL, kWriterType), B_OK);
    BMallocIO out;
    EXPECT_EQ(roster.Translate(&source, &info, NULL, &out, kWriterType), B_OK);
    EXPECT_EQ(bytes_of(out), "H" + bitmap_stream("1abc"));
    EXPECT_EQ(addOn.Log(), "002") << "asked to write 'wrt ' itself first, then to read";

    // The first reader describes a bitmap stream but writes no 'wrt ': the stream itself
    // goes to the writers.
    addOn.Reset({kOK, kOK, kOK, kOK});
    std::string bits = bitmap_stream("pxl!");
    BMemoryIO bitsSource(bits.data(), bits.size());
    ASSERT_EQ(roster.Identify(&bitsSource, NULL, &info), B_OK);
    ASSERT_EQ(info.translator, IdOf(kFirstReader));
    BMallocIO written;
    EXPECT_EQ(roster.Translate(&bitsSource, &info, NULL, &written, kWriterType), B_OK);
    EXPECT_EQ(bytes_of(written), "H" + bits);
    EXPECT_EQ(addOn.Log(), "02");
}

TEST_F(RosterChain, AChosenWriterIsAskedFirst)
{
    addOn.Reset({kOK, kOK, kBadValue, kOK});
    std::string bits = bitmap_stream("pxl!");
    translator_info info;
    memset(&info, 0, sizeof(info));
    info.type = B_TRANSLATOR_BITMAP;
    info.translator = IdOf(kLowWriter);
    BMallocIO out;
    EXPECT_EQ(Translate(bits, kWriterType, out, &info), B_OK);
    EXPECT_EQ(bytes_of(out), "L" + bits);
    EXPECT_EQ(addOn.Log(), "3") << "the better writer is not asked";

    // A chosen writer that refuses describes a bitmap stream, which goes to the writers
    // that write the type from it, as any bitmap stream does.
    addOn.Reset({kOK, kOK, kBadValue, kOK});
    info.translator = IdOf(kHighWriter);
    BMallocIO next;
    EXPECT_EQ(Translate(bits, kWriterType, next, &info), B_OK);
    EXPECT_EQ(bytes_of(next), "L" + bits);
    EXPECT_EQ(addOn.Log(), "223");
}

TEST_F(RosterChain, TheEarlierTranslatorWinsATieAndTheOtherIsNext)
{
    // The writers as equals: the first loaded is asked first, the second on its refusal.
    addOn.Reset({kOK, kOK, kOK, kOK});
    addOn.scores[kHighWriter] = addOn.scores[kLowWriter] = 0.5f;
    std::string bits = bitmap_stream("pxl!");
    BMallocIO out;
    EXPECT_EQ(Translate(bits, kWriterType, out), B_OK);
    EXPECT_EQ(bytes_of(out), "H" + bits);
    EXPECT_EQ(addOn.Log(), "2");

    addOn.Reset({kOK, kOK, kNoTranslator, kOK});
    addOn.scores[kHighWriter] = addOn.scores[kLowWriter] = 0.5f;
    BMallocIO next;
    EXPECT_EQ(Translate(bits, kWriterType, next), B_OK);
    EXPECT_EQ(bytes_of(next), "L" + bits);
    EXPECT_EQ(addOn.Log(), "23");

    // A later translator that scores higher goes first.
    addOn.Reset({kOK, kOK, kOK, kOK});
    addOn.scores[kLowWriter] = 0.95f;
    BMallocIO better;
    EXPECT_EQ(Translate(bits, kWriterType, better), B_OK);
    EXPECT_EQ(bytes_of(better), "L" + bits);
    EXPECT_EQ(addOn.Log(), "3");
}

std::string failure_text(const BMessage& message)
{
    const char* text = NULL;
    return message.FindString(B_TRANSLATOR_EXT_FAILURE_TEXT, &text) == B_OK ? text : "";
}

struct FailureCase {
    const char* name;
    std::string source;
    int modes[4];
    status_t status;
    const char* text; // what the message holds afterwards
};

// The failure text that comes back is the one of the translator whose status comes back;
// a stale text of the caller's is gone.
TEST_F(RosterChain, TheFailureTextIsTheOneOfTheStatusReturned)
{
    const std::string bits = bitmap_stream("pxl!");
    const FailureCase cases[] = {
        {"success leaves none", bits, {kOK, kOK, kOK, kOK}, B_OK, ""},
        {"a failure that ends it", bits, {kOK, kOK, kBadData, kOK}, B_BAD_DATA,
            "high writer: mode 4"},
        {"the next writer succeeds", bits, {kOK, kOK, kBadValue, kOK}, B_OK, ""},
        {"the next writer fails", bits, {kOK, kOK, kBadValue, kBadData}, B_BAD_DATA,
            "low writer: mode 4"},
        {"all writers refuse: the best one's", bits, {kOK, kOK, kBadValue, kNoTranslator},
            B_BAD_VALUE, "high writer: mode 2"},
        {"a reader that fails", "RDRabc", {kBadData, kOK, kOK, kOK}, B_BAD_DATA,
            "first reader: mode 4"},
        {"all readers refuse: the best one's", "RDRabc", {kBadValue, kNoTranslator, kOK, kOK},
            B_BAD_VALUE, "first reader: mode 2"},
        {"the chain's writers refuse", "RDRabc", {kOK, kOK, kBadValue, kNoTranslator}, B_BAD_VALUE,
            "high writer: mode 2"},
        {"no translator takes it", "what", {kOK, kOK, kOK, kOK}, B_NO_TRANSLATOR, ""},
        // A reader that recognised the source and gives no words for refusing it: the roster
        // says which translator took the source for what.
        {"readers that refuse without words", "RDRabc", {kQuietBadValue, kQuietBadValue, kOK, kOK},
            B_BAD_VALUE,
            "recognised as \"first reader\" by the first reader translator, which could not "
            "read it"},
        {"the words of a later reader that gave some", "RDRabc",
            {kQuietBadValue, kBadValue, kOK, kOK}, B_BAD_VALUE, "second reader: mode 2"},
        // A writer that refuses a bitmap says itself what it takes, or nothing.
        {"writers that refuse without words", bits, {kOK, kOK, kQuietBadValue, kQuietBadValue},
            B_BAD_VALUE, ""},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        addOn.Reset({c.modes[0], c.modes[1], c.modes[2], c.modes[3]});
        BMessage message;
        message.AddString(B_TRANSLATOR_EXT_FAILURE_TEXT, "stale");
        BMallocIO out;
        EXPECT_EQ(Translate(c.source, kWriterType, out, NULL, &message), c.status);
        EXPECT_EQ(failure_text(message), c.text);
        type_code type;
        int32 count = 0;
        if (c.text[0] != '\0') {
            ASSERT_EQ(message.GetInfo(B_TRANSLATOR_EXT_FAILURE_TEXT, &type, &count), B_OK);
            EXPECT_EQ(count, 1);
        }
    }
}

struct SizesCase {
    const char* name;
    std::string source;
    uint32 type;
    status_t status;
    std::string output;
    const char* log;
};

// A request for sizes goes to the writers of sizes alone (the low writer here, although the
// high one ranks above it), given a bitmap stream; an 'rdr ' stream asked for as 'rdr ' at
// sizes is remade through the bitmap.
TEST_F(RosterChain, ARequestForSizesGoesToTheWritersOfSizes)
{
    const std::string bits = bitmap_stream("pxl!");
    const SizesCase cases[] = {
        {"a bitmap stream", bits, kWriterType, B_OK, "L" + bits, "3"},
        {"through the bitmap", "RDRabc", kWriterType, B_OK, "L" + bitmap_stream("1abc"), "03"},
        {"a source of the type remade", "RDRabc", 'rdr ', B_OK, "L" + bitmap_stream("1abc"), "03"},
        {"a type nobody writes at sizes", bits, 'zzz ', B_NO_TRANSLATOR, "", ""},
    };
    for (const SizesCase& c : cases) {
        SCOPED_TRACE(c.name);
        addOn.Reset({kOK, kOK, kOK, kOK});
        BMessage message;
        message.AddInt32(B_TRANSLATOR_EXT_IMAGE_SIZES, 16);
        BMallocIO out;
        EXPECT_EQ(Translate(c.source, c.type, out, NULL, &message), c.status);
        EXPECT_EQ(bytes_of(out), c.output);
        EXPECT_EQ(addOn.Log(), c.log);
    }
    BMessage message;
    message.AddInt32(B_TRANSLATOR_EXT_IMAGE_SIZES, 16);
    BMallocIO out;
    ASSERT_EQ(Translate(bits, 'zzz ', out, NULL, &message), B_NO_TRANSLATOR);
    EXPECT_EQ(failure_text(message), "no translator writes 'zzz ' at several sizes");

    EXPECT_TRUE(roster.WritesAtSizes(kWriterType));
    EXPECT_TRUE(roster.WritesAtSizes('rdr '));
    EXPECT_FALSE(roster.WritesAtSizes('zzz '));
    EXPECT_FALSE(roster.WritesAtSizes(B_TRANSLATOR_BITMAP)) << "a bitmap stream holds one image";
}
