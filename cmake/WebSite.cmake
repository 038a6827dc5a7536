# The web build's site, build/<preset>/site/: the page, the program (vorask.js and vorask.wasm) and its data/
# packed into vorask.data, which the page loads into the program's file system at /data before WinMain
# runs, so the program's reads of data/... work as elsewhere.
set(VORASK_SITE_DIRECTORY ${PROJECT_BINARY_DIR}/site)
get_property(_vorask_data_files GLOBAL PROPERTY VORASK_DATA_FILES)
set_target_properties(vorask PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${VORASK_SITE_DIRECTORY}
    SUFFIX ".js"
    LINK_DEPENDS "${_vorask_data_files}")
target_link_options(vorask PRIVATE "--preload-file=${PROJECT_BINARY_DIR}/application/data@/data")
# Asyncify instruments only the functions that can be on the stack when the program yields: its message
# loop (where it gives the page its turn after a frame) and the window procedure's message box, reached
# from DispatchMessageA through the one indirect call named here. Everything else, the frame's drawing
# among it, runs uninstrumented. (The layer's tests yield from inside GoogleTest's virtual calls, so they
# keep the whole-program instrumentation.)
target_link_options(vorask PRIVATE -sASYNCIFY_IGNORE_INDIRECT=1 "-sASYNCIFY_ADD=['vorask::web::SendToWindow*']")
add_custom_command(OUTPUT ${VORASK_SITE_DIRECTORY}/index.html
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/platform/web/page/index.html
        ${VORASK_SITE_DIRECTORY}/index.html
    DEPENDS ${PROJECT_SOURCE_DIR}/platform/web/page/index.html
    VERBATIM)
add_custom_target(vorask_site ALL DEPENDS ${VORASK_SITE_DIRECTORY}/index.html vorask)
