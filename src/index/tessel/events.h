#pragma once
// What an engine tells an outside observer: events at the milestones of its
// work, and errors of its background tasks, which have no caller to return
// them to. Callbacks are found by name in two process-wide registries, so
// that an index's configuration (JSON) can name one.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "util/error.h"

namespace nimbo::tessel {

class Tessel;

enum class EventKind : int {
  EventKindCloseStart = 1,
  EventKindClose = 2,
  EventKindMergerProgress = 3,
  EventKindPersisterProgress = 4,
  EventKindBatchIntroductionStart = 5,
  EventKindBatchIntroduction = 6,
  EventKindMergeTaskIntroductionStart = 7,
  EventKindMergeTaskIntroduction = 8,
};

struct Event {
  EventKind Kind;
  // The engine that fired the event; valid for the duration of the call.
  ::nimbo::tessel::Tessel* Tessel = nullptr;
  // How long the step took, for the kinds that time one; else 0.
  std::chrono::nanoseconds Duration{0};
};

// Called on the engine task that fired the event, which waits for it: keep
// it short. Must be safe to call from several tasks at once.
using EventCallback = std::function<void(const Event&)>;
// Called with the error and the index directory ("" for a memory-only
// index) on the failing background task. Must be safe to call from several
// tasks at once.
using AsyncErrorCallback = std::function<void(const Error&, std::string_view path)>;

// Registers `callback` under `name`, replacing any earlier one. Nothing is
// registered unless a program does so. Safe for concurrent use.
void RegisterEventCallback(std::string name, EventCallback callback);
void RegisterAsyncErrorCallback(std::string name, AsyncErrorCallback callback);

// A copy of the callback registered under `name`, or an empty function.
EventCallback EventCallbackByName(std::string_view name);
AsyncErrorCallback AsyncErrorCallbackByName(std::string_view name);

}  // namespace nimbo::tessel
