#include "explorer/bindata_read.h"

#include <fmt/format.h>
#include <zlib.h>

#include <array>

#include "util/text_form.h"

namespace nimbo::explorer {
namespace {

// 16 added to the window size selects the gzip wrapper and nothing else.
constexpr int kGzipWindowBits = 16 + MAX_WBITS;

std::unexpected<Error> readError(std::string_view name, std::string_view cause) {
  return Fail(fmt::format("Read {}: {}", Quote(name), cause));
}

}  // namespace

Result<std::string> bindataRead(std::string_view data, std::string_view name) {
  if (data.empty()) return readError(name, "EOF");

  z_stream stream{};
  if (inflateInit2(&stream, kGzipWindowBits) != Z_OK) {
    return readError(name, stream.msg != nullptr ? stream.msg : "out of memory");
  }
  // zlib sets `done` to 1 once the header is complete (-1 when the stream is
  // not gzip at all); an error before that is a bad header, not bad data.
  gz_header header{};
  inflateGetHeader(&stream, &header);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());

  std::string out;
  std::string cause;
  std::array<char, 64 * 1024> buffer;
  while (cause.empty()) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
    stream.avail_out = static_cast<uInt>(buffer.size());
    const int rc = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer.data(), buffer.size() - stream.avail_out);
    if (rc == Z_OK) continue;
    if (rc == Z_STREAM_END) {
      if (stream.avail_in == 0) break;
      // Another member follows.
      inflateReset(&stream);
      header = gz_header{};
      inflateGetHeader(&stream, &header);
      continue;
    }
    if (rc == Z_BUF_ERROR && stream.avail_in == 0) {
      cause = "unexpected EOF";
    } else if (header.done != 1) {
      cause = "gzip: invalid header";
    } else {
      cause = stream.msg != nullptr ? stream.msg : fmt::format("inflate error {}", rc);
    }
  }

  const int endRc = inflateEnd(&stream);
  if (!cause.empty()) return readError(name, cause);
  if (endRc != Z_OK) return Fail(fmt::format("gzip: closing inflater failed ({})", endRc));
  return out;
}

}  // namespace nimbo::explorer
