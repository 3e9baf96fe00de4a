# After cpack has made a package, and normalize-packages.cmake has
# made it final: a CycloneDX 1.5 SBOM beside it, P.cdx.json for the package
# P. It names the program with its version and licence, the package's
# SHA-256, and each component linked into the program, with the version of
# the Debian package that supplied it and its licence, as
# third-party-notices.cmake found them after the link. Nothing in it
# depends on when or where it was made: its time is the build's date, and
# its serial number a UUID made from the package's hash.

set(components_dir "${CPACK_W1_101166_THIRD_PARTY_DIR}")
if(CPACK_W1_101166_PER_CONFIG)
    string(APPEND components_dir "/${CPACK_BUILD_CONFIG}")
endif()
include("${components_dir}/components.cmake")

function(json_string out text)
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    string(REPLACE "\n" "\\n" text "${text}")
    string(REPLACE "\t" "\\t" text "${text}")
    set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

# A licence by its SPDX identifier where it is one, for the schema to
# check against SPDX's list; otherwise as an expression.
function(json_licenses out expression)
    json_string(expression "${expression}")
    if(expression MATCHES "^\"[A-Za-z0-9.+-]+\"$" AND NOT expression MATCHES "^\"LicenseRef-")
        set(${out} "[ { \"license\": { \"id\": ${expression} } } ]" PARENT_SCOPE)
    else()
        set(${out} "[ { \"expression\": ${expression} } ]" PARENT_SCOPE)
    endif()
endfunction()

function(json_property out name value)
    json_string(name "${name}")
    json_string(value "${value}")
    set(${out} "{ \"name\": ${name}, \"value\": ${value} }" PARENT_SCOPE)
endfunction()

# A name or version as a package URL has it.
function(purl_encode out text)
    string(REPLACE "%" "%25" text "${text}")
    string(REPLACE "+" "%2B" text "${text}")
    string(REPLACE ":" "%3A" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The build's date, not the packing's: the project's cpack configuration
# sets SOURCE_DATE_EPOCH, which string(TIMESTAMP) gives in place of now.
string(TIMESTAMP timestamp "%Y-%m-%dT%H:%M:%SZ" UTC)
json_string(program "${CPACK_W1_101166_PROGRAM}")
json_string(program_version "${CPACK_PACKAGE_VERSION}")
json_string(description "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}")
json_string(vendor "${CPACK_PACKAGE_VENDOR}")
json_licenses(program_licenses "${CPACK_W1_101166_LICENSE}")

set(components "")
set(refs "")
set(dependencies "")
foreach(id IN LISTS W1_101166_COMPONENTS)
    foreach(field component package arch version source source_version linked license)
        set(${field} "${W1_101166_COMPONENT_${id}_${field}}")
    endforeach()
    purl_encode(purl_name "${package}")
    purl_encode(purl_version "${version}")
    json_string(ref "pkg:deb/debian/${purl_name}@${purl_version}?arch=${arch}")
    json_string(name "${component}")
    json_string(version "${version}")
    json_licenses(licenses "${license}")
    json_property(debian_package W1_101166:debian-package "${package}")
    json_property(debian_source W1_101166:debian-source "${source} ${source_version}")
    json_property(linked W1_101166:linked "${linked}")
    if(NOT components STREQUAL "")
        string(APPEND components ",")
        string(APPEND refs ",")
    endif()
    string(APPEND components "
    {
      \"type\": \"library\",
      \"bom-ref\": ${ref},
      \"supplier\": { \"name\": \"Debian\" },
      \"name\": ${name},
      \"version\": ${version},
      \"licenses\": ${licenses},
      \"purl\": ${ref},
      \"properties\": [
        ${debian_package},
        ${debian_source},
        ${linked}
      ]
    }")
    string(APPEND refs "\n        ${ref}")
    string(APPEND dependencies ",
    { \"ref\": ${ref}, \"dependsOn\": [] }")
endforeach()

# The packages are still in cpack's own folder, as final as they will be;
# cpack copies them into the output folder after this script, and the SBOM
# goes there directly.
set(output_dir "${CPACK_OUTPUT_FILE_PREFIX}")
if(output_dir STREQUAL "")
    set(output_dir "${CPACK_PACKAGE_DIRECTORY}")
endif()
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    file(SHA256 "${package}" hash)
    string(UUID serial NAMESPACE 6ba7b811-9dad-11d1-80b4-00c04fd430c8 NAME "sha256:${hash}" TYPE SHA1)
    cmake_path(GET package FILENAME file_name)
    json_property(package_file W1_101166:package "${file_name}")
    file(WRITE "${output_dir}/${file_name}.cdx.json" "{
  \"$schema\": \"http://cyclonedx.org/schema/bom-1.5.schema.json\",
  \"bomFormat\": \"CycloneDX\",
  \"specVersion\": \"1.5\",
  \"serialNumber\": \"urn:uuid:${serial}\",
  \"version\": 1,
  \"metadata\": {
    \"timestamp\": \"${timestamp}\",
    \"component\": {
      \"type\": \"application\",
      \"bom-ref\": ${program},
      \"supplier\": { \"name\": ${vendor} },
      \"name\": ${program},
      \"version\": ${program_version},
      \"description\": ${description},
      \"licenses\": ${program_licenses},
      \"hashes\": [ { \"alg\": \"SHA-256\", \"content\": \"${hash}\" } ],
      \"properties\": [ ${package_file} ]
    }
  },
  \"components\": [${components}
  ],
  \"dependencies\": [
    { \"ref\": ${program}, \"dependsOn\": [${refs}
      ]
    }${dependencies}
  ]
}
")
endforeach()
