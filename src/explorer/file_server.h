#pragma once
// The static file server: answers one request from a read-only file tree.

#include <string_view>

#include "explorer/file_system.h"
#include "http/message.h"

namespace nimbo::explorer {

// Answers `req` with the file or directory `path` of `fs`. `path` is the
// request path below the route's prefix; it may be empty or lack its
// leading "/" and is taken as rooted either way.
//
// - A path ending in "/index.html" is redirected (301) to "./"; a directory
//   without a trailing "/" to "<name>/", a file with one to "../<name>".
//   Redirects are relative and keep the query.
// - A directory answers its "index.html" when it has one, else a listing.
// - Files carry "Content-Type" (by extension, unless the caller set one)
//   and, when known, "Last-Modified". Conditional headers
//   are judged against that time and the "Etag" header the caller may have
//   put on `resp`: 304 when unchanged, 412 when a precondition fails.
// - A miss is 404 "404 page not found"; any other failure 500 with the
//   error's text, both as plain text.
// - HEAD gets the answer of GET, body included: the server sends its length
//   and leaves the body out. Any other method is answered like GET too.
void ServeFile(const FileSystem& fs, const http::Request& req, std::string_view path, http::Response& resp);

}  // namespace nimbo::explorer
