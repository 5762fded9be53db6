/*
 * bearerToken extracts the credentials from the Authorization header, ApiKeys::Grant maps them to
 * a right, and isGuarded picks the paths on which a public grant becomes a 401 written into resp.
 * On other paths a public grant passes on to the router.
 */
#include "explorer/access_gate.h"

#include "http/response.h"

namespace nimbo::explorer {
namespace {

bool isGuarded(std::string_view path) {
  return path == "/api" || path.starts_with("/api/") || path == "/debug/vars";
}

// The credentials of "Bearer <token>" (scheme case-insensitive), or none.
std::optional<std::string_view> bearerToken(std::string_view authorization) {
  constexpr std::string_view kScheme = "bearer ";
  // "Bearer " with nothing after it is refused before the loop runs.
  if (authorization.size() <= kScheme.size()) return std::nullopt;
  for (size_t i = 0; i < kScheme.size(); ++i) {
    // OR-ing 0x20 folds ASCII capitals to lower case, so "Bearer" and "BEARER" both match; the
    // space in the scheme is unaffected.
    if ((authorization[i] | 0x20) != kScheme[i]) return std::nullopt;
  }
  std::string_view token = authorization.substr(kScheme.size());
  // Leading spaces are skipped; a value of only spaces leaves the token empty.
  token.remove_prefix(std::min(token.find_first_not_of(' '), token.size()));
  if (token.empty()) return std::nullopt;
  // "Bearer  k1 \t" yields "k1".
  return token.substr(0, token.find_last_not_of(" \t") + 1);
}

}  // namespace

std::optional<Right> AdmitRequest(const ApiKeys& keys, const http::Request& req, http::Response& resp) {
  if (keys.empty()) return Right::kAdmin;
  const auto token = bearerToken(req.headers.Get("Authorization"));
  const Right granted = token ? keys.Grant(*token) : Right::kPublic;
  // An unknown token on an unguarded path is not refused: it continues as public.
  if (granted == Right::kPublic && isGuarded(req.path)) {
    http::ShowError(resp, token ? "unknown key" : "a key is required: send \"Authorization: Bearer KEY\"", 401);
    resp.headers.Set("WWW-Authenticate", "Bearer");
    return std::nullopt;
  }
  return granted;
}

}  // namespace nimbo::explorer
