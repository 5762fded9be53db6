// Search latency end to end over the packages corpus and the fixed query
// set: per query class, the median and 99th-percentile latency of a top-10
// search by score on the description field, and queries per second.
//
//   search_bench build CORPUS.jsonl --dir DATA [--limit N]
//       indexes the corpus into DATA/packages and waits for merging to settle
//   search_bench inprocess --dir DATA --queries DIR [--rounds R] [--query-string] [--only C1,C2]
//       searches through the library, one query at a time (--only: just
//       the named classes)
//   search_bench http --port P --queries DIR [--clients N] [--rounds R] [--query-string]
//       searches a running explorer from N keep-alive clients
//
// Queries are written as JSON queries: a match query of one word, a
// conjunction and a disjunction (min 1) of two of them, a match-phrase
// query, the one-word queries again with each hit's description
// highlighted (the index stores descriptions for that; an index built
// before must be rebuilt), a prefix query, a fuzzy query of fuzziness 2
// (over the one-word set's words of six letters or more) and numeric
// ranges over installed_size. With --query-string the same set is written
// in the query-string syntax (description:a, +description:a
// +description:b, description:a description:b, description:"a b",
// description:a*, description:a~2; the ranges have no single query-string
// form and are left out), and the in-process run also reports how long
// parsing the set's query strings takes. The JSON set adds a "facet"
// class: a match-all query with a terms facet over `section`. Prints rows
// of a Markdown table.

#include <fmt/core.h>

#include <algorithm>
#include <atomic>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../tessel/bench_index.h"
#include "http_client.h"
#include "nimbo/config.h"
#include "nimbo/search_request.h"
#include "search/query/query_string_parser.h"
#include "util/json_parse.h"

namespace nimbo::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Options {
  std::string mode;
  fs::path corpus;
  fs::path dir;
  fs::path queries;
  int port = 0;
  int clients = 1;
  int rounds = 5;
  uint64_t limit = 0;
  bool queryString = false;
  // Comma-separated class names; empty for all.
  std::string only;
};

Result<Options> parseOptions(int argc, char** argv) {
  Options options;
  if (argc > 1) options.mode = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--dir" && hasValue) {
      options.dir = argv[++i];
    } else if (arg == "--queries" && hasValue) {
      options.queries = argv[++i];
    } else if (arg == "--port" && hasValue) {
      options.port = std::atoi(argv[++i]);
    } else if (arg == "--clients" && hasValue) {
      options.clients = std::atoi(argv[++i]);
    } else if (arg == "--rounds" && hasValue) {
      options.rounds = std::atoi(argv[++i]);
    } else if (arg == "--only" && hasValue) {
      options.only = argv[++i];
    } else if (arg == "--query-string") {
      options.queryString = true;
    } else if (arg == "--limit" && hasValue) {
      options.limit = std::strtoull(argv[++i], nullptr, 10);
    } else if (!arg.starts_with("-") && options.corpus.empty()) {
      options.corpus = arg;
    } else {
      return Fail("unknown argument " + arg);
    }
  }
  const bool ok = (options.mode == "build" && !options.corpus.empty() && !options.dir.empty()) ||
                  (options.mode == "inprocess" && !options.dir.empty() && !options.queries.empty()) ||
                  (options.mode == "http" && options.port > 0 && !options.queries.empty() && options.clients > 0);
  if (!ok || options.rounds <= 0) {
    return Fail(
        "usage: search_bench build CORPUS.jsonl --dir DATA [--limit N] | inprocess --dir DATA --queries DIR "
        "[--rounds R] [--query-string] [--only C1,C2] | http --port P --queries DIR [--clients N] [--rounds R] [--query-string]");
  }
  return options;
}

constexpr std::string_view kIndexName = "packages";
constexpr std::string_view kField = "description";
constexpr std::string_view kNumberField = "installed_size";
constexpr size_t kFuzzyQueries = 20;
// Ranges of installed sizes (KiB), min inclusive and max exclusive: each
// decade of the corpus's sizes, narrower slices and a single value.
constexpr std::pair<int, int> kSizeRanges[] = {
    {0, 100},    {100, 1000},  {1000, 10000}, {10000, 100000}, {100000, 1000000},
    {512, 1024}, {2048, 4096}, {5000, 5500},  {20000, 300000}, {37, 38},
};
// The term queries again, each hit with the best fragment of its
// description marked.
constexpr char kHighlightClass[] = "highlight";
constexpr std::string_view kHighlightMembers = R"(,"highlight":{"style":"html","fields":["description"]})";

