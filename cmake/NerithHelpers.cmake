# nerith_library(<name> SOURCES ... [DEPS ...])
#   A static library whose includes are rooted at the repository, so code writes
#   #include "game/core/Entity.h" or #include "platform/base/Clock.h".
function(nerith_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

# nerith_test(<name> SOURCES ... [DEPS ...] [LABELS ...])
#   One GoogleTest program, run by ctest from the repository root so that
#   relative "data/..." and "tests/data/..." paths resolve.
function(nerith_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(NERITH_TSAN)
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/TsanSerialTbb.cpp)
    target_link_libraries(${name} PRIVATE TBB::tbb)
  endif()
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT})
  if(A_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${A_LABELS}")
  endif()
endfunction()

# nerith_bench(<name> SOURCES ... [DEPS ...]) - built, never run by CI.
function(nerith_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark)
endfunction()
