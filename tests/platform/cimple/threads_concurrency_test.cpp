/*
 * Exercises the thread, mutex, counter, clock and thread-context wrappers with real threads.
 * Detached threads report their end through a counter in shared state, while joinable ones answer
 * through their result pointer or their argument. The last test flips a process-wide switch and
 * puts it back.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "cimple/Atomic_Counter.h"
#include "cimple/Auto_Mutex.h"
#include "cimple/CMPI_Thread_Context.h"
#include "cimple/Mutex.h"
#include "cimple/Thread.h"
#include "cimple/Thread_Context.h"
#include "cimple/Time.h"
#include "cimple/cimom.h"

using namespace cimple;

namespace {

// Lives on the test's stack while detached threads use it; guarded is a plain long, so its final
// total is right only if the mutex really excludes.
struct Shared {
  Mutex mutex{true};
  Atomic_Counter counter;
  Atomic_Counter done;
  long guarded = 0;
};

void* hammer(void* arg) {
  Shared* s = static_cast<Shared*>(arg);
  for (int i = 0; i < 1000; ++i) {
    s->counter.inc();
    Auto_Mutex outer(s->mutex);
    Auto_Mutex inner(s->mutex);  // recursive: the holder may take it again
    ++s->guarded;
  }
  // Must stay the thread's last use of the struct: once done reaches 8 the test may finish and
  // destroy it.
  s->done.inc();
  return nullptr;
}

// Polls because a detached thread cannot be joined.
void wait_for(const Atomic_Counter& c, uint32 value) {
  while (c.get() != value) Time::sleep(Time::MSEC);
}

TEST(Threads, DetachedThreadsCountersAndRecursiveMutex) {
  Shared s;
  const int n = 8;
  for (int i = 0; i < n; ++i) {
    Thread t;
    ASSERT_EQ(Thread::create_detached(t, hammer, &s), 0);
  }
  wait_for(s.done, n);
  EXPECT_EQ(s.counter.get(), uint32(n * 1000));
  Auto_Mutex hold(s.mutex);
  EXPECT_EQ(s.guarded, n * 1000L);
}

void* try_from_other_thread(void* arg) {
  Mutex* m = static_cast<Mutex*>(arg);
  // Returns at once instead of blocking, so the main thread can hold the mutex through the join
  // without a deadlock. The answer travels as pointer value 1 or 0.
  bool taken = m->try_lock();
  if (taken) m->unlock();
  return reinterpret_cast<void*>(taken ? 1 : 0);
}

TEST(Threads, HeldMutexKeepsOtherThreadsOut) {
  for (bool recursive : {true, false}) {
    Mutex m(recursive);
    m.lock();
    Thread t;
    ASSERT_EQ(Thread::create_joinable(t, try_from_other_thread, &m), 0);
    // Neither of the possible answers, so a join that left the result untouched would fail the
    // check.
    void* result = reinterpret_cast<void*>(7);
    ASSERT_EQ(Thread::join(t, result), 0);
    EXPECT_EQ(result, nullptr) << recursive;
    m.unlock();
    ASSERT_EQ(Thread::create_joinable(t, try_from_other_thread, &m), 0);
    ASSERT_EQ(Thread::join(t, result), 0);
    EXPECT_EQ(result, reinterpret_cast<void*>(1)) << recursive;
  }
}

TEST(Threads, CounterDecAndTest) {
  Atomic_Counter c(2);
  // Goes from 2 to 1 and answers false; the next call reaches 0 and answers true.
  EXPECT_FALSE(c.dec_and_test());
  EXPECT_TRUE(c.dec_and_test());
  c.set(5);
  c.dec();
  EXPECT_EQ(c.get(), 4u);
  Thread t;
  EXPECT_NE(Thread::create_detached(t, nullptr, nullptr), 0);
}

TEST(Time, SleepWaitsAtLeastTheTimeGiven) {
  uint64 before = Time::now();
  Time::sleep(2 * Time::MSEC);
  // Time counts in microseconds, with SEC at 1000000, so the difference must be at least 2000.
  EXPECT_GE(Time::now() - before, 2 * Time::MSEC);
  EXPECT_EQ(Time::SEC, 1000000u);
}

void* read_top(void* arg) {
  *static_cast<Thread_Context**>(arg) = Thread_Context::top();
  return nullptr;
}

TEST(ThreadContext, ScopedPerThreadStack) {
  EXPECT_EQ(Thread_Context::top(), nullptr);
  // Made-up addresses that serve as identities to compare; the test does not dereference them.
  const CMPIBroker* broker = reinterpret_cast<const CMPIBroker*>(0x10);
  const CMPIContext* outer_ctx = reinterpret_cast<const CMPIContext*>(0x20);
  const CMPIContext* inner_ctx = reinterpret_cast<const CMPIContext*>(0x30);
  {
    CMPI_Thread_Context outer(broker, outer_ctx);
    ASSERT_EQ(Thread_Context::top(), &outer);
    EXPECT_EQ(Thread_Context::top()->cmpi_context(), outer_ctx);
    EXPECT_EQ(Thread_Context::top()->cmpi_broker(), broker);
    {
      CMPI_Thread_Context inner(broker, inner_ctx);
      EXPECT_EQ(Thread_Context::top()->cmpi_context(), inner_ctx);

      // Another thread sees no context of this one.
      Thread_Context* seen = &inner;
      Thread t;
      ASSERT_EQ(Thread::create_joinable(t, read_top, &seen), 0);
      void* result;
      ASSERT_EQ(Thread::join(t, result), 0);
      // Was set to &inner beforehand, so null proves that the other thread wrote its own empty
      // top.
      EXPECT_EQ(seen, nullptr);
    }
    EXPECT_EQ(Thread_Context::top(), &outer);
  }
  EXPECT_EQ(Thread_Context::top(), nullptr);
}

TEST(Cimom, UnloadSwitch) {
  EXPECT_TRUE(cimom::unload_allowed());
  cimom::allow_unload(false);
  EXPECT_FALSE(cimom::unload_allowed());
  // The switch is global state, so later tests rely on its being restored.
  cimom::allow_unload(true);
  EXPECT_TRUE(cimom::unload_allowed());
}

}  // namespace
