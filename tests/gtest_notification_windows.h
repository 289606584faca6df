// For GoogleTest built with the win32 thread model of the Windows compilers,
// whose standard library has no std::mutex: GoogleTest's one use of it, a
// notification between threads, which GoogleTest's thread helpers name and
// no test of ours uses (the Windows tests run on one thread). Included ahead
// of every source of the Windows tests.
#ifndef PICINDEX_TESTS_GTEST_NOTIFICATION_WINDOWS_H_
#define PICINDEX_TESTS_GTEST_NOTIFICATION_WINDOWS_H_

#include <atomic>

namespace testing {
namespace internal {

class Notification {
 public:
  void Notify() { notified_.store(true); }
  void WaitForNotification() {
    while (!notified_.load()) {
    }
  }

 private:
  std::atomic<bool> notified_{false};
};

}  // namespace internal
}  // namespace testing

#define GTEST_HAS_NOTIFICATION_ 1

#endif  // PICINDEX_TESTS_GTEST_NOTIFICATION_WINDOWS_H_
