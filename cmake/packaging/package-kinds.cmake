# package-kinds.txt read into variables, at configure and by cpack's own
# scripts: W1_101166_KINDS_<system>, the generators of the system's kinds
# in their order, and W1_101166_KIND_<generator>_<field>: the kind's name,
# and each field that the table's last comment names.

file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/package-kinds.txt" kind_rows REGEX "^[^#]")
foreach(kind_row IN LISTS kind_rows)
    string(REGEX REPLACE "[ \t]+" ";" kind_row "${kind_row}")
    list(POP_FRONT kind_row name)
    string(REGEX REPLACE "^.*=" "" kind "${name}")
    string(REGEX REPLACE "=.*" "" W1_101166_KIND_${kind}_name "${name}")
    foreach(kind_field IN ITEMS system suffix component notices)
        list(POP_FRONT kind_row W1_101166_KIND_${kind}_${kind_field})
    endforeach()
    list(APPEND W1_101166_KINDS_${W1_101166_KIND_${kind}_system} ${kind})
endforeach()
