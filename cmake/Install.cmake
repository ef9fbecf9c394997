# Install rules and the package configuration that find_package(Quindle) reads.
include(GNUInstallDirs)
