#pragma once
// The mapping editor's API. Every route answers a JSON object whose first
// member is "status": "ok", or a plain-text 400 error that is also logged
// as "Reporting error <code>/<message>". Each request builds its own
// mapping and component cache; nothing is shared between requests but the
// read-only component registry, so the handlers are safe for concurrent
// use. No index is ever changed.
//
//   POST <base>/_analyzerNames        body: mapping (may be empty)  -> "analyzers"
//   POST <base>/_datetimeParserNames  body: mapping                 -> "datetime_parsers"
//   POST <base>/_charFilterNames      body: mapping                 -> "char_filters"
//   GET  <base>/_charFilterTypes                                    -> "char_filter_types"
//   POST <base>/_tokenizerNames       body: mapping                 -> "tokenizers"
//   GET  <base>/_tokenizerTypes                                     -> "tokenizer_types"
//   POST <base>/_tokenFilterNames     body: mapping                 -> "token_filters"
//   GET  <base>/_tokenFilterTypes                                   -> "token_filter_types"
//   POST <base>/_tokenMapNames        body: mapping                 -> "token_maps"
//   POST <base>/_analyze              body: {"analyzer","text","mapping"} -> "text", "token_stream"
//   POST <base>/_validateMapping      body: mapping                 -> only "status"

#include <functional>
#include <string>
#include <string_view>

#include "http/message.h"

namespace nimbo::http::mapping {

using HandlerFunc = std::function<void(Request&, Response&)>;
// Takes one route: method, full path pattern, handler.
using RouteSink = std::function<void(std::string method, std::string path, HandlerFunc handler)>;

// Hands the eleven routes above to `route`, in that order, with `basePath`
// (e.g. "/api") in front of each path.
void RegisterHandlers(const RouteSink& route, std::string_view basePath);

// The handlers themselves, for callers that route on their own.
void AnalyzerText(const Request& req, Response& resp);
void ValidateMapping(const Request& req, Response& resp);

}  // namespace nimbo::http::mapping
