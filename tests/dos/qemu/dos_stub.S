# A boot sector that runs one .COM program on the bare BIOS, so that a DOS
# program can meet a real PCI BIOS (SeaBIOS under QEMU, Bochs's own BIOS):
# it loads the program, a command tail and an optional file from the disk,
# builds a PSP, and serves the DOS calls the program makes through
# interrupt 0x21:
#   0x40 write         bytes go to the debug console, port 0xE9 (QEMU's
#                      debugcon, Bochs's port_e9_hack)
#   0x3D/0x3F/0x3E     open, read, close: the one file on the disk
#   0x09 print string  to the debug console
#   0x4C exit          status to QEMU's isa-debug-exit port 0xF4, which ends
#                      QEMU there; an emulator without that device (Bochs)
#                      goes on: the status is marked on the debug console
#                      (NUL, status) and the word "Shutdown" written to
#                      Bochs's shutdown port 0x8900 ends it
# Anything else returns with carry set.
#
# With the hostile flag set, interrupt 0x1A goes through a wrapper that
# calls the BIOS and then fills the upper halves of all eight 32-bit
# registers (ESP too), DS and ES with junk, as a careless real-mode BIOS
# may: the program must not rely on any of them across the call.
#
# Optional, for the card tests (qemu_card_check.sh, bochs_card_check.sh),
# all set in the header:
#  - BIOS data area: the COM and LPT words are written before the program
#    runs, as a BIOS that had listed those ports would have left them;
#  - identity shim: interrupt 0x1A presents chosen PCI functions as card
#    functions (see int1a_shim);
#  - a second program, run in the same boot after the first exits, so that
#    it sees the machine as the first left it. The first one's exit is then
#    marked on the debug console by a NUL byte and its exit status byte.
#
# Or a run list (header word 0x1C0 not 0): many runs in one boot, each a
# program and an optional file out of the blobs that follow the header, and
# a command tail. The debug console gets a start mark (NUL, 0xFF), then
# each run's output followed by its exit mark (NUL, status). A run flagged
# "restore" first gets the machine as it was before the first run: the
# seven BIOS data area words, and the BARs of the shim's functions (all six
# of an entry without members, BAR0 of each member), written back through
# the BIOS's own interrupt 0x1A; so every such run meets the same machine,
# while an unflagged run (a state dump) sees what the run before it left.
#
# Disk: sectors 0 to 3 this code (the BIOS loads sector 0, which loads the
# rest to follow it at 0x7E00); from sector 4 on, at 0x0840:0000, a 512-byte
# header, the program, the second program at the next 512-byte boundary
# after it, and the file at the next 512-byte boundary after that.
# Header:
#   0x000 word   program size
#   0x002 word   file size, 0xFFFF for no file
#   0x004 byte   tail length; from 0x005 the tail and its CR
#   0x100 byte   hostile flag
#   0x101 byte   BIOS data area flag: write the seven words at 0x102
#   0x102 7 words COM1-COM4, LPT1-LPT3 (segment 0x40, offsets 0x00-0x0C)
#   0x110 word   second program size, 0 for none
#   0x112 byte   its tail length; from 0x113 its tail and CR
#   0x160 byte   number of shim entries (0 = no shim), at most SHIM_MAX
#   0x170        shim entries, SHIM_ENTRY bytes each:
#                +0 word PCI address (bus << 8 | device << 3 | function)
#                +2 word device ID shown, +4 word subsystem ID shown
#                +6 byte member count n (0 = the function alone)
#                +8 n words: the functions whose BAR0 are BAR0..n-1
#   0x1C0 word   runs in the run list, 0 for none (then the fields from
#                0x000 to 0x113 say what runs)
#   0x1C2 words  blob sizes, at most BLOB_MAX (0 for none). The blobs
#                follow the header, each from a 512-byte boundary, all
#                within the LOAD_SECTORS loaded. Blob 0 is the run list,
#                one record a run: +0 byte program blob, +1 byte file
#                blob (0xFF for no file), +2 byte flags (1: restore),
#                +3 byte tail length n, +4 the tail's n bytes and its CR

    .code16
    .set LOAD_SEG, 0x0840      # right after this code
    .set PROG_SEG, 0x2000
    .set STUB_REST, 0x07E0      # sector 1 of the disk, right after sector 0
    .set LOAD_SECTORS, 126      # at most 127 per call; ends below PROG_SEG
    .set DEBUG_CON, 0xE9
    .set DEBUG_EXIT, 0xF4
    .set SHUTDOWN_PORT, 0x8900  # Bochs: "Shutdown" written here ends it
    .set START_MARK, 0xFF
    .set BDA_SEG, 0x40
    .set BDA_PORT_WORDS, 7      # COM1-COM4, LPT1-LPT3
    .set PCI_READ_BYTE, 0xB108
    .set PCI_READ_DWORD, 0xB10A
    .set PCI_WRITE_BYTE, 0xB10B
    .set PCI_WRITE_DWORD, 0xB10D
    .set CARD_VENDOR, 0x6A5C
    .set CFG_VENDOR, 0x00
    .set CFG_SUBSYS_VENDOR, 0x2C
    .set CFG_BAR0, 0x10
    .set H_TAIL, 0x004
    .set H_HOSTILE, 0x100
    .set H_BDA_FLAG, 0x101
    .set H_BDA_WORDS, 0x102
    .set H_SECOND_SIZE, 0x110
    .set H_SECOND_TAIL, 0x112
    .set H_SHIM_COUNT, 0x160
    .set H_SHIM_TABLE, 0x170
    .set SHIM_ENTRY, 16
    .set SHIM_MAX, 5            # what fits in the header
    .set BAR_COUNT, 6
    .set H_RUN_COUNT, 0x1C0
    .set H_BLOB_SIZES, 0x1C2
    .set BLOB_MAX, 31           # what fits in the header
    .set RUN_RESTORE, 1
    .set HEADER_PARAS, 0x20     # 512 bytes
    # Free memory below the boot sector for what the run list keeps.
    .set SAVED_BARS, 0x0600     # SHIM_MAX * BAR_COUNT double words
    .set BLOB_SEGS, 0x0700      # BLOB_MAX words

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
    jmp setup

