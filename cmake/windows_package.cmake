# cpack -G ZIP in the Windows build: cadencer.exe and listedit.exe stripped,
# README.txt for Windows users, the licence and the example checklist, in
# one folder, Cadencer, whatever the version: "Extract All" into C:\ gives
# C:\Cadencer, the folder README.txt names. The texts get CR LF line ends,
# as Notepad expects.
set(windows_folder Cadencer)
install(TARGETS cadencer listedit RUNTIME DESTINATION ${windows_folder})
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt ${PROJECT_BINARY_DIR}/package/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/package/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${PROJECT_BINARY_DIR}/package/README.txt ${PROJECT_BINARY_DIR}/package/LICENSE.txt
  DESTINATION ${windows_folder})
install(FILES examples/windows/cadencer.cfg DESTINATION ${windows_folder})

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME cadencer)
set(CPACK_PACKAGE_FILE_NAME cadencer-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
