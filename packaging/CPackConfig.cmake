# Packaging of the installed program as a Debian package, included from the top
# CMakeLists.txt after packaging/Install.cmake: `cpack -G DEB` in the build directory
# (or `cmake --build <dir> --target package`) writes skirmish_<version>_<arch>.deb.

set(CPACK_PACKAGE_NAME "skirmish")
set(CPACK_PACKAGE_VENDOR "skirmish team")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D mission shooter with forty levels, a weapon shop and soldier agents")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "skirmish")
set(CPACK_PACKAGE_EXECUTABLES "skirmish;Skirmish")
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
# the program ships without its debug symbols
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "skirmish team <skirmish@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# dpkg-shlibdeps names the runtime libraries (SDL2, GL, SQLite...) the program links
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Mesa's drivers and the label font are loaded at run time, so no linked library names them
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri, fonts-dejavu-core")

include(CPack)
