"""What the steps share: the fault that stops one, and how text of files
not ours is read and written."""


class Fault(Exception):
    """What stops the work: its message is the one line the user sees."""


# Text of files not ours is passed through byte for byte, whatever its
# encoding.
def read_text(path):
    with open(path, encoding="utf-8", errors="surrogateescape", newline="") as file:
        return file.read()


def write_text(path, text):
    with open(path, "w", encoding="utf-8", errors="surrogateescape", newline="") as file:
        file.write(text)
