# The fuzz targets' runs and checks as libraries, for the fuzz build and for the tests of the
# normal build (which replay the committed regression inputs through them); included by both.
include_guard(GLOBAL)

# What the targets check of the programs' outputs, built apart from the runs. The fuzz build makes
# it a shared library without coverage instrumentation or sanitizers: checking then costs a
# fraction of the run it checks, and the checks' own branches are not taken for the programs'
# coverage. Shared, because the inline functions of the standard library that it instantiates
# uninstrumented would, from a static archive, stand in for the programs' own instrumented copies.
if(MORVANE_FUZZ)
  add_library(fuzz_checks SHARED ${PROJECT_SOURCE_DIR}/fuzz/fuzz_checks.cpp)
  target_compile_options(fuzz_checks PRIVATE -fno-sanitize=all)
  target_link_options(fuzz_checks PRIVATE -fno-sanitize=all)
else()
  add_library(fuzz_checks STATIC ${PROJECT_SOURCE_DIR}/fuzz/fuzz_checks.cpp)
endif()
target_include_directories(fuzz_checks PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(fuzz_checks PUBLIC nlohmann_json::nlohmann_json)

# Every input's runs through the programs' in-memory entry points, and what each outcome must be.
add_library(fuzz_inputs STATIC ${PROJECT_SOURCE_DIR}/fuzz/fuzz_inputs.cpp)
target_include_directories(fuzz_inputs PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(fuzz_inputs PUBLIC msgdump_app morvane_app PRIVATE fuzz_checks)
