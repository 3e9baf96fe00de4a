// W1_101166: print a fixed profile of one person and exit.
//
// The given name is stored already spelled downwards, so that one write
// gives its seven one-letter lines. The last line has no terminator.

#include <cstdio>

int main()
{
	constexpr const char *given_name = "T\no\nb\ne\nl\nk\nu";
	constexpr const char *family_name = "Mepsolund";
	constexpr const char *nickname = "Pako";
	constexpr const char *number = "No.23";

	// A write error sticks to the stream, so the individual results
	// can be dropped and the stream checked once at the end.
	(void)std::puts(given_name);
	(void)std::puts(family_name);
	(void)std::puts(nickname);
	(void)std::printf(number);

	// Output to a file or a pipe is buffered, so a full disk or a closed
	// descriptor only shows when the buffer goes out. Flush and check here,
	// since exit() cannot report it. The explicit fflush matters: some C
	// runtimes let fclose drop the error of its own flush.
	if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0 ||
	    std::fclose(stdout) != 0) {
		std::perror("W1_101166: write error");
		return 1;
	}
	return 0;
}
