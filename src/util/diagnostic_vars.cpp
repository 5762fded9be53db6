/*
 * Keeps the published variables in one mutex-guarded map built on first use. PublishVar inserts
 * into it, and RenderVars walks it in key order, which is why the output is sorted by name.
 */
#include "util/diagnostic_vars.h"

#include <map>
#include <mutex>

#include "util/error.h"
#include "util/json_writer.h"

namespace nimbo {
namespace {

struct VarTable {
  std::mutex mutex;
  std::map<std::string, VarRenderer> vars;
};

VarTable& table() {
  // A function-local static is built on first use, so publishing from other static initialisers
  // does not depend on initialisation order.
  static VarTable instance;
  return instance;
}

}  // namespace

void PublishVar(std::string name, VarRenderer render) {
  VarTable& t = table();
  std::lock_guard lock(t.mutex);
  NIMBO_CHECK_MSG(!t.vars.contains(name), "diagnostic variable published twice: " + name);
  t.vars.emplace(std::move(name), std::move(render));
}

std::string RenderVars() {
  VarTable& t = table();
  std::lock_guard lock(t.mutex);
  std::string out = "{\n";
  bool first = true;
  for (const auto& [name, render] : t.vars) {
    if (!first) out += ",\n";
    first = false;
    AppendJsonString(out, name);
    out += ": ";
    // Renderers run under the lock, so they must not call PublishVar or RenderVars. Their text is
    // pasted in unchecked.
    out += render();
  }
  out += "\n}\n";
  return out;
}

}  // namespace nimbo
