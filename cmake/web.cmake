# The browser build's toolchain: Debian's emscripten, with the library sources fetched and
# built by scripts/web-deps (cached outside the clone by their checksums).
#
#     cmake --preset web && cmake --build --preset web
#
# Debian's emscripten needs three things its packaging leaves out: a writable cache of its
# own (the packaged one is frozen), its JavaScript tools' modules on NODE_PATH, and no HTML
# minifier (the page is ours, copied as written). The first two reach every emcc that CMake
# starts through the environment and the launchers below.

set(SKIRMISH_WEB TRUE)
get_filename_component(_skirmish_source "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

if(NOT DEFINED ENV{NODE_PATH})
  set(ENV{NODE_PATH} /usr/share/nodejs)
endif()
# try_compile's projects read this file again: they take the answer from the environment
if(DEFINED ENV{SKIRMISH_WEB_PREFIX})
  set(SKIRMISH_WEB_EM_CONFIG "$ENV{SKIRMISH_WEB_EM_CONFIG}")
  set(SKIRMISH_WEB_PREFIX "$ENV{SKIRMISH_WEB_PREFIX}")
else()  # at once when its checksums find a build in the cache
  execute_process(COMMAND "${_skirmish_source}/scripts/web-deps"
                  OUTPUT_VARIABLE _deps RESULT_VARIABLE _deps_status)
  if(NOT _deps_status EQUAL 0)
    message(FATAL_ERROR "scripts/web-deps failed (${_deps_status}); its messages are above")
  endif()
  string(REGEX MATCH "EM_CONFIG=([^\n]*)" _ "${_deps}")
  set(SKIRMISH_WEB_EM_CONFIG "${CMAKE_MATCH_1}" CACHE INTERNAL "" FORCE)
  string(REGEX MATCH "PREFIX=([^\n]*)" _ "${_deps}")
  # new library builds: what was found in the old ones is forgotten, so it is found again
  if(SKIRMISH_WEB_PREFIX AND NOT SKIRMISH_WEB_PREFIX STREQUAL CMAKE_MATCH_1)
    get_cmake_property(_cached CACHE_VARIABLES)
    foreach(_var ${_cached})
      if("${${_var}}" MATCHES "^${SKIRMISH_WEB_PREFIX}")
        unset(${_var} CACHE)
      endif()
    endforeach()
  endif()
  set(SKIRMISH_WEB_PREFIX "${CMAKE_MATCH_1}" CACHE INTERNAL "" FORCE)
endif()
set(ENV{SKIRMISH_WEB_EM_CONFIG} "${SKIRMISH_WEB_EM_CONFIG}")
set(ENV{SKIRMISH_WEB_PREFIX} "${SKIRMISH_WEB_PREFIX}")
set(ENV{EM_CONFIG} "${SKIRMISH_WEB_EM_CONFIG}")

include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# emcc's clang runs under ccache where it is installed (scripts/setup --web): the game's
# objects are kept in the cache folder beside the libraries, keyed by what each compile
# reads, with paths taken from the source folder, so a second build, or a fresh clone in
# another folder, compiles only what changed. SKIRMISH_WEB_CCACHE=OFF compiles everything.
set(_skirmish_compile_env "EM_CONFIG=${SKIRMISH_WEB_EM_CONFIG}" "NODE_PATH=$ENV{NODE_PATH}")
find_program(SKIRMISH_CCACHE ccache)
if(SKIRMISH_CCACHE AND NOT "$ENV{SKIRMISH_WEB_CCACHE}" STREQUAL "OFF")
  get_filename_component(_skirmish_cache "${SKIRMISH_WEB_EM_CONFIG}/../.." ABSOLUTE)
  list(APPEND _skirmish_compile_env "EM_COMPILER_WRAPPER=${SKIRMISH_CCACHE}" "CCACHE_DIR=${_skirmish_cache}/ccache"
       "CCACHE_BASEDIR=${_skirmish_source}" "CCACHE_NOHASHDIR=1" "CCACHE_MAXSIZE=2G")
endif()
foreach(_lang C CXX)
  set(CMAKE_${_lang}_COMPILER_LAUNCHER env ${_skirmish_compile_env})
  set(CMAKE_${_lang}_LINKER_LAUNCHER env "EM_CONFIG=${SKIRMISH_WEB_EM_CONFIG}" "NODE_PATH=$ENV{NODE_PATH}")
endforeach()

list(APPEND CMAKE_FIND_ROOT_PATH "${SKIRMISH_WEB_PREFIX}")
set(CMAKE_FIND_PACKAGE_PREFER_CONFIG ON)
set(CMAKE_C_FLAGS_INIT "-isystem ${SKIRMISH_WEB_PREFIX}/include")
set(CMAKE_CXX_FLAGS_INIT "-isystem ${SKIRMISH_WEB_PREFIX}/include -fwasm-exceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fwasm-exceptions")
