# cpack -G ZIP in the Windows build: cadencer.exe, listedit.exe, the README
# and an example checklist, at the top of one folder.
install(TARGETS cadencer listedit RUNTIME DESTINATION .)
install(FILES README.md DESTINATION .)
install(FILES examples/windows/cadencer.cfg DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME cadencer)
set(CPACK_PACKAGE_FILE_NAME cadencer-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
