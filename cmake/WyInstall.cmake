# What `cmake --install` puts in place: the shared libraries (the library, the engine and the
# structured-storage stand-in the library uses) with versioned sonames, the filter libraries of
# rich-text import and export in a folder of their own (lib/wyapi20/filters, the folder the
# configuration entry FilterDirectory names), the public headers (the library's, and the
# engine's C headers except the test controls, whose functions the installed engine leaves
# out), a CMake package (find_package(wyapi20) gives wyapi20::wyapi20, which brings
# wyapi20::npendrel along, and wyapi20_FILTER_DIR) and a pkg-config file (its variable
# filterdir). Beside them the tools a user needs for the HotSync of their own mail
# (docs/hotsync.md): `hotsync` and `handheld`, the demo and set-up programs, and in the library
# folder the mail conduit with the libraries it and the HotSync load (the platform stand-ins, the
# notification and resource libraries), laid out as in the build tree so that each finds the
# others beside it.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(WY_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/wyapi20)
set(WY_INSTALL_ENGINE_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/npendrel)
set(WY_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/wyapi20)
set(WY_INSTALL_FILTERDIR ${CMAKE_INSTALL_LIBDIR}/wyapi20/filters)

# The engine installed is npendrel_package: the tree's engine without its test controls.
foreach(lib wyapi20 npendrel npendrel_package wycom)
  set_target_properties(${lib} PROPERTIES VERSION ${PROJECT_VERSION}.0 SOVERSION ${PROJECT_VERSION_MAJOR})
endforeach()
# The library finds the engine beside it wherever the prefix is.
set_target_properties(wyapi20 PROPERTIES INSTALL_RPATH "$ORIGIN")
target_include_directories(wyapi20 INTERFACE $<INSTALL_INTERFACE:${WY_INSTALL_INCLUDEDIR}>)
target_include_directories(npendrel_package INTERFACE $<INSTALL_INTERFACE:${WY_INSTALL_ENGINE_INCLUDEDIR}>)

install(TARGETS wyapi20 npendrel_package wycom EXPORT wyapi20Targets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The library's import and export load the filters at run time: building the library builds
# them, and the engine that is installed, so that what is installed holds them. The filters find
# the engine two folders up.
add_dependencies(wyapi20 wyfilter_text wyfilter_html npendrel_package)
set_target_properties(wyfilter_text wyfilter_html PROPERTIES INSTALL_RPATH "$ORIGIN/../..")
install(TARGETS wyfilter_text wyfilter_html LIBRARY DESTINATION ${WY_INSTALL_FILTERDIR})

# The HotSync road: the programs find the libraries in ../lib, the libraries each other beside
# them (libwywin32.so loads the resource library by name from its own folder).
set(WY_INSTALL_TOOLS hotsync handheld wyidfile wynames wypdamap-tool wymaildemo wyconduitdemo wydemo)
set(WY_INSTALL_HOTSYNC_LIBS wywin32 wysync wyhotsyncdriver PendrelMailConduit QSFNotif Qrpk10EN)
set_target_properties(${WY_INSTALL_TOOLS} PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
set_target_properties(${WY_INSTALL_HOTSYNC_LIBS} PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS ${WY_INSTALL_TOOLS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ${WY_INSTALL_HOTSYNC_LIBS} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/library/include/ DESTINATION ${WY_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h")
install(FILES ${PROJECT_SOURCE_DIR}/platform/com/include/comstorage.h DESTINATION ${WY_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/engine/include/ DESTINATION ${WY_INSTALL_ENGINE_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h" PATTERN "npendrel_test.h" EXCLUDE)

install(EXPORT wyapi20Targets NAMESPACE wyapi20:: DESTINATION ${WY_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/wyapi20Config.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/wyapi20Config.cmake INSTALL_DESTINATION ${WY_INSTALL_CMAKEDIR}
  PATH_VARS WY_INSTALL_FILTERDIR)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/wyapi20ConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/wyapi20Config.cmake ${CMAKE_CURRENT_BINARY_DIR}/wyapi20ConfigVersion.cmake
  DESTINATION ${WY_INSTALL_CMAKEDIR})

# The pkg-config file names the prefix it is installed under, as an absolute path: its answers
# are used from other folders (filterdir goes into a configuration file, where a relative folder
# is taken from that file's folder), so a prefix found from the file's own place would follow a
# relative PKG_CONFIG_PATH. It is written when it is installed, so that `cmake --install --prefix`
# may put the package anywhere.
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(WY_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(WY_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
set(WY_PC_PREFIX "@WY_PC_INSTALLED_PREFIX@")  # filled in at install time
configure_file(${CMAKE_CURRENT_LIST_DIR}/wyapi20.pc.in ${CMAKE_CURRENT_BINARY_DIR}/wyapi20.pc.in @ONLY)
install(CODE "
  get_filename_component(WY_PC_INSTALLED_PREFIX \"\${CMAKE_INSTALL_PREFIX}\" ABSOLUTE)
  configure_file(\"${CMAKE_CURRENT_BINARY_DIR}/wyapi20.pc.in\" \"${CMAKE_CURRENT_BINARY_DIR}/wyapi20.pc\" @ONLY)")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/wyapi20.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
