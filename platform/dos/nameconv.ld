/* NAMECONV.COM: one 64 KB segment, loaded at offset 100h; code first, then the data,
   the cleared variables, the heap, and the 4 KB stack at the top of the segment. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

STACK_BYTES = 0x1000;

SECTIONS
{
  . = 0x100;
  .text : { KEEP(*(.text.start)) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  /* Nothing runs before DosMain: a static constructor here would never be called. */
  .init_array : { *(.init_array .init_array.* .ctors .ctors.* .preinit_array) }
  .fini_array : { *(.fini_array .fini_array.* .dtors .dtors.*) }
  __bss_start = .;
  .bss : { *(.bss .bss.*) *(COMMON) }
  __bss_end = .;
  __heap_start = ALIGN(4);
  __heap_end = 0x10000 - STACK_BYTES;
  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}

ASSERT(SIZEOF(.init_array) == 0 && SIZEOF(.fini_array) == 0,
       "static constructors or destructors would never run in NAMECONV.COM")
ASSERT(__heap_start + 0x1000 <= __heap_end, "NAMECONV.COM leaves less than 4 KB of heap")
