#pragma once
// The asset tables generated at build time from the files under web/ and
// the browser libraries installed by npm (target nimbo_explorer_asset_tables).

#include "explorer/asset_table.h"

namespace nimbo::explorer {

// The web interface; root child "static".
const AssetTable& StaticAssets();

// The mapping editor; root child "static-nimbo-mapping".
const AssetTable& MappingEditorAssets();

}  // namespace nimbo::explorer
