// The child processes of the window tests keep what they write in a folder of their own under
// $TMPDIR, which goes with them: a run of the tests leaves nothing behind.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "TestSupport.h"

namespace {

// Points TMPDIR at a fresh folder for the scope of a test and puts the old value back.
class OwnTemporaryFolder {
public:
    OwnTemporaryFolder()
    {
        const char* old = getenv("TMPDIR");
        hadOld = old != NULL;
        if (hadOld)
            oldValue = old;
        std::string pattern =
            std::string(old != NULL && old[0] == '/' ? old : "/tmp") + "/child-process-test-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()) != NULL)
            path = name.data();
        setenv("TMPDIR", path.c_str(), 1);
    }
    ~OwnTemporaryFolder()
    {
        if (hadOld)
            setenv("TMPDIR", oldValue.c_str(), 1);
        else
            unsetenv("TMPDIR");
        rmdir(path.c_str());
    }
    const std::string& Path() const { return path; }

private:
    std::string path;
    bool hadOld = false;
    std::string oldValue;
};

} // namespace

TEST(ChildProcess, ItsOutputsLiveUnderTmpdirAndGoWithIt)
{
    OwnTemporaryFolder temporary;
    ASSERT_FALSE(temporary.Path().empty());
    {
        guitest::ChildProcess child({"/bin/sh", "-c", "echo out; echo err >&2"});
        ASSERT_TRUE(child.Started());
        EXPECT_EQ(child.Wait(20), 0);
        EXPECT_EQ(child.Stdout(), "out\n");
        EXPECT_EQ(child.Stderr(), "err\n");
        std::vector<std::string> entries = test::folder_entries(temporary.Path());
        ASSERT_EQ(entries.size(), 1u) << "one folder for the child's two files";
        EXPECT_EQ(temporary.Path() + "/" + entries[0], child.OutputFolder());
        EXPECT_EQ(test::folder_entries(child.OutputFolder()),
            (std::vector<std::string>{"stderr", "stdout"}));
    }
    EXPECT_EQ(test::folder_entries(temporary.Path()), std::vector<std::string>()) << "nothing left";
}
