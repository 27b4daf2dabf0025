# make install and uninstall into a scratch folder, the installed programs run from there; the
# manual pages formatted, and varn-tool(6) held against the program's printed usage. They run
# from the 64-bit release build against the programs in build/, as the black-box tests do.
set(VARN_INSTALL_TESTS ${CMAKE_CURRENT_LIST_DIR})
add_test(NAME install COMMAND ${VARN_INSTALL_TESTS}/install_test.sh ${CMAKE_SOURCE_DIR})
add_test(NAME manpages_render
  COMMAND ${VARN_INSTALL_TESTS}/manpages_test.sh render ${CMAKE_SOURCE_DIR})
add_test(NAME manpages_usage
  COMMAND ${VARN_INSTALL_TESTS}/manpages_test.sh usage ${CMAKE_SOURCE_DIR}
          ${CMAKE_SOURCE_DIR}/build/varn-tool ${CMAKE_SOURCE_DIR}/build/varn64)
set_tests_properties(install manpages_render manpages_usage PROPERTIES TIMEOUT 600)
set_tests_properties(manpages_render PROPERTIES SKIP_RETURN_CODE 77)
