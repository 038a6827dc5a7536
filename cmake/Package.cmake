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
# folder. Its debug information is kept apart in vorask.exe.debug in the build folder, which the stripped
# executable names (a debuglink), for a debugger given both.
find_program(VORASK_OBJCOPY NAMES ${CMAKE_CXX_COMPILER_TARGET}-objcopy x86_64-w64-mingw32-objcopy REQUIRED)
add_custom_command(TARGET vorask POST_BUILD
    COMMAND ${VORASK_OBJCOPY} --only-keep-debug $<TARGET_FILE:vorask> $<TARGET_FILE:vorask>.debug
    COMMAND ${VORASK_OBJCOPY} --remove-section=.gnu_debuglink --add-gnu-debuglink=$<TARGET_FILE:vorask>.debug
        $<TARGET_FILE:vorask>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:vorask>
    VERBATIM)
install(TARGETS vorask RUNTIME DESTINATION .)
install(DIRECTORY ${PROJECT_BINARY_DIR}/application/data DESTINATION .)
