# The code in the program that is not ours. The program is linked
# statically, so it holds parts of its C library and of the compiler's
# runtime, under their own licences.
#
# A program on glibc is not packaged: glibc is LGPL, and a program linked
# statically with it may only be passed on with glibc's source offered and
# a way to relink. W1_101166_MAKES_PACKAGES says whether this tree makes
# packages; where it does not, configure says why.

include_guard(GLOBAL)

set(W1_101166_MAKES_PACKAGES FALSE)
if(WIN32)
    set(W1_101166_MAKES_PACKAGES TRUE)
elseif(W1_101166_SANITIZE)
    set(why "a sanitized build does not ship")
elseif(W1_101166_LIBC STREQUAL "glibc")
    set(why "static glibc is LGPL-2.1: its source would have to be offered with every copy of the program")
else()
    set(W1_101166_MAKES_PACKAGES TRUE)
endif()
if(NOT W1_101166_MAKES_PACKAGES)
    message(STATUS "Packages: none: ${why}")
    set(W1_101166_NO_PACKAGES_REASON "${why}")
    return()
endif()
