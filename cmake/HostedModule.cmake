# One copy of the code that the executable and the module it opens both run.
#
# The executable carries the host libraries below whole and exports its symbols; a hosted
# module compiles against them but links none of them, so when it is opened its references
# bind to the executable's. The log queue, the current services, the transport and every other
# static of these libraries then exist once in the process, whichever side reaches them. The
# command line stays one executable that loads nothing of ours, and no Qt, at its start.
set(VURO_HOST_LIBRARIES vuro_core vuro_platform vuro_platform_linux vuro_dictation vuro_mcp vuro_app)

# vuro_module_host(<executable>): links the host libraries whole and exports its symbols.
function(vuro_module_host target)
  set(archives)
  foreach(lib IN LISTS VURO_HOST_LIBRARIES)
    get_target_property(type ${lib} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND archives $<TARGET_FILE:${lib}>)
    endif()
  endforeach()
  target_link_libraries(${target} PRIVATE ${VURO_HOST_LIBRARIES})
  # Whole: the module uses much that the executable itself never calls. The archives' later
  # place on the line (with what they link) then adds nothing.
  target_link_options(${target} PRIVATE LINKER:--whole-archive ${archives} LINKER:--no-whole-archive)
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
endfunction()

# vuro_hosted_module(<module>): a module that an executable of vuro_module_host() opens. It
# sees the host libraries' headers, and the libraries it links (and theirs, in turn) hand it
# the host libraries for compiling only; any other target that links those libraries, a test,
# still links the host libraries too. Call it once the targets it links are complete. The
# module's symbols are hidden, those of the libraries linked into it too: it exports only what
# it marks.
function(vuro_hosted_module module)
  set_target_properties(${module} PROPERTIES VURO_HOSTED ON CXX_VISIBILITY_PRESET hidden)
  target_link_options(${module} PRIVATE LINKER:--exclude-libs,ALL)
  foreach(lib IN LISTS VURO_HOST_LIBRARIES)
    target_include_directories(${module} PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
    target_include_directories(${module} SYSTEM PRIVATE
      $<TARGET_PROPERTY:${lib},INTERFACE_SYSTEM_INCLUDE_DIRECTORIES>)
    target_compile_definitions(${module} PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_COMPILE_DEFINITIONS>)
    target_compile_options(${module} PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_COMPILE_OPTIONS>)
  endforeach()
  # Every target the module links, through what they link in turn, takes the host libraries
  # from its links when the target being linked is a hosted module.
  set(unhost "$<NOT:$<BOOL:$<TARGET_PROPERTY:VURO_HOSTED>>>")
  _vuro_unhost_links(${module} LINK_LIBRARIES "${unhost}" next)
  set(seen ${module})
  while(next)
    list(POP_FRONT next item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.+)>$" "\\1" name "${item}")
    if(NOT TARGET "${name}" OR name IN_LIST seen OR name IN_LIST VURO_HOST_LIBRARIES)
      continue()
    endif()
    list(APPEND seen ${name})
    get_target_property(imported ${name} IMPORTED)
    if(NOT imported)
      _vuro_unhost_links(${name} INTERFACE_LINK_LIBRARIES "${unhost}" more)
      list(APPEND next ${more})
    endif()
  endwhile()
endfunction()

# Wraps each host library that <property> of <target> names in $<<condition>:...>; <out> gets
# the items that are not host libraries.
function(_vuro_unhost_links target property condition out)
  get_target_property(items ${target} ${property})
  if(NOT items)
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  set(rewritten)
  set(others)
  foreach(item IN LISTS items)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.+)>$" "\\1" name "${item}")
    if(name IN_LIST VURO_HOST_LIBRARIES)
      list(APPEND rewritten "$<${condition}:${item}>")
    else()
      list(APPEND rewritten "${item}")
      list(APPEND others "${item}")
    endif()
  endforeach()
  set_property(TARGET ${target} PROPERTY ${property} "${rewritten}")
  set(${out} "${others}" PARENT_SCOPE)
endfunction()
