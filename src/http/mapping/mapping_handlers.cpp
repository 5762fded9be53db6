/*
 * Serves the mapping editor's routes: names of analysis components of each kind, lists of
 * component types, text analysis and mapping validation. A mapping sent in a body is cleansed of
 * editor bookkeeping, written back to text and parsed. The mapping's custom components then join
 * the registry's instances in the names lists. An empty body stands for the default mapping. Each
 * kind's routes, registry query and custom-component map come from one Kind constant, and
 * RegisterHandlers wires them up through the route sink it is given. Every error goes through
 * showError, which logs it before answering.
 */
#include "http/mapping/mapping_handlers.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "analysis/analyzer.h"
#include "analysis/char_filter.h"
#include "analysis/date_time_parser.h"
#include "analysis/token.h"
#include "analysis/token_filter.h"
#include "analysis/token_map.h"
#include "analysis/tokenizer.h"
#include "http/mapping/cleanse_json.h"
#include "http/response.h"
#include "mapping/index_mapping_impl.h"
#include "mapping/json_decode.h"
#include "nimbo/config.h"
#include "registry/types_and_instances.h"
#include "util/json_writer.h"
#include "util/log.h"

namespace nimbo::http::mapping {
namespace {

using nimbo::mapping::ComponentConfigs;
using nimbo::mapping::IndexMappingImpl;

// Unlike the REST API's errors, the editor's errors are also logged.
void showError(Response& resp, const std::string& message, int code) {
  Logf("Reporting error {}/{}", code, message);
  ShowError(resp, message, code);
}

void answerNames(Response& resp, std::string_view key, std::vector<std::string> names) {
  // Sorting makes the answer independent of registry and map order. Duplicates are kept.
  std::sort(names.begin(), names.end());
  JsonWriter writer;
  writer.BeginObject().Key("status").String("ok").Key(key).BeginArray();
  for (const std::string& name : names) writer.String(name);
  writer.EndArray().EndObject();
  MustEncode(resp, writer.Take());
}

// Steps shared by the names handlers and validation: an empty body is the
// default mapping; any other is cleansed and parsed, which also defines its
// custom components. Null after writing the error.
std::shared_ptr<IndexMappingImpl> mappingFromBody(const Request& req, Response& resp) {
  // The server has read the whole body before the handler runs, so
  // reading it cannot fail here.
  if (req.body.empty()) return nimbo::mapping::NewIndexMappingImpl(nimbo::Config().TokenMapDirectory);
  // The body passes through text twice: it is cleansed into JSON text, and then that text is
  // parsed as a mapping.
  auto cleansed = CleanseJSON(req.body);
  if (!cleansed) {
    showError(resp, "error preparing index mapping: " + cleansed.error().message(), 400);
    return nullptr;
  }
  auto parsed = nimbo::mapping::ParseIndexMappingImpl(*cleansed, nimbo::Config().TokenMapDirectory);
  if (!parsed) {
    showError(resp, "error parsing index mapping: " + parsed.error().message(), 400);
    return nullptr;
  }
  return *std::move(parsed);
}

// One kind of component as the editor lists it.
struct Kind {
  std::string_view namesPath;  // POST, registry instances plus the mapping's own
  std::string_view namesKey;
  registry::TypesAndInstances (*typesAndInstances)();
  // Points to the CustomAnalysisConfig member that holds this kind's custom components;
  // namesHandler applies it to the parsed mapping's config.
  ComponentConfigs nimbo::mapping::CustomAnalysisConfig::*custom;
  std::string_view typesPath;  // GET, registry types; empty: not offered
  std::string_view typesKey;
};

// Only char filters, tokenizers and token filters carry a types path, and RegisterHandlers adds
// types routes for exactly those three.
constexpr Kind kAnalyzers{"/_analyzerNames", "analyzers", registry::TypesAndInstancesOf<analysis::Analyzer>,
                          &nimbo::mapping::CustomAnalysisConfig::Analyzers, "", ""};
constexpr Kind kDateTimeParsers{"/_datetimeParserNames", "datetime_parsers",
                                registry::TypesAndInstancesOf<analysis::DateTimeParser>,
                                &nimbo::mapping::CustomAnalysisConfig::DateTimeParsers, "", ""};
constexpr Kind kCharFilters{"/_charFilterNames", "char_filters", registry::TypesAndInstancesOf<analysis::CharFilter>,
                            &nimbo::mapping::CustomAnalysisConfig::CharFilters, "/_charFilterTypes",
                            "char_filter_types"};
constexpr Kind kTokenizers{"/_tokenizerNames", "tokenizers", registry::TypesAndInstancesOf<analysis::Tokenizer>,
                           &nimbo::mapping::CustomAnalysisConfig::Tokenizers, "/_tokenizerTypes",
                           "tokenizer_types"};
constexpr Kind kTokenFilters{"/_tokenFilterNames", "token_filters", registry::TypesAndInstancesOf<analysis::TokenFilter>,
                             &nimbo::mapping::CustomAnalysisConfig::TokenFilters, "/_tokenFilterTypes",
                             "token_filter_types"};
constexpr Kind kTokenMaps{"/_tokenMapNames", "token_maps", registry::TypesAndInstancesOf<analysis::TokenMap>,
                          &nimbo::mapping::CustomAnalysisConfig::TokenMaps, "", ""};

HandlerFunc namesHandler(const Kind& kind) {
  // kind is captured by reference. Every Kind passed in is a namespace-scope constant, so it lives
  // as long as the program.
  return [&kind](Request& req, Response& resp) {
    std::shared_ptr<IndexMappingImpl> im = mappingFromBody(req, resp);
    if (!im) return;
    // The registry's instances are copied first and the mapping's custom names appended;
    // answerNames then sorts the combined list.
    std::vector<std::string> names = kind.typesAndInstances().instances;
    // A name defined both ways is listed twice.
    for (const auto& [name, config] : im->CustomAnalysis().*kind.custom) names.push_back(name);
    answerNames(resp, kind.namesKey, std::move(names));
  };
}

HandlerFunc typesHandler(const Kind& kind) {
  return [&kind](Request&, Response& resp) { answerNames(resp, kind.typesKey, kind.typesAndInstances().types); };
}

}  // namespace

void AnalyzerText(const Request& req, Response& resp) {
  auto cleansed = CleanseJSONObject(req.body);
  if (!cleansed) {
    showError(resp, "error preparing index mapping: " + cleansed.error().message(), 400);
    return;
  }
  const boost::json::object& request = *cleansed;
  std::string analyzer, text;
  const boost::json::object* mappingJson = nullptr;
  Status decoded;
  // Members other than the three are ignored and leave decoded as it was. The loop stops at the
  // first member that fails to decode. A missing analyzer or text member leaves that string empty.
  for (const auto& member : request) {
    if (member.key() == "analyzer") {
      decoded = nimbo::mapping::DecodeString(member.value(), "analyzer", analyzer);
    } else if (member.key() == "text") {
      decoded = nimbo::mapping::DecodeString(member.value(), "text", text);
    } else if (member.key() == "mapping") {
      auto object = nimbo::mapping::DecodeObject(member.value(), "mapping", "object");
      // mappingJson points into cleansed, which stays alive until the end of the function.
      if (object) mappingJson = *object;
      else decoded = Fail(object.error());
    }
    if (!decoded) break;
  }
  std::shared_ptr<IndexMappingImpl> im;
  // The mapping is parsed only when every member decoded. It is first re-serialized, because
  // ParseIndexMappingImpl reads text. Its display_order members were already stripped along with
  // the rest of the request.
  if (decoded && mappingJson != nullptr) {
    JsonWriter writer;
    writer.Value(boost::json::value(*mappingJson));
    auto mapping = nimbo::mapping::ParseIndexMappingImpl(writer.str(), nimbo::Config().TokenMapDirectory);
    if (mapping) im = *std::move(mapping);
    else decoded = Fail(mapping.error());
  }
  if (!decoded) {
    showError(resp, "error parsing index mapping: " + decoded.error().message(), 400);
    return;
  }
  // Without a "mapping" member, the default mapping analyzes the text.
  if (!im) im = nimbo::mapping::NewIndexMappingImpl(nimbo::Config().TokenMapDirectory);

  auto tokens = im->AnalyzeText(analyzer, text);
  if (!tokens) {
    showError(resp, "error analyzing text: " + tokens.error().message(), 400);
    return;
  }
  JsonWriter writer;
  writer.BeginObject().Key("status").String("ok").Key("text").String(text).Key("token_stream");
  analysis::WriteTokenStreamJson(writer, *tokens);
  writer.EndObject();
  MustEncode(resp, writer.Take());
}

void ValidateMapping(const Request& req, Response& resp) {
  // mappingFromBody has already answered on failure. An empty body validates as the default
  // mapping.
  if (!mappingFromBody(req, resp)) return;
  MustEncode(resp, R"({"status":"ok"})");
}

void RegisterHandlers(const RouteSink& route, std::string_view basePath) {
  const std::string base(basePath);
  // These helpers capture base by reference and run only inside this call. The handlers they build
  // keep the Kind, not base.
  auto names = [&](const Kind& kind) { route("POST", base + std::string(kind.namesPath), namesHandler(kind)); };
  auto types = [&](const Kind& kind) { route("GET", base + std::string(kind.typesPath), typesHandler(kind)); };
  names(kAnalyzers);
  names(kDateTimeParsers);
  names(kCharFilters);
  types(kCharFilters);
  names(kTokenizers);
  types(kTokenizers);
  names(kTokenFilters);
  types(kTokenFilters);
  names(kTokenMaps);
  route("POST", base + "/_analyze", [](Request& req, Response& resp) { AnalyzerText(req, resp); });
  route("POST", base + "/_validateMapping", [](Request& req, Response& resp) { ValidateMapping(req, resp); });
}

}  // namespace nimbo::http::mapping