// The benchmark mapping with descriptions stored, which highlighting
// reads. No other class reads stored values, so their figures stay
// comparable with those of indexes without them.
std::string searchMapping() {
  boost::json::value mapping = boost::json::parse(kBenchMapping);
  mapping.at("default_mapping").at("properties").at(kField).at("fields").at(0).as_object()["store"] = true;
  return boost::json::serialize(mapping);
}

std::string jsonString(std::string_view text) { return boost::json::serialize(boost::json::string(text)); }

std::string match(std::string_view word) {
  return fmt::format(R"({{"match":{},"field":"{}"}})", jsonString(word), kField);
}

// The JSON query of one line of a class's file. Match queries analyse their
// text as query strings do, so both forms search for the same terms (a
// word of the set that the analyser drops as a stop word is dropped by both).
std::string queryJson(std::string_view kind, const std::vector<std::string>& words) {
  if (kind == "term") return match(words.at(0));
  if (kind == "and") return fmt::format(R"({{"conjuncts":[{},{}]}})", match(words.at(0)), match(words.at(1)));
  if (kind == "or") return fmt::format(R"({{"disjuncts":[{},{}],"min":1}})", match(words.at(0)), match(words.at(1)));
  if (kind == "prefix") return fmt::format(R"({{"prefix":{},"field":"{}"}})", jsonString(words.at(0)), kField);
  if (kind == "fuzzy") {
    return fmt::format(R"({{"term":{},"fuzziness":2,"field":"{}"}})", jsonString(words.at(0)), kField);
  }
  if (kind == "range") {
    return fmt::format(R"({{"min":{},"max":{},"field":"{}"}})", words.at(0), words.at(1), kNumberField);
  }
  return fmt::format(R"({{"match_phrase":{},"field":"{}"}})", jsonString(words.at(0) + " " + words.at(1)), kField);
}

