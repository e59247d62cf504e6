# Cross-compiles for 64-bit Windows with Debian's mingw-w64. The posix-thread
# compilers are the ones with std::mutex and std::thread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The libraries scripts/windows-deps.sh built from Debian's source packages.
set(PARVO_WINDOWS_DEPS "/var/cache/parvo-windows/deps" CACHE PATH "Prefix of the Windows build's libraries")
list(PREPEND CMAKE_FIND_ROOT_PATH ${PARVO_WINDOWS_DEPS})
set(ENV{PKG_CONFIG_LIBDIR} "${PARVO_WINDOWS_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# The build's Windows programs (tests and their discovery) run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-exec.sh)