fail:
    movb $0xFE, %al
    outb %al, $DEBUG_EXIT
halt:
    hlt
    jmp halt

    .balign 4
dap:
    .byte 16, 0
    .word LOAD_SECTORS
    .word 0, STUB_REST
    .quad 1

    .org 510
    .byte 0x55, 0xAA

# Chains interrupt 0x1A (vector table through ES) to `handler`, the old
# vector kept in `saved` for the handler to pass calls on.
.macro hook_int1a handler, saved
    movl %es:0x1A * 4, %eax
    movl %eax, %es:\saved
    movw $\handler, %es:0x1A * 4
    movw %cs, %es:0x1A * 4 + 2
.endm

# From here on: sector 1, loaded by the code above.
setup:
    # Interrupt 0x21 points here.
    movw $int21, 0x21 * 4
    movw %cs, 0x21 * 4 + 2
    movl 0x1A * 4, %eax         # the BIOS's own, for restoring BARs
    movl %eax, bios_int1a

    movw $LOAD_SEG, %ax
    movw %ax, %ds
    cmpb $0, H_HOSTILE
    je 1f
    hook_int1a int1a_hostile, old_int1a
1:
    cmpb $0, H_SHIM_COUNT
    je 1f
    hook_int1a int1a_shim, shim_old
1:
    cmpb $0, H_BDA_FLAG
    je 1f
    movw $BDA_SEG, %ax
    movw %ax, %es
    xorw %di, %di
    movw $H_BDA_WORDS, %si
    movw $BDA_PORT_WORDS, %cx
    rep movsw
1:
    cmpw $0, H_RUN_COUNT
    jne run_list
    # The programs and the file, each on a 512-byte boundary.
    movw $LOAD_SEG + HEADER_PARAS, %bx
    movw 0, %ax                 # program size
    call paragraphs
    movw %ax, %cs:second_seg
    movw H_SECOND_SIZE, %ax
    movw %ax, %cs:second_size
    call paragraphs
    movw %ax, %cs:file_seg
    movw 2, %ax
    movw %ax, %cs:file_size

    movw $LOAD_SEG + HEADER_PARAS, %ax
    movw 0, %cx
    movw $H_TAIL, %si
    jmp launch

