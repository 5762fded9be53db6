#pragma once
// Process-wide settings that new mappings copy when they are created or
// parsed. Set them at start-up, before any mapping is built.

namespace nimbo::mapping {

struct MappingSettings {
  // Store, index and doc-values flags of dynamically mapped fields.
  bool StoreDynamic = true;
  bool IndexDynamic = true;
  bool DocValuesDynamic = true;
  // Reject unknown keys in mapping JSON instead of ignoring them.
  bool MappingJSONStrict = false;
};

MappingSettings CurrentMappingSettings();
void SetMappingSettings(const MappingSettings& settings);

}  // namespace nimbo::mapping
