# What `cmake --install` lays out on Linux, and the Debian package CPack makes of it (cmake/Packaging.cmake):
#   bin/vorask (games/ in the package) the launcher: starts the game in its own folder (it reads data/ from the
#                                     working directory), from wherever it is called
#   libexec/vorask/vorask             the game
#   share/vorask/data/                its meshes, effects and shaders
#   bin/vorask-asset                  the asset tool, with its manual page (and the game's)
#   share/applications, share/icons/hicolor/<size>/apps, share/metainfo
#                                     the desktop entry, the icon in the sizes the .ico holds, AppStream
#   share/doc/vorask/                 copyright and changelog
include(GNUInstallDirs)

set(VORASK_APP_ID io.vorask.Vorask)
# The release date is the one CHANGELOG.md gives the version of project() ("## 0.1.0 - 2026-12-25"), so
# the two cannot drift apart; a version without its section there is a mistake of the release.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md _vorask_release REGEX "^## ${PROJECT_VERSION} - ")
if(NOT _vorask_release MATCHES "^## [^ ]+ - ([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "CHANGELOG.md has no section \"## ${PROJECT_VERSION} - YYYY-MM-DD\" for this version")
endif()
set(VORASK_RELEASE_DATE ${CMAKE_MATCH_1}-${CMAKE_MATCH_2}-${CMAKE_MATCH_3})
# Debian's changelog wants the date as RFC 5322 writes it, with its day of the week (Sakamoto's method).
math(EXPR _vorask_year "${CMAKE_MATCH_1}")
math(EXPR _vorask_month "${CMAKE_MATCH_2}")
math(EXPR _vorask_day "${CMAKE_MATCH_3}")
math(EXPR _vorask_index "${_vorask_month} - 1")
set(_vorask_offsets 0 3 2 5 0 3 5 1 4 6 2 4)
set(_vorask_weekdays Sun Mon Tue Wed Thu Fri Sat)
set(_vorask_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET _vorask_offsets ${_vorask_index} _vorask_offset)
if(_vorask_month LESS 3)
    math(EXPR _vorask_year "${_vorask_year} - 1")
endif()
math(EXPR _vorask_weekday
    "(${_vorask_year} + ${_vorask_year} / 4 - ${_vorask_year} / 100 + ${_vorask_year} / 400 + ${_vorask_offset} + ${_vorask_day}) % 7")
list(GET _vorask_weekdays ${_vorask_weekday} _vorask_weekday)
list(GET _vorask_months ${_vorask_index} _vorask_month)
set(VORASK_RELEASE_DATE_RFC "${_vorask_weekday}, ${CMAKE_MATCH_3} ${_vorask_month} ${CMAKE_MATCH_1} 00:00:00 +0000")
# Debian keeps games' commands in /usr/games; elsewhere the launcher goes where the other commands go.
set(VORASK_INSTALL_LAUNCHER_DIR ${CMAKE_INSTALL_BINDIR} CACHE STRING
    "Where the launcher is installed, relative to the prefix")
set(_vorask_packaging ${PROJECT_SOURCE_DIR}/packaging/linux)
set(_vorask_generated ${PROJECT_BINARY_DIR}/packaging)

install(TARGETS vorask RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/vorask)
install(DIRECTORY ${PROJECT_BINARY_DIR}/application/data DESTINATION ${CMAKE_INSTALL_DATADIR}/vorask)
install(TARGETS vorask-asset RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The launcher finds the game and its data relative to itself.
file(RELATIVE_PATH VORASK_LAUNCHER_TO_DATA /${VORASK_INSTALL_LAUNCHER_DIR} /${CMAKE_INSTALL_DATADIR}/vorask)
file(RELATIVE_PATH VORASK_LAUNCHER_TO_GAME /${VORASK_INSTALL_LAUNCHER_DIR}
    /${CMAKE_INSTALL_LIBEXECDIR}/vorask/vorask)
configure_file(${_vorask_packaging}/vorask.in ${_vorask_generated}/vorask @ONLY)
install(PROGRAMS ${_vorask_generated}/vorask DESTINATION ${VORASK_INSTALL_LAUNCHER_DIR})

install(FILES ${_vorask_packaging}/${VORASK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${_vorask_packaging}/${VORASK_APP_ID}.metainfo.xml.in
    ${_vorask_generated}/${VORASK_APP_ID}.metainfo.xml @ONLY)
install(FILES ${_vorask_generated}/${VORASK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages and the changelog compressed, as Debian ships them (gzip -n: no name or time inside).
set(_vorask_compressed "")
foreach(page IN ITEMS vorask.6 vorask-asset.1)
    configure_file(${_vorask_packaging}/${page} ${_vorask_generated}/${page} @ONLY)
    string(REGEX MATCH "[0-9]$" section ${page})
    add_custom_command(OUTPUT ${_vorask_generated}/${page}.gz
        COMMAND gzip -9nkf ${_vorask_generated}/${page}
        DEPENDS ${_vorask_generated}/${page}
        VERBATIM)
    list(APPEND _vorask_compressed ${_vorask_generated}/${page}.gz)
    install(FILES ${_vorask_generated}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
# The release notes are CHANGELOG.md; Debian's changelog, in its own format, points to them.
configure_file(${_vorask_packaging}/changelog.in ${_vorask_generated}/changelog @ONLY)
add_custom_command(OUTPUT ${_vorask_generated}/CHANGELOG.md.gz ${_vorask_generated}/changelog.gz
    COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/CHANGELOG.md > ${_vorask_generated}/CHANGELOG.md.gz
    COMMAND gzip -9nc ${_vorask_generated}/changelog > ${_vorask_generated}/changelog.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${_vorask_generated}/changelog)
list(APPEND _vorask_compressed ${_vorask_generated}/CHANGELOG.md.gz ${_vorask_generated}/changelog.gz)
install(FILES ${_vorask_packaging}/copyright ${_vorask_generated}/changelog.gz ${_vorask_generated}/CHANGELOG.md.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/vorask)

# The icon theme's images: the .ico's 32-bit images, drawn by the asset tool.
set(_vorask_icons "")
foreach(size IN ITEMS 16 32 48 64 256)
    set(icon ${_vorask_generated}/icons/${size}x${size}/${VORASK_APP_ID}.png)
    add_custom_command(OUTPUT ${icon}
        COMMAND vorask-asset icon --png ${size} -o ${icon}
        DEPENDS vorask-asset
        VERBATIM)
    list(APPEND _vorask_icons ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(vorask_install_files ALL DEPENDS ${_vorask_compressed} ${_vorask_icons})
