# The Debian package kestrova_VERSION_amd64.deb (cpack -G DEB; see
# scripts/package): everything the install() rules put in place, under /usr,
# plus what Debian asks of a package: a manual page for each program, the
# copyright file and the changelog.
include(GNUInstallDirs)

set(KESTROVA_MAINTAINER "Kestrova maintainers <maintainers@users.noreply.c-seed-6a05c2ff.example>")
set(kestrova_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/kestrova)

# Installs a file compressed with gzip -9n, as Debian wants manual pages and
# changelogs: -n leaves the name and time stamp out, so rebuilds are identical.
function(kestrova_install_gzipped source destination)
  get_filename_component(name ${source} NAME)
  set(gzipped ${PROJECT_BINARY_DIR}/packaging/${name}.gz)
  add_custom_command(OUTPUT ${gzipped}
                     COMMAND gzip -9n -c ${source} > ${gzipped}
                     DEPENDS ${source}
                     VERBATIM)
  add_custom_target(gzip-${name} ALL DEPENDS ${gzipped})
  install(FILES ${gzipped} DESTINATION ${destination})
endfunction()

foreach(program kestrova kestrova-run)
  if(TARGET ${program})
    kestrova_install_gzipped(${CMAKE_CURRENT_LIST_DIR}/${program}.1 ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()

# The package's version has no Debian revision (the project packages itself),
# so the changelog is changelog.gz. Its top entry takes the project's version;
# a new version adds its own entry above it.
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
kestrova_install_gzipped(${PROJECT_BINARY_DIR}/packaging/changelog ${kestrova_docdir})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${kestrova_docdir})

# Directories the installation creates get rwxr-xr-x whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrova)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kestrova maintainers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "satellite orbit evolution under a weak periodic drift")
set(CPACK_PACKAGE_DESCRIPTION
    "Kestrova integrates a planar satellite orbit for about four weeks in 80-bit
extended precision, with or without a weak periodic perturbing acceleration
(the drift), and plots against time the nominal semi-major axis minus the
radius, the half-sum of the apsis radii, or the axis minus that half-sum.
A three-point filter shows the slow evolution of the semi-major axis.

The window's texts are Russian.")
if(TARGET kestrova-run)
  string(APPEND CPACK_PACKAGE_DESCRIPTION
         "\nkestrova-run makes the same runs, and sweeps of them, from the command line\nand writes their points as CSV.")
endif()
if(TARGET _kestrova)
  string(APPEND CPACK_PACKAGE_DESCRIPTION
         "\nThe Python 3 module kestrova makes them from Python, into pandas tables,\nand on Dask clusters.")
  # The module is for Debian's Python 3.11; it needs NumPy and pandas, Dask
  # only for its clusters. Neither the window nor kestrova-run needs them.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3 (>= 3.11), python3 (<< 3.12), python3-numpy, python3-pandas")
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-distributed")
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KESTROVA_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends: Qt's Russian texts for the standard dialogs, then what
# dpkg-shlibdeps finds from the libraries the programs link.
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-translations-l10n)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