# paragraphs: AX and BX = BX + the 512-byte sectors that AX bytes fill, in
# paragraphs. BX is the start segment.
paragraphs:
    addw $511, %ax
    shrw $4, %ax
    andw $0xFFE0, %ax
    addw %bx, %ax
    movw %ax, %bx
    ret

# launch: runs the program of CX bytes at segment AX, with the command tail
# (length byte, text, CR) at LOAD_SEG:SI. Does not return.
launch:
    cli
    xorw %bx, %bx               # the boot stack while the segment is cleared
    movw %bx, %ss
    movw $0x7C00, %sp
    sti
    pushw %si
    pushw %ax
    pushw %cx
    # A clean segment: the program may be the second one of this boot.
    movw $PROG_SEG, %ax
    movw %ax, %es
    xorw %di, %di
    xorw %ax, %ax
    movw $0x8000, %cx           # the whole 64 KiB segment, in words
    rep stosw
    popw %cx
    popw %ds
    xorw %si, %si
    movw $0x100, %di
    rep movsb
    popw %si
    xorw %di, %di
    movw $0x20CD, %ax           # int 0x20 at PSP offset 0
    stosw
    movw $0x9000, %ax           # first segment beyond the program's memory
    stosw
    movw $LOAD_SEG, %ax
    movw %ax, %ds
    movw $0x80, %di
    movw $128, %cx
    rep movsb

    movw $PROG_SEG, %ax
    cli
    movw %ax, %ss
    movw $0xFFFE, %sp
    sti
    movw $PROG_SEG, %ax
    movw %ax, %ds
    pushw $0
    ljmp $PROG_SEG, $0x100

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
    cmpw $0, %cs:run_ptr
    jne 2f                      # a run of the list
    cmpw $0, %cs:second_size
    jne 1f
    outb %al, $DEBUG_EXIT
    call put_mark               # still running: not QEMU
    jmp shutdown
2:  call put_mark
    jmp next_run
1:  call put_mark
    movw %cs:second_seg, %ax
    movw %cs:second_size, %cx
    movw $0, %cs:second_size
    movw $H_SECOND_TAIL, %si
    jmp launch

# shutdown: "Shutdown" to Bochs's shutdown port, which ends it.
shutdown:
    movw $SHUTDOWN_PORT, %dx
    movw $shutdown_word, %si
1:  movb %cs:(%si), %al
    outb %al, %dx
    incw %si
    cmpb $'n', %al
    jne 1b
    jmp halt

# put_mark: NUL, then AL, to the debug console.
put_mark:
    pushw %ax
    movb $0, %al
    outb %al, $DEBUG_CON
    popw %ax
    outb %al, $DEBUG_CON
    ret

# The run list: blob segments, the BIOS data area words and shim BARs as
# they are now, the start mark, then the runs.
run_list:
    movw H_RUN_COUNT, %ax
    movw %ax, %cs:runs_left
    movw $LOAD_SEG + HEADER_PARAS, %bx
    xorw %si, %si
1:  movw %bx, %cs:BLOB_SEGS(%si)
    movw H_BLOB_SIZES(%si), %ax
    call paragraphs
    addw $2, %si
    cmpw $2 * BLOB_MAX, %si
    jb 1b
    movw $BDA_SEG, %ax
    movw %ax, %ds
    xorw %si, %si
    movw $bda_saved, %di
    pushw %cs
    popw %es
    movw $BDA_PORT_WORDS, %cx
    rep movsw
    movw $PCI_READ_DWORD, %bp
    call shim_bars
    movb $START_MARK, %al
    call put_mark
    # fall through

# next_run: the next record of the run list, or the end (AL: the last
# exit status).
next_run:
    cmpw $0, %cs:runs_left
    jne 1f
    outb %al, $DEBUG_EXIT
    jmp shutdown
