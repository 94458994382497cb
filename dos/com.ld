/* Tiny-model .COM: DOS loads the file at offset 0x100 of one segment, right
   after the 256-byte PSP, with CS = DS = ES = SS. Code, data, .bss and the
   stack all live in that segment; only code and data are in the file. */
OUTPUT_FORMAT(binary)
OUTPUT_ARCH(i386)
ENTRY(_start)

STACK_SIZE = 0x1800;
__psp_tail = 0x80;

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.startup))
        *(.text .text.*)
    }
    .rodata : {
        *(.rodata .rodata.*)
    }
    .data : {
        *(.data .data.*)
        . = ALIGN(4);
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array .ctors))
        __init_array_end = .;
    }
    __image_end = .;

    .bss (NOLOAD) : ALIGN(4) {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        . = ALIGN(4);
        __bss_end = .;
    }
    .stack (NOLOAD) : ALIGN(16) {
        . += STACK_SIZE;
        __stack_top = .;
    }
    /* Paragraphs from the PSP to the top of the stack. */
    __paragraphs_needed = (__stack_top + 15) / 16;

    /DISCARD/ : {
        *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.got .got.plt .igot.plt)
    }
}

/* Nothing runs static constructors: the program has none. */
ASSERT(__init_array_end == __init_array_start, "TARVOKIN.COM: static constructors are not supported")
ASSERT(__stack_top <= 0xFFF0, "TARVOKIN.COM: code, data and stack exceed one 64 KiB segment")
