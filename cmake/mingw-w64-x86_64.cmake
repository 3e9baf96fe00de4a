# Cross-build for 64-bit Windows with MinGW-w64 (Debian's
# g++-mingw-w64-x86-64). The .exe builds without Wine; the behaviour suite
# runs it under Wine where Wine is installed.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triplet x86_64-w64-mingw32)
find_program(CMAKE_CXX_COMPILER NAMES ${triplet}-g++ ${triplet}-g++-posix ${triplet}-g++-win32 REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${triplet}-windres)

find_program(W1_101166_WINE NAMES wine)
if(W1_101166_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${W1_101166_WINE}")
endif()
