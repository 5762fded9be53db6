#pragma once
// The keys that guard the REST API. An admin key may do everything; a
// search key may read and search. Keys come from a private keys file and
// from the environment, never from the command line, which is published
// under /debug/vars.
//
// Only digests of the keys are kept, and no message ever contains a key.
// Immutable once loaded; safe for concurrent use.

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "explorer/router.h"
#include "util/error.h"

namespace nimbo::explorer {

class ApiKeys {
 public:
  // Returns the value of an environment variable, or null when it is unset.
  using EnvLookup = std::function<const char*(const char*)>;

  // No keys: access control is off.
  ApiKeys() = default;

  // Keys from `keysFile` (empty: no file) and from NIMBO_ADMIN_KEY and
  // NIMBO_SEARCH_KEY as `env` reports them (an empty value counts as
  // unset). The file holds lines "admin KEY" and "search KEY", blank lines
  // and lines starting with "#". It is refused when group or others may
  // read or write it, when it cannot be read, when a line is malformed (the
  // message names the line) or when it holds no key.
  static Result<ApiKeys> Load(const std::string& keysFile, const EnvLookup& env);

  bool empty() const { return keys_.empty(); }

  // What `presented` may do: Right::kAdmin or Right::kRead for a configured
  // key, Right::kPublic for anything else. Every configured key is compared,
  // each in constant time, so the time taken tells nothing about which
  // bytes matched.
  Right Grant(std::string_view presented) const;

 private:
  using Digest = std::array<unsigned char, 32>;
  struct Key {
    Digest digest;
    Right right;
  };

  // Adds a key unless it is malformed or already present; `where` names
  // its source in the message.
  Status add(std::string_view key, Right right, std::string_view where);

  std::vector<Key> keys_;
};

}  // namespace nimbo::explorer
