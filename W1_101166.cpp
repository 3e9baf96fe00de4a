// SPDX-License-Identifier: MIT
// W1_101166: print a fixed profile of one person and exit.
//
// The given name is stored already spelled downwards, so that one write
// gives its seven one-letter lines. The last line has no terminator.

// The C header, not <cstdio>: libstdc++'s wrappers are made for glibc's
// headers, while this one builds on every C library, musl's among them.
#include <stdio.h> // NOLINT(modernize-deprecated-headers): see above

int main()
{
	constexpr const char *given_name = "T\no\nb\ne\nl\nk\nu";
	constexpr const char *family_name = "Mepsolund";
	constexpr const char *nickname = "Pako";
	constexpr const char *number = "No.23";

	// The whole text in one system call. A C library may keep stdout
	// line-buffered until its first write finds it is not a terminal
	// (musl does), which would send the first line on its own. Should
	// this fail, the stream keeps its own buffering and the text is the
	// same.
	(void)setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);

	// A write error sticks to the stream, so the individual results
	// can be dropped and the stream checked once at the end.
	(void)puts(given_name);
	(void)puts(family_name);
	(void)puts(nickname);
	(void)printf(number);

	// Output to a file or a pipe is buffered, so a full disk or a closed
	// descriptor only shows when the buffer goes out. Flush and check here,
	// since exit() cannot report it. The explicit fflush matters: some C
	// runtimes let fclose drop the error of its own flush.
	if (fflush(stdout) != 0 || ferror(stdout) != 0 || fclose(stdout) != 0) {
		perror("W1_101166: write error");
		return 1;
	}
	return 0;
}
