#pragma once
// The two answer forms of the REST API: JSON on success, plain text on
// failure.

#include <string>
#include <string_view>

#include "http/message.h"

namespace nimbo::http {

// 200 with "Cache-Control: no-cache", "Content-Type: application/json" and
// `json` plus a newline as the body.
void MustEncode(Response& resp, std::string json);
// `code` with the message and a newline as plain text.
void ShowError(Response& resp, std::string_view message, int code);

}  // namespace nimbo::http
