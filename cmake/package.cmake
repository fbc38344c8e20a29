# CPack's settings, in one place. `cpack -G DEB` in the build folder makes
# the Debian package; its dependencies are read from the programs' linked
# libraries. Another generator adds its own settings here.
set(CPACK_PACKAGE_NAME polysnap)
set(CPACK_PACKAGE_VENDOR "polysnap")
set(CPACK_PACKAGE_CONTACT "polysnap developers <polysnap@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Exact software 3D engine with race replay viewers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_INSTALL_DIRECTORY polysnap)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
