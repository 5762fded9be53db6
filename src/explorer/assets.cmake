# The embedded web assets and the static file server of the explorer,
# included from this directory's CMakeLists.txt.
include(${PROJECT_SOURCE_DIR}/cmake/nimbo_asset_table.cmake)

set(_assets_dir ${CMAKE_CURRENT_LIST_DIR})
nimbo_library(nimbo_explorer_assets
  SOURCES
    ${_assets_dir}/asset_file_system.cpp
    ${_assets_dir}/asset_table.cpp
    ${_assets_dir}/bindata_read.cpp
    ${_assets_dir}/content_type.cpp
    ${_assets_dir}/dir_file_system.cpp
    ${_assets_dir}/dir_listing.cpp
    ${_assets_dir}/file_server.cpp
    ${_assets_dir}/file_system.cpp
    ${_assets_dir}/http_conditions.cpp
    ${_assets_dir}/http_date.cpp
    ${_assets_dir}/url_path.cpp
  DEPS nimbo_http nimbo_util ZLIB::ZLIB fmt::fmt)

include(${_assets_dir}/web_assets.cmake)
