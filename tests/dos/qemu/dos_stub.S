# A boot sector that runs one .COM program on the bare BIOS, so that a DOS
# program can meet a real PCI BIOS (SeaBIOS under QEMU): it loads the
# program, a command tail and an optional file from the disk, builds a PSP,
# and serves the DOS calls the program makes through interrupt 0x21:
#   0x40 write         bytes go to QEMU's debug console, port 0xE9
#   0x3D/0x3F/0x3E     open, read, close: the one file on the disk
#   0x09 print string  to the debug console
#   0x4C exit          status to QEMU's isa-debug-exit port 0xF4
# Anything else returns with carry set.
#
# With the hostile flag set, interrupt 0x1A goes through a wrapper that
# calls SeaBIOS and then fills the upper halves of all eight 32-bit
# registers (ESP too), DS and ES with junk, as a careless real-mode BIOS
# may: the program must not rely on any of them across the call.
#
# Disk: sector 0 this code; from sector 1 on, loaded to 0x0800:0000, a
# 512-byte header (word 0: program size, word 2: file size or 0xFFFF for
# no file, byte 4: tail length, from byte 5: the tail and its CR, byte
# 0x100: the hostile flag), the
# program, and the file at the next 512-byte boundary after it.

    .code16
    .set LOAD_SEG, 0x0800
    .set PROG_SEG, 0x2000
    .set LOAD_SECTORS, 120
    .set DEBUG_CON, 0xE9
    .set DEBUG_EXIT, 0xF4

    .text
    .globl _start
_start:
    cli
    xorw %ax, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ax, %ss
    movw $0x7C00, %sp
    sti
    cld

    movw $dap, %si
    movb $0x42, %ah
    int $0x13
    jc fail

    # Interrupt 0x21 points here.
    movw $int21, 0x21 * 4
    movw %cs, 0x21 * 4 + 2

    movw $LOAD_SEG, %ax
    movw %ax, %ds
    cmpb $0, 0x100
    je 1f
    movl %es:0x1A * 4, %eax
    movl %eax, %es:old_int1a
    movw $int1a_hostile, %es:0x1A * 4
    movw %cs, %es:0x1A * 4 + 2
1:
    # The file: right after the program, on a 512-byte boundary.
    movw 0, %cx                 # program size
    movw 2, %ax
    movw %ax, %cs:file_size
    movw %cx, %ax
    addw $511 + 512, %ax
    shrw $4, %ax
    andw $0xFFE0, %ax
    addw $LOAD_SEG, %ax
    movw %ax, %cs:file_seg

    # The program at PROG_SEG:0100, its PSP below it.
    movw $PROG_SEG, %ax
    movw %ax, %es
    movw $512, %si
    movw $0x100, %di
    rep movsb
    xorw %di, %di
    movw $0x20CD, %ax           # int 0x20 at PSP offset 0
    stosw
    movw $0x9000, %ax           # first segment beyond the program's memory
    stosw
    movw $4, %si
    movw $0x80, %di
    movw $128, %cx
    rep movsb

    movw $PROG_SEG, %ax
    movw %ax, %ds
    cli
    movw %ax, %ss
    movw $0xFFFE, %sp
    sti
    pushw $0
    ljmp $PROG_SEG, $0x100

fail:
    movb $0xFE, %al
    outb %al, $DEBUG_EXIT
halt:
    hlt
    jmp halt

int21:
    sti
    cmpb $0x40, %ah
    je dos_write
    cmpb $0x3F, %ah
    je dos_read
    cmpb $0x3D, %ah
    je dos_open
    cmpb $0x3E, %ah
    je dos_ok
    cmpb $0x09, %ah
    je dos_print
    cmpb $0x4C, %ah
    je dos_exit
dos_error:
    movw $1, %ax
    stc
    lret $2
dos_ok:
    clc
    lret $2

dos_write:                      # DS:DX, CX bytes
    pushw %si
    pushw %cx
    movw %dx, %si
1:  jcxz 2f
    lodsb
    outb %al, $DEBUG_CON
    loop 1b
2:  popw %cx
    popw %si
    movw %cx, %ax
    jmp dos_ok

dos_print:                      # DS:DX up to '$'
    pushw %si
    movw %dx, %si
1:  lodsb
    cmpb $'$', %al
    je 2f
    outb %al, $DEBUG_CON
    jmp 1b
2:  popw %si
    jmp dos_ok

dos_open:
    cmpw $0xFFFF, %cs:file_size
    je dos_error
    movw $0, %cs:file_pos
    movw $5, %ax
    jmp dos_ok

dos_read:                       # CX bytes to DS:DX
    pushw %si
    pushw %di
    pushw %es
    pushw %ds
    movw %cs:file_size, %ax
    subw %cs:file_pos, %ax
    cmpw %cx, %ax
    jbe 1f
    movw %cx, %ax
1:  pushw %ax
    movw %ax, %cx
    pushw %ds
    popw %es
    movw %dx, %di
    movw %cs:file_pos, %si
    addw %cx, %cs:file_pos
    movw %cs:file_seg, %ds
    rep movsb
    popw %ax
    popw %ds
    popw %es
    popw %di
    popw %si
    jmp dos_ok

dos_exit:
    outb %al, $DEBUG_EXIT
    jmp halt

int1a_hostile:
    pushf
    lcall *%cs:old_int1a
    pushf
    cli
    pushw %ax
    movw $0xF000, %ax
    movw %ax, %ds
    movw %ax, %es
    popw %ax
    roll $16, %eax
    movw $0xDEAD, %ax
    roll $16, %eax
    roll $16, %ebx
    movw $0xDEAD, %bx
    roll $16, %ebx
    roll $16, %ecx
    movw $0xDEAD, %cx
    roll $16, %ecx
    roll $16, %edx
    movw $0xDEAD, %dx
    roll $16, %edx
    roll $16, %esi
    movw $0xDEAD, %si
    roll $16, %esi
    roll $16, %edi
    movw $0xDEAD, %di
    roll $16, %edi
    roll $16, %ebp
    movw $0xDEAD, %bp
    roll $16, %ebp
    roll $16, %esp
    movw $0xBEEF, %sp
    roll $16, %esp
    popf
    lret $2

    .balign 4
dap:
    .byte 16, 0
    .word LOAD_SECTORS
    .word 0, LOAD_SEG
    .quad 1
file_size:  .word 0xFFFF
file_pos:   .word 0
file_seg:   .word 0
old_int1a:  .long 0

    .org 510
    .byte 0x55, 0xAA
