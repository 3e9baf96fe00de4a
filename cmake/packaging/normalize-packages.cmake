# After cpack has packed: what in the packages still depends on who packed
# them. cpack's archives record the packer's uid, gid and names, and the
# .deb's ar archive takes the modes of its members (debian-binary,
# control.tar.gz, data.tar.gz), which cpack made under the umask. So the
# .tar.gz and the .zip are packed again, sorted, owned by 0/0 and unnamed,
# and the .deb's member modes are set to 0644. The checksums are made after
# this.

set(epoch "$ENV{SOURCE_DATE_EPOCH}")

# zip, unzip, tar and gzip take options from the environment as well; the
# packer's must not change the packages (nor send zip's output elsewhere).
foreach(variable ZIP ZIPOPT UNZIP UNZIPOPT TAR_OPTIONS GZIP)
    unset(ENV{${variable}})
endforeach()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(package MATCHES "\\.deb$")
        file(SIZE "${package}" package_size)
        set(offset 8) # past "!<arch>\n"
        while(offset LESS package_size)
            # A member's header: name 16, date 12, uid 6, gid 6, mode 8,
            # size 10 and 2 bytes of magic, all in ASCII.
            math(EXPR mode_offset "${offset} + 40")
            math(EXPR size_offset "${offset} + 48")
            file(READ "${package}" member_size OFFSET ${size_offset} LIMIT 10)
            string(STRIP "${member_size}" member_size)
            execute_process(
                COMMAND sh -c "printf '100644  ' | dd of=\"$1\" bs=1 seek=$2 conv=notrunc status=none"
                        sh "${package}" ${mode_offset}
                COMMAND_ERROR_IS_FATAL ANY)
            # Members start on even offsets.
            math(EXPR offset "${offset} + 60 + ${member_size} + (${member_size} % 2)")
        endwhile()
        continue()
    endif()

    if(NOT package MATCHES "\\.(tar\\.gz|zip)$")
        continue()
    endif()
    # Unpacked, then packed again from there. The staging's modes are 0755
    # and 0644; a folder that the unpacking makes of its own follows the
    # umask, so those are set again.
    set(unpacked "${package}.unpacked")
    file(REMOVE_RECURSE "${unpacked}")
    file(MAKE_DIRECTORY "${unpacked}")
    if(package MATCHES "\\.tar\\.gz$")
        execute_process(
            COMMAND tar -x -z --same-permissions -f "${package}" -C "${unpacked}"
            COMMAND_ERROR_IS_FATAL ANY)
        execute_process(COMMAND chmod -R u+w,go-w,a+rX "${unpacked}" COMMAND_ERROR_IS_FATAL ANY)
        file(GLOB top RELATIVE "${unpacked}" "${unpacked}/*")
        execute_process(
            COMMAND tar -c --sort=name --format=gnu --owner=0 --group=0 --numeric-owner
                    "--mtime=@${epoch}" -C "${unpacked}" -- ${top}
            COMMAND gzip -9 -n
            OUTPUT_FILE "${package}"
            COMMAND_ERROR_IS_FATAL ANY)
    else()
        # zip -X leaves out the extra fields that hold the uid and gid; the
        # times it keeps are local ones, and cpack runs in UTC.
        execute_process(
            COMMAND unzip -q -X "${package}" -d "${unpacked}"
            COMMAND_ERROR_IS_FATAL ANY)
        execute_process(COMMAND chmod -R u+w,go-w,a+rX "${unpacked}" COMMAND_ERROR_IS_FATAL ANY)
        file(GLOB_RECURSE files LIST_DIRECTORIES true RELATIVE "${unpacked}" "${unpacked}/*")
        list(SORT files)
        execute_process(
            COMMAND touch -h -d "@${epoch}" ${files}
            WORKING_DIRECTORY "${unpacked}"
            COMMAND_ERROR_IS_FATAL ANY)
        file(REMOVE "${package}")
        list(JOIN files "\n" file_list)
        file(WRITE "${unpacked}.list" "${file_list}\n")
        execute_process(
            COMMAND zip -q -X -9 "${package}" -@
            INPUT_FILE "${unpacked}.list"
            WORKING_DIRECTORY "${unpacked}"
            COMMAND_ERROR_IS_FATAL ANY)
        file(REMOVE "${unpacked}.list")
    endif()
    file(REMOVE_RECURSE "${unpacked}")
endforeach()
