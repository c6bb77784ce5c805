# Install rules of the skirmish program, included from the top CMakeLists.txt after the
# `skirmish` target exists. The layout is the usual one under the prefix:
#   bin/skirmish                                   the program
#   share/skirmish/content/                        scenes, prefabs, levels (found from bin/)
#   share/applications/skirmish.desktop            the menu entry
#   share/icons/hicolor/scalable/apps/skirmish.svg the icon

include(GNUInstallDirs)

install(TARGETS skirmish RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/content/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/skirmish/content)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/skirmish.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/skirmish.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
