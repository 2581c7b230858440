# A text, a .go.buildid section and a note section holding a "Go" note of type 4 and an
# "Olm" note of type 3: read by golib_debug_test and assembled into the go_elf fuzz seeds.
	.text
	.globl _start
_start:
	nop
	.section .go.buildid,"",@progbits
	.ascii "abcdefghij/klmnopqrst"
	.section .note.go.buildid,"a",@note
	.p2align 2
	.long 4
	.long 12
	.long 4
	.asciz "Go"
	.byte 0
	.ascii "build-id-xyz"
	.long 4
	.long 3
	.long 3
	.asciz "Olm"
	.ascii "olm"
	.byte 0
