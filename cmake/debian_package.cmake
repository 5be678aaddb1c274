# `cmake --build build --target package` makes build/brimvale_<version>_<arch>.deb: the install
# laid out under /usr, its library dependencies found by dpkg-shlibdeps, plus what it runs or
# loads without linking it.
set(BRIMVALE_PACKAGE_MAINTAINER
    "Brimvale maintainers <maintainers@users.noreply.c-seed-25643733.example>"
    CACHE STRING "Maintainer of the Debian package, as \"Name <address>\"")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brimvale)
set(CPACK_PACKAGE_VENDOR "The Brimvale developers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${BRIMVALE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop video converter")
# CPack puts the summary before it as the synopsis line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Brimvale converts a video or audio file to another format with one of its
profiles: MP4 H.264 and H.265, WebM, MKV, DVD MPEG-2, MP3, AAC, FLAC, a JPEG
or PNG picture of the first frame and more. Its window shows the progress
and the time left, and Stop really stops the conversion.
.
Every run ends with a complete output that Brimvale has opened and checked,
or with no output and one line saying why; an existing file is never
overwritten. brimvale-cli converts from a terminal with the same profiles,
many files in parallel. The conversion itself is done by ffmpeg.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# ffmpeg is run, not linked; Qt loads its platform and SVG plugins (the window, its icon) at run
# time, and neither shows in the programs' library list.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ffmpeg")
if(BRIMVALE_BUILD_UI)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", qt6-qpa-plugins, libqt6svg6")
    # Arial's metrics for the window's dialog units, and Qt's own dialogs in German.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation, qt6-translations-l10n")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_STRIP_FILES ON)
include(CPack)
