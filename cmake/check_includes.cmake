# cmake -D SOURCE_DIR=... -D STAMP=... -P check_includes.cmake
# Fails when a source includes a folder or a system library its row in cmake/layers.cmake
# does not name, or when a folder with sources has no row.

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)

quarvento_read_layers(known)
set(faults "")

file(GLOB top_entries LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
foreach(entry IN LISTS top_entries)
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/${entry} OR entry IN_LIST known
     OR entry IN_LIST QUARVENTO_OUTSIDE_LAYERS OR entry MATCHES "^(\\.|build)"
     OR EXISTS ${SOURCE_DIR}/${entry}/CMakeCache.txt)
    continue()
  endif()
  file(GLOB_RECURSE stray ${SOURCE_DIR}/${entry}/*.h ${SOURCE_DIR}/${entry}/*.cpp)
  if(stray)
    list(APPEND faults "${entry}/ ha dei sorgenti ma nessuna riga in QUARVENTO_LAYERS")
  endif()
endforeach()

foreach(folder IN LISTS known)
  file(GLOB_RECURSE files ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  list(JOIN allowed_${folder} ", " usable)
  foreach(file IN LISTS files)
    cmake_path(RELATIVE_PATH file BASE_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE name)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      if(line MATCHES "include[ \t]*\"([^\"]+)\"")
        set(included ${CMAKE_MATCH_1})
        if(NOT included MATCHES "/")
          continue()  # beside the file itself
        endif()
        string(REGEX REPLACE "/.*" "" used "${included}")
        if(NOT used STREQUAL folder AND NOT used IN_LIST allowed_${folder})
          list(APPEND faults "${name} include ${included}: ${folder}/ può usare solo ${usable}")
        endif()
      elseif(line MATCHES "include[ \t]*<([^>]+)>")
        quarvento_system_library_of("${CMAKE_MATCH_1}" HEADER library)
        if(library AND NOT library IN_LIST system_${folder})
          list(APPEND faults "${name} include <${CMAKE_MATCH_1}>, di ${library}, che la riga di ${folder}/ non nomina")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " listed)
  message(FATAL_ERROR "Livelli non rispettati:\n  ${listed}")
endif()
file(TOUCH ${STAMP})
