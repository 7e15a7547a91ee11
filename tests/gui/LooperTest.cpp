// Loopers, their threads and locks, and the application's loop, without a display.
#include <AppDefs.h>
#include <Application.h>
#include <Looper.h>
#include <Message.h>
#include <OS.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Records what it receives and where, and tells when it is gone.
class RecordingLooper : public BLooper {
public:
    RecordingLooper(std::atomic<bool>* gone, bool allowQuit = true)
        : BLooper("recorder"), gone(gone), allowQuit(allowQuit)
    {
    }
    // Runs on whichever thread ends the looper, which is what the quit tests look at.
    ~RecordingLooper() override
    {
        // The thread id is stored before the flag is raised, so a test that has seen the flag turn
        // true finds this looper's id in destroyedOn.
        destroyedOn = find_thread(NULL);
        *gone = true;
    }

    void MessageReceived(BMessage* message) override
    {
        // A mutex apart from the looper's own lock lets the test thread read the lists without
        // calling Lock() on the looper, which would disturb what is being tested.
        std::lock_guard<std::mutex> guard(mutex);
        received.push_back(message->what);
        threads.push_back(find_thread(NULL));
        // Holds the answer for the latest message only. It is set before the mutex is released, so
        // a test that sees a message in Received() also sees its lock state.
        lockedWhileHandling = IsLocked();
    }
    bool QuitRequested() override { return allowQuit; }

    // Returns a copy made under the mutex, so the caller can compare it while the looper goes on
    // receiving.
    std::vector<uint32> Received()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return received;
    }
    std::vector<thread_id> Threads()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return threads;
    }

    // Static because it is read after the looper it describes has been deleted.
    static std::atomic<thread_id> destroyedOn;
    std::atomic<bool> lockedWhileHandling{false};

private:
    // Belongs to the test and must outlive the looper, whose destructor writes through it.
    std::atomic<bool>* gone;
    bool allowQuit;
    std::mutex mutex;
    std::vector<uint32> received;
    std::vector<thread_id> threads;
};

std::atomic<thread_id> RecordingLooper::destroyedOn{-1};

// Checks up to 500 times with 10 ms between checks, so it gives up after about 5 seconds; a
// condition that already holds costs no wait.
bool wait_for(const std::function<bool()>& condition)
{
    for (int i = 0; i < 500; i++) {
        if (condition())
            return true;
        snooze(10000);
    }
    return false;
}

TEST(Looper, DeliversMessagesInOrderOnItsOwnThreadWithTheLockHeld)
{
    std::atomic<bool> gone{false};
    RecordingLooper* looper = new RecordingLooper(&gone);
    thread_id thread = looper->Run();
    ASSERT_GT(thread, 0);
    EXPECT_NE(thread, find_thread(NULL));
    for (uint32 what : {'one ', 'two ', 'thre'})
        ASSERT_EQ(looper->PostMessage(what), B_OK);
    ASSERT_TRUE(wait_for([&] { return looper->Received().size() == 3; }));
    EXPECT_EQ(looper->Received(), (std::vector<uint32>{'one ', 'two ', 'thre'}));
    for (thread_id handler : looper->Threads())
        EXPECT_EQ(handler, thread);
    EXPECT_TRUE(looper->lockedWhileHandling.load());
    // Quit is called with the lock held. From another thread it returns only once the looper is
    // destroyed, so the flag is checked without waiting and the pointer must not be used again.
    ASSERT_TRUE(looper->Lock());
    looper->Quit();
    EXPECT_TRUE(gone.load());
}

TEST(Looper, QuitRequestedDecidesWhetherAQuitRequestEndsIt)
{
    std::atomic<bool> gone{false};
    RecordingLooper* stubborn = new RecordingLooper(&gone, false);
    stubborn->Run();
    stubborn->PostMessage(B_QUIT_REQUESTED);
    // Queued behind the quit request, so its arrival proves that the request was refused and the
    // loop went on. The count stays at 1 because the quit request does not reach MessageReceived.
    stubborn->PostMessage('more');
    ASSERT_TRUE(wait_for([&] { return stubborn->Received().size() == 1; }));
    EXPECT_FALSE(gone.load());
    stubborn->Lock();
    stubborn->Quit();
    ASSERT_TRUE(gone.load());

    // The first looper's destructor left the flag true; without this reset the wait below would
    // end at once.
    gone = false;
    RecordingLooper* willing = new RecordingLooper(&gone, true);
    thread_id thread = willing->Run();
    willing->PostMessage(B_QUIT_REQUESTED);
    ASSERT_TRUE(wait_for([&] { return gone.load(); }));
    // A looper that quits itself is destroyed on its own thread.
    EXPECT_EQ(RecordingLooper::destroyedOn.load(), thread);
}

TEST(Looper, ItsLockCanBeTakenAgainByItsHolder)
{
    BLooper* looper = new BLooper("lock");
    EXPECT_FALSE(looper->IsLocked());
    ASSERT_TRUE(looper->Lock());
    ASSERT_TRUE(looper->Lock());
    EXPECT_EQ(looper->CountLocks(), 2);
    EXPECT_EQ(looper->LockingThread(), find_thread(NULL));
    std::atomic<bool> otherHasIt{false};
    std::thread other([&] {
        looper->Lock();
        otherHasIt = true;
        looper->Unlock();
    });
    // Takes the count from 2 to 1, so the other thread must still be blocked after the 20 ms
    // pause. Only the second Unlock lets it in.
    looper->Unlock();
    snooze(20000);
    EXPECT_FALSE(otherHasIt.load());
    looper->Unlock();
    // Joined before Quit, so no other thread still uses the looper when it is deleted.
    other.join();
    EXPECT_TRUE(otherHasIt.load());
    // Never run: Quit destroys it on the spot.
    looper->Lock();
    looper->Quit();
}

class RecordingApplication : public BApplication {
public:
    RecordingApplication() : BApplication("application/x-vnd.marnoc-looper-test") {}
    // Needs no mutex: Run handles messages on the test's own thread, and the list is read after
    // Run has returned.
    void MessageReceived(BMessage* message) override { received.push_back(message->what); }
    std::vector<uint32> received;
};

TEST(Application, RunServesMessagesUntilAQuitRequestArrives)
{
    RecordingApplication app;
    ASSERT_EQ(app.InitCheck(), B_OK);
    EXPECT_EQ(be_app, &app);
    // Posted before Run, so it must wait in the queue and come out first.
    app.PostMessage('frst');
    std::thread poster([] {
        snooze(20000);
        be_app->PostMessage('scnd');
        be_app->PostMessage(B_QUIT_REQUESTED);
    });
    // Unlike a plain looper, the application starts no thread: its loop blocks the caller and
    // returns the caller's own id.
    EXPECT_EQ(app.Run(), find_thread(NULL));
    poster.join();
    EXPECT_EQ(app.received, (std::vector<uint32>{'frst', 'scnd'}));
}

TEST(Application, SignatureMustBeAnApplicationType)
{
    // Starts as B_OK, so a B_BAD_VALUE below can only have been written by the constructor.
    status_t status = B_OK;
    BApplication app("text/plain", &status);
    EXPECT_EQ(status, B_BAD_VALUE);
    EXPECT_EQ(app.InitCheck(), B_BAD_VALUE);
    EXPECT_STREQ(app.Signature(), "text/plain");
}

} // namespace
