# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: `cpack -G DEB` in the build folder makes
# tarmisk_<version>_<arch>.deb, installed below /usr. The libraries it needs
# are found by dpkg-shlibdeps from the programs themselves; Qt's platform
# plugins are loaded at run time, so their package is named by hand.
set(CPACK_PACKAGE_NAME tarmisk)
set(CPACK_PACKAGE_VENDOR "The Tarmisk developers")
set(CPACK_PACKAGE_CONTACT "The Tarmisk developers <tarmisk@tarmisk.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Operator console for a voice-coil motor controller board")
set(CPACK_PACKAGE_DESCRIPTION
  "Tarmisk connects to the VCM controller board on a serial port, writes and
reads its motion parameters, starts and stops the motion, shows the measuring
bar's distance, direction, temperature and coil current live, and shows,
prints and exports measurement logs. The simulated board tarmisk-board comes
with it.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Only what cmake --install puts down.
set(CPACK_SOURCE_IGNORE_FILES "/build.*/;/\\\\.git/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tarmisk.org")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2")

include(CPack)
