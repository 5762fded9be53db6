/*
 * Missing files are marked by one fixed message, and IsNotExist tests that exact text.
 */
#include "explorer/file_system.h"

namespace nimbo::explorer {
namespace {

constexpr std::string_view kNotExist = "file does not exist";

}  // namespace

Error FileDoesNotExist() { return Error(std::string(kNotExist)); }

bool IsNotExist(const Error& error) { return error.message() == kNotExist; }

}  // namespace nimbo::explorer
