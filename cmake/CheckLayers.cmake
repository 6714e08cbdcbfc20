# cmake -DROOT=<source tree> -P CheckLayers.cmake: fails when a file of a layer includes a
# header of a layer above its own, or Qt where Qt may not go. The include roots of the build
# (Layers.cmake) refuse the same between libraries; inside the one Qt Quick library of ui/
# only this check keeps the folders apart. It names every offending line at once.
#
#   folder               may include
#   core/                core
#   platform/ (headers)  core, platform
#   platform/<backend>/  core, platform, platform/<backend>
#   mcp/                 core, mcp
#   dictation/           core, platform, dictation
#   notes/               core, platform, dictation, notes
#   ui/model/            the layers below ui (core, platform, mcp, dictation, notes), ui/model
#   ui/kit/              the layers below ui, ui/model, ui/kit
#   ui/<page>/           the layers below ui, ui/model, ui/kit, its own folder
#   ui/render/           the layers below ui, every platform backend, all of ui
#   app/                 everything
# The pages are main, notes, settings, dictionary and setup; a file in any other folder of ui/
# belongs to no layer and is refused.
# Qt (<Q...>, <Qt...>) only in platform/qt/, ui/ (not ui/model/), app/ and dictation/ui/.
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -P CheckLayers.cmake")
endif()

# An entry names a folder whose headers may be included; "platform" is only the interfaces
# at its top, "platform/*" every backend too, "*" everything.
set(below_ui "core;platform;mcp;dictation;notes")
set(ui_pages "main;notes;settings;dictionary;setup")
set(allowed_core "core")
set(allowed_platform "core;platform")
set(allowed_mcp "core;mcp")
set(allowed_dictation "core;platform;dictation")
set(allowed_notes "core;platform;dictation;notes")
set(allowed_ui/model "${below_ui};ui/model")
set(allowed_ui/kit "${below_ui};ui/model;ui/kit")
foreach(page IN LISTS ui_pages)
  set(allowed_ui/${page} "${below_ui};ui/model;ui/kit;ui/${page}")
endforeach()
set(allowed_ui/render "${below_ui};platform/*;ui")
set(allowed_app "*")
set(qt_folders "platform/qt;ui;app;dictation/ui")
set(no_qt_folders "ui/model")

set(problems 0)
foreach(top core platform mcp dictation notes ui app)
  file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/${top}/*.h ${ROOT}/${top}/*.cpp)
  foreach(f IN LISTS files)
    # The layer a file belongs to: ui/ is one layer per folder.
    set(layer ${top})
    if(top STREQUAL "ui")
      set(layer "")
      if(f MATCHES "^ui/([^/]+)/")
        set(layer ui/${CMAKE_MATCH_1})
      endif()
      if(NOT layer OR NOT DEFINED allowed_${layer})
        message(SEND_ERROR "${f}: in no layer of ui/ (model, kit, render or a page: ${ui_pages})")
        math(EXPR problems "${problems} + 1")
        continue()
      endif()
    endif()
    set(allowed ${allowed_${layer}})
    # A platform backend may also include its own folder.
    if(layer STREQUAL "platform" AND f MATCHES "^platform/([^/]+)/")
      list(APPEND allowed "platform/${CMAKE_MATCH_1}")
    endif()
    set(qt_ok FALSE)
    foreach(q IN LISTS qt_folders)
      string(FIND "${f}" "${q}/" at)
      if(at EQUAL 0)
        set(qt_ok TRUE)
      endif()
    endforeach()
    foreach(q IN LISTS no_qt_folders)
      string(FIND "${f}" "${q}/" at)
      if(at EQUAL 0)
        set(qt_ok FALSE)
      endif()
    endforeach()
    file(STRINGS ${ROOT}/${f} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
        set(target ${CMAKE_MATCH_1})
        if(NOT target MATCHES "/")
          continue()
        endif()
        set(ok FALSE)
        foreach(entry IN LISTS allowed)
          if(entry STREQUAL "*")
            set(ok TRUE)
          elseif(entry STREQUAL "platform/*")
            if(target MATCHES "^platform/")
              set(ok TRUE)
            endif()
          elseif(entry STREQUAL "platform")
            # Outside a backend's own folder, only the interfaces of platform/ are reachable.
            if(target MATCHES "^platform/[^/]+$")
              set(ok TRUE)
            endif()
          else()
            string(FIND "${target}" "${entry}/" at)
            if(at EQUAL 0)
              set(ok TRUE)
            endif()
          endif()
        endforeach()
        if(NOT ok)
          message(SEND_ERROR "${f}: includes \"${target}\", which ${layer}/ may not use")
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
