# The packages a player installs, made by CPack from the install rules (`cmake --build --preset package
# --target package` and `cmake --build --preset windows --target package`):
#   Linux    vorask_<version>_amd64.deb, its dependencies worked out by dpkg-shlibdeps;
#   Windows  vorask-<version>-win64.exe, an NSIS installer (Debian's makensis, a 64-bit installer): the
#            stripped vorask.exe beside data/, a Start-menu entry, an uninstaller, and a check for D3DX 9.
set(CPACK_PACKAGE_NAME vorask)
set(CPACK_PACKAGE_VENDOR "The Vorask developers")
set(CPACK_PACKAGE_CONTACT "The Vorask developers <developers@vorask.io>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Brindel's VORASK Game, a small real-time 3D scene")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "One window, a fixed scene of game objects drawn every frame: a camera,\n"
    "two blue spheres, a floor and a transparent green sphere. I, J, K and L\n"
    "move the camera; W, A, S, D, R and F move a sphere. With vorask-asset,\n"
    "the tool that makes the game's shaders, meshes, effects and icon.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/packages)

if(WIN32)
    set(CPACK_GENERATOR NSIS)
    set(CPACK_PACKAGE_FILE_NAME vorask-${PROJECT_VERSION}-win64)
    set(CPACK_PACKAGE_INSTALL_DIRECTORY Vorask)
    set(CPACK_NSIS_DEFINES "Target amd64-unicode") # a 64-bit installer: $SYSDIR is the game's System32
    set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
    set(CPACK_NSIS_PACKAGE_NAME "Brindel's VORASK Game")
    set(CPACK_NSIS_DISPLAY_NAME "Brindel's VORASK Game ${PROJECT_VERSION}")
    set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/vorask.ico)
    set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/vorask.ico)
    set(CPACK_NSIS_INSTALLED_ICON_NAME vorask.exe)
    set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
    set(CPACK_PACKAGE_EXECUTABLES vorask "Brindel's VORASK Game")
    set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
    # CPack's uninstaller removes the game's registry key but leaves the vendor's key above it, empty.
    set(CPACK_NSIS_DELETE_ICONS_EXTRA "DeleteRegKey /ifempty SHCTX \\\"Software\\\\${CPACK_PACKAGE_VENDOR}\\\"")
    # vorask.exe imports d3dx9_43.dll, which comes with the DirectX end-user runtime, not with Windows:
    # without it Windows' loader would refuse the game with a bare "not found".
    string(CONCAT CPACK_NSIS_EXTRA_INSTALL_COMMANDS
        "IfFileExists \\\"$SYSDIR\\\\d3dx9_43.dll\\\" vorask_d3dx_found\n"
        "MessageBox MB_OK|MB_ICONEXCLAMATION \\\"Brindel's VORASK Game needs D3DX 9 (d3dx9_43.dll), which "
        "this Windows does not have yet. Install the DirectX End-User Runtime from Microsoft "
        "(https://www.microsoft.com/download/details.aspx?id=35), then start the game.\\\" /SD IDOK\n"
        "vorask_d3dx_found:\n")
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # vorask_<version>_<architecture>.deb
    set(CPACK_DEBIAN_PACKAGE_SECTION games)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1")        # dlopened through libepoxy, so not found by shlibdeps
    # A software GL where the machine has no other; the X11 question box's font; on Wayland, the program
    # SDL shows message boxes with.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri, xfonts-base, zenity")
endif()
include(CPack)
