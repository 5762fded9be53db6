/*
 * Answers one request from a FileSystem: the URL is first redirected into canonical form, a
 * directory is swapped for its index page or rendered as a listing, and a file passes the
 * conditional-request checks before its content becomes the body. The helpers only write into the
 * response, keeping or stripping what the caller already set on it (Etag, Content-Type) as the
 * answer demands.
 */
#include "explorer/file_server.h"

#include <string>

#include "explorer/content_type.h"
#include "explorer/dir_listing.h"
#include "explorer/http_conditions.h"
#include "explorer/http_date.h"
#include "explorer/url_path.h"

namespace nimbo::explorer {
namespace {

constexpr std::string_view kIndexPage = "index.html";

// A redirect relative to the request's own URL, so that it stays right
// whatever prefix a router stripped before the path got here.
void localRedirect(const http::Request& req, std::string location, http::Response& resp) {
  // The query is appended so a redirect keeps the parameters: "/d/index.html?a=1" goes to
  // "./?a=1".
  if (!req.rawQuery.empty()) location += "?" + req.rawQuery;
  resp.status = 301;
  resp.headers.Set("Location", std::move(location));
  resp.body.clear();
}

void writeError(int status, std::string_view message, http::Response& resp) {
  // Validators of the file that was asked for do not describe an error page.
  resp.headers.Remove("Etag");
  resp.headers.Remove("Last-Modified");
  resp.status = status;
  resp.headers.Set("Content-Type", "text/plain; charset=utf-8");
  resp.headers.Set("X-Content-Type-Options", "nosniff");
  resp.body = std::string(message) + "\n";
}

void writeOpenError(const Error& error, http::Response& resp) {
  if (IsNotExist(error)) {
    writeError(404, "404 page not found", resp);
  } else {
    writeError(500, error.message(), resp);
  }
}

// Used for 304 and 412, which carry no body, so headers describing one are dropped.
void writeStatusOnly(int status, http::Response& resp) {
  resp.headers.Remove("Content-Type");
  resp.headers.Remove("Content-Encoding");
  // With an entity tag the client validates by the tag alone.
  if (status == 304 && resp.headers.Has("Etag")) resp.headers.Remove("Last-Modified");
  resp.status = status;
  resp.body.clear();
}

void setLastModified(const OpenedFile& file, http::Response& resp) {
  if (file.modTime) resp.headers.Set("Last-Modified", FormatHttpDate(*file.modTime));
}

void serveListing(const http::Request& req, OpenedFile dir, http::Response& resp) {
  if (CheckIfModifiedSince(req, dir.modTime) == Precondition::kNotModified) {
    writeStatusOnly(304, resp);
    return;
  }
  setLastModified(dir, resp);
  resp.headers.Set("Content-Type", "text/html; charset=utf-8");
  resp.status = 200;
  resp.body = DirListingHtml(std::move(dir.entries));
}

void serveContent(const http::Request& req, OpenedFile file, http::Response& resp) {
  // Set before the checks so a 304 still carries Last-Modified unless an Etag makes
  // writeStatusOnly drop it.
  setLastModified(file, resp);
  switch (CheckPreconditions(req, resp, file.modTime)) {
    case Precondition::kNotModified:
      writeStatusOnly(304, resp);
      return;
    case Precondition::kFailed:
      writeStatusOnly(412, resp);
      return;
    case Precondition::kProceed:
      break;
  }
  // A type the caller set on `resp` wins over the extension and content guess.
  if (!resp.headers.Has("Content-Type")) {
    resp.headers.Set("Content-Type", std::string(ContentTypeFor(file.name, file.content)));
  }
  resp.status = 200;
  resp.body = std::move(file.content);
}

}  // namespace

void ServeFile(const FileSystem& fs, const http::Request& req, std::string_view path, http::Response& resp) {
  const std::string url = path.starts_with('/') ? std::string(path) : "/" + std::string(path);
  // Tested on the raw URL before cleaning, so the index page is only ever served under its
  // directory's own URL.
  if (url.ends_with("/index.html")) {
    localRedirect(req, "./", resp);
    return;
  }

  const std::string name = CleanPath(url);
  auto file = fs.Open(name);
  if (!file) {
    writeOpenError(file.error(), resp);
    return;
  }
  // Trailing-slash redirects use the last element of the uncleaned URL: a directory "/docs" goes
  // to "docs/".
  if (file->isDir && !url.ends_with('/')) {
    localRedirect(req, std::string(BaseName(url)) + "/", resp);
    return;
  }
  if (!file->isDir && url.ends_with('/')) {
    localRedirect(req, "../" + std::string(BaseName(url)), resp);
    return;
  }

  if (file->isDir) {
    // The root is already "/", so it is not doubled: "/" gives "/index.html", "/docs" gives
    // "/docs/index.html".
    const std::string indexName = (name == "/" ? name : name + "/") + std::string(kIndexPage);
    auto index = fs.Open(indexName);
    // A missing index, or one that is itself a directory, leaves the listing; any other open error
    // is answered at once.
    if (index && !index->isDir) {
      file = std::move(index);
    } else if (!index && !IsNotExist(index.error())) {
      writeOpenError(index.error(), resp);
      return;
    }
  }
  if (file->isDir) {
    serveListing(req, std::move(*file), resp);
  } else {
    serveContent(req, std::move(*file), resp);
  }
}

}  // namespace nimbo::explorer
