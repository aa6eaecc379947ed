# SPDX-License-Identifier: GPL-3.0-or-later
# The cross build for Windows (cmake/mingw-w64-x86_64.cmake) takes what has no Windows package in Debian
# from the host: the header-only CLI11 and nlohmann-json, seen through a folder that holds only them (the
# host's /usr/include must not reach the Windows compiler), and GoogleTest built from its source.
set(view ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${view})
foreach(dir CLI nlohmann)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing (scripts/install-deps.sh installs it)")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${view}/${dir} SYMBOLIC)
endforeach()
add_library(CLI11::CLI11 INTERFACE IMPORTED GLOBAL)
target_include_directories(CLI11::CLI11 INTERFACE ${view})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${view})

# The programs carry the MinGW runtime they were built with beside them (scripts/windows/gather.sh); zlib
# is linked in.
set(ZLIB_USE_STATIC_LIBS ON)

if(BUILD_TESTING)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()
