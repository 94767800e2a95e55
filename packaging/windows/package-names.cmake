# Read by cpack for each generator: the installer and the zip get their own names.
if(CPACK_GENERATOR STREQUAL "NSIS")
    set(CPACK_PACKAGE_FILE_NAME "${CPACK_KELVANE_FILE_STEM}-setup")
elseif(CPACK_GENERATOR STREQUAL "ZIP")
    set(CPACK_PACKAGE_FILE_NAME "${CPACK_KELVANE_FILE_STEM}")
endif()
