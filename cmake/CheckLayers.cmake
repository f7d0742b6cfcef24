# The one direction through game/: a folder includes only the folders before it
# in NERITH_GAME_MODULES (README's Folders table); the files directly in game/
# (the program and its scene steps) come last and may include any. platform/
# includes nothing of game/. tests/ and bench/ are not checked.
#
# Run at configure time (include() from the top CMakeLists.txt) and as the ctest
# test "layers" (cmake -DNERITH_SOURCE_DIR=<dir> -DNERITH_GAME_ORDER=core,render,...
# -P this file), so an include added without a reconfigure is caught too.
#
# nerith_check_layers(<source dir> <module list>): FATAL_ERROR naming every file
# that breaks the order.
function(nerith_check_layers src modules)
  list(LENGTH modules _top)
  set(_errors "")
  file(GLOB_RECURSE _files RELATIVE ${src}
    ${src}/game/*.h ${src}/game/*.hpp ${src}/game/*.cpp ${src}/game/*.inl
    ${src}/platform/*.h ${src}/platform/*.hpp ${src}/platform/*.cpp ${src}/platform/*.inl)
  list(SORT _files)
  foreach(f ${_files})
    string(REPLACE "/" ";" _parts "${f}")
    list(GET _parts 0 _root)
    list(LENGTH _parts _depth)
    if(_root STREQUAL "platform")
      set(_rank -1)
      set(_folder "platform")
    elseif(_depth EQUAL 2)
      set(_rank ${_top})
      set(_folder "game")
    else()
      list(GET _parts 1 _folder)
      list(FIND modules ${_folder} _rank)
      if(_rank EQUAL -1)
        list(APPEND _errors "${f}: game/${_folder} is not in the order of game's libraries (NERITH_GAME_MODULES)")
        continue()
      endif()
    endif()
    file(STRINGS ${src}/${f} _includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]game/")
    foreach(line ${_includes})
      string(REGEX MATCH "game/([^/\">]+)/" _m "${line}")
      if(NOT _m)
        continue()  # a file directly in game/: only the program's own files are there
      endif()
      set(_target ${CMAKE_MATCH_1})
      list(FIND modules ${_target} _trank)
      string(STRIP "${line}" line)
      if(_trank EQUAL -1)
        list(APPEND _errors "${f}: ${line}: game/${_target} is not in the order of game's libraries")
      elseif(_rank EQUAL -1)
        list(APPEND _errors "${f}: ${line}: platform/ includes nothing of game/")
      elseif(_trank GREATER _rank)
        list(APPEND _errors "${f}: ${line}: ${_folder} stands before ${_target}, so it may not include it")
      endif()
    endforeach()
  endforeach()
  if(_errors)
    list(JOIN _errors "\n  " _text)
    list(JOIN modules " " _order)
    message(FATAL_ERROR "game/'s folders include only folders before them (order: ${_order}):\n  ${_text}")
  endif()
endfunction()

# nerith_check_layer_links(<module list>): each game_<m> library links only the
# game libraries before it.
function(nerith_check_layer_links modules)
  set(_errors "")
  set(_rank 0)
  foreach(m ${modules})
    if(TARGET game_${m})
      get_target_property(_libs game_${m} LINK_LIBRARIES)
      foreach(l ${_libs})
        if(l MATCHES "^game_(.+)$")
          list(FIND modules ${CMAKE_MATCH_1} _lrank)
          if(_lrank EQUAL -1 OR NOT _lrank LESS _rank)
            list(APPEND _errors "game/${m}/CMakeLists.txt: game_${m} links ${l}, which does not stand before it")
          endif()
        endif()
      endforeach()
    endif()
    math(EXPR _rank "${_rank} + 1")
  endforeach()
  if(_errors)
    list(JOIN _errors "\n  " _text)
    message(FATAL_ERROR "game/'s libraries link only libraries before them:\n  ${_text}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  string(REPLACE "," ";" _order "${NERITH_GAME_ORDER}")
  nerith_check_layers("${NERITH_SOURCE_DIR}" "${_order}")
endif()
