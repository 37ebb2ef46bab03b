# gx_module(<name> [DEPS <libraries>...])
# Adds every .cpp file of the calling folder and its subfolders to the one
# engine library `gx` (made in engine/CMakeLists.txt), with the outside
# libraries it needs. <name> becomes an alias of `gx`. The include roots are
# engine/ (so "foundation/Ref.h") and the project root ("host/...").
#
# The folders are not separate libraries, so the order of the layers is not
# written here: the layering test (tests/layering) checks it. DEPS names
# outside libraries only.
function(gx_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set_property(GLOBAL APPEND PROPERTY GX_SOURCES ${sources})
  foreach(dep IN LISTS ARG_DEPS)
    if(dep MATCHES "^gx_")
      message(FATAL_ERROR "gx_module(${name}): ${dep} is part of the one engine library; "
                          "list outside libraries only (the layering test checks the order of the folders)")
    endif()
    set_property(GLOBAL APPEND PROPERTY GX_DEPS ${dep})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY GX_MODULES ${name})
endfunction()

# gx_test(<module folder under tests/> DEPS <targets>... [EXCLUDE <subfolders>...]
#         [SHARDS <n>])
# One test executable per folder of tests/ (with its subfolders but those
# named in EXCLUDE, which are test programs of their own), run by CTest as
# one test, or as <n> tests <folder>-1 ... <folder>-<n> that each run every
# n-th of its cases (googletest's sharding), side by side, each in a folder of
# its own. The program of a nested folder is named with "_" for "/"
# (app/core gives gx_app_core_tests).
function(gx_test name)
  cmake_parse_arguments(ARG "" "SHARDS" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  foreach(subfolder IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${name}/${subfolder}/")
  endforeach()
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" id ${name})
  set(target gx_${id}_tests)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} gx_test_support GTest::gtest GTest::gmock)
  gx_fast_test_build(${target})
  if(NOT ARG_SHARDS)
    gx_test_run(${name} ${target} ${id})
    return()
  endif()
  foreach(shard RANGE 1 ${ARG_SHARDS})
    math(EXPR index "${shard} - 1")
    gx_test_run(${name}-${shard} ${target} ${id}-${shard} GTEST_TOTAL_SHARDS=${ARG_SHARDS} GTEST_SHARD_INDEX=${index})
  endforeach()
endfunction()

# gx_test_run(<test> <program> <folder> [<variable>=<value>...])
# Runs <program> (or a command, given as a list) as test <test>, with its
# temporary files under tmp/<folder> and the environment variables given.
function(gx_test_run test target folder)
  add_test(NAME ${test} COMMAND ${target})
  # LP_NUM_THREADS=0: the software GL driver rasterises on the drawing
  # thread. The tests' surfaces are small, and on a machine whose cores
  # already run other tests its worker threads only add hand-overs.
  set(environment SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null LP_NUM_THREADS=0
      GX_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data GX_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp/${folder} ${ARGN})
  set_tests_properties(${test} PROPERTIES WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} ENVIRONMENT "${environment}")
endfunction()

# gx_fast_test_build(<target>)
# Test programs compile in unity batches (GX_UNITY_TESTS, on by default):
# GX_UNITY_BATCH files of a folder share one translation unit, so that
# googletest, the standard library and the engine's headers are parsed, and
# their inline code generated, once per batch rather than once per file. Names
# at file scope (anonymous namespaces included) must therefore be unique in the
# test program. Turn it off (-DGX_UNITY_TESTS=OFF) to rebuild single files
# while editing one test.
function(gx_fast_test_build target)
  if(GX_UNITY_TESTS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${GX_UNITY_BATCH})
  endif()
endfunction()

# gx_unity_build(<target>...)
# The application libraries and the tools compile in unity batches
# (GX_UNITY_APP, on by default): GX_UNITY_APP_BATCH files of a target share
# one translation unit, as the engine's do. Names at file scope (anonymous
# namespaces and statics included) must therefore be unique in the target: a
# screen keeps its own tables in a namespace named after it, and logic two
# files share lives in one place. Turn it off to rebuild single files while
# editing.
function(gx_unity_build)
  if(GX_UNITY_APP)
    set_target_properties(${ARGN} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${GX_UNITY_APP_BATCH})
  endif()
endfunction()

# gx_content(<name> <outputs>...)
# A part of the application package or the content site: the target <name>
# makes the outputs (of add_custom_command) and `package` waits for it. In a
# build with GX_CONTENT_FROM the target makes nothing: the package and the site
# are the other build's, and the commands stay unused.
function(gx_content name)
  if(GX_CONTENT_FROM)
    add_custom_target(${name})
  else()
    add_custom_target(${name} DEPENDS ${ARGN})
    add_dependencies(package ${name})
  endif()
endfunction()
