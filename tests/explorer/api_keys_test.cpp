// Keys from a keys file and the environment, and the check that admits
// requests by them.

#include "explorer/api_keys.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "explorer/access_gate.h"

namespace nimbo::explorer {
namespace {

constexpr const char* kAdminKey = "adm-Secret-0001";
constexpr const char* kSearchKey = "srch-Secret-0002";

class ApiKeysTest : public ::testing::Test {
 protected:
  ApiKeysTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nimbo-keys-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
  }
  ~ApiKeysTest() override { std::filesystem::remove_all(dir_); }

  std::string writeKeys(const std::string& text, unsigned mode = 0600) {
    const std::string path = dir_ + "/keys";
    std::ofstream(path, std::ios::trunc) << text;
    ::chmod(path.c_str(), mode);
    return path;
  }

  static Result<ApiKeys> load(const std::string& file, std::map<std::string, std::string> env = {}) {
    return ApiKeys::Load(file, [env = std::move(env)](const char* name) -> const char* {
      auto it = env.find(name);
      return it == env.end() ? nullptr : it->second.c_str();
    });
  }

  std::string dir_;
};

TEST_F(ApiKeysTest, FileAndEnvironmentKeysGrantTheirRights) {
  const std::string file = writeKeys(std::string("# operators\r\n\n  admin   ") + kAdminKey + "  \r\n" +
                                     "\t# old key retired\nsearch\t" + kSearchKey + "\n");
  auto keys = load(file, {{"NIMBO_ADMIN_KEY", "env-admin"}, {"NIMBO_SEARCH_KEY", "env-search"}});
  ASSERT_TRUE(keys) << keys.error().message();
  struct Case {
    std::string presented;
    Right right;
  } cases[] = {
      {kAdminKey, Right::kAdmin},
      {kSearchKey, Right::kRead},
      {"env-admin", Right::kAdmin},
      {"env-search", Right::kRead},
      {"", Right::kPublic},
      {"adm-Secret-000", Right::kPublic},    // a prefix
      {"adm-Secret-00011", Right::kPublic},  // an extension
      {"ADM-SECRET-0001", Right::kPublic},   // keys are case-sensitive
      {"admin", Right::kPublic},
  };
  for (const auto& c : cases) EXPECT_EQ(keys->Grant(c.presented), c.right) << c.presented;

  // Environment alone, an empty variable counting as unset.
  auto envOnly = load("", {{"NIMBO_SEARCH_KEY", "env-search"}, {"NIMBO_ADMIN_KEY", ""}});
  ASSERT_TRUE(envOnly) << envOnly.error().message();
  EXPECT_EQ(envOnly->Grant("env-search"), Right::kRead);
  EXPECT_EQ(envOnly->Grant(""), Right::kPublic);
  auto none = load("");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST_F(ApiKeysTest, RefusedFilesSayWhyAndNeverShowAKey) {
  const std::string key = kAdminKey;
  struct Case {
    std::string text;
    unsigned mode;
    std::string message;
  } cases[] = {
      {"admin " + key + "\n", 0644, "may be read or written by group or others (mode 0644); make it private"},
      {"admin " + key + "\n", 0640, "(mode 0640)"},
      {"admin " + key + "\n", 0602, "(mode 0602)"},
      {"# none\n\n", 0600, "holds no key"},
      {"", 0600, "holds no key"},
      {"\nadmin\n", 0600, "line 2: expected \"admin KEY\" or \"search KEY\""},
      {"#\nroot " + key + "\n", 0600, "line 2: expected \"admin KEY\" or \"search KEY\""},
      {"admin " + key + " trailing\n", 0600, "line 1: expected"},
      {"admin " + key + " # inline\n", 0600, "line 1: expected"},
      {"Admin " + key + "\n", 0600, "line 1: expected"},
      {"search a\x01" + key + "\n", 0600, "line 1: a key must be printable ASCII without blanks"},
      {"search " + key + "\xc3\xa9\n", 0600, "line 1: a key must be printable ASCII"},
      {"admin " + key + "\n\n\nsearch " + key + "\n", 0600, "line 4: this key is already configured"},
  };
  for (const auto& c : cases) {
    auto keys = load(writeKeys(c.text, c.mode));
    ASSERT_FALSE(keys) << c.text;
    EXPECT_NE(keys.error().message().find(c.message), std::string::npos) << keys.error().message();
    EXPECT_NE(keys.error().message().find(dir_ + "/keys"), std::string::npos) << keys.error().message();
    EXPECT_EQ(keys.error().message().find("Secret"), std::string::npos) << keys.error().message();
  }

  auto missing = load(dir_ + "/absent");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "cannot read keys file " + dir_ + "/absent: No such file or directory");
  if (::geteuid() != 0) {  // root reads any file
    auto unreadable = load(writeKeys("admin " + key + "\n", 0200));
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(unreadable.error().message(), "cannot read keys file " + dir_ + "/keys: Permission denied");
  }
  auto directory = load(dir_);
  ASSERT_FALSE(directory);
  EXPECT_NE(directory.error().message().find("not a regular file"), std::string::npos);

  auto badEnv = load("", {{"NIMBO_SEARCH_KEY", "two words"}});
  ASSERT_FALSE(badEnv);
  EXPECT_EQ(badEnv.error().message(), "NIMBO_SEARCH_KEY: a key must be printable ASCII without blanks");
  auto sameInFileAndEnv = load(writeKeys("search " + key + "\n"), {{"NIMBO_ADMIN_KEY", key}});
  ASSERT_FALSE(sameInFileAndEnv);
  EXPECT_EQ(sameInFileAndEnv.error().message(), "NIMBO_ADMIN_KEY: this key is already configured");
}

TEST_F(ApiKeysTest, GateAdmitsByBearerKeyOnlyWhereKeysAreNeeded) {
  auto keys = load("", {{"NIMBO_ADMIN_KEY", kAdminKey}, {"NIMBO_SEARCH_KEY", kSearchKey}});
  ASSERT_TRUE(keys);
  const std::string admin = kAdminKey;
  const std::string search = kSearchKey;
  struct Case {
    std::string path;
    std::string authorization;  // empty: no header
    std::optional<Right> granted;  // nullopt: answered 401
  } cases[] = {
      {"/api", "", std::nullopt},
      {"/api", "Bearer " + admin, Right::kAdmin},
      {"/api/books/_search", "Bearer " + search, Right::kRead},
      {"/api/books", "bearer " + search, Right::kRead},  // the scheme is case-insensitive
      {"/api/books", "BEARER   " + admin + " ", Right::kAdmin},
      {"/api/books", "Bearer wrong", std::nullopt},
      {"/api/books", "Bearer " + admin + "x", std::nullopt},
      {"/api/books", "Bearer", std::nullopt},
      {"/api/books", "Bearer ", std::nullopt},
      {"/api/books", "Basic " + admin, std::nullopt},
      {"/api/books", "Bearer" + admin, std::nullopt},
      {"/api/", "", std::nullopt},
      {"/debug/vars", "", std::nullopt},
      {"/debug/vars", "Bearer " + search, Right::kRead},
      // Elsewhere the request goes on with what its key carries; the
      // routes there are public.
      {"/static/index.html", "", Right::kPublic},
      {"/", "Bearer wrong", Right::kPublic},
      {"/apis", "", Right::kPublic},
      {"/static/../api", "", Right::kPublic},  // redirected by the router, then checked
  };
  for (const auto& c : cases) {
    http::Request req;
    req.method = "GET";
    req.path = c.path;
    if (!c.authorization.empty()) req.headers.Add("Authorization", c.authorization);
    http::Response resp;
    EXPECT_EQ(AdmitRequest(*keys, req, resp), c.granted) << c.path << " " << c.authorization;
    if (c.granted) {
      EXPECT_EQ(resp.status, 200) << c.path;  // untouched
      continue;
    }
    EXPECT_EQ(resp.status, 401) << c.path << " " << c.authorization;
    EXPECT_EQ(resp.headers.Get("WWW-Authenticate"), "Bearer");
    EXPECT_EQ(resp.headers.Get("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(resp.body.find("Secret"), std::string::npos);
  }

  // No keys configured: everything is allowed, as without access control.
  http::Request req;
  req.path = "/api/_aliases";
  http::Response resp;
  EXPECT_EQ(AdmitRequest(ApiKeys(), req, resp), Right::kAdmin);
}

}  // namespace
}  // namespace nimbo::explorer
