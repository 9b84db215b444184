# `cpack` in the build folder makes a Debian package of what `cmake --install`
# installs. Its runtime dependencies come from dpkg-shlibdeps. Configure with
# -DCMAKE_INSTALL_PREFIX=/usr: the programs look for their pictures in the
# data folder of the prefix they were built for.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tormeld)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "TORMELD developers <tormeld@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time audio spectrum analyser")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "TORMELD captures the microphone and what the computer plays and draws their\n"
    "spectrum 43 times a second on a 640x480, 16-colour screen in seven display\n"
    "modes, with a mouse menu bar and single-key commands. tormeld-sim runs the\n"
    "same program on a simulated PC: sound files in, PNG shots or a video out.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse")
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
include(CPack)
