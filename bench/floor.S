# The floor of what this job can cost: a process that makes its one write
# and exits, with no C library and no start-up code of any kind. Built by
# run-benchmark with the profile text from the tests' fixture.

	.section .rodata
text:
	.incbin "profile.expected"
text_end:

	.text
	.globl _start
_start:
	mov	$1, %eax		# write(1, text, size)
	mov	$1, %edi
	lea	text(%rip), %rsi
	mov	$(text_end - text), %edx
	syscall
	mov	$231, %eax		# exit_group(0)
	xor	%edi, %edi
	syscall

	.section .note.GNU-stack, "", @progbits
