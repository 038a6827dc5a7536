# vorask_package: the program as a Windows user unpacks it, in build/<preset>/package/vorask: vorask.exe
# beside its data/. The executable needs no DLL of ours: d3d9.dll comes with Windows, d3dx9_43.dll with the
# DirectX end-user runtime (Wine brings its own).
set(VORASK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package/vorask)
add_custom_target(vorask_package ALL
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${VORASK_PACKAGE_DIRECTORY}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VORASK_PACKAGE_DIRECTORY}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vorask> ${VORASK_PACKAGE_DIRECTORY}/
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_BINARY_DIR}/application/data ${VORASK_PACKAGE_DIRECTORY}/data
    DEPENDS vorask vorask_data
    COMMENT "Laying out vorask.exe with data/ in ${VORASK_PACKAGE_DIRECTORY}"
    VERBATIM)

# The installer's contents (cmake/Packaging.cmake): vorask.exe, stripped, beside data/, as in the package
# folder. Its debug information stays in the build folder (application/CMakeLists.txt).
install(TARGETS vorask RUNTIME DESTINATION .)
install(DIRECTORY ${PROJECT_BINARY_DIR}/application/data DESTINATION .)
