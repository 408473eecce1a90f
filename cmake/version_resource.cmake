# Version resources for the programs players get: Windows shows them in a
# file's properties. LUMORA_VERSION "1.1.0-dev+gabc1234" gives the file
# version 1.1.0.0, marked a pre-release; "1.0.0" gives 1.0.0.0, a release.
enable_language(RC)
if(NOT LUMORA_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)")
    message(FATAL_ERROR "LUMORA_VERSION \"${LUMORA_VERSION}\" doesn't start with X.Y.Z")
endif()
set(LUMORA_VERSION_NUMBERS "${CMAKE_MATCH_1},${CMAKE_MATCH_2},${CMAKE_MATCH_3},0")
if(LUMORA_VERSION MATCHES "-dev")
    set(LUMORA_VERSION_FLAGS "VS_FF_PRERELEASE")
else()
    set(LUMORA_VERSION_FLAGS "0")
endif()

set(LUMORA_VERSION_RC_DIR ${CMAKE_BINARY_DIR}/version)

# lumora_version_resource(NAME FILE TYPE DESCRIPTION): writes
# ${LUMORA_VERSION_RC_DIR}/NAME.rc, unchanged when nothing in it changed.
function(lumora_version_resource name file type description)
    set(LUMORA_RC_NAME ${name})
    set(LUMORA_RC_FILE ${file})
    set(LUMORA_RC_TYPE ${type})
    set(LUMORA_RC_DESCRIPTION ${description})
    configure_file(${CMAKE_SOURCE_DIR}/packaging/version.rc.in ${LUMORA_VERSION_RC_DIR}/${name}.rc
                   @ONLY)
endfunction()

lumora_version_resource(Lumora Lumora.asi VFT_DLL
                        "Lumora: health bars and damage numbers for GTA San Andreas")
lumora_version_resource(lumora-check lumora-check.exe VFT_APP
                        "lumora-check: what Lumora makes of a settings file, and why it may not show")
