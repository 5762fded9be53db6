/*
 * Checks the two callback registries keyed by name: a name never registered looks up as an empty
 * callback, and registering again under a name already in use replaces what later lookups return.
 */
#include "index/tessel/events.h"

#include <gtest/gtest.h>

#include <vector>

namespace nimbo::tessel {
namespace {

TEST(CallbackRegistries, LookUpByNameAndReplace) {
  EXPECT_FALSE(EventCallbackByName("events-test-unknown"));
  EXPECT_FALSE(AsyncErrorCallbackByName("events-test-unknown"));

  std::vector<EventKind> seen;
  RegisterEventCallback("events-test", [&](const Event& e) { seen.push_back(e.Kind); });
  const EventCallback first = EventCallbackByName("events-test");
  ASSERT_TRUE(first);
  first(Event{EventKind::EventKindCloseStart});
  // The replacement records the kind one past the one it is given, so the second entry in seen can
  // only come from it.
  RegisterEventCallback("events-test", [&](const Event& e) { seen.push_back(EventKind(static_cast<int>(e.Kind) + 1)); });
  EventCallbackByName("events-test")(Event{EventKind::EventKindCloseStart});
  EXPECT_EQ(seen, (std::vector{EventKind::EventKindCloseStart, EventKind::EventKindClose}));

  std::string reported;
  RegisterAsyncErrorCallback("events-test", [&](const Error& error, std::string_view path) {
    reported = std::string(path) + ": " + error.message();
  });
  ASSERT_TRUE(AsyncErrorCallbackByName("events-test"));
  // The callback gets the path and the error separately, and the lambda joins them so both can be
  // checked at once.
  AsyncErrorCallbackByName("events-test")(Error("merging err: boom"), "/idx");
  EXPECT_EQ(reported, "/idx: merging err: boom");
  // A name that was never registered stays empty even when a similar name is registered.
  EXPECT_FALSE(EventCallbackByName("events-test-other"));
}

}  // namespace
}  // namespace nimbo::tessel
