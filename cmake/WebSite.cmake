# The web build's site, build/<preset>/site/: the page, the program (vorask.js and vorask.wasm) and its data/
# packed into vorask.data, which the page loads into the program's file system at /data before WinMain
# runs, so the program's reads of data/... work as elsewhere.
set(VORASK_SITE_DIRECTORY ${PROJECT_BINARY_DIR}/site)
get_property(_vorask_data_files GLOBAL PROPERTY VORASK_DATA_FILES)
set_target_properties(vorask PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${VORASK_SITE_DIRECTORY}
    SUFFIX ".js"
    LINK_DEPENDS "${_vorask_data_files};${PROJECT_SOURCE_DIR}/platform/web/ProgramWorker.js")
target_link_options(vorask PRIVATE "--preload-file=${PROJECT_BINARY_DIR}/application/data@/data")
# Asyncify instruments only the functions that can be on the stack when the program yields: its message
# loop (where it gives the page its turn after a frame) and the window procedure's message box, reached
# from DispatchMessageA through the one indirect call named here. Everything else, the frame's drawing
# among it, runs uninstrumented. (The layer's tests yield from inside GoogleTest's virtual calls, so they
# keep the whole-program instrumentation.)
target_link_options(vorask PRIVATE -sASYNCIFY_IGNORE_INDIRECT=1 "-sASYNCIFY_ADD=['vorask::web::SendToWindow*']")
# The page names the version it belongs to.
configure_file(${PROJECT_SOURCE_DIR}/platform/web/page/index.html ${PROJECT_BINARY_DIR}/page/index.html @ONLY)
add_custom_command(OUTPUT ${VORASK_SITE_DIRECTORY}/index.html ${VORASK_SITE_DIRECTORY}/vorask-page.js
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_BINARY_DIR}/page/index.html ${VORASK_SITE_DIRECTORY}/index.html
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/platform/web/page/vorask-page.js
        ${VORASK_SITE_DIRECTORY}/vorask-page.js
    DEPENDS ${PROJECT_BINARY_DIR}/page/index.html ${PROJECT_SOURCE_DIR}/platform/web/page/vorask-page.js
    VERBATIM)
add_custom_target(vorask_site ALL DEPENDS ${VORASK_SITE_DIRECTORY}/index.html ${VORASK_SITE_DIRECTORY}/vorask-page.js
    vorask)

# The site as one archive, vorask-web-<version>.zip in build/<preset>/packages: a folder of that name
# holding the site's five files, which any static web server serves as they are.
set(_vorask_web_name vorask-web-${PROJECT_VERSION})
set(_vorask_web_stage ${PROJECT_BINARY_DIR}/archive)
set(VORASK_WEB_ARCHIVE ${PROJECT_BINARY_DIR}/packages/${_vorask_web_name}.zip)
file(MAKE_DIRECTORY ${_vorask_web_stage})
add_custom_command(OUTPUT ${VORASK_WEB_ARCHIVE}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${_vorask_web_stage}/${_vorask_web_name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_vorask_web_stage}/${_vorask_web_name} ${PROJECT_BINARY_DIR}/packages
    COMMAND ${CMAKE_COMMAND} -E copy ${VORASK_SITE_DIRECTORY}/index.html ${VORASK_SITE_DIRECTORY}/vorask-page.js
        ${VORASK_SITE_DIRECTORY}/vorask.js
        ${VORASK_SITE_DIRECTORY}/vorask.wasm ${VORASK_SITE_DIRECTORY}/vorask.data ${_vorask_web_stage}/${_vorask_web_name}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${VORASK_WEB_ARCHIVE}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${VORASK_WEB_ARCHIVE} --format=zip ${_vorask_web_name}
    WORKING_DIRECTORY ${_vorask_web_stage}
    DEPENDS vorask_site ${VORASK_SITE_DIRECTORY}/index.html
    VERBATIM)
add_custom_target(vorask_web_archive DEPENDS ${VORASK_WEB_ARCHIVE})
