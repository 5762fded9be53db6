// Access control and HTTPS through the explorer program: keys from the
// environment and from a keys file, the right each route needs, and TLS with
// a certificate made by the test.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>

#include "explorer_process.h"
#include "http_client.h"

namespace nimbo::e2e {
namespace {

// All four keys contain "Secret", so the extra search in expectNoKey also catches a key that is
// shown only in part, as long as that word remains.
constexpr char kAdminKey[] = "adm-7f3a9c-Secret";
constexpr char kSearchKey[] = "srch-51be02-Secret";
constexpr char kFileAdminKey[] = "file-adm-e81d-Secret";
constexpr char kFileSearchKey[] = "file-srch-4c07-Secret";

// Headers for a request authenticated with key as a bearer token.
std::map<std::string, std::string> bearer(const std::string& key) { return {{"Authorization", "Bearer " + key}}; }

std::string writeFile(const std::string& path, const std::string& text, unsigned mode) {
  // The temporary stream flushes and closes at the end of this statement, before chmod. It
  // truncates any earlier file, so the keys-file permission check sees exactly mode.
  std::ofstream(path, std::ios::trunc) << text;
  ::chmod(path.c_str(), mode);
  return path;
}

// Every key the tests configure appears nowhere in `text`.
void expectNoKey(const std::string& text, const std::string& where) {
  for (const char* key : {kAdminKey, kSearchKey, kFileAdminKey, kFileSearchKey}) {
    EXPECT_EQ(text.find(key), std::string::npos) << where << " shows a key";
  }
  // Also searches for the word shared by the keys.
  EXPECT_EQ(text.find("Secret"), std::string::npos) << where << " shows a key";
}

// kPublic routes need no key, kRead routes accept the search or the admin key, and kAdmin routes
// accept only the admin key.
enum class Need { kPublic, kRead, kAdmin };

// Each route of the program with the right it needs. A new route belongs
// here as well as beside its definition.
struct RouteCase {
  const char* method;
  const char* target;
  const char* body;
  Need need;
};
// Order matters. doc1 is put before it is read, and the admin pass on PUT /api/made is what the
// check after the loop looks for.
constexpr RouteCase kRoutes[] = {
    {"GET", "/api", "", Need::kRead},
    {"PUT", "/api/made", "", Need::kAdmin},
    {"GET", "/api/books", "", Need::kRead},
    {"DELETE", "/api/gone", "", Need::kAdmin},
    {"PUT", "/api/books/doc1", R"({"title":"dune"})", Need::kAdmin},
    {"GET", "/api/books/_count", "", Need::kRead},
    {"GET", "/api/books/_fields", "", Need::kRead},
    {"GET", "/api/books/doc1", "", Need::kRead},
    {"DELETE", "/api/books/doc2", "", Need::kAdmin},
    {"POST", "/api/books/_search", R"({"query":{"match_all":{}}})", Need::kRead},
    {"POST", "/api/books/_bulk", "", Need::kAdmin},
    {"GET", "/api/books/doc1/_debug", "", Need::kRead},
    {"POST", "/api/_aliases", R"({"alias":"shelf","add":["books"]})", Need::kAdmin},
    {"POST", "/api/_analyzerNames", "", Need::kRead},
    {"POST", "/api/_datetimeParserNames", "", Need::kRead},
    {"POST", "/api/_charFilterNames", "", Need::kRead},
    {"GET", "/api/_charFilterTypes", "", Need::kRead},
    {"POST", "/api/_tokenizerNames", "", Need::kRead},
    {"GET", "/api/_tokenizerTypes", "", Need::kRead},
    {"POST", "/api/_tokenFilterNames", "", Need::kRead},
    {"GET", "/api/_tokenFilterTypes", "", Need::kRead},
    {"POST", "/api/_tokenMapNames", "", Need::kRead},
    {"POST", "/api/_analyze", R"({"analyzer":"standard","text":"a b"})", Need::kRead},
    {"POST", "/api/_validateMapping", "", Need::kRead},
    {"GET", "/api/books/a/b/c", "", Need::kRead},  // no such route: 404 once admitted
    {"GET", "/debug/vars", "", Need::kRead},
    {"GET", "/", "", Need::kPublic},
    {"GET", "/static/", "", Need::kPublic},
    {"GET", "/static/js/app.js", "", Need::kPublic},
    {"GET", "/template/partials/monitor.html", "", Need::kPublic},
    {"GET", "/indexes/books", "", Need::kPublic},
    {"GET", "/static-nimbo-mapping/js/mapping/", "", Need::kPublic},
};

TEST(AccessTest, EveryRouteAnswersByTheRightOfItsKey) {
  TempDir data;
  // The keys reach the child process through its environment.
  ExplorerProcess explorer({"-dataDir", data.path()}, true,
                           {std::string("NIMBO_ADMIN_KEY=") + kAdminKey, std::string("NIMBO_SEARCH_KEY=") + kSearchKey});
  ASSERT_TRUE(explorer.Running()) << explorer.Stderr();
  // Creates the books index that the routes under /api/books work on.
  ASSERT_EQ(Fetch(explorer.port(), "PUT", "/api/books", "", bearer(kAdminKey)).status, 200);

  // kWrong is the admin key with one extra character, so only an exact match may admit a key.
  enum class Key { kNone, kWrong, kSearch, kAdmin };
  for (const auto& route : kRoutes) {
    // The admin key comes last: its calls change the index the others use.
    for (const Key key : {Key::kNone, Key::kWrong, Key::kSearch, Key::kAdmin}) {
      std::map<std::string, std::string> headers;
      if (key == Key::kWrong) headers = bearer(std::string(kAdminKey) + "x");
      if (key == Key::kSearch) headers = bearer(kSearchKey);
      if (key == Key::kAdmin) headers = bearer(kAdminKey);
      const auto reply = Fetch(explorer.port(), route.method, route.target, route.body, headers);
      // The message names the key by its enum number, never by its text.
      const std::string what = std::string(route.method) + " " + route.target + " with key #" +
                               std::to_string(static_cast<int>(key));
      const bool known = key == Key::kSearch || key == Key::kAdmin;
      // A non-public route without a known key is refused with 401, a Bearer challenge and a
      // plain-text body, and this includes the unknown route.
      if (route.need != Need::kPublic && !known) {
        EXPECT_EQ(reply.status, 401) << what;
        EXPECT_EQ(reply.Header("www-authenticate"), "Bearer") << what;
        EXPECT_EQ(reply.Header("content-type"), "text/plain; charset=utf-8") << what;
      } else if (route.need == Need::kAdmin && key == Key::kSearch) {
        EXPECT_EQ(reply.status, 403) << what;
        EXPECT_EQ(reply.body, "this key may only read and search\n") << what;
      } else {
        // Any other status passes, including 404 and 400. 0 means that no answer came back at all.
        EXPECT_NE(reply.status, 401) << what;
        EXPECT_NE(reply.status, 403) << what;
        EXPECT_NE(reply.status, 0) << what;
      }
    }
  }
  // What the admin key did took effect; what the search key tried did not.
  auto list = Fetch(explorer.port(), "GET", "/api", "", bearer(kSearchKey));
  EXPECT_EQ(list.status, 200);
  // Only the admin pass could have created "made", so its presence proves the admin call took
  // effect.
  EXPECT_NE(list.body.find("\"made\""), std::string::npos) << list.body;
  auto doc = Fetch(explorer.port(), "GET", "/api/books/doc1", "", bearer(kSearchKey));
  EXPECT_EQ(doc.status, 200);
  // doc1 still holds the title put by the admin key.
  EXPECT_NE(doc.body.find("dune"), std::string::npos);
}

TEST(AccessTest, KeysFromFileAndEnvironmentTogetherAndNoneShown) {
  TempDir data;
  TempDir conf;
  // The file has a comment line and a blank line, which have to be skipped, and mode 0600 allows
  // only its owner.
  const std::string keysFile =
      writeFile(conf.path() + "/keys",
                std::string("# the operators\nadmin ") + kFileAdminKey + "\n\nsearch " + kFileSearchKey + "\n", 0600);
  // Search keys come from both the environment and the file, so the two sources must be merged.
  ExplorerProcess explorer({"-dataDir", data.path(), "-keysFile", keysFile}, true,
                           {std::string("NIMBO_SEARCH_KEY=") + kSearchKey});
  ASSERT_TRUE(explorer.Running()) << explorer.Stderr();
  const int port = explorer.port();
  EXPECT_EQ(Fetch(port, "PUT", "/api/books", "", bearer(kFileAdminKey)).status, 200);
  // A search key from the file may read but not write.
  EXPECT_EQ(Fetch(port, "PUT", "/api/books/1", "{}", bearer(kFileSearchKey)).status, 403);
  EXPECT_EQ(Fetch(port, "PUT", "/api/books/1", "{}", bearer(kSearchKey)).status, 403);
  // Search keys from both sources read.
  EXPECT_EQ(Fetch(port, "GET", "/api/books/_count", "", bearer(kSearchKey)).status, 200);
  EXPECT_EQ(Fetch(port, "GET", "/api/books/_count", "", bearer(kFileSearchKey)).status, 200);
  // The admin key of the environment is not set: no key is admin by chance.
  EXPECT_EQ(Fetch(port, "GET", "/api", "", bearer(kAdminKey)).status, 401);
  // Failures that get logged, with keys in their requests.
  EXPECT_EQ(Fetch(port, "PUT", "/api/books/2", "not json", bearer(kFileAdminKey)).status, 400);
  EXPECT_EQ(Fetch(port, "POST", "/api/books/_search", "{", bearer(kFileSearchKey)).status, 400);

  // The admin key from the file opens the debug page, whose command line has to show the keys
  // file's path but no key.
  auto vars = Fetch(port, "GET", "/debug/vars", "", bearer(kFileAdminKey));
  ASSERT_EQ(vars.status, 200);
  EXPECT_NE(vars.body.find("\"cmdline\""), std::string::npos);
  EXPECT_NE(vars.body.find(keysFile), std::string::npos);  // the file's name, never its content
  expectNoKey(vars.body, "/debug/vars");
  // SIGTERM stops the server, so its whole log can be read.
  explorer.Kill(SIGTERM);
  const std::string log = explorer.Stderr();
  // The start is logged without any key.
  EXPECT_NE(log.find("API keys configured"), std::string::npos) << log;
  expectNoKey(log, "the log");
}

TEST(AccessTest, UnsafeOrBrokenKeysFilesStopTheStart) {
  TempDir data;
  TempDir conf;
  // The file text and mode for one failed start, with the part of the message that must appear in
  // the log.
  struct Case {
    std::string text;
    unsigned mode;
    std::string message;
  } cases[] = {
      {std::string("admin ") + kFileAdminKey + "\n", 0644, "may be read or written by group or others (mode 0644)"},
      {std::string("admin ") + kFileAdminKey + "\n", 0660, "(mode 0660)"},
      {std::string("admin\n"), 0600, "line 1: expected \"admin KEY\" or \"search KEY\""},
      {std::string("admin ") + kFileAdminKey + " " + kFileSearchKey + "\n", 0600, "line 1: expected"},
  };
  // Each case rewrites the same path. The server has to exit with status 1 and name the file and
  // the problem without echoing the key.
  for (const auto& c : cases) {
    const std::string keysFile = writeFile(conf.path() + "/keys", c.text, c.mode);
    ExplorerProcess explorer({"-dataDir", data.path(), "-keysFile", keysFile});
    EXPECT_EQ(explorer.Wait(), 1) << c.text;
    const std::string log = explorer.Stderr();
    EXPECT_NE(log.find("keys file " + keysFile), std::string::npos) << log;
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    expectNoKey(log, "the refusal");
  }
}

// --- HTTPS -----------------------------------------------------------------

template <typename T, void (*Free)(T*)>
struct Freer {
  // Adapts an OpenSSL free function to unique_ptr's deleter, so each handle is freed once when its
  // owner goes.
  void operator()(T* p) const { Free(p); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using X509Ptr = std::unique_ptr<X509, Freer<X509, X509_free>>;
using SslCtxPtr = std::unique_ptr<SSL_CTX, Freer<SSL_CTX, SSL_CTX_free>>;
using SslPtr = std::unique_ptr<SSL, Freer<SSL, SSL_free>>;

// A self-signed certificate for 127.0.0.1, valid for an hour.
X509Ptr selfSigned(EVP_PKEY* key) {
  X509Ptr cert(X509_new());
  // Version value 2 selects X.509 v3, which the extension added below requires.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  // notBefore is set a minute in the past so small clock differences do not fail verification.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                             0);
  // The issuer equals the subject, so the certificate is self-signed.
  X509_set_issuer_name(cert.get(), name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The same certificate serves as both issuer and subject for building the extension.
  X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
  // The subject alternative name carries the loopback IP that fetchTls checks the peer against.
  X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1");
  X509_add_ext(cert.get(), san, -1);
  X509_EXTENSION_free(san);
  // Signed with the certificate's own key, so the file serves as its own trust anchor in fetchTls.
  X509_sign(cert.get(), key, EVP_sha256());
  return cert;
}

// Writes whichever of cert and key is given, so one helper makes both files. The key is written
// unencrypted.
void writePem(const std::string& path, X509* cert, EVP_PKEY* key) {
  FILE* out = std::fopen(path.c_str(), "w");
  // ASSERT_NE in a void function returns early on failure, so nothing is written in that case.
  ASSERT_NE(out, nullptr);
  if (cert != nullptr) PEM_write_X509(out, cert);
  if (key != nullptr) PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(out);
}

int connectLoopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // On failure the socket is closed and -1 is returned, which fetchTls treats as no answer.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// One HTTPS request that trusts only `caFile` and checks that the peer is
// 127.0.0.1; nullopt when the handshake fails. The raw answer otherwise.
std::optional<std::string> fetchTls(int port, const std::string& caFile, const std::string& request,
                                    int maxVersion = 0) {
  SslCtxPtr ctx(SSL_CTX_new(TLS_client_method()));
  // SSL_VERIFY_PEER makes the handshake fail unless the server's certificate verifies against
  // caFile.
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
  if (SSL_CTX_load_verify_locations(ctx.get(), caFile.c_str(), nullptr) != 1) return std::nullopt;
  if (maxVersion != 0) {
    SSL_CTX_set_security_level(ctx.get(), 0);  // let the client offer old versions
    // 0 removes the lower bound on the protocol version.
    SSL_CTX_set_min_proto_version(ctx.get(), 0);
    SSL_CTX_set_max_proto_version(ctx.get(), maxVersion);
  }
  SslPtr ssl(SSL_new(ctx.get()));
  X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl.get()), "127.0.0.1");
  const int fd = connectLoopback(port);
  if (fd < 0) return std::nullopt;
  SSL_set_fd(ssl.get(), fd);
  std::optional<std::string> answer;
  // An answer, even an empty one, means that both the handshake and the write succeeded.
  if (SSL_connect(ssl.get()) == 1 && SSL_write(ssl.get(), request.data(), static_cast<int>(request.size())) > 0) {
    answer.emplace();
    char buffer[4096];
    // Reads until the server closes, which relies on the request asking for Connection: close.
    for (int n; (n = SSL_read(ssl.get(), buffer, sizeof buffer)) > 0;) answer->append(buffer, static_cast<size_t>(n));
  }
  // Clears this thread's OpenSSL error queue so that a failed handshake leaves nothing behind for
  // later calls.
  ERR_clear_error();
  ::close(fd);
  return answer;
}

class TlsTest : public ::testing::Test {
 protected:
  // key_ is declared before cert_, so it already exists when selfSigned signs with it. otherKey_
  // is a second key that does not match the certificate.
  TlsTest() : key_(EVP_EC_gen("P-256")), otherKey_(EVP_EC_gen("P-256")), cert_(selfSigned(key_.get())) {
    certFile_ = conf_.path() + "/cert.pem";
    keyFile_ = conf_.path() + "/key.pem";
    writePem(certFile_, cert_.get(), nullptr);
    writePem(keyFile_, nullptr, key_.get());
  }

