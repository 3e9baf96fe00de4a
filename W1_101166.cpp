// SPDX-License-Identifier: MIT
// W1_101166: print a fixed profile of one person and exit.
//
// The given name is stored already spelled downwards, so that one write
// gives its seven one-letter lines. The last line has no terminator.

// The C headers, not <cstdio> and the like: against musl the program is
// compiled with musl's headers alone (-nostdinc), and no C++ library's
// wrappers are on the path.
// NOLINTBEGIN(modernize-deprecated-headers): see above
#include <errno.h>
#include <stdio.h>
#include <string.h>
#ifdef _WIN32
#include <stdlib.h>
#include <wchar.h>
#include <windows.h>
#else
#include <unistd.h>
#endif
// NOLINTEND(modernize-deprecated-headers)

namespace {

#ifdef _WIN32
// As a text stream ends a line there.
constexpr const char *line_end = "\r\n";

// Straight to the handle: msvcrt's stream would pass the line on in pieces.
bool write_to_stderr(const char *text, size_t length)
{
	DWORD written = 0;
	return WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(length), &written,
	                 nullptr) != 0 &&
	       written == length;
}
#else
constexpr const char *line_end = "\n";

bool write_to_stderr(const char *text, size_t length)
{
	return write(STDERR_FILENO, text, length) == static_cast<ssize_t>(length);
}
#endif

// Copies what fits of text into line from at up to end, and returns where
// it stopped: a reason too long for the line is cut short rather than let
// overrun it.
size_t append(char *line, size_t at, const char *text, size_t end)
{
	while (at < end && *text != '\0') {
		line[at++] = *text++;
	}
	return at;
}

#ifdef _WIN32
// The system's message for code, in bytes that read right where standard
// error goes: a console reads them in its output code page, seldom the
// ANSI one that FormatMessageA gives, and a file or a pipe gets UTF-8,
// which holds every language's letters. Less the full stop and line end
// that have no place in the middle of a line, and cut short at a whole
// character where it does not fit. Returns where it stopped: at itself
// where there is no message.
size_t append_system_message(char *line, size_t at, DWORD code, size_t end)
{
	wchar_t *message = nullptr;
	DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
	                                  FORMAT_MESSAGE_IGNORE_INSERTS,
	                              nullptr, code, 0, reinterpret_cast<wchar_t *>(&message), 0, nullptr);
	while (length > 0 && wcschr(L" .\r\n", message[length - 1]) != nullptr) {
		--length;
	}
	DWORD mode = 0;
	const bool console = GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
	const UINT page = console ? GetConsoleOutputCP() : CP_UTF8;
	const int room = static_cast<int>(end - at);
	// No character takes less than a byte, so no more than room of them
	// can fit; a high surrogate is half of one.
	int count = length < static_cast<DWORD>(room) ? static_cast<int>(length) : room;
	while (count > 0 && (IS_HIGH_SURROGATE(message[count - 1]) ||
	                     WideCharToMultiByte(page, 0, message, count, nullptr, 0, nullptr, nullptr) > room)) {
		--count;
	}
	const int written =
	    count > 0 ? WideCharToMultiByte(page, 0, message, count, line + at, room, nullptr, nullptr) : 0;
	(void)LocalFree(message);
	return at + static_cast<size_t>(written);
}
#endif

size_t append_reason(char *line, size_t at, int error, size_t end)
{
#ifdef _WIN32
	// msvcrt says EINVAL for a Windows error it has no errno for, and keeps
	// the real one in _doserrno. A pipe whose reader has gone is one of
	// them: Windows names it ERROR_NO_DATA, Wine ERROR_PIPE_NOT_CONNECTED
	// (ERROR_BROKEN_PIPE msvcrt maps itself, but a runtime may not). For
	// the rest the system's own message; should it have none, the C
	// runtime's word stands.
	const DWORD code = _doserrno;
	if (error == EINVAL &&
	    (code == ERROR_NO_DATA || code == ERROR_BROKEN_PIPE || code == ERROR_PIPE_NOT_CONNECTED)) {
		error = EPIPE;
	} else if (error == EINVAL && code != 0) {
		const size_t stop = append_system_message(line, at, code, end);
		if (stop > at) {
			return stop;
		}
	}
#endif
	return append(line, at, strerror(error), end); // NOLINT(concurrency-mt-unsafe): one thread
}

// The line is made here and goes out in one system call, so that copies
// failing at once into one log never cut into each other's lines, as
// stdio's error output would, written in pieces on musl and msvcrt. Nor
// is it formatted: glibc's formatting takes kilobytes of stack, more than
// printing the profile does. Out of line, so that the path that succeeds
// carries neither the buffer nor the stack protector's check of it.
// Returns whether the whole line went out.
[[gnu::cold, gnu::noinline]] bool report_write_error(int error)
{
	constexpr size_t line_size = 256;
	char line[line_size]; // NOLINT(modernize-avoid-c-arrays): no C++ library to hand
	const size_t end = line_size - strlen(line_end);
	size_t length = append(line, 0, "W1_101166: write error: ", end);
	length = append_reason(line, length, error, end);
	length = append(line, length, line_end, line_size);
	return write_to_stderr(line, length);
}

} // namespace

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
		// Should standard error fail as well, nothing is left to tell.
		(void)report_write_error(errno);
		return 1;
	}
	return 0;
}