1:  decw %cs:runs_left
    movw %cs:BLOB_SEGS, %ds
    movw %cs:run_ptr, %si
    lodsb                       # program blob
    movzbw %al, %bx
    lodsb                       # file blob
    movw $0xFFFF, %cs:file_size
    cmpb $0xFF, %al
    je 1f
    movzbw %al, %di
    shlw $1, %di
    movw %cs:BLOB_SEGS(%di), %ax
    movw %ax, %cs:file_seg
    call blob_size
    movw %ax, %cs:file_size
1:  lodsb                       # flags
    testb $RUN_RESTORE, %al
    jz 1f
    call restore
1:  movzbw (%si), %cx           # the tail to the header's tail field
    addw $2, %cx
    movw $LOAD_SEG, %ax
    movw %ax, %es
    movw $H_TAIL, %di
    rep movsb
    movw %si, %cs:run_ptr
    shlw $1, %bx
    movw %cs:BLOB_SEGS(%bx), %ax
    movw %bx, %di
    call blob_size
    movw %ax, %cx
    movw %cs:BLOB_SEGS(%bx), %ax
    movw $H_TAIL, %si
    jmp launch

# blob_size: AX = the size of blob DI / 2.
blob_size:
    pushw %ds
    movw $LOAD_SEG, %ax
    movw %ax, %ds
    movw H_BLOB_SIZES(%di), %ax
    popw %ds
    ret

# restore: the BIOS data area words and the shim's BARs as they were before
# the first run.
restore:
    pusha
    pushw %ds
    pushw %es
    movw $BDA_SEG, %ax
    movw %ax, %es
    xorw %di, %di
    pushw %cs
    popw %ds
    movw $bda_saved, %si
    movw $BDA_PORT_WORDS, %cx
    rep movsw
    movw $PCI_WRITE_DWORD, %bp
    call shim_bars
    popw %es
    popw %ds
    popa
    ret

# shim_bars: the BIOS's interrupt 0x1A function BP (double word read or
# write) on every BAR the shim shows, each with its double word of
# SAVED_BARS (entry k's from k * BAR_COUNT on): all six BARs of an entry
# without members, BAR0 of each member of one with.
shim_bars:
    pushw %ds
    movw $LOAD_SEG, %ax
    movw %ax, %ds
    movw $H_SHIM_TABLE, %si
    movw $SAVED_BARS, %di
    movzbw H_SHIM_COUNT, %dx
1:  decw %dx
    js 4f
    pushw %si
    pushw %di
    movw $CFG_BAR0, %ax
    movzbw 6(%si), %cx          # members
    jcxz 3f
2:  movw 8(%si), %bx
    call bar_at
    addw $2, %si
    loop 2b
    jmp 5f
3:  movw (%si), %bx             # the function alone: its six BARs
    movb $BAR_COUNT, %cl
6:  call bar_at
    addw $4, %ax
    loop 6b
5:  popw %di
    popw %si
    addw $4 * BAR_COUNT, %di
    addw $SHIM_ENTRY, %si
    jmp 1b
4:  popw %ds
    ret

# bar_at: function BP of the BIOS's interrupt 0x1A on PCI address BX,
# configuration offset AX, with the double word at CS:DI; then DI + 4.
bar_at:
    pushw %ds
    pusha
    movl %cs:(%di), %ecx
    pushw %di
    pushw %bp
    movw %ax, %di
    movw %bp, %ax
    pushf
    lcall *%cs:bios_int1a
    popw %bp
    popw %di
    cmpw $PCI_READ_DWORD, %bp
    jne 1f
    movl %ecx, %cs:(%di)        # a read: the BAR as it is
1:  popa
    popw %ds
    addw $4, %di
    ret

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