  TempDir data_;
  TempDir conf_;
  PkeyPtr key_;
  PkeyPtr otherKey_;
  X509Ptr cert_;
  std::string certFile_;
  std::string keyFile_;
};

TEST_F(TlsTest, ServesHttpsWithKeysOverASelfSignedCertificate) {
  ExplorerProcess explorer({"-dataDir", data_.path(), "-tlsCert", certFile_, "-tlsKey", keyFile_}, true,
                           {std::string("NIMBO_ADMIN_KEY=") + kAdminKey});
  ASSERT_TRUE(explorer.Running()) << explorer.Stderr();
  const int port = explorer.port();
  // Adds Host, Connection: close and Content-Length to the request line and headers. The close
  // lets the read loop in fetchTls end.
  auto request = [](const std::string& head, const std::string& body = "") {
    return head + "\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
  };

  const auto created = fetchTls(port, certFile_,
                                request("PUT /api/books HTTP/1.1\r\nAuthorization: Bearer " + std::string(kAdminKey)));
  ASSERT_TRUE(created) << explorer.Stderr();
  // The admin key from the environment creates the index over TLS.
  EXPECT_TRUE(created->starts_with("HTTP/1.1 200 OK\r\n")) << *created;
  EXPECT_NE(created->find("{\"status\":\"ok\"}"), std::string::npos) << *created;

  const auto listed = fetchTls(port, certFile_,
                               request("GET /api HTTP/1.1\r\nAuthorization: Bearer " + std::string(kAdminKey)));
  ASSERT_TRUE(listed);
  EXPECT_NE(listed->find("\"indexes\":[\"books\"]"), std::string::npos) << *listed;

  // With no Authorization header, the request still gets 401 and the Bearer challenge over TLS.
  const auto refused = fetchTls(port, certFile_, request("GET /api HTTP/1.1"));
  ASSERT_TRUE(refused);
  EXPECT_TRUE(refused->starts_with("HTTP/1.1 401 ")) << *refused;
  EXPECT_NE(refused->find("WWW-Authenticate: Bearer\r\n"), std::string::npos) << *refused;

  // The interface stays public over HTTPS too.
  const auto page = fetchTls(port, certFile_, request("GET /static/ HTTP/1.1"));
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->starts_with("HTTP/1.1 200 OK\r\n")) << page->substr(0, 200);

