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
  set_property(GLOBAL APPEND PROPERTY NERITH_LIBRARIES ${name})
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

# nerith_test(<name> SOURCES ... [DEPS ...] [LABELS ...] [TIMEOUT <s>])
#   One GoogleTest program, run by ctest from the repository root so that
#   relative "data/..." and "tests/data/..." paths resolve.
#   In a folder that called nerith_test_group(<program>), a test of one file joins that
#   folder's program instead: the folder's files are compiled together, once, and the
#   test runs the program on its own file's tests alone (--test-file), in a process of
#   its own as before. A file that installs a global test environment, or defines or
#   tests macros, keeps a program of its own, as do all tests in the ThreadSanitizer
#   build, which builds only a few.
option(NERITH_TEST_GROUPS "Compile the test files of a folder together into one program" ON)

function(nerith_test_group program)
  if(NERITH_TEST_GROUPS AND NOT NERITH_TSAN)
    set_directory_properties(PROPERTIES NERITH_TEST_GROUP ${program})
  endif()
endfunction()

function(_nerith_test_program name)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock)
  if(TARGET nerith_test_root)
    target_link_libraries(${name} PRIVATE nerith_test_root)
  endif()
  if(TARGET nerith_test_pch)
    target_precompile_headers(${name} REUSE_FROM nerith_test_pch)
    target_compile_definitions(${name} PRIVATE _REENTRANT)
  endif()
endfunction()

# Writes the group's one unit at build time from its files' current includes.
function(_nerith_test_group_finish program)
  get_target_property(files ${program} NERITH_GROUP_FILES)
  set(unit ${CMAKE_CURRENT_BINARY_DIR}/${program}_group.cpp)
  string(REPLACE ";" "|" arg "${files}")
  add_custom_command(OUTPUT ${unit}
    COMMAND ${CMAKE_COMMAND} -DOUT=${unit} -DROOT=${CMAKE_SOURCE_DIR} "-DFILES=${arg}" -P ${CMAKE_SOURCE_DIR}/cmake/TestGroupUnit.cmake
    DEPENDS ${files} ${CMAKE_SOURCE_DIR}/cmake/TestGroupUnit.cmake
    COMMENT "Gathering the tests of ${program}" VERBATIM)
  target_sources(${program} PRIVATE ${unit})
endfunction()

function(nerith_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  get_directory_property(group NERITH_TEST_GROUP)
  list(LENGTH A_SOURCES count)
  if(group AND count EQUAL 1)
    get_filename_component(file ${A_SOURCES} ABSOLUTE)
    file(READ ${file} text)
    if(text MATCHES "AddGlobalTestEnvironment|\n#(define|if|undef)")
      set(group "")
    endif()
  else()
    set(group "")
  endif()
  if(group)
    if(NOT TARGET ${group})
      add_executable(${group} ${CMAKE_SOURCE_DIR}/tests/TestFileMain.cpp)
      _nerith_test_program(${group})
      # The files are included into the one unit, so GCC takes each file's own anonymous
      # namespace for a header's and warns of every fixture its tests derive from.
      target_compile_options(${group} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
      # At the end of the folder, with the program's name as it is now.
      cmake_language(EVAL CODE "cmake_language(DEFER CALL _nerith_test_group_finish [[${group}]])")
    endif()
    set_property(TARGET ${group} APPEND PROPERTY NERITH_GROUP_FILES ${file})
    target_link_libraries(${group} PRIVATE ${A_DEPS})
    get_filename_component(base ${file} NAME)
    add_test(NAME ${name} COMMAND ${group} --test-file=${base} WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
    set_property(GLOBAL PROPERTY NERITH_TEST_PROGRAM_${name} ${group})
  else()
    add_executable(${name} ${A_SOURCES})
    _nerith_test_program(${name})
    target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest_main)
    if(NERITH_TSAN)
      target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/TsanSerialTbb.cpp)
      target_link_libraries(${name} PRIVATE TBB::tbb)
    endif()
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
    set_property(GLOBAL PROPERTY NERITH_TEST_PROGRAM_${name} ${name})
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  # A program whose every test was skipped ends with 77 (tests/TestRoot.cpp).
  set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT} SKIP_RETURN_CODE 77)
  if(A_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${A_LABELS}")
  endif()
endfunction()

# nerith_test_depends(<test> <targets>...): the program of the test is built after the targets.
function(nerith_test_depends name)
  get_property(program GLOBAL PROPERTY NERITH_TEST_PROGRAM_${name})
  add_dependencies(${program} ${ARGN})
endfunction()

# nerith_bench(<name> SOURCES ... [DEPS ...]) - built, never run by CI.
function(nerith_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark)
endfunction()

# nerith_write_unity_units(<file>): writes "<library>\t<source>" for every unit that a
# library's unity build puts into its batches (not those left out by
# SKIP_UNITY_BUILD_INCLUSION or by compile settings of their own), for the check of
# file-local names that two units of one library both define (tests/FileLocalNames.cpp).
function(nerith_write_unity_units file)
  get_property(libraries GLOBAL PROPERTY NERITH_LIBRARIES)
  set(rows "")
  foreach(lib ${libraries})
    get_target_property(dir ${lib} SOURCE_DIR)
    get_target_property(sources ${lib} SOURCES)
    foreach(src ${sources})
      if(NOT src MATCHES "\\.(cpp|cc|c)$")
        continue()
      endif()
      get_filename_component(path ${src} ABSOLUTE BASE_DIR ${dir})
      set(own FALSE)
      foreach(prop SKIP_UNITY_BUILD_INCLUSION COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
        get_source_file_property(value ${path} TARGET_DIRECTORY ${lib} ${prop})
        if(value)
          set(own TRUE)
        endif()
      endforeach()
      if(NOT own)
        string(APPEND rows "${lib}\t${path}\n")
      endif()
    endforeach()
  endforeach()
  file(WRITE ${file} "${rows}")
endfunction()