// A word on the field in the query-string syntax, its special characters
// escaped. (A word starting with a digit would read as a number; the query
// set has none.)
std::string fieldWord(std::string_view word) {
  std::string out = fmt::format("{}:", kField);
  for (const char c : word) {
    if (std::string_view(R"x(+-=&|><!(){}[]^~*?:\/" )x").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// The query string of one line of a class's file.
std::string queryString(std::string_view kind, const std::vector<std::string>& words) {
  if (kind == "term") return fieldWord(words.at(0));
  if (kind == "and") return fmt::format("+{} +{}", fieldWord(words.at(0)), fieldWord(words.at(1)));
  if (kind == "or") return fmt::format("{} {}", fieldWord(words.at(0)), fieldWord(words.at(1)));
  if (kind == "prefix") return fieldWord(words.at(0)) + "*";
  if (kind == "fuzzy") return fieldWord(words.at(0)) + "~2";
  return fmt::format(R"({}:"{} {}")", kField, words.at(0), words.at(1));
}

// Runs of the facet query per round: enough for a stable median.
constexpr size_t kFacetRepeats = 20;

struct QueryClass {
  std::string name;
  std::vector<std::string> bodies;   // full search request bodies
  std::vector<std::string> strings;  // the query strings, in query-string mode
};

using Lines = std::vector<std::vector<std::string>>;

// The words of each line of `file`.txt.
Result<Lines> readLines(const fs::path& dir, std::string_view file) {
  const fs::path path = dir / fmt::format("{}.txt", file);
  std::ifstream in(path);
  if (!in) return Fail(fmt::format("cannot read {}", path.string()));
  Lines lines;
  for (std::string line; std::getline(in, line);) {
    std::istringstream split(line);
    std::vector<std::string> words;
    for (std::string w; split >> w;) words.push_back(w);
    if (!words.empty()) lines.push_back(std::move(words));
  }
  return lines;
}

// The queries of `kind` made from `lines`, as a class named `name`, each
// request with `members` (more request members, each with a leading comma)
// after its size.
void addClass(std::string_view kind, const Lines& lines, std::string_view name, std::string_view members,
              bool asQueryStrings, std::vector<QueryClass>& classes) {
  QueryClass& c = classes.emplace_back();
  c.name = name;
  for (const auto& words : lines) {
    if (!asQueryStrings) {
      c.bodies.push_back(fmt::format(R"({{"query":{},"size":10{}}})", queryJson(kind, words), members));
      continue;
    }
    c.strings.push_back(queryString(kind, words));
    c.bodies.push_back(fmt::format(R"({{"query":{{"query":{}}},"size":10{}}})",
                                   jsonString(c.strings.back()), members));
  }
}

// Every class, or those named in `only` (comma-separated).
Result<std::vector<QueryClass>> loadQueries(const fs::path& dir, bool asQueryStrings, std::string_view only = {}) {
  const auto wanted = [&](std::string_view name) {
    return only.empty() || fmt::format(",{},", only).find(fmt::format(",{},", name)) != std::string::npos;
  };
  std::vector<QueryClass> classes;
  for (const char* kind : {"term", "and", "or", "phrase", "prefix"}) {
    if (!wanted(kind)) continue;
    NIMBO_ASSIGN_OR_RETURN(const Lines lines, readLines(dir, kind));
    addClass(kind, lines, kind, "", asQueryStrings, classes);
  }
  NIMBO_ASSIGN_OR_RETURN(const Lines terms, readLines(dir, "term"));
  if (wanted(kHighlightClass)) addClass("term", terms, kHighlightClass, kHighlightMembers, asQueryStrings, classes);
  if (wanted("fuzzy")) {
    Lines words;
    for (const auto& line : terms) {
      if (line.at(0).size() >= 6 && words.size() < kFuzzyQueries) words.push_back(line);
    }
    addClass("fuzzy", words, "fuzzy", "", asQueryStrings, classes);
  }
  if (wanted("range") && !asQueryStrings) {
    Lines ranges;
    for (const auto& [min, max] : kSizeRanges) ranges.push_back({std::to_string(min), std::to_string(max)});
    addClass("range", ranges, "range", "", asQueryStrings, classes);
  }
  // A terms facet over every document, the cost of visiting each hit's doc
  // values. Facets are not query-string syntax, so only the JSON set has it.
  if (wanted("facet") && !asQueryStrings) {
    QueryClass& c = classes.emplace_back();
    c.name = "facet";
    c.bodies.assign(kFacetRepeats,
                    R"({"query":{"match_all":{}},"size":10,"facets":{"sections":{"field":"section","size":10}}})");
  }
  return classes;
}

// Median (to 0.1 µs: the fastest classes take tens of µs) and 99th
// percentile of the latencies, in milliseconds, and the
// rate of the whole run.
void report(std::string_view label, std::string_view name, std::vector<double>& ms, double queriesPerSecond,
            std::string_view note) {
  std::sort(ms.begin(), ms.end());
  const double median = ms[ms.size() / 2];
  const double p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  PrintRow(fmt::format("{} {}: median / p99 ms, queries/s", label, name),
           fmt::format("{:.4f} / {:.3f}, {:.0f}{}", median, p99, queriesPerSecond, note));
}

Status build(const Options& options) {
  NIMBO_ASSIGN_OR_RETURN(auto corpus, CorpusReader::Open(options.corpus));
  const fs::path path = options.dir / kIndexName;
  NIMBO_ASSIGN_OR_RETURN(auto index, CreateBenchIndex(path, true, searchMapping()));
  NIMBO_ASSIGN_OR_RETURN(const Indexed indexed, IndexCorpus(*index, corpus, 1000, options.limit));
  if (!WaitForMergingToSettle(*index, path / "store", std::chrono::seconds(3), std::chrono::minutes(5))) {
    return Fail("merging did not settle within five minutes");
  }
  PrintRow("search index: documents", fmt::format("{}", indexed.docs));
  PrintRow("search index: segment files", fmt::format("{}", SegmentFileCount(path / "store")));
  return index->Close();
}

std::string modeLabel(std::string_view label, const Options& options) {
  return options.queryString ? fmt::format("{}, query strings", label) : std::string(label);
}

// Parsing every query string of the set, timed over many repetitions: the
// per-set and per-query cost the query-string syntax adds to searching.
Status reportParseTime(const std::vector<QueryClass>& classes) {
  std::vector<std::string_view> strings;
  for (const auto& c : classes) strings.insert(strings.end(), c.strings.begin(), c.strings.end());
  constexpr int kRepetitions = 2000;
  const auto start = Clock::now();
  for (int i = 0; i < kRepetitions; ++i) {
    for (const auto text : strings) NIMBO_RETURN_IF_ERROR(search::ParseQueryString(text));
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  PrintRow(fmt::format("query-string parse of the query set ({} queries): µs per set, ns per query", strings.size()),
           fmt::format("{:.1f}, {:.0f}", seconds / kRepetitions * 1e6,
                       seconds / (double(kRepetitions) * strings.size()) * 1e9));
  return {};
}

Status inprocess(const Options& options) {
  NIMBO_ASSIGN_OR_RETURN(const auto classes, loadQueries(options.queries, options.queryString, options.only));
  if (options.queryString) NIMBO_RETURN_IF_ERROR(reportParseTime(classes));
  Config();  // registers the engines
  NIMBO_ASSIGN_OR_RETURN(auto index, IndexImpl::Open((options.dir / kIndexName).string(), {}));
  for (const auto& c : classes) {
    std::vector<boost::json::value> bodies;
    for (const auto& body : c.bodies) {
      NIMBO_ASSIGN_OR_RETURN(auto parsed, ParseJson(body));
      bodies.push_back(std::move(parsed));
    }
    std::vector<double> ms;
    uint64_t hits = 0;
    double seconds = 0;
    // One warm-up round maps the files in; the rounds after it count.
    for (int round = 0; round <= options.rounds; ++round) {
      uint64_t roundHits = 0;
      for (const auto& body : bodies) {
        const auto start = Clock::now();
        NIMBO_ASSIGN_OR_RETURN(auto request, SearchRequest::FromJson(body));
        NIMBO_ASSIGN_OR_RETURN(auto result, index->Search(request));
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        roundHits += result.Total;
        if (c.name == kHighlightClass && !result.Hits.empty() && result.Hits.front().Fragments.empty()) {
          return Fail("a highlighted hit without fragments: the index holds no stored descriptions; run with --rebuild");
        }
        if (round == 0) continue;
        ms.push_back(elapsed * 1e3);
        seconds += elapsed;
      }
      hits = roundHits;
    }
    report(modeLabel("in-process", options), c.name, ms, double(ms.size()) / seconds, fmt::format(" ({} hits per round)", hits));
  }
  return index->Close();
}

Status http(const Options& options) {
  NIMBO_ASSIGN_OR_RETURN(const auto classes, loadQueries(options.queries, options.queryString));
  const std::string target = fmt::format("/api/{}/_search", kIndexName);
  for (const auto& c : classes) {
    std::vector<std::vector<double>> perClient(options.clients);
    std::atomic<uint64_t> failures{0};
    std::string firstFailure;
    std::once_flag noted;
    const auto start = Clock::now();
    {
      std::vector<std::jthread> clients;
      for (int client = 0; client < options.clients; ++client) {
        clients.emplace_back([&, client] {
          e2e::HttpConnection connection(options.port);
          // Each client runs the whole set every round, starting at its own
          // offset so that the clients do not move in step.
          for (int round = 0; round <= options.rounds; ++round) {
            for (size_t k = 0; k < c.bodies.size(); ++k) {
              const auto& body = c.bodies[(k + client * 7) % c.bodies.size()];
              const auto begin = Clock::now();
              const e2e::HttpReply reply = connection.Request("POST", target, body);
              const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
              if (reply.status != 200) {
                failures.fetch_add(1);
                std::call_once(noted, [&] { firstFailure = fmt::format("{} {}", reply.status, reply.body); });
                if (reply.status == 0) return;
                continue;
              }
              if (round > 0) perClient[client].push_back(elapsed * 1e3);
            }
          }
        });
      }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (failures > 0) return Fail(fmt::format("{} searches failed, the first {}", failures.load(), firstFailure));
    std::vector<double> ms;
    for (auto& client : perClient) ms.insert(ms.end(), client.begin(), client.end());
    // The rate counts the warm-up round too, as it ran inside the window.
    const double rate = double(c.bodies.size()) * (options.rounds + 1) * options.clients / seconds;
    report(modeLabel(fmt::format("HTTP, {} client{}", options.clients, options.clients > 1 ? "s" : ""), options),
           c.name, ms, rate, "");
  }
  return {};
}

}  // namespace
}  // namespace nimbo::bench

int main(int argc, char** argv) {
  const auto options = nimbo::bench::parseOptions(argc, argv);
  if (!options) return nimbo::bench::ExitStatus(nimbo::Status(std::unexpected(options.error())));
  if (options->mode == "build") return nimbo::bench::ExitStatus(nimbo::bench::build(*options));
  if (options->mode == "inprocess") return nimbo::bench::ExitStatus(nimbo::bench::inprocess(*options));
  return nimbo::bench::ExitStatus(nimbo::bench::http(*options));
}
