# The fuzz build: libFuzzer's coverage and the sanitizers on every source of ours, clang only.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "VURO_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                    -fno-sanitize-recover=undefined
                    # The code's own assertions are findings too, in every build type.
                    -UNDEBUG)
add_link_options(-fsanitize=address,undefined)
