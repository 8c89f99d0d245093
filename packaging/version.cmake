# The project's version, one place for every program and the package:
# kestrova/version.h in the build tree defines KESTROVA_VERSION. A target
# that prints the version links kestrova_version to find the header.
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${PROJECT_BINARY_DIR}/include/kestrova/version.h @ONLY)
add_library(kestrova_version INTERFACE)
target_include_directories(kestrova_version INTERFACE ${PROJECT_BINARY_DIR}/include)
