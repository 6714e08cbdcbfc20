# Applied to every target of ours through vuro_warnings.
add_library(vuro_warnings INTERFACE)
target_compile_options(vuro_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough
  # g++ 12 reports string concatenation as overlapping memcpy at -O2 (a known false positive).
  $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
if(VURO_WERROR)
  target_compile_options(vuro_warnings INTERFACE -Werror)
endif()

# Adds a library from the sources of one folder (globbed, so a new file needs no edit here).
function(vuro_folder_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;LINKS;PUBLIC_LINKS" ${ARGN})
  set(srcs)
  foreach(d IN LISTS ARG_DIRS)
    file(GLOB s CONFIGURE_DEPENDS "${d}/*.cpp")
    list(APPEND srcs ${s})
  endforeach()
  if(NOT srcs)
    # A folder without sources yet still gives a linkable library.
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${empty} "")
    set(srcs ${empty})
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE vuro_warnings ${ARG_LINKS} PUBLIC ${ARG_PUBLIC_LINKS})
endfunction()
