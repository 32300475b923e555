#pragma once
// A lock with a single holder that a coroutine awaits without blocking its thread.
#include <boost/asio/awaitable.hpp>
#include <deque>
#include <functional>
#include <mutex>

namespace quorvel::runtime {

class AsyncMutex {
 public:
  class Guard {
   public:
    Guard() = default;
    explicit Guard(AsyncMutex* owner) : owner_(owner) {}
    Guard(Guard&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
    Guard& operator=(Guard&& other) noexcept {
      if (this != &other) {
        release();
        owner_ = std::exchange(other.owner_, nullptr);
      }
      return *this;
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() { release(); }
    void release() {
      if (owner_) std::exchange(owner_, nullptr)->unlock();
    }

   private:
    AsyncMutex* owner_ = nullptr;
  };

  AsyncMutex() = default;
  AsyncMutex(const AsyncMutex&) = delete;
  AsyncMutex& operator=(const AsyncMutex&) = delete;

  // Resumes on the awaiting coroutine's executor once the lock is held.
  boost::asio::awaitable<Guard> lock();

 private:
  void unlock();

  std::mutex mutex_;
  bool locked_ = false;
  std::deque<std::move_only_function<void()>> waiters_;
};

// A value that is only reached through its own asynchronous mutex.
template <class T>
class Locked {
 public:
  Locked() = default;
  explicit Locked(T value) : value_(std::move(value)) {}

  class Access {
   public:
    Access(AsyncMutex::Guard guard, T& value) : guard_(std::move(guard)), value_(&value) {}
    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }

   private:
    AsyncMutex::Guard guard_;
    T* value_;
  };

  boost::asio::awaitable<Access> lock() { co_return Access(co_await mutex_.lock(), value_); }

 private:
  AsyncMutex mutex_;
  T value_{};
};

}  // namespace quorvel::runtime
