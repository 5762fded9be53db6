/*
 * Keeps one process-wide MappingSettings behind a mutex; readers get a copy, so a later
 * SetMappingSettings never changes values a caller already holds.
 */
#include "mapping/settings.h"

#include <mutex>

namespace nimbo::mapping {
namespace {

std::mutex mutex;
MappingSettings current;

}  // namespace

MappingSettings CurrentMappingSettings() {
  std::lock_guard lock(mutex);
  return current;
}

void SetMappingSettings(const MappingSettings& settings) {
  std::lock_guard lock(mutex);
  current = settings;
}

}  // namespace nimbo::mapping
