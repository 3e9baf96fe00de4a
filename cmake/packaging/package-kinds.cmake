# package-kinds.txt, read into variables, for configure and for cpack's
# own scripts: W1_101166_KINDS_<system>, the generators of the system's
# kinds in their order, and W1_101166_KIND_<generator>_<field>, each field
# the table's last comment names. cpack reads it anew for each kind.

file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/package-kinds.txt" kind_rows REGEX "^[^#]")
foreach(kind_row IN LISTS kind_rows)
    string(REGEX REPLACE "^[A-Za-z0-9]+=" "" kind_row "${kind_row}")
    string(REGEX REPLACE "[ \t]+" ";" kind_row "${kind_row}")
    list(POP_FRONT kind_row kind)
    foreach(kind_field IN ITEMS system suffix component normaliser notices)
        list(POP_FRONT kind_row W1_101166_KIND_${kind}_${kind_field})
    endforeach()
    list(APPEND W1_101166_KINDS_${W1_101166_KIND_${kind}_system} ${kind})
endforeach()
