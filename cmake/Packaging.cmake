# The Debian package: "cpack -G DEB" in a build tree gives kalido_<version>_amd64.deb with the
# installed layout under /usr. Depends comes from the shared libraries the program links
# (dpkg-shlibdeps); the desktop's MIME, menu and icon caches are refreshed by the triggers of
# shared-mime-info, desktop-file-utils and the icon theme.
include_guard(GLOBAL)

set(CPACK_PACKAGE_NAME kalido)
set(CPACK_PACKAGE_VENDOR Orvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Full-screen slideshow of a folder of photos with music")
set(CPACK_PACKAGE_DESCRIPTION "Kalido turns a folder of photos and a folder of music, or an audio CD,
into a full-screen slideshow. A short wizard asks where the photos and the
music come from and how long each photo stays; the setup can be saved as a
project and opened again from the file manager.")
set(CPACK_PACKAGE_CONTACT "Kalido developers <kalido@orvane.org>" CACHE STRING "Maintainer of the package")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Plugins the program loads at run time, which no library dependency names.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "gstreamer1.0-plugins-ugly, gstreamer1.0-libav, qt6-wayland")
include(CPack)
