# The layers of the program and the include roots that keep them apart.
#
# A folder is never reached through the source tree: each layer has an include root of its
# own in the build tree (<build>/layers/<layer>/<folder> links to the source folder), and a
# target puts only its own root on its include path, handing it on to what links it. So a
# target sees exactly the layers it links, and an include that points upwards does not
# compile. CheckLayers.cmake says the same over the sources, as a test.

# vuro_layer_root(<layer> <folder> [HEADERS file...]): the include root of a layer; with
# HEADERS only those files of the folder are reachable (the platform interfaces, without the
# backend folders beside them).
function(vuro_layer_root layer folder)
  cmake_parse_arguments(ARG "" "" "HEADERS" ${ARGN})
  set(root ${PROJECT_BINARY_DIR}/layers/${layer})
  if(ARG_HEADERS)
    file(MAKE_DIRECTORY ${root}/${folder})
    foreach(h IN LISTS ARG_HEADERS)
      if(NOT IS_SYMLINK ${root}/${folder}/${h})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder}/${h} ${root}/${folder}/${h} SYMBOLIC)
      endif()
    endforeach()
  else()
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT IS_SYMLINK ${root}/${folder})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endif()
  endif()
  set(VURO_LAYER_ROOT ${root} PARENT_SCOPE)
endfunction()

# vuro_library(<name> ROOT <layer root> SOURCES ... [PUBLIC_LINKS ...] [LINKS ...]): a static
# library of listed sources (no globbing: a new file is named here, under its feature).
function(vuro_library name)
  cmake_parse_arguments(ARG "" "ROOT" "SOURCES;LINKS;PUBLIC_LINKS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${ARG_ROOT})
  target_link_libraries(${name} PRIVATE vuro_warnings ${ARG_LINKS} PUBLIC ${ARG_PUBLIC_LINKS})
endfunction()