# The identity shim. Reads (0xB108) and writes (0xB10B) of one
# configuration byte go through shim_lookup, everything else straight to the
# BIOS. For a function of the table the shim itself answers reads of the
# vendor and device words (0x00-0x03) and of the subsystem words
# (0x2C-0x2F); with members, BAR i (0x10 + 4i .. 0x13 + 4i, i below the
# member count) is BAR0 of member i, for reads and writes. A member that is
# not itself an entry of the table reads as an absent function (0xFF). All
# other bytes, and every write, are the BIOS's.
int1a_shim:
    sti
    cmpw $PCI_READ_BYTE, %ax
    je shim_read
    cmpw $PCI_WRITE_BYTE, %ax
    je shim_write
    ljmp *%cs:shim_old

shim_read:
    pushw %bx
    pushw %di
    pushw %dx
    call shim_lookup
    testb %dh, %dh
    jz shim_pass
    movb %dl, %cl
    popw %dx
    popw %di
    popw %bx
    movb $0, %ah                # successful
    clc
    lret $2

shim_write:
    pushw %bx
    pushw %di
    pushw %dx
    call shim_lookup
shim_pass:
    pushf
    lcall *%cs:shim_old
    popw %dx
    popw %di
    popw %bx
    lret $2

# shim_lookup: BX = PCI address, DI = configuration offset. Returns DH = 1
# and the byte in DL when the shim answers a read itself; otherwise DH = 0
# and BX, DI the function and offset the BIOS is to see.
shim_lookup:
    pushw %ds
    pushw %si
    pushw %cx
    pushw %ax
    movw $LOAD_SEG, %ax
    movw %ax, %ds
    xorw %dx, %dx
    xorb %ch, %ch
    movb H_SHIM_COUNT, %cl
    movw $H_SHIM_TABLE, %si
1:  cmpw (%si), %bx
    je shim_entry
    addw $SHIM_ENTRY, %si
    loop 1b
    # Not an entry: is it a member of one?
    movb H_SHIM_COUNT, %cl
    movw $H_SHIM_TABLE, %si
2:  pushw %cx
    movb 6(%si), %cl
    leaw 8(%si), %ax
3:  jcxz 4f
    xchgw %ax, %si
    cmpw (%si), %bx
    xchgw %ax, %si
    je shim_hidden
    addw $2, %ax
    loop 3b
4:  popw %cx
    addw $SHIM_ENTRY, %si
    loop 2b
    jmp shim_done
shim_hidden:
    popw %cx
    movw $0x01FF, %dx           # answered: 0xFF, as an absent function reads
    jmp shim_done

shim_entry:
    movw %di, %ax
    movw $CARD_VENDOR, %cx
    cmpb $CFG_VENDOR + 2, %al
    jb shim_word
    movw 2(%si), %cx            # device ID
    cmpb $CFG_VENDOR + 4, %al
    jb shim_word
    movw $CARD_VENDOR, %cx
    cmpb $CFG_SUBSYS_VENDOR, %al
    jb shim_bar
    cmpb $CFG_SUBSYS_VENDOR + 2, %al
    jb shim_word
    movw 4(%si), %cx            # subsystem ID
    cmpb $CFG_SUBSYS_VENDOR + 4, %al
    jb shim_word
    jmp shim_done
shim_word:                      # the byte of CX that offset AL selects
    movb $1, %dh
    movb %cl, %dl
    testb $1, %al
    jz shim_done
    movb %ch, %dl
    jmp shim_done
shim_bar:
    subb $CFG_BAR0, %al
    jb shim_done
    movb %al, %ah
    shrb $2, %ah                # BAR number
    cmpb 6(%si), %ah
    jae shim_done
    movzbw %ah, %cx
    shlw $1, %cx
    addw %cx, %si
    movw 8(%si), %bx            # member's address
    andw $3, %ax
    addw $CFG_BAR0, %ax
    movw %ax, %di
shim_done:
    popw %ax
    popw %cx
    popw %si
    popw %ds
    ret

shutdown_word: .ascii "Shutdown"
bios_int1a: .long 0
bda_saved:  .space 2 * BDA_PORT_WORDS
runs_left:  .word 0
run_ptr:    .word 0
file_size:  .word 0xFFFF
file_pos:   .word 0
file_seg:   .word 0
second_seg: .word 0
second_size: .word 0
old_int1a:  .long 0
shim_old:   .long 0

    .org 2048
