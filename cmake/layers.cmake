# The layers of the program, from the ground up, and the checks that hold the build to them.
#
# A library is a folder: folder `x/` makes the one library `quarvento_x`. Each row names a
# folder, then the folders its sources may include and its targets may link besides its own,
# then (after a second colon) the system libraries they may include and link. A folder may
# name only folders listed before it, so the layers can never form a cycle. A folder with
# sources that has no row fails the build until it is given its place.
set(QUARVENTO_LAYERS
  "text:"
  "keys:text"
  "sound:text"
  "console:text,sound"
  "terminal:text,console:curses"
  "sdl_sound:sound:SDL"
  "speech:sound:espeak"
  "posix_storage:text,console"
  "pupil:text"
  "register:text,keys,pupil"
  "data:"
  "session:text,keys,sound,console,pupil,data"
  "keyboard:text,keys,sound,console,pupil,session"
  "userdata:text,sound,console,pupil,session,keyboard"
  "exercise:text,sound,console,pupil,session,keyboard,userdata"
  "navigation:text,sound,console,pupil,session,keyboard,userdata,exercise"
  "runner:text,sound,console,pupil,session"
  "programs:text,keys,sound,console,terminal,sdl_sound,speech,posix_storage,pupil,register,session,keyboard,userdata,exercise,navigation,runner"
  "web:text,keys,sound,console,pupil,register,session,keyboard,userdata,exercise,navigation,runner")

# Folders of the tree that are not part of the program (they may include anything).
set(QUARVENTO_OUTSIDE_LAYERS tests fuzz bench cmake packaging scripts)

# The system libraries a row may name: how their headers and their link items look.
set(QUARVENTO_SYSTEM_LIBRARIES curses SDL espeak)
set(QUARVENTO_SYSTEM_HEADER_curses "^(n?cursesw?[/.]|term\\.h)")
set(QUARVENTO_SYSTEM_LINK_curses "(^|[/:]|-l)(lib)?(n?cursesw?|tinfow?)([.:_-]|$)")
set(QUARVENTO_SYSTEM_HEADER_SDL "^SDL2?[/.]")
set(QUARVENTO_SYSTEM_LINK_SDL "(^|[/:]|-l)(lib)?SDL2?([.:_-]|$)")
set(QUARVENTO_SYSTEM_HEADER_espeak "^espeak-ng/")
set(QUARVENTO_SYSTEM_LINK_espeak "(^|[/:]|-l)(lib)?espeak-ng([.:_-]|$)")

# Splits a row of QUARVENTO_LAYERS into its folder, the folders and the system libraries it
# may use.
function(quarvento_layer_entry entry folder_var allowed_var system_var)
  string(REPLACE ":" ";" fields "${entry}")
  list(LENGTH fields count)
  list(GET fields 0 folder)
  set(allowed "")
  set(system "")
  if(count GREATER 1)
    list(GET fields 1 allowed)
    string(REPLACE "," ";" allowed "${allowed}")
  endif()
  if(count GREATER 2)
    list(GET fields 2 system)
    string(REPLACE "," ";" system "${system}")
  endif()
  set(${folder_var} ${folder} PARENT_SCOPE)
  set(${allowed_var} ${allowed} PARENT_SCOPE)
  set(${system_var} ${system} PARENT_SCOPE)
endfunction()

# Reads every row into allowed_<folder> and system_<folder> in the caller's scope, and the
# folders in order into `known_var`; fails on a row naming a folder not listed before it or
# a system library of no known kind.
macro(quarvento_read_layers known_var)
  set(${known_var} "")
  foreach(entry IN LISTS QUARVENTO_LAYERS)
    quarvento_layer_entry("${entry}" folder allowed system)
    foreach(used IN LISTS allowed)
      if(NOT used IN_LIST ${known_var})
        message(FATAL_ERROR "Livelli: ${folder} usa ${used}, che non gli sta sotto.")
      endif()
    endforeach()
    foreach(library IN LISTS system)
      if(NOT library IN_LIST QUARVENTO_SYSTEM_LIBRARIES)
        message(FATAL_ERROR "Livelli: ${folder} nomina ${library}, che non è una libreria di sistema nota.")
      endif()
    endforeach()
    list(APPEND ${known_var} ${folder})
    set(allowed_${folder} ${allowed})
    set(system_${folder} ${system})
  endforeach()
