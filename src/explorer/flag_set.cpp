/*
 * Keeps flags in a name-ordered map: Define and DefineBool register them, Parse then overwrites
 * values from the arguments and stores whatever follows the flags, and Get, Args and Usage read
 * the result afterwards.
 */
#include "explorer/flag_set.h"

#include "util/text_form.h"

namespace nimbo::explorer {

void FlagSet::Define(std::string name, std::string defaultValue, std::string help) {
  // Defining the same name twice fails the check instead of replacing the first definition.
  NIMBO_CHECK_MSG(!flags_.contains(name), "flag redefined: " + name);
  flags_.emplace(std::move(name), Flag{defaultValue, defaultValue, std::move(help)});
}

void FlagSet::DefineBool(std::string name, std::string help) {
  NIMBO_CHECK_MSG(!flags_.contains(name), "flag redefined: " + name);
  flags_.emplace(std::move(name), Flag{"false", "false", std::move(help), /*isBool=*/true});
}

FlagSet::ParseResult FlagSet::Parse(const std::vector<std::string>& args) {
  size_t i = 0;
  for (; i < args.size(); ++i) {
    std::string_view arg = args[i];
    // A lone "-" or any argument not starting with a dash ends the flags and stays in Args().
    if (arg.size() < 2 || arg[0] != '-') break;
    int dashes = 1;
    if (arg[1] == '-') {
      dashes = 2;
      if (arg.size() == 2) {  // "--" ends the flags
        ++i;
        break;
      }
    }
    std::string_view name = arg.substr(dashes);
    // Names such as "---x", "-=x" or "--=x" are syntax errors.
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      return {Outcome::kError, "bad flag syntax: " + std::string(arg)};
    }
    std::string_view value;
    bool hasValue = false;
    if (const size_t eq = name.find('='); eq != std::string_view::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      hasValue = true;
    }
    auto it = flags_.find(name);
    if (it == flags_.end()) {
      // "help" and "h" are only special when undefined, so a program may define its own.
      if (name == "help" || name == "h") return {Outcome::kHelp, ""};
      return {Outcome::kError, "flag provided but not defined: -" + std::string(name)};
    }
    if (it->second.isBool) {
      // A boolean takes a value only through "=", so "-create false" sets true and leaves "false"
      // as the first remaining argument.
      if (!hasValue) value = "true";
      if (value != "true" && value != "false") {
        return {Outcome::kError,
                "invalid boolean value " + Quote(value) + " for -" + std::string(name) + ": parse error"};
      }
    } else if (!hasValue) {
      if (i + 1 >= args.size()) return {Outcome::kError, "flag needs an argument: -" + std::string(name)};
      // The next argument is taken even when it starts with a dash: "-dir -x" sets dir to "-x".
      value = args[++i];
    }
    it->second.value = std::string(value);
  }
  rest_.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  return {};
}

const std::string& FlagSet::Get(std::string_view name) const {
  auto it = flags_.find(name);
  NIMBO_CHECK_MSG(it != flags_.end(), "undefined flag: " + std::string(name));
  return it->second.value;
}

std::string FlagSet::Usage() const {
  std::string out = "Usage of " + program_ + ":\n";
  for (const auto& [name, flag] : flags_) {
    out += "  -" + name + (flag.isBool ? "" : " string") + "\n    \t" + flag.help;
    if (!flag.isBool && !flag.defaultValue.empty()) out += " (default " + Quote(flag.defaultValue) + ")";
    out += "\n";
  }
  return out;
}

}  // namespace nimbo::explorer
