#pragma once
// The check in front of the router: what a request may do, decided from its
// "Authorization: Bearer KEY" header before any handler sees it.

#include <optional>

#include "explorer/api_keys.h"
#include "explorer/router.h"
#include "http/message.h"

namespace nimbo::explorer {

// With no keys configured, grants Right::kAdmin to every request. Otherwise
// a request under /api or for /debug/vars without a configured key is
// answered 401 (plain text, with "WWW-Authenticate: Bearer") and nullopt is
// returned; any other request is granted what its key carries, which is
// Right::kPublic when it has none. The router then refuses routes that need
// more than the grant.
std::optional<Right> AdmitRequest(const ApiKeys& keys, const http::Request& req, http::Response& resp);

}  // namespace nimbo::explorer
