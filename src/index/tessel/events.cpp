/*
 * Keeps two process-wide tables from name to callback, one per callback type. Each is a
 * function-local static, created on first use and guarded by its own mutex. Register overwrites
 * any callback under the same name. Lookup copies the stored function out under the lock, so the
 * caller runs its own copy even if a later Register replaces the entry. An unknown name yields an
 * empty function.
 */
#include "index/tessel/events.h"

#include <map>
#include <mutex>

namespace nimbo::tessel {
namespace {

template <typename Callback>
class CallbackRegistry {
 public:
  void Register(std::string name, Callback callback) {
    std::lock_guard lock(mu_);
    callbacks_.insert_or_assign(std::move(name), std::move(callback));
  }

  Callback Find(std::string_view name) const {
    std::lock_guard lock(mu_);
    auto it = callbacks_.find(name);
    return it == callbacks_.end() ? Callback() : it->second;
  }

 private:
  mutable std::mutex mu_;
  // std::less<> lets Find look a string_view up without building a std::string.
  std::map<std::string, Callback, std::less<>> callbacks_;
};

CallbackRegistry<EventCallback>& eventCallbacks() {
  static CallbackRegistry<EventCallback> registry;
  return registry;
}

CallbackRegistry<AsyncErrorCallback>& asyncErrorCallbacks() {
  static CallbackRegistry<AsyncErrorCallback> registry;
  return registry;
}

}  // namespace

void RegisterEventCallback(std::string name, EventCallback callback) {
  eventCallbacks().Register(std::move(name), std::move(callback));
}

void RegisterAsyncErrorCallback(std::string name, AsyncErrorCallback callback) {
  asyncErrorCallbacks().Register(std::move(name), std::move(callback));
}

EventCallback EventCallbackByName(std::string_view name) { return eventCallbacks().Find(name); }

AsyncErrorCallback AsyncErrorCallbackByName(std::string_view name) { return asyncErrorCallbacks().Find(name); }

}  // namespace nimbo::tessel