  // TLS 1.1 and older are refused, and plain HTTP gets no answer.
  EXPECT_FALSE(fetchTls(port, certFile_, request("GET /static/ HTTP/1.1"), TLS1_1_VERSION));
  // A plain HTTP request to the TLS port yields status 0, meaning no answer was parsed.
  EXPECT_EQ(Fetch(port, "GET", "/static/").status, 0);
  // The server goes on after both.
  EXPECT_TRUE(fetchTls(port, certFile_, request("GET /static/ HTTP/1.1")));
}

TEST_F(TlsTest, UnusableCertificateOrKeyStopsTheStart) {
  // A file that holds no PEM content, used both as a certificate and as a key.
  const std::string garbage = writeFile(conf_.path() + "/garbage.pem", "not a certificate\n", 0600);
  const std::string otherKeyFile = conf_.path() + "/other.pem";
  // A valid key that does not match cert_.
  writePem(otherKeyFile, nullptr, otherKey_.get());
  struct Case {
    std::vector<std::string> flags;
    int status;
    std::string message;
  } cases[] = {
      {{"-tlsCert", garbage, "-tlsKey", keyFile_}, 1, "tls certificate " + garbage + ": "},
      {{"-tlsCert", conf_.path() + "/absent.pem", "-tlsKey", keyFile_}, 1, "tls certificate " + conf_.path()},
      {{"-tlsCert", certFile_, "-tlsKey", garbage}, 1, "tls key " + garbage + ": "},
      {{"-tlsCert", certFile_, "-tlsKey", otherKeyFile}, 1, "tls key " + otherKeyFile},
      {{"-tlsCert", certFile_}, 2, "flags -tlsCert and -tlsKey must be given together"},
      {{"-tlsKey", keyFile_}, 2, "flags -tlsCert and -tlsKey must be given together"},
  };
  // Each case adds its flags after the data directory. Files that are missing, unreadable or
  // mismatched exit with 1, a flag given without its partner exits with 2, and the log names the
  // file or the flags.
  for (auto& c : cases) {
    std::vector<std::string> flags{"-dataDir", data_.path()};
    flags.insert(flags.end(), c.flags.begin(), c.flags.end());
    ExplorerProcess explorer(flags);
    EXPECT_EQ(explorer.Wait(), c.status) << c.message;
    EXPECT_NE(explorer.Stderr().find(c.message), std::string::npos) << explorer.Stderr();
  }
}

}  // namespace
}  // namespace nimbo::e2e
