# Before cpack packs: modes and times of the staged files that do not
# depend on who packs them, or when. The folders the install makes on the
# way follow the umask, so every mode is set here, 0755 for folders and
# programs, 0644 for the rest; and every file takes the date of the build,
# since rpmbuild only brings later times down to it and a build tree can
# hold files older than the commit.

file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
execute_process(COMMAND chmod -R u=rwX,go=rX "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" ${entries} COMMAND_ERROR_IS_FATAL ANY)
