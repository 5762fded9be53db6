// nimbo-explorer: serves the web interface and the REST API over the indexes
// in one data directory.

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "explorer/access_gate.h"
#include "explorer/api_keys.h"
#include "explorer/asset_tables.h"
#include "explorer/file_system.h"
#include "explorer/flag_set.h"
#include "explorer/http_server.h"
#include "explorer/open_indexes.h"
#include "explorer/process_vars.h"
#include "explorer/routes.h"
#include "explorer/stop_signals.h"
#include "nimbo/config.h"
#include "util/diagnostic_vars.h"
#include "util/file_io.h"
#include "util/log.h"

namespace {

using nimbo::explorer::FlagSet;

// Parsed by std::from_chars below like any value given on the command line; 268435456 is 256 <<
// 20, the same limit ServerOptions uses by default.
constexpr char kDefaultMaxBody[] = "268435456";

// The flag's directory when it names an existing one, else the embedded
// table; a flag naming no directory is ignored without a message.
std::unique_ptr<nimbo::explorer::FileSystem> chooseFiles(const std::string& dir, const char* what,
                                                         const nimbo::explorer::AssetTable& embedded) {
  // An empty flag and a path that is not an existing directory both fall through to the embedded
  // table.
  if (!dir.empty() && nimbo::IsDirectory(dir)) {
    nimbo::Logf("using {} resources from {}", what, dir);
    return nimbo::explorer::NewDirFileSystem(dir);
  }
  return nimbo::explorer::NewAssetFileSystem(embedded);
}

}  // namespace