endmacro()

# The system library `item` (a link item or an included header) belongs to, or "".
function(quarvento_system_library_of item kind library_var)
  set(found "")
  foreach(library IN LISTS QUARVENTO_SYSTEM_LIBRARIES)
    if(item MATCHES "${QUARVENTO_SYSTEM_${kind}_${library}}")
      set(found ${library})
      break()
    endif()
  endforeach()
  set(${library_var} ${found} PARENT_SCOPE)
endfunction()

# The libraries a target links directly, generator expressions for link-only use unwrapped.
function(quarvento_direct_links target links_var)
  set(all "")
  get_target_property(type ${target} TYPE)
  set(properties INTERFACE_LINK_LIBRARIES)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    list(APPEND properties LINK_LIBRARIES)
  endif()
  foreach(property IN LISTS properties)
    get_target_property(links ${target} ${property})
    if(links)
      list(APPEND all ${links})
    endif()
  endforeach()
  list(TRANSFORM all REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1")
  set(${links_var} ${all} PARENT_SCOPE)
endfunction()

# At configure time: every library of a folder is the folder's own library, and every target
# links only the libraries of its own row. At build time, before anything is compiled: every
# source includes only what its row allows (cmake/check_includes.cmake).
function(quarvento_check_layers)
  quarvento_read_layers(known)
  get_property(built DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
  foreach(folder IN LISTS known)
    set(directory ${PROJECT_SOURCE_DIR}/${folder})
    if(NOT directory IN_LIST built)
      continue()  # not built in this configuration (the front ends, web/)
    endif()
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "UTILITY")
        continue()
      endif()
      if(type MATCHES "_LIBRARY$" AND NOT target STREQUAL "quarvento_${folder}")
        message(FATAL_ERROR "Livelli: ${folder}/ fa la libreria ${target}; "
                            "una cartella fa una sola libreria, quarvento_${folder}.")
      endif()
      list(JOIN allowed_${folder} ", " usable)
      quarvento_direct_links(${target} links)
      foreach(link IN LISTS links)
        if(link MATCHES "^\\$<")
          continue()
        endif()
        if(link MATCHES "^quarvento_(.*)$")
          set(used ${CMAKE_MATCH_1})
          if(NOT used STREQUAL folder AND NOT used IN_LIST allowed_${folder})
            message(FATAL_ERROR "Livelli: ${target} (${folder}/) collega ${link}; "
                                "${folder}/ può usare solo ${usable}.")
          endif()
          continue()
        endif()
        quarvento_system_library_of("${link}" LINK library)
        if(library AND NOT library IN_LIST system_${folder})
          message(FATAL_ERROR "Livelli: ${target} (${folder}/) collega ${link}, di ${library}, "
                              "che la riga di ${folder}/ non nomina.")
        endif()
      endforeach()
    endforeach()
  endforeach()

  set(watched "")
  foreach(folder IN LISTS known)
    file(GLOB_RECURSE folder_files CONFIGURE_DEPENDS
         ${PROJECT_SOURCE_DIR}/${folder}/*.h ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND watched ${folder_files})
  endforeach()
  # Touched at every configure, so that a folder added to the build is checked at once.
  set(configured ${PROJECT_BINARY_DIR}/layers.configured)
  file(TOUCH ${configured})
  set(stamp ${PROJECT_BINARY_DIR}/layers.checked)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -D "SOURCE_DIR=${PROJECT_SOURCE_DIR}" -D "STAMP=${stamp}"
            -P ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
    DEPENDS ${watched} ${configured} ${PROJECT_SOURCE_DIR}/cmake/layers.cmake
            ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
    COMMENT "Checking that every folder includes only the layers below it"
    VERBATIM)
  add_custom_target(quarvento_layers ALL DEPENDS ${stamp})
  foreach(folder IN LISTS known)
    if(TARGET quarvento_${folder})
      add_dependencies(quarvento_${folder} quarvento_layers)
    endif()
  endforeach()
endfunction()
