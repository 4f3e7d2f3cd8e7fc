# Installation and the Debian package: both programs, the delivered lesson files,
# the manual page, a desktop entry for each program and the screen reader's settings for
# quarventos.
include(GNUInstallDirs)

foreach(program quarvento quarventos)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
  install(FILES packaging/${program}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endforeach()

file(GLOB lesson_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/data/LIV*.FRA)
install(FILES ${lesson_files} DESTINATION ${CMAKE_INSTALL_DATADIR}/quarvento)
install(FILES packaging/quarvento.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# Fenrir's settings name their punctuation file by the place it is installed in.
set(fenrir_source ${CMAKE_CURRENT_SOURCE_DIR}/packaging/fenrir)
set(fenrir_destination ${CMAKE_INSTALL_DATADIR}/quarvento/fenrir)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${fenrir_source}/quarventos.conf)
file(READ ${fenrir_source}/quarventos.conf fenrir_settings)
string(REPLACE "/usr/share/quarvento/fenrir" "${CMAKE_INSTALL_FULL_DATADIR}/quarvento/fenrir"
       fenrir_settings "${fenrir_settings}")
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/fenrir/quarventos.conf CONTENT "${fenrir_settings}" @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/fenrir/quarventos.conf ${fenrir_source}/punteggiatura.conf
        DESTINATION ${fenrir_destination})
install(CODE "file(CREATE_LINK quarvento.6 \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man6/quarventos.6\" SYMBOLIC)")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarvento)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quarvento developers <dev@quarvento.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "touch-typing tutor for the Italian keyboard")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "28 lessons of the ten-finger method for pupils at school, in a 25-row\ntext terminal: a key drill, phrases to copy with speed and errors\nmeasured, the ten best results per pupil, tunes, a phrase editor for\nteachers and preferences. quarventos is the variant for pupils who use a\nscreen-reading speech synthesiser.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL is loaded only when a sound plays (without it the programs run silent), espeak-ng only
# for the voice of the DSA mode: not seen by shlibdeps, so named here.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsdl2-2.0-0, libespeak-ng1")
# quarventos is heard through a screen reader; the package brings its settings for Fenrir.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "fenrir, espeak-ng")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
