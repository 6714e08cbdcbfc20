# The installed tree (FHS, any prefix) and the Debian package made from it.
#   bin/vuro                                the executable
#   lib/vuro/vuro-desktop.so                the desktop module, found from the executable's place
#   share/applications/vuro.desktop         the launcher entry
#   share/icons/hicolor/{scalable,symbolic}/apps/   the full-colour and the symbolic icon
#   share/metainfo/app.vuro.Vuro.metainfo.xml       AppStream
#   share/man/man1/vuro.1.gz                the command-line mode's manual
#   lib/udev/rules.d/70-vuro-uinput.rules   /dev/uinput for the input group (typing under Wayland)
#   share/doc/vuro/                         copyright and changelog
# The speech model is Debian's (pocketsphinx-en-us), read where that package puts it.
set(VURO_INSTALL_MODULE_DIR lib/vuro)
set(VURO_DATA ${PROJECT_SOURCE_DIR}/data)
set(VURO_DATA_OUT ${PROJECT_BINARY_DIR}/data)

install(TARGETS vuro RUNTIME DESTINATION bin)
install(TARGETS vuro_desktop LIBRARY DESTINATION ${VURO_INSTALL_MODULE_DIR})
install(FILES ${VURO_DATA}/vuro.desktop DESTINATION share/applications)
install(FILES ${VURO_DATA}/icons/vuro.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${VURO_DATA}/icons/vuro-symbolic.svg DESTINATION share/icons/hicolor/symbolic/apps)
configure_file(${VURO_DATA}/app.vuro.Vuro.metainfo.xml ${VURO_DATA_OUT}/app.vuro.Vuro.metainfo.xml @ONLY)
install(FILES ${VURO_DATA_OUT}/app.vuro.Vuro.metainfo.xml DESTINATION share/metainfo)
install(FILES ${VURO_DATA}/70-vuro-uinput.rules DESTINATION lib/udev/rules.d)

# Manual and changelog compressed as Debian ships them (-n: no name or time stamp inside, so
# the same sources give the same bytes).
configure_file(${VURO_DATA}/vuro.1 ${VURO_DATA_OUT}/vuro.1 @ONLY)
configure_file(${VURO_DATA}/changelog ${VURO_DATA_OUT}/changelog @ONLY)
add_custom_command(OUTPUT ${VURO_DATA_OUT}/vuro.1.gz ${VURO_DATA_OUT}/changelog.gz
  COMMAND gzip -n -9 -f -k ${VURO_DATA_OUT}/vuro.1
  COMMAND gzip -n -9 -f -k ${VURO_DATA_OUT}/changelog
  DEPENDS ${VURO_DATA_OUT}/vuro.1 ${VURO_DATA_OUT}/changelog)
add_custom_target(vuro_data ALL DEPENDS ${VURO_DATA_OUT}/vuro.1.gz ${VURO_DATA_OUT}/changelog.gz)
install(FILES ${VURO_DATA_OUT}/vuro.1.gz DESTINATION share/man/man1)
install(FILES ${VURO_DATA}/copyright ${VURO_DATA_OUT}/changelog.gz DESTINATION share/doc/vuro)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vuro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Vuro developers <dev@vuro.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "dictation and meeting notes for the desktop")
set(CPACK_PACKAGE_DESCRIPTION "Hold a key anywhere, speak and let go: the words are recognized on this
computer or by the Vuro online service, cleaned up, and pasted into the
text field that has the focus. Vuro also keeps meeting notes as a live
two-sided transcript and serves them, read-only, to AI apps over the
Model Context Protocol.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What dpkg-shlibdeps cannot see: the speech model, the plugins and QML modules Qt loads at run
# time, and the programs started for links and settings.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "pocketsphinx-en-us, qt6-qpa-plugins, libqt6svg6, qml6-module-qtqml, \
qml6-module-qtqml-models, qml6-module-qtqml-workerscript, qml6-module-qtquick, \
qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtquick-layouts, \
qml6-module-qtquick-window, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-inter, fonts-quicksand, pulseaudio | pipewire-pulse, at-spi2-core")
include(CPack)
