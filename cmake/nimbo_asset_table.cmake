# nimbo_asset_table(<target> ROOT <name> NAMESPACE <ns> FUNCTION <name>
#                   SOURCE_DIR <dir> [EXTRA <file> <table path> ...]
#                   [GIT_PATHS <path> ...])
#
# Builds the static library <target> holding one embedded asset table: every
# file below SOURCE_DIR (table path "<ROOT>/<relative path>") plus each EXTRA
# pair, gzip-compressed, reachable through `const AssetTable& <ns>::<FUNCTION>()`.
# The table is regenerated when a file is added, removed or changed. The
# files' modification times derive from the newest commit touching
# SOURCE_DIR and GIT_PATHS (see asset_table_gen.cpp).
include_guard(GLOBAL)

add_executable(nimbo_asset_table_gen ${PROJECT_SOURCE_DIR}/src/explorer/assetgen/asset_table_gen.cpp)
target_link_libraries(nimbo_asset_table_gen PRIVATE ZLIB::ZLIB)

function(nimbo_asset_table target)
  cmake_parse_arguments(ARG "" "ROOT;NAMESPACE;FUNCTION;SOURCE_DIR" "EXTRA;GIT_PATHS" ${ARGN})
  foreach(required ROOT NAMESPACE FUNCTION SOURCE_DIR)
    if(NOT ARG_${required})
      message(FATAL_ERROR "nimbo_asset_table(${target}): ${required} is required")
    endif()
  endforeach()

  file(GLOB_RECURSE found LIST_DIRECTORIES false CONFIGURE_DEPENDS ${ARG_SOURCE_DIR}/*)
  list(SORT found)
  set(list_text "")
  set(sources "")
  foreach(file IN LISTS found)
    file(RELATIVE_PATH relative ${ARG_SOURCE_DIR} ${file})
    string(APPEND list_text "${file}\t${ARG_ROOT}/${relative}\n")
    list(APPEND sources ${file})
  endforeach()

  list(LENGTH ARG_EXTRA extra_count)
  math(EXPR odd "${extra_count} % 2")
  if(odd)
    message(FATAL_ERROR "nimbo_asset_table(${target}): EXTRA takes pairs of file and table path")
  endif()
  if(extra_count GREATER 0)
    math(EXPR last "${extra_count} - 1")
    foreach(i RANGE 0 ${last} 2)
      math(EXPR j "${i} + 1")
      list(GET ARG_EXTRA ${i} file)
      list(GET ARG_EXTRA ${j} table_path)
      # A missing extra file (npm ci not run) fails here, at configure time,
      # with its name rather than later with a generator error.
      if(NOT EXISTS ${file})
        message(FATAL_ERROR "nimbo_asset_table(${target}): ${file} is missing; run scripts/setup")
      endif()
      string(APPEND list_text "${file}\t${table_path}\n")
      list(APPEND sources ${file})
    endforeach()
  endif()

  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target})
  set(list_file ${dir}/files.txt)
  set(out ${dir}/${target}.cpp)
  # CONFIGURE leaves the file untouched when its content is unchanged.
  file(CONFIGURE OUTPUT ${list_file} CONTENT "${list_text}" @ONLY)

  set(git_args --git-path ${ARG_SOURCE_DIR})
  foreach(path IN LISTS ARG_GIT_PATHS)
    list(APPEND git_args --git-path ${path})
  endforeach()

  add_custom_command(
    OUTPUT ${out}
    COMMAND nimbo_asset_table_gen --list ${list_file} --out ${out}
            --namespace ${ARG_NAMESPACE} --function ${ARG_FUNCTION} ${git_args}
    DEPENDS nimbo_asset_table_gen ${list_file} ${sources}
    COMMENT "Generating asset table ${target}"
    VERBATIM)
  nimbo_library(${target} SOURCES ${out} DEPS nimbo_explorer_assets)
endfunction()
