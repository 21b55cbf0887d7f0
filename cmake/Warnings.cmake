# Warnings for every target of the project; CI turns them into errors.
if(MSVC)
  add_compile_options(/W4 /utf-8)
  if(KERROW_WERROR)
    add_compile_options(/WX)
  endif()
else()
  add_compile_options(-Wall -Wextra -Wpedantic)
  if(KERROW_WERROR)
    add_compile_options(-Werror)
  endif()
endif()

if(KERROW_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# The fuzz build: coverage for libFuzzer in all the code under test, and the
# sanitizers that turn a fault into a finding (the fuzz targets themselves
# add libFuzzer's driver, fuzz/CMakeLists.txt).
if(KERROW_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KERROW_BUILD_FUZZ needs clang and its libFuzzer: "
                        "-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
