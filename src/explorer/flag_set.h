#pragma once
// Command-line flags in the usual single-program form: "-name=value",
// "-name value", either with one or two dashes; "--" or the first
// non-flag argument ends the flags. Every flag holds a string; a boolean
// flag holds "true" or "false" and takes no separate argument ("-create",
// "-create=false").

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace nimbo::explorer {

class FlagSet {
 public:
  explicit FlagSet(std::string program) : program_(std::move(program)) {}

  // Defines a flag; its value starts as `defaultValue`.
  void Define(std::string name, std::string defaultValue, std::string help);
  // Defines a boolean flag; it starts as "false".
  void DefineBool(std::string name, std::string help);

  enum class Outcome { kOk, kHelp, kError };
  struct ParseResult {
    Outcome outcome = Outcome::kOk;
    std::string error;  // for kError: "flag provided but not defined: -x"
  };
  ParseResult Parse(const std::vector<std::string>& args);

  const std::string& Get(std::string_view name) const;
  bool GetBool(std::string_view name) const { return Get(name) == "true"; }
  // "Usage of <program>:" and every flag in name order with its help text
  // and non-empty default.
  std::string Usage() const;
  // Arguments left after the flags.
  const std::vector<std::string>& Args() const { return rest_; }

 private:
  struct Flag {
    std::string value;
    std::string defaultValue;
    std::string help;
    bool isBool = false;
  };
  std::string program_;
  std::map<std::string, Flag, std::less<>> flags_;
  std::vector<std::string> rest_;
};

}  // namespace nimbo::explorer
