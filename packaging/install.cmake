# The installable app: icons rendered from the app's own vector icon, the window icon compiled into
# the executable, install rules for a Linux desktop and the Debian package.
if(NOT TARGET tarnvale)
  return()
endif()

include(GNUInstallDirs)

set(TARNVALE_APP_ID com.fenwold.tarnvale)
set(TARNVALE_ICON_SVG ${CMAKE_SOURCE_DIR}/ui/public/favicon.svg)
set(TARNVALE_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)

find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(ICOTOOL icotool REQUIRED)
find_program(PNG2ICNS png2icns REQUIRED)

# Every raster size, rendered once; the sets below copy or bundle these.
set(icon_renders ${CMAKE_BINARY_DIR}/icon-renders)
set(hicolor_sizes 16 24 32 48 64 128 256 512)
foreach(size IN LISTS hicolor_sizes ITEMS 1024)
  add_custom_command(
    OUTPUT ${icon_renders}/${size}.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_renders}
    COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --output=${icon_renders}/${size}.png ${TARNVALE_ICON_SVG}
    DEPENDS ${TARNVALE_ICON_SVG}
    VERBATIM)
endforeach()

# The packaging set other platforms' installers expect, gathered in build/host/icons.
set(icons ${CMAKE_BINARY_DIR}/icons)
set(ico_sizes 16 24 32 48 64)
set(icns_sizes 16 32 48 128 256 512 1024)
list(TRANSFORM ico_sizes PREPEND ${icon_renders}/ OUTPUT_VARIABLE ico_inputs)
list(TRANSFORM ico_inputs APPEND .png)
list(TRANSFORM icns_sizes PREPEND ${icon_renders}/ OUTPUT_VARIABLE icns_inputs)
list(TRANSFORM icns_inputs APPEND .png)
add_custom_command(
  OUTPUT ${icons}/32x32.png ${icons}/128x128.png ${icons}/128x128@2x.png ${icons}/icon.ico ${icons}/icon.icns
  COMMAND ${CMAKE_COMMAND} -E make_directory ${icons}
  COMMAND ${CMAKE_COMMAND} -E copy ${icon_renders}/32.png ${icons}/32x32.png
  COMMAND ${CMAKE_COMMAND} -E copy ${icon_renders}/128.png ${icons}/128x128.png
  COMMAND ${CMAKE_COMMAND} -E copy ${icon_renders}/256.png ${icons}/128x128@2x.png
  # The 256 px image goes in as PNG: uncompressed it would be a quarter of a megabyte.
  COMMAND ${ICOTOOL} --create --output=${icons}/icon.ico ${ico_inputs} --raw=${icon_renders}/256.png
  COMMAND ${PNG2ICNS} ${icons}/icon.icns ${icns_inputs}
  DEPENDS ${ico_inputs} ${icns_inputs} ${icon_renders}/256.png
  COMMENT "Rendering the application icons"
  VERBATIM)
list(TRANSFORM hicolor_sizes PREPEND ${icon_renders}/ OUTPUT_VARIABLE hicolor_inputs)
list(TRANSFORM hicolor_inputs APPEND .png)
add_custom_target(tarnvale_icons ALL
  DEPENDS ${hicolor_inputs} ${icons}/32x32.png ${icons}/128x128.png ${icons}/128x128@2x.png ${icons}/icon.ico
    ${icons}/icon.icns)

# The window icon travels inside the executable as raw pixels, so no file has to be found at run time.
pkg_check_modules(GDK_PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
add_executable(pack_window_icon ${CMAKE_SOURCE_DIR}/host/tools/pack_window_icon.cpp)
target_include_directories(pack_window_icon PRIVATE ${CMAKE_SOURCE_DIR}/host)
target_link_libraries(pack_window_icon PRIVATE PkgConfig::GDK_PIXBUF)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/window_icon.cpp
  COMMAND pack_window_icon ${icon_renders}/32.png ${CMAKE_BINARY_DIR}/window_icon.cpp
  DEPENDS pack_window_icon ${icon_renders}/32.png
  COMMENT "Packing the window icon")
# Part of the window glue, which both the app and the benchmarks' bare host link.
target_sources(tarnvale_glue PRIVATE ${CMAKE_BINARY_DIR}/window_icon.cpp)
# The renders first, so the two targets never race to write the same PNG.
add_dependencies(tarnvale_glue tarnvale_icons)

# A Linux desktop finds the app through these standard places under the prefix.
install(TARGETS tarnvale RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The app's private module for the web view's process, where the executable looks for it
# (../lib/tarnvale/web-extension): a folder of its own, below those the library cache scans.
install(TARGETS tarnvale_page LIBRARY DESTINATION lib/tarnvale/web-extension PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${TARNVALE_PACKAGING_DIR}/${TARNVALE_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TARNVALE_PACKAGING_DIR}/${TARNVALE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size IN LISTS hicolor_sizes)
  install(FILES ${icon_renders}/${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${TARNVALE_APP_ID}.png)
endforeach()
install(FILES ${TARNVALE_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${TARNVALE_APP_ID}.svg)
# The licence in Debian's machine-readable form, where Debian keeps every package's (share/doc/tarnvale).
install(FILES ${TARNVALE_PACKAGING_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The manual page and the changelog, compressed as Debian keeps them; without the file's name and
# time in the header, so that one source always gives the same bytes.
set(compressed_docs ${CMAKE_BINARY_DIR}/tarnvale.1.gz ${CMAKE_BINARY_DIR}/changelog.gz)
foreach(doc tarnvale.1 changelog)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/${doc}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${TARNVALE_PACKAGING_DIR}/${doc} ${CMAKE_BINARY_DIR}/${doc}
    COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/${doc}
    DEPENDS ${TARNVALE_PACKAGING_DIR}/${doc}
    VERBATIM)
endforeach()
add_custom_target(tarnvale_docs ALL DEPENDS ${compressed_docs})
install(FILES ${CMAKE_BINARY_DIR}/tarnvale.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: the same install rules under /usr. dpkg-shlibdeps derives the library
# dependencies (WebKitGTK, GTK, brotli and the C++ runtime) with their versions from the executable;
# the programs are named by hand: xdg-utils, which the app starts, and bubblewrap and xdg-dbus-proxy,
# which WebKit starts for the web view's sandbox (without them the page runs unsandboxed).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnvale)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Fenwold)
# Debian's synopsis is a phrase without an article: "A local journal..." reads as one there.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "local journal with no account")
set(CPACK_PACKAGE_DESCRIPTION "One free-text page per calendar day; a line that starts with /keyword opens
a clip that is filed into that keyword's notebook as a dated log entry.
The journal is an ordinary folder of markdown files plus a small JSON
file, saved automatically. It stays on your computer: no account, no server.")
set(CPACK_PACKAGE_CONTACT "Fenwold <tarnvale@fenwold.com>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Tarnvale developers <tarnvale@fenwold.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils, bubblewrap, xdg-dbus-proxy")
# The page's own faces cover Latin only: every other script and the colour emoji come from the
# system's fonts, and without these a machine with few fonts shows such text as empty boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-core, fonts-noto-cjk, fonts-noto-color-emoji")
# The way one journal folder lives on several computers (the README shows how).
set(CPACK_DEBIAN_PACKAGE_SUGGESTS syncthing)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
