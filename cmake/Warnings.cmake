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
