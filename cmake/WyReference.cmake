# The API reference: Doxygen over the installed public headers (each entry's text is its header
# comment, through tools/doxygen-filter), with the table of status codes (docs/status-codes.md).
# Making it fails when a public class or member of those headers has no comment
# (tools/check-reference over Doxygen's XML; docs/reference/README.md).
# Made where Doxygen is installed (Debian: doxygen; tools/install-deps installs it), as part of
# the build, into build/<preset>/reference/html, and installed with the package in
# share/doc/wyapi20/reference beside the status table and the guides. WY_BUILD_REFERENCE OFF
# leaves it out.
find_program(WY_DOXYGEN doxygen)
option(WY_BUILD_REFERENCE "Make the API reference with Doxygen (when it is installed)" ON)
set(WY_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/wyapi20)
install(FILES ${PROJECT_SOURCE_DIR}/docs/status-codes.md DESTINATION ${WY_INSTALL_DOCDIR})
# The guides, laid out as in the source tree (README.md, docs/, the example programs in
# examples/), so that their links and the "docs/hotsync.md" that messages name hold there too.
set(WY_GUIDES ${PROJECT_SOURCE_DIR}/docs/first-program.md ${PROJECT_SOURCE_DIR}/docs/hotsync.md
    ${PROJECT_SOURCE_DIR}/docs/handheld.md ${PROJECT_SOURCE_DIR}/docs/sync-manager.md
    ${PROJECT_SOURCE_DIR}/docs/desktop-platform.md ${PROJECT_SOURCE_DIR}/docs/engine.md
    ${PROJECT_SOURCE_DIR}/docs/layout.md)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${WY_INSTALL_DOCDIR})
install(FILES ${WY_GUIDES} ${PROJECT_SOURCE_DIR}/docs/status-codes.md DESTINATION ${WY_INSTALL_DOCDIR}/docs)
install(FILES ${PROJECT_SOURCE_DIR}/examples/first_program.cpp ${PROJECT_SOURCE_DIR}/examples/own_mail.cpp
        DESTINATION ${WY_INSTALL_DOCDIR}/examples)
if(WY_DOXYGEN AND WY_BUILD_REFERENCE)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(WY_REFERENCE_DIR ${CMAKE_BINARY_DIR}/reference)
  # While headers wait for their comments (docs/reference/pending-headers.txt), the reference
  # shows their entries without text too; once none waits, it shows documented entries only,
  # and so no pages of its own for the Markdown files and folders.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/reference/pending-headers.txt)
  file(STRINGS ${PROJECT_SOURCE_DIR}/docs/reference/pending-headers.txt WY_REFERENCE_PENDING REGEX "^[^#]")
  if(WY_REFERENCE_PENDING)
    set(WY_REFERENCE_EXTRACT_ALL YES)
  else()
    set(WY_REFERENCE_EXTRACT_ALL NO)
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/docs/reference/Doxyfile.in ${WY_REFERENCE_DIR}/Doxyfile @ONLY)
  file(GLOB WY_REFERENCE_INPUTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/library/include/*.h
       ${PROJECT_SOURCE_DIR}/platform/engine/include/*.h ${PROJECT_SOURCE_DIR}/platform/com/include/comstorage.h)
  add_custom_command(OUTPUT ${WY_REFERENCE_DIR}/html/index.html
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${WY_REFERENCE_DIR}/html
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${WY_REFERENCE_DIR}/xml
    COMMAND ${WY_DOXYGEN} ${WY_REFERENCE_DIR}/Doxyfile
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/check-reference --xml ${WY_REFERENCE_DIR}/xml
            --pending ${PROJECT_SOURCE_DIR}/docs/reference/pending-headers.txt
    DEPENDS ${WY_REFERENCE_INPUTS} ${WY_REFERENCE_DIR}/Doxyfile ${PROJECT_SOURCE_DIR}/tools/doxygen-filter
            ${PROJECT_SOURCE_DIR}/tools/check-reference ${PROJECT_SOURCE_DIR}/docs/reference/pending-headers.txt
            ${PROJECT_SOURCE_DIR}/docs/reference/mainpage.md ${PROJECT_SOURCE_DIR}/docs/status-codes.md
            ${WY_GUIDES} ${PROJECT_SOURCE_DIR}/README.md
    COMMENT "Making the API reference (Doxygen)" VERBATIM)
  add_custom_target(reference ALL DEPENDS ${WY_REFERENCE_DIR}/html/index.html)
  install(DIRECTORY ${WY_REFERENCE_DIR}/html/ DESTINATION ${WY_INSTALL_DOCDIR}/reference)
else()
  message(STATUS "API reference: not made (${WY_DOXYGEN}; WY_BUILD_REFERENCE=${WY_BUILD_REFERENCE})")
endif()
