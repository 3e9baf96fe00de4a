# What the project says of itself, each in one place: the version and the
# summary in project(), the licence and the copyright line in LICENSE, and
# here the package's name and who makes it. The manual page, the packages
# and the .exe's version resource take them from here.

file(STRINGS "${PROJECT_SOURCE_DIR}/LICENSE" licence LIMIT_COUNT 3)
if(NOT licence MATCHES "^([A-Za-z0-9.-]+) License;;Copyright \\(c\\) ([0-9]+(-[0-9]+)?) ([^;]+)")
    message(FATAL_ERROR "LICENSE should start with '<SPDX id> License', a blank line and 'Copyright (c) <year> <holder>'")
endif()
set(W1_101166_LICENSE "${CMAKE_MATCH_1}")
set(W1_101166_COPYRIGHT_YEARS "${CMAKE_MATCH_2}")
set(W1_101166_COPYRIGHT_HOLDER "${CMAKE_MATCH_4}")

# The summary as project()'s description has it, for Debian, whose
# summaries start in lower case, and capitalised for RPM and Windows.
string(SUBSTRING "${PROJECT_DESCRIPTION}" 0 1 first)
string(SUBSTRING "${PROJECT_DESCRIPTION}" 1 -1 rest)
string(TOUPPER "${first}" first)
set(W1_101166_SUMMARY "${first}${rest}")

set(W1_101166_PACKAGE_NAME w1-101166)
set(W1_101166_VENDOR "W1_101166 developers")
# The releaser's, from the environment, as any configure of theirs sees
# it (so the suites and distcheck keep it); else a placeholder.
set(W1_101166_CONTACT "$ENV{W1_101166_CONTACT}")
if(W1_101166_CONTACT STREQUAL "")
    set(W1_101166_CONTACT "W1_101166 developers <dev@w1-101166.invalid>")
endif()
