#pragma once
// Errors are values: every operation that can fail returns Result<T> or
// Status. An Error carries the system's message text exactly as users see it
// and, for the library's numbered errors, their code.

#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace nimbo {

class Error {
 public:
  static constexpr int kNoCode = -1;

  Error() = default;
  explicit Error(std::string message, int code = kNoCode)
      : message_(std::move(message)), code_(code) {}

  const std::string& message() const { return message_; }
  // The library error code, or kNoCode for an error that has none.
  int code() const { return code_; }
  bool HasCode(int code) const { return code_ == code; }

 private:
  std::string message_;
  int code_ = kNoCode;
};

template <typename T>
using Result = std::expected<T, Error>;
using Status = Result<void>;

// Builds the failing side of a Result or Status.
inline std::unexpected<Error> Fail(std::string message, int code = Error::kNoCode) {
  return std::unexpected<Error>(Error(std::move(message), code));
}
inline std::unexpected<Error> Fail(Error error) {
  return std::unexpected<Error>(std::move(error));
}

[[noreturn]] void CheckFailed(const char* file, int line, const char* condition, std::string_view detail);

}  // namespace nimbo

// A broken invariant: prints where and why, then aborts. Never used for
// conditions that outside input can cause.
#define NIMBO_CHECK(cond)                                             \
  do {                                                                \
    if (!(cond)) ::nimbo::CheckFailed(__FILE__, __LINE__, #cond, ""); \
  } while (0)
#define NIMBO_CHECK_MSG(cond, detail)                                     \
  do {                                                                    \
    if (!(cond)) ::nimbo::CheckFailed(__FILE__, __LINE__, #cond, detail); \
  } while (0)

// Returns early from a function returning Status or Result<T> when `expr`
// (a Status, or a Result whose value is not needed) failed.
#define NIMBO_RETURN_IF_ERROR(expr)                            \
  do {                                                         \
    if (auto nimbo_status_ = (expr); !nimbo_status_)           \
      return ::std::unexpected(std::move(nimbo_status_).error()); \
  } while (0)

// Evaluates `expr` (a Result<T>); when it failed, returns its error from the
// enclosing function (which returns Status or Result<U>), else initialises
// or assigns `lhs` from its value, moved out:
//
//   NIMBO_ASSIGN_OR_RETURN(auto file, OpenFile(path));
//   NIMBO_ASSIGN_OR_RETURN(layout_.docValueOffset, WriteDocValues(w));
//
// A declaration as `lhs` is in scope after the macro. The Result itself
// lives to the end of the enclosing scope, so `auto&& lhs` binds to the
// value in place instead of moving it. A statement, not an expression: not
// usable as the body of an unbraced if or loop.
#define NIMBO_ASSIGN_OR_RETURN(lhs, ...) \
  NIMBO_ASSIGN_OR_RETURN_IMPL_(NIMBO_CONCAT_(nimbo_result_, __LINE__), lhs, __VA_ARGS__)

#define NIMBO_ASSIGN_OR_RETURN_IMPL_(result, lhs, ...)                \
  auto result = (__VA_ARGS__);                                       \
  if (!result) return ::std::unexpected(std::move(result).error()); \
  lhs = *std::move(result)

#define NIMBO_CONCAT_(a, b) NIMBO_CONCAT_IMPL_(a, b)
#define NIMBO_CONCAT_IMPL_(a, b) a##b
