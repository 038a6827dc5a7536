# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (package g++-mingw-w64-x86-64-posix).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_vorask_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_vorask_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_vorask_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${_vorask_triplet}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_vorask_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Link the compiler's runtime (libgcc, libstdc++, winpthread) statically: the executable then imports
# only system DLLs, Direct3D 9 and D3DX 9, and runs from a folder without mingw DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