int main(int argc, char** argv) {
  nimbo::explorer::BlockStopSignals();  // before any thread starts, so that all inherit it
  nimbo::Config();  // the library is initialised before the flags are read

  // A platform may pass argc 0, so the program name falls back to a fixed one and parsing starts
  // at the first element instead of the second.
  std::vector<std::string> args(argv, argv + argc);
  FlagSet flags(args.empty() ? "nimbo-explorer" : args[0]);
  flags.Define("addr", ":8095", "http listen address");
  flags.Define("dataDir", "data", "data directory");
  flags.Define("staticEtag", "", "optional static etag value.");
  flags.Define("static", "", "optional path to static directory for web resources");
  flags.Define("staticNimboMapping", "", "optional path to static-nimbo-mapping directory for web resources");
  flags.Define("maxBodyBytes", kDefaultMaxBody, "largest request body accepted, in bytes");
  flags.Define("tokenMapDir", "",
               "directory in which token maps of index mappings may name word-list files; empty refuses such files");
  // Keys are never flag values: the command line is published under
  // /debug/vars. The flag names a file; the environment may add keys too.
  flags.Define("keysFile", "",
               "file of API keys, one \"admin KEY\" or \"search KEY\" per line, private to its owner; "
               "NIMBO_ADMIN_KEY and NIMBO_SEARCH_KEY add keys from the environment");
  flags.Define("tlsCert", "", "PEM certificate chain file; with -tlsKey, serve HTTPS instead of HTTP");
  flags.Define("tlsKey", "", "PEM private key file of -tlsCert");
  const auto parsed = flags.Parse({args.begin() + (args.empty() ? 0 : 1), args.end()});
  // Asking for help is not an error: the usage goes to stderr and the exit status is 0.
  if (parsed.outcome == FlagSet::Outcome::kHelp) {
    std::fputs(flags.Usage().c_str(), stderr);
    return 0;
  }
  uint64_t maxBody = 0;
  const std::string& maxBodyText = flags.Get("maxBodyBytes");
  // The value must be digits only and fit in 64 bits: "1e6" stops at 'e' so ptr is short of the
  // end, "-5" and an overflowing count set conv.ec, and each gives the message below.
  const auto conv = std::from_chars(maxBodyText.data(), maxBodyText.data() + maxBodyText.size(), maxBody);
  std::string flagError = parsed.error;
  // Only the first flag problem is reported, and an error from Parse comes before the checks made
  // here.
  if (flagError.empty() && (conv.ec != std::errc() || conv.ptr != maxBodyText.data() + maxBodyText.size())) {
    flagError = "invalid value \"" + maxBodyText + "\" for flag -maxBodyBytes: not a byte count";
  }
  // HttpServer::Listen makes the same check, but catching it here names the flags and exits with
  // status 2 before any index is opened.
  if (flagError.empty() && flags.Get("tlsCert").empty() != flags.Get("tlsKey").empty()) {
    flagError = "flags -tlsCert and -tlsKey must be given together";
  }
  if (!flagError.empty()) {
    std::fputs((flagError + "\n" + flags.Usage()).c_str(), stderr);
    // Status 2 is kept for command-line mistakes; failures while starting up return 1.
    return 2;
  }
  nimbo::explorer::PublishProcessVars(args);
  nimbo::Config().TokenMapDirectory = flags.Get("tokenMapDir");

  // A key file that cannot be loaded stops the program before anything is served.
  auto keys = nimbo::explorer::ApiKeys::Load(flags.Get("keysFile"), [](const char* name) { return std::getenv(name); });
  if (!keys) {
    nimbo::Logf("{}", keys.error().message());
    return 1;
  }
  if (!keys->empty()) nimbo::Logf("API keys configured: /api and /debug/vars need a key");

  const std::string& dataDir = flags.Get("dataDir");
  // Only an unreadable data directory fails here; a subdirectory that does not open as an index is
  // logged and skipped.
  if (auto opened = nimbo::explorer::OpenIndexes(dataDir); !opened) {
    nimbo::Logf("error reading data dir: {}", opened.error().message());
    return 1;
  }

  nimbo::explorer::RouteOptions routeOptions;
  routeOptions.dataDir = dataDir;
  routeOptions.staticEtag = flags.Get("staticEtag");
  routeOptions.mappingFiles = chooseFiles(flags.Get("staticNimboMapping"), "static-nimbo-mapping",
                                          nimbo::explorer::MappingEditorAssets());
  routeOptions.staticFiles = chooseFiles(flags.Get("static"), "static", nimbo::explorer::StaticAssets());
  const auto router = nimbo::explorer::NewExplorerRouter(std::move(routeOptions));

  // The handler holds router and keys by reference; both are declared before server, so they
  // outlive it and every handler it runs.
  auto handler = [&router, &keys](nimbo::http::Request& req, nimbo::http::Response& resp) {
    // When admission is refused the handler returns at once, and the answer is whatever
    // AdmitRequest left in resp.
    const auto granted = nimbo::explorer::AdmitRequest(*keys, req, resp);
    if (!granted) return;
    // Served only after admission and only on an exact path match, outside the router.
    if (req.path == "/debug/vars") {
      resp.headers.Set("Content-Type", "application/json; charset=utf-8");
      resp.body = nimbo::RenderVars();
      return;
    }
    router->Serve(req, resp, *granted);
  };

  nimbo::explorer::ServerOptions serverOptions;
  serverOptions.address = flags.Get("addr");
  serverOptions.maxBodyBytes = maxBody;
  serverOptions.tlsCertFile = flags.Get("tlsCert");
  serverOptions.tlsKeyFile = flags.Get("tlsKey");
  auto server = nimbo::explorer::HttpServer::Listen(serverOptions, handler);
  if (!server) {
    nimbo::Logf("{}", server.error().message());
    // Indexes opened above are closed on this failure path too.
    nimbo::explorer::CloseIndexes();
    return 1;
  }
  // The address is logged as given, so ":0" is logged as it stands; the port the system chose is
  // not shown.
  nimbo::Logf("Listening on {}", serverOptions.address);
  nimbo::explorer::WatchStopSignals([&server] { (*server)->Stop(); });
  // Returns once stopped, after the requests being handled have finished.
  (*server)->Run();
  // Run has returned, so no handler can still be using an index when they are closed.
  nimbo::Logf("closing indexes");
  nimbo::explorer::CloseIndexes();
  nimbo::Logf("stopped");
  return 0;
}
