# Version resources for the programs players get: Windows shows them in a
# file's properties. LUMORA_VERSION "1.2.0-5-gabc1234-dirty" gives the file
# version 1.2.0.5, marked a pre-release unless it is a release tag's own.
enable_language(RC)
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)(\\.([0-9]+))?(-([0-9]+)-g)?" _lumora_version_match
       "${LUMORA_VERSION}")
set(_major 0)
set(_minor 0)
set(_patch 0)
set(_build 0)
if(_lumora_version_match)
    set(_major ${CMAKE_MATCH_1})
    set(_minor ${CMAKE_MATCH_2})
    if(CMAKE_MATCH_4)
        set(_patch ${CMAKE_MATCH_4})
    endif()
    if(CMAKE_MATCH_6)
        set(_build ${CMAKE_MATCH_6})
    endif()
endif()
set(LUMORA_VERSION_NUMBERS "${_major},${_minor},${_patch},${_build}")
if(LUMORA_VERSION MATCHES "^[0-9]+\\.[0-9]+(\\.[0-9]+)?$")
    set(LUMORA_VERSION_FLAGS "0")
else()
    set(LUMORA_VERSION_FLAGS "VS_FF_PRERELEASE")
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
