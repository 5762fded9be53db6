/*
 * Registers a name whose constructor ignores the configuration it is given. Instead it calls the
 * wrapped type with a one-entry object fixed at registration, together with the cache of each
 * build.
 */
#include "analysis/token/preset_filter.h"

#include "registry/components.h"

namespace nimbo::analysis::token {

void RegisterPresetFilter(std::string name, registry::Constructor<TokenFilter> type, std::string_view key,
                          std::string_view value) {
  boost::json::object config;
  config[key] = value;
  registry::Register<TokenFilter>(
      std::move(name), [type = std::move(type), config = std::move(config)](const boost::json::object&,
                                                                             registry::Cache& cache) {
        return type(config, cache);
      });
}

}  // namespace nimbo::analysis::token
