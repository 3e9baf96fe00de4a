# The licence and the copyright line, as LICENSE states them; the manual
# page, the packages and the .exe's version resource take them from here.

include_guard(GLOBAL)

file(STRINGS "${PROJECT_SOURCE_DIR}/LICENSE" licence_lines LIMIT_COUNT 5)
list(GET licence_lines 0 licence_title)
string(REGEX REPLACE " License$" "" W1_101166_LICENSE "${licence_title}")
foreach(line IN LISTS licence_lines)
    if(line MATCHES "^Copyright \\(c\\) ([0-9]+(-[0-9]+)?) (.+)$")
        set(W1_101166_COPYRIGHT_YEARS "${CMAKE_MATCH_1}")
        set(W1_101166_COPYRIGHT_HOLDER "${CMAKE_MATCH_3}")
    endif()
endforeach()
if(NOT W1_101166_COPYRIGHT_HOLDER OR NOT W1_101166_LICENSE MATCHES "^[A-Za-z0-9.-]+$")
    message(FATAL_ERROR "LICENSE should start with '<SPDX id> License' and hold a line 'Copyright (c) <year> <holder>'")
endif()
