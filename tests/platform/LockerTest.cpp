/*
 * Checks that the lock is recursive and belongs to a thread: the holder may take it again, must
 * release it as often, and IsLocked answers for the calling thread only.
 */
#include <Locker.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(Locker, HasItsNameAndMayBeTakenAgainByItsHolder)
{
    BLocker lock("TranslatorSettings Lock");
    EXPECT_STREQ(lock.Name(), "TranslatorSettings Lock");
    EXPECT_FALSE(lock.IsLocked());
    ASSERT_TRUE(lock.Lock());
    ASSERT_TRUE(lock.Lock());
    EXPECT_EQ(lock.CountLocks(), 2);
    lock.Unlock();
    EXPECT_TRUE(lock.IsLocked()) << "free only after as many Unlock as Lock calls";
    lock.Unlock();
    EXPECT_FALSE(lock.IsLocked());
}

TEST(Locker, KeepsOtherThreadsOutWhileHeld)
{
    BLocker lock("test");
    std::atomic<bool> otherGotIt(false);
    std::atomic<bool> otherSawHeld(false);
    lock.Lock();
    lock.Lock();
    std::thread other([&] {
        otherSawHeld = !lock.IsLocked(); // held, but not by this thread
        lock.Lock();
        otherGotIt = true;
        lock.Unlock();
    });
    // The pause gives the other thread time to reach Lock. If it starts late, the check still
    // passes, so slowness cannot fail a correct lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(otherGotIt);
    lock.Unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(otherGotIt) << "still held once";
    lock.Unlock();
    other.join();
    EXPECT_TRUE(otherGotIt);
    EXPECT_TRUE(otherSawHeld);
}

TEST(Locker, UnlockByAThreadThatDoesNotHoldItIsIgnored)
{
    BLocker lock("test");
    lock.Lock();
    // Joining at once ensures that the foreign Unlock has finished before the holder looks at its
    // own lock.
    std::thread([&] { lock.Unlock(); }).join();
    EXPECT_TRUE(lock.IsLocked());
    lock.Unlock();
}
