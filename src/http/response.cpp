/*
 * Fills a Response with one of the two answer forms; Set replaces only the named headers, so any
 * other headers stay.
 */
#include "http/response.h"

namespace nimbo::http {

void MustEncode(Response& resp, std::string json) {
  resp.status = 200;
  resp.headers.Set("Cache-Control", "no-cache");
  resp.headers.Set("Content-Type", "application/json");
  json += '\n';
  resp.body = std::move(json);
}

void ShowError(Response& resp, std::string_view message, int code) {
  resp.status = code;
  resp.headers.Set("Content-Type", "text/plain; charset=utf-8");
  resp.headers.Set("X-Content-Type-Options", "nosniff");
  resp.body.assign(message);
  resp.body += '\n';
}

}  // namespace nimbo::http
