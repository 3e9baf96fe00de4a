# The kinds of package, as package-kinds.txt has them, for configure and
# for cpack's own scripts, which include this.
#
# w1_101166_package_kinds(VARIABLE SYSTEM): the generators of the kinds
# made for SYSTEM (linux or windows), in their order.
# w1_101166_package_kind(GENERATOR FIELD VARIABLE): a field of the kind
# (system, suffix, component, normaliser, notices).
# w1_101166_package_kind_of(FILE VARIABLE): the generator whose kind of
# file FILE is, by its name; empty where none is.

include_guard(GLOBAL)

# The rows, each a list of its fields, the first the generator alone (of
# NAME=GENERATOR, the generator); read at each call, as cpack reads its
# configuration anew for each kind of package, and keeps no variable.
macro(w1_101166_package_kind_rows)
    file(STRINGS "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/package-kinds.txt" w1_101166_kind_rows REGEX "^[^#]")
    list(TRANSFORM w1_101166_kind_rows REPLACE "^[A-Za-z0-9]+=" "")
endmacro()

function(w1_101166_package_kind_row generator variable)
    w1_101166_package_kind_rows()
    foreach(row IN LISTS w1_101166_kind_rows)
        string(REGEX REPLACE "[ \t]+" ";" row "${row}")
        list(GET row 0 name)
        if(name STREQUAL generator)
            set(${variable} "${row}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    message(FATAL_ERROR " package-kinds.txt has no kind of package ${generator}")
endfunction()

function(w1_101166_package_kinds variable system)
    set(generators "")
    w1_101166_package_kind_rows()
    foreach(row IN LISTS w1_101166_kind_rows)
        string(REGEX REPLACE "[ \t]+" ";" row "${row}")
        list(GET row 1 kind_system)
        if(kind_system STREQUAL system)
            list(GET row 0 generator)
            list(APPEND generators "${generator}")
        endif()
    endforeach()
    set(${variable} "${generators}" PARENT_SCOPE)
endfunction()

function(w1_101166_package_kind generator field variable)
    w1_101166_package_kind_row("${generator}" row)
    set(fields system suffix component normaliser notices)
    list(FIND fields "${field}" index)
    if(index LESS 0)
        message(FATAL_ERROR " a kind of package has no field ${field}")
    endif()
    math(EXPR index "${index} + 1")
    list(GET row ${index} value)
    set(${variable} "${value}" PARENT_SCOPE)
endfunction()

function(w1_101166_package_kind_of file variable)
    w1_101166_package_kind_rows()
    foreach(row IN LISTS w1_101166_kind_rows)
        string(REGEX REPLACE "[ \t]+" ";" row "${row}")
        list(GET row 0 generator)
        list(GET row 2 suffix)
        string(LENGTH "${suffix}" length)
        string(LENGTH "${file}" file_length)
        if(file_length GREATER length)
            math(EXPR start "${file_length} - ${length}")
            string(SUBSTRING "${file}" ${start} -1 end)
            if(end STREQUAL suffix)
                set(${variable} "${generator}" PARENT_SCOPE)
                return()
            endif()
        endif()
    endforeach()
    set(${variable} "" PARENT_SCOPE)
endfunction()
