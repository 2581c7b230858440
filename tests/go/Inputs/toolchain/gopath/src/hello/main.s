	.abiversion 2
	.section .rodata
.LC0:
	.string "hello, ppc64le\n"
	.text
	.globl main
	.type main,@function
main:
0:	addis 2,12,.TOC.-0b@ha
	addi 2,2,.TOC.-0b@l
	.localentry main,.-main
	mflr 0
	std 0,16(1)
	stdu 1,-112(1)
	addis 3,2,.LC0@toc@ha
	addi 3,3,.LC0@toc@l
	bl printf
	nop
	li 3,0
	addi 1,1,112
	ld 0,16(1)
	mtlr 0
	blr
	.size main,.-main
	.section .note.GNU-stack,"",@progbits
