# The layers of the program, from the ground up, and the checks that hold the build to them.
#
# Each entry is a folder and the folders its sources may include besides its own. A folder
# may name only folders listed before it, so the layers can never form a cycle. A folder
# with sources that is missing here fails the build until it is given its place.
set(QUARVENTO_LAYERS
  "text:"
  "console:text"
  "pupil:text"
  "register:text,pupil"
  "data:"
  "session:text,console,pupil,data"
  "keyboard:text,console,pupil,session"
  "userdata:text,console,pupil,session,keyboard"
  "exercise:text,console,pupil,session,keyboard,userdata"
  "navigation:text,console,pupil,session,keyboard,userdata,exercise"
  "programs:text,console,pupil,register,session,keyboard,userdata,exercise,navigation"
  "web:text,console,pupil,register,session,keyboard,userdata,exercise,navigation")

# Folders of the tree that are not part of the program (they may include anything).
set(QUARVENTO_OUTSIDE_LAYERS tests fuzz bench cmake packaging scripts)

# The program without its front ends: it links neither ncurses nor SDL, so it builds for a
# device of any kind. Only the front ends link them.
set(QUARVENTO_CORE_TARGETS quarvento_text quarvento_console quarvento_pupil quarvento_register
    quarvento_lessons
    quarvento_session quarvento_keyboard quarvento_userdata quarvento_exercise
    quarvento_navigation)
set(QUARVENTO_FRONT_END_TARGETS quarvento_terminal quarvento_sdl_sound)
# Their sources, the only ones of the layers that may include ncurses or SDL; what includes
# their headers is not core either.
set(QUARVENTO_TERMINAL_SOURCES console/terminal_device.cpp console/terminal_capabilities.cpp)
set(QUARVENTO_SDL_SOUND_SOURCES console/sdl_sound.cpp)
set(QUARVENTO_SYSTEM_LIBRARY_PATTERN "(^|[/:]|-l)(lib)?(n?cursesw?|tinfow?|SDL2?)([.:_-]|$)")
set(QUARVENTO_SYSTEM_HEADER_PATTERN "^(n?curses(w)?[/.]|term\\.h|SDL2?[/.])")

# Splits an entry of QUARVENTO_LAYERS into its folder and the folders it may use.
function(quarvento_layer_entry entry folder_var allowed_var)
  string(REPLACE ":" ";" fields "${entry}")
  list(GET fields 0 folder)
  list(LENGTH fields count)
  set(allowed "")
  if(count GREATER 1)
    list(GET fields 1 allowed)
    string(REPLACE "," ";" allowed "${allowed}")
  endif()
  set(${folder_var} ${folder} PARENT_SCOPE)
  set(${allowed_var} ${allowed} PARENT_SCOPE)
endfunction()

# The folder a target is made from: quarvento_<folder>, but for the few named otherwise.
function(quarvento_target_folder target folder_var)
  if(target MATCHES "^quarvento_(terminal|sdl_sound)$")
    set(folder console)
  elseif(target STREQUAL "quarvento_lessons")
    set(folder data)
  elseif(target STREQUAL "quarvento_runner")
    set(folder programs)
  else()
    string(REGEX REPLACE "^quarvento_" "" folder "${target}")
  endif()
  set(${folder_var} ${folder} PARENT_SCOPE)
endfunction()

# The libraries a target links directly, generator expressions for link-only use unwrapped.
function(quarvento_direct_links target property links_var)
  get_target_property(links ${target} ${property})
  if(NOT links)
    set(links "")
  endif()
  list(TRANSFORM links REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1")
  set(${links_var} ${links} PARENT_SCOPE)
endfunction()

# The front ends' sources and headers, as absolute paths.
function(quarvento_front_end_files files_var)
  set(files "")
  foreach(source IN LISTS QUARVENTO_TERMINAL_SOURCES QUARVENTO_SDL_SOUND_SOURCES)
    cmake_path(REPLACE_EXTENSION source ".h" OUTPUT_VARIABLE header)
    list(APPEND files ${PROJECT_SOURCE_DIR}/${source} ${PROJECT_SOURCE_DIR}/${header})
  endforeach()
  set(${files_var} ${files} PARENT_SCOPE)
endfunction()

# Fails when `target`, or anything it links however deep, is a front end or a system
# library of a front end.
function(quarvento_require_no_front_end core target seen_var)
  set(seen ${${seen_var}})
  if(target IN_LIST seen)
    return()
  endif()
  list(APPEND seen ${target})
  set(${seen_var} ${seen} PARENT_SCOPE)
  set(links "")
  if(TARGET ${target})
    get_target_property(imported ${target} IMPORTED)
    get_target_property(type ${target} TYPE)
    if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
      quarvento_direct_links(${target} LINK_LIBRARIES links)
    endif()
    quarvento_direct_links(${target} INTERFACE_LINK_LIBRARIES interface_links)
    list(APPEND links ${interface_links})
  endif()
  if(target IN_LIST QUARVENTO_FRONT_END_TARGETS OR target MATCHES "${QUARVENTO_SYSTEM_LIBRARY_PATTERN}")
    message(FATAL_ERROR "Livelli: ${core} fa parte del nucleo ma collega ${target}; "
                        "ncurses e SDL spettano solo ai front end (quarvento_terminal, quarvento_sdl_sound).")
  endif()
  foreach(link IN LISTS links)
    if(NOT link MATCHES "^\\$<")
      quarvento_require_no_front_end(${core} ${link} seen)
    endif()
  endforeach()
  set(${seen_var} ${seen} PARENT_SCOPE)
endfunction()

# At configure time: every library links only libraries of the folders its folder may use,
# and the core reaches no front end. At build time, before anything is compiled: every
# source includes only what its folder may use (cmake/check_includes.cmake).
function(quarvento_check_layers)
  set(known "")
  foreach(entry IN LISTS QUARVENTO_LAYERS)
    quarvento_layer_entry("${entry}" folder allowed)
    foreach(used IN LISTS allowed)
      if(NOT used IN_LIST known)
        message(FATAL_ERROR "Livelli: ${folder} usa ${used}, che non gli sta sotto.")
      endif()
    endforeach()
    list(APPEND known ${folder})
    set(allowed_${folder} ${allowed})
  endforeach()

  set(targets "")
  get_property(built_folders DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
  foreach(built_folder IN LISTS built_folders)
    get_property(folder_targets DIRECTORY ${built_folder} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND targets ${folder_targets})
  endforeach()
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "STATIC_LIBRARY")
      continue()
    endif()
    quarvento_target_folder(${target} folder)
    quarvento_direct_links(${target} LINK_LIBRARIES links)
    foreach(link IN LISTS links)
      if(link MATCHES "^quarvento_")
        quarvento_target_folder(${link} used)
        if(NOT used STREQUAL folder AND NOT used IN_LIST allowed_${folder})
          list(JOIN allowed_${folder} ", " usable)
          message(FATAL_ERROR "Livelli: ${target} (${folder}/) collega ${link} (${used}/); "
                              "${folder}/ può usare solo ${usable}.")
        endif()
      endif()
    endforeach()
  endforeach()

  foreach(core IN LISTS QUARVENTO_CORE_TARGETS)
    set(seen "")
    quarvento_require_no_front_end(${core} ${core} seen)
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
  foreach(target IN LISTS QUARVENTO_CORE_TARGETS QUARVENTO_FRONT_END_TARGETS quarvento_runner)
    if(TARGET ${target})
      add_dependencies(${target} quarvento_layers)
    endif()
  endforeach()
endfunction()
