# Lua 5.2 as the game runs it: Debian's source package of the installed
# liblua5.2-dev (scripts/fetch-lua-source, with Debian's patches) and ours in
# cmake/lua5.2/ on top, compiled as C++ as Debian's lua5.2-c++ is, so a Lua
# error unwinds C++ frames. Defines the static library lua52.
#
# The source is fetched at configure time into the build folder, or taken from
# NERITH_LUA_SOURCE (an unpacked lua5.2 source package) when that is given.
set(NERITH_LUA_SOURCE "${CMAKE_BINARY_DIR}/lua5.2-src" CACHE PATH
    "Unpacked lua5.2 source package (fetched there from Debian when missing)")
if(NOT EXISTS "${NERITH_LUA_SOURCE}/src/lparser.c")
  message(STATUS "Fetching Debian's lua5.2 source package into ${NERITH_LUA_SOURCE}")
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/fetch-lua-source "${NERITH_LUA_SOURCE}"
                  RESULT_VARIABLE _lua_fetch)
  if(NOT _lua_fetch EQUAL 0 OR NOT EXISTS "${NERITH_LUA_SOURCE}/src/lparser.c")
    message(FATAL_ERROR "Cannot fetch Debian's lua5.2 source package (scripts/fetch-lua-source); "
                        "unpack it yourself and give its folder as -DNERITH_LUA_SOURCE=...")
  endif()
endif()

# The patched copy is made again whenever a patch or the source folder changes.
# A patch added later is seen by a build folder configured before it.
file(GLOB _lua_patches CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/lua5.2/*.patch)
list(SORT _lua_patches)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_lua_patches})
set(_lua_stamp "${NERITH_LUA_SOURCE}")
foreach(p ${_lua_patches})
  file(SHA256 ${p} _h)
  string(APPEND _lua_stamp "\n${_h}")
endforeach()
set(_lua_dir ${CMAKE_BINARY_DIR}/lua5.2-patched)
set(_lua_old_stamp "")
if(EXISTS ${_lua_dir}/stamp)
  file(READ ${_lua_dir}/stamp _lua_old_stamp)
endif()
if(NOT _lua_old_stamp STREQUAL _lua_stamp)
  file(REMOVE_RECURSE ${_lua_dir})
  file(COPY ${NERITH_LUA_SOURCE}/src DESTINATION ${_lua_dir})
  foreach(p ${_lua_patches})
    execute_process(COMMAND patch -p1 -s -d ${_lua_dir} -i ${p} RESULT_VARIABLE _lua_patch)
    if(NOT _lua_patch EQUAL 0)
      file(REMOVE_RECURSE ${_lua_dir})
      message(FATAL_ERROR "${p} does not apply to ${NERITH_LUA_SOURCE}")
    endif()
  endforeach()
  # The copies keep the source's times, older than objects built from another patch set.
  file(GLOB _lua_files ${_lua_dir}/src/*)
  file(TOUCH ${_lua_files})
  file(WRITE ${_lua_dir}/stamp "${_lua_stamp}")
endif()

file(GLOB _lua_sources ${_lua_dir}/src/l*.c)
list(FILTER _lua_sources EXCLUDE REGEX "/(lua|luac)\\.c$")
set_source_files_properties(${_lua_sources} PROPERTIES LANGUAGE CXX)
add_library(lua52 STATIC ${_lua_sources})
target_include_directories(lua52 SYSTEM PUBLIC ${_lua_dir}/src)
# What Debian's rules give the library on Linux.
target_compile_definitions(lua52 PRIVATE LUA_COMPAT_ALL LUA_USE_LINUX)
# Lua's own code is not ours to keep warning-free.
target_compile_options(lua52 PRIVATE -w)
if(NERITH_SANITIZE OR NERITH_FUZZ)
  # Lua 5.2 turns numbers into ints with a plain cast (lua_number2int) when it looks up a
  # table key or a numeric constant, and relies on what the machine gives for a number out
  # of int's range (it compares the result back before use); that check is off for Lua's
  # own code only, so the sanitizers still stop on everything else in it and in ours.
  target_compile_options(lua52 PRIVATE -fno-sanitize=float-cast-overflow)
endif()
target_link_libraries(lua52 PUBLIC m dl)
