# nerith_library(<name> SOURCES ... [DEPS ...])
#   A static library whose includes are rooted at the repository, so code writes
#   #include "game/core/Entity.h" or #include "platform/base/Clock.h".
#   The game's libraries (game_*) compile the standard and third-party headers most of
#   their files include once per library, in a precompiled header (NERITH_LIB_PCH);
#   Bullet's, half the compile time of a physics component, only where the library
#   links Bullet already (its inline virtual members are emitted wherever it is included).
# The libraries compile as unity builds: a batch of units in one compiler run reads
# the headers they share once (a file-local name must therefore be unique in its
# library; units with their own compile options are left out by CMake).
option(NERITH_UNITY "Compile each library in batches of units" ON)
set(NERITH_UNITY_BATCH 16 CACHE STRING "Units per batch of a library's unity build")
option(NERITH_LIB_PCH "Precompile the common third-party headers of each game library" ON)
set(NERITH_LIB_PCH_HEADERS <string> <vector> <memory> <cmath> <cstdio> <cstring> <fstream> <sstream>
    <algorithm> <functional> <map> <set> <unordered_map> <boost/any.hpp>)
set(NERITH_LIB_PCH_BULLET <btBulletDynamicsCommon.h> <BulletCollision/CollisionDispatch/btGhostObject.h>)

# Sets <out> to TRUE when one of <libs>, or a library they link, is Bullet.
function(_nerith_links_bullet out)
  set(found FALSE)
  set(todo ${ARGN})
  set(seen "")
  while(todo AND NOT found)
    list(POP_FRONT todo lib)
    if(lib IN_LIST seen OR NOT TARGET ${lib})
      continue()
    endif()
    list(APPEND seen ${lib})
    if(lib STREQUAL "PkgConfig::BULLET")
      set(found TRUE)
    else()
      get_target_property(more ${lib} INTERFACE_LINK_LIBRARIES)
      if(more)
        list(APPEND todo ${more})
      endif()
    endif()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(nerith_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  if(NERITH_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${NERITH_UNITY_BATCH})
  endif()
  if(NERITH_LIB_PCH AND name MATCHES "^game_")
    set(headers ${NERITH_LIB_PCH_HEADERS})
    _nerith_links_bullet(bullet ${A_DEPS})
    if(bullet)
      list(APPEND headers ${NERITH_LIB_PCH_BULLET})
    endif()
    target_precompile_headers(${name} PRIVATE ${headers})
    # clang writes the headers' times into the header it precompiles, which ccache
    # then cannot reuse in another clone; this leaves them out.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      target_compile_options(${name} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
    endif()
  endif()
endfunction()

# nerith_test(<name> SOURCES ... [DEPS ...] [LABELS ...])
#   One GoogleTest program, run by ctest from the repository root so that
#   relative "data/..." and "tests/data/..." paths resolve.
function(nerith_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(TARGET nerith_test_pch)
    target_precompile_headers(${name} REUSE_FROM nerith_test_pch)
    target_compile_definitions(${name} PRIVATE _REENTRANT)
  endif()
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
