# Tolvik is built with clang: GCC 12 (Debian 12's compiler) destroys a lambda passed inside a
# co_await expression twice, which corrupts memory (docs/compiler.md).
find_program(TOLVIK_CLANGXX NAMES clang++-16 clang++ REQUIRED)
find_program(TOLVIK_CLANG NAMES clang-16 clang REQUIRED)
set(CMAKE_CXX_COMPILER ${TOLVIK_CLANGXX})
set(CMAKE_C_COMPILER ${TOLVIK_CLANG})
