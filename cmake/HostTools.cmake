# The asset tool for a cross build: this source tree configured and built natively (VORASK_TOOLS_ONLY) in
# a folder of its own, with the build machine's compiler. VORASK_ASSET_TOOL names the tool it makes.
# VORASK_HOST_ASSET_TOOL names one already built for the build machine instead (the test command passes the
# sanitizer build's, so that each cross build does not build its own).
set(VORASK_HOST_ASSET_TOOL "" CACHE FILEPATH "A vorask-asset built for the build machine, used instead of building one")
if(VORASK_HOST_ASSET_TOOL)
    if(NOT EXISTS ${VORASK_HOST_ASSET_TOOL})
        message(FATAL_ERROR "VORASK_HOST_ASSET_TOOL names ${VORASK_HOST_ASSET_TOOL}, which does not exist")
    endif()
    set(VORASK_ASSET_TOOL ${VORASK_HOST_ASSET_TOOL})
    return()
endif()
include(ExternalProject)
set(_vorask_host_directory ${PROJECT_BINARY_DIR}/host-tools)
set(VORASK_ASSET_TOOL ${_vorask_host_directory}/tools/vorask-asset)
ExternalProject_Add(vorask_host_tools
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${_vorask_host_directory}
    # Optimised, without debug information: the tool only runs to make data/, and the debug information
    # would cost a third of its build.
    CMAKE_ARGS -G Ninja -DVORASK_TOOLS_ONLY=ON -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG"
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${_vorask_host_directory} --target vorask-asset
    BUILD_ALWAYS TRUE
    BUILD_BYPRODUCTS ${VORASK_ASSET_TOOL}
    INSTALL_COMMAND "")
