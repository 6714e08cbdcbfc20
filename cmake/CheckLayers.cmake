# cmake -DROOT=<source tree> -P CheckLayers.cmake: fails when a file of a layer includes a
# header of a layer above its own, or Qt where Qt may not go. The include roots of the build
# (Layers.cmake) refuse the same; this names every offending line at once.
#
#   folder               may include
#   core/                core
#   platform/ (headers)  core, platform
#   platform/<backend>/  core, platform, platform/<backend>
#   mcp/                 core, mcp
#   dictation/           core, platform, dictation
#   notes/               core, platform, dictation, notes
#   app/                 everything
# Qt (<Q...>, <Qt...>) only in platform/qt/, ui/, app/ and the Qt parts of dictation/ui/.
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -P CheckLayers.cmake")
endif()

set(allowed_core "core")
set(allowed_platform "core;platform")
set(allowed_mcp "core;mcp")
set(allowed_dictation "core;platform;dictation")
set(allowed_notes "core;platform;dictation;notes")
set(qt_folders "platform/qt;ui;app;dictation/ui")

set(problems 0)
foreach(layer core platform mcp dictation notes)
  file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.cpp)
  foreach(f IN LISTS files)
    # The folder a file lives in: a platform backend may also include its own folder.
    set(allowed ${allowed_${layer}})
    set(backend "")
    if(layer STREQUAL "platform" AND f MATCHES "^platform/([^/]+)/")
      set(backend "platform/${CMAKE_MATCH_1}")
    endif()
    set(qt_ok FALSE)
    foreach(q IN LISTS qt_folders)
      string(FIND "${f}" "${q}/" at)
      if(at EQUAL 0)
        set(qt_ok TRUE)
      endif()
    endforeach()
    file(STRINGS ${ROOT}/${f} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
        set(target ${CMAKE_MATCH_1})
        if(NOT target MATCHES "^([^/]+)/")
          continue()
        endif()
        set(top ${CMAKE_MATCH_1})
        set(ok FALSE)
        if(top IN_LIST allowed)
          set(ok TRUE)
          # Outside its own backend folder, only the interfaces of platform/ are reachable.
          if(top STREQUAL "platform" AND target MATCHES "^platform/[^/]+/")
            set(ok FALSE)
            if(backend AND target MATCHES "^${backend}/")
              set(ok TRUE)
            endif()
          endif()
        endif()
        if(NOT ok)
          message(SEND_ERROR "${f}: includes \"${target}\", a layer above its own")
          math(EXPR problems "${problems} + 1")
        endif()
      elseif(line MATCHES "#[ \t]*include[ \t]*<(Q[A-Za-z]*)" AND NOT qt_ok)
        message(SEND_ERROR "${f}: includes Qt (<${CMAKE_MATCH_1}...>) outside the Qt parts")
        math(EXPR problems "${problems} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()
if(problems GREATER 0)
  message(FATAL_ERROR "${problems} include(s) against the layers")
endif()
message(STATUS "every include keeps to the layers")
