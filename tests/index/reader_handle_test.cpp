#include "index/reader_handle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nimbo::index {
namespace {

// Records each close in a shared log and fails when told to.
class LoggingReader {
 public:
  LoggingReader(std::string name, std::vector<std::string>& log, bool failClose = false)
      : name_(std::move(name)), log_(log), failClose_(failClose) {}
  Status Close() {
    log_.push_back(name_);
    if (failClose_) return Fail(name_ + " failed to close");
    return {};
  }

 private:
  std::string name_;
  std::vector<std::string>& log_;
  bool failClose_;
};

using Handle = ReaderHandle<LoggingReader>;

TEST(ReaderHandle, ClosesExactlyOnceOnEveryPath) {
  std::vector<std::string> log;
  {
    Handle dropped(std::make_unique<LoggingReader>("dropped", log));
    Handle closed(std::make_unique<LoggingReader>("closed", log));
    EXPECT_TRUE(closed.Close());
    EXPECT_FALSE(closed);
    EXPECT_TRUE(closed.Close());  // nothing left to close

    Handle moved(std::make_unique<LoggingReader>("moved", log));
    Handle target(std::move(moved));
    Handle replaced(std::make_unique<LoggingReader>("replaced", log));
    replaced = std::move(target);  // closes what it held before
    EXPECT_EQ(log, (std::vector<std::string>{"closed", "replaced"}));
  }
  // Handles go in reverse order of construction; the moved-from ones are empty.
  EXPECT_EQ(log, (std::vector<std::string>{"closed", "replaced", "moved", "dropped"}));
}

TEST(ReaderHandle, CloseAnswersTheReadersErrorOnce) {
  std::vector<std::string> log;
  Handle failing(std::make_unique<LoggingReader>("failing", log, /*failClose=*/true));
  auto closed = failing.Close();
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().message(), "failing failed to close");
  EXPECT_TRUE(failing.Close());
  EXPECT_EQ(log, std::vector<std::string>{"failing"});
}

}  // namespace
}  // namespace nimbo::index
