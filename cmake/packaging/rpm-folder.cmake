# Whether rpmbuild can be given a folder. cpack hands rpmbuild the paths of
# its folders as they are: rpmbuild expands rpm's macros in them (%{...},
# %(...) running a shell command, %{lua:...}), and the spec that cpack
# writes pastes them unquoted into shell commands. There is no escaping
# that holds: rpmbuild expands some of them once and some twice. So the
# .rpm is made only in a folder whose path has nothing either would read:
# letters, digits, letters beyond ASCII and "-_./+,:@=".

include_guard(GLOBAL)

# w1_101166_rpm_folder_fault(PATH VAR): sets VAR to what in PATH rpmbuild
# cannot be given ("a blank", "'%'", ...), or to "" where there is nothing.
function(w1_101166_rpm_folder_fault path var)
    string(REGEX REPLACE "[-A-Za-z0-9_./+,:@=]" "" rest "${path}")
    # What is left that is ASCII, control characters included.
    string(ASCII 1 first)
    string(ASCII 127 last)
    string(REGEX MATCH "[${first}-${last}]" char "${rest}")
    if(char STREQUAL "")
        set(fault "")
    elseif(char STREQUAL " ")
        set(fault "a blank")
    elseif(char MATCHES "[ -~]")
        set(fault "'${char}'")
    else()
        set(fault "a control character")
    endif()
    set(${var} "${fault}" PARENT_SCOPE)
endfunction()
