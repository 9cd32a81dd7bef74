// Start-up of NAMECONV.COM and the interrupt handlers that must end in IRET.
// DOS loads a .COM at offset 100h with CS = DS = ES = SS; code, data, heap and stack
// share that one segment (the tiny model).
// The preprocessor would make the architecture name "i386" a 1.
#undef i386
        .code16
        .section .text.start, "ax"
        .globl _start
_start:
        // Up to the verdict on the processor, 8086 code only: the assembler refuses
        // anything later. An 8086 or 80186 keeps FLAGS bits 12-15 set, an 80286 in real
        // mode keeps them clear; only a 386 or later lets both be written.
        .arch   i8086
        cld
        pushf
        popw    %ax
        movw    %ax, %dx                // the flags as they were
        andw    $0x0FFF, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        andw    $0xF000, %ax
        cmpw    $0xF000, %ax
        je      old_processor
        movw    %dx, %ax
        orw     $0xF000, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        pushw   %dx
        popf
        testw   $0xF000, %ax
        jz      old_processor
        .arch   i386
        // The whole segment is needed: the heap runs up to the 4 KB stack at its top.
        movw    0x0002, %ax             // PSP: first segment beyond this program's memory
        movw    %cs, %bx
        subw    %bx, %ax
        cmpw    $0x1000, %ax
        jb      no_memory
        cli
        movl    $0xFFFC, %esp           // upper half zero: the compiled code addresses with ESP
        sti
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        xorl    %ebp, %ebp
        calll   DosMain                 // never returns
no_memory:
        movb    $0x09, %ah
        movw    $no_memory_text, %dx
        int     $0x21
        movw    $0x4C08, %ax            // 8: insufficient memory
        int     $0x21
no_memory_text:
        .ascii  "Not enough memory\r\n$"

        .arch   i8086
old_processor:
        pushw   %dx
        popf
        movb    $0x09, %ah
        movw    $old_processor_text, %dx
        int     $0x21
        movw    $0x4C01, %ax
        int     $0x21
        .arch   i386
old_processor_text:
        .ascii  "NAMECONV needs an 80386 or later processor.\r\n$"

// INT 1Bh (Ctrl-Break from the BIOS) and INT 23h (Ctrl-C from DOS): note it and go on.
        .globl  DosBreakHandler
DosBreakHandler:
        movb    $1, %cs:DosBreakFlag
        iret

// INT 24h: no prompt; the device's code (low byte of DI) is recorded, the call fails.
        .globl  DosCriticalErrorHandler
DosCriticalErrorHandler:
        movw    %di, %cs:DosDeviceErrorCode
        movb    $1, %cs:DosDeviceErrorPending
        movb    $3, %al
        iret

// INT 00h: a division by zero ends the program with a run-time error at the faulting IP.
        .globl  DosDivideErrorHandler
DosDivideErrorHandler:
        popw    %ax
        addw    $4, %sp                 // CS and the flags: the program does not go on
        movw    %cs, %bx
        movw    %bx, %ds
        movw    %bx, %es
        sti
        movzwl  %ax, %eax
        pushl   %eax
        calll   DosDivideError          // never returns
// void DosInterrupt(Registers& r, void (*stub)()): AX, BX, CX, DX, SI and DI from r (16-bit
// fields at 0, 2, ... 10), the stub's interrupt, then the same six, CF (at 12) and ZF (at 13)
// back into r. Every register the compiler keeps, and DS and ES, as before.
        .section .text.interrupt, "ax"
        .globl  DosInterrupt
DosInterrupt:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        pushl   %ds
        pushl   %es
        movl    28(%esp), %ebp          // r, above six pushes and the return address
        pushl   %ebp                    // r, kept on the stack across the interrupt
        pushl   36(%esp)                // the stub
        movw    0(%ebp), %ax
        movw    2(%ebp), %bx
        movw    4(%ebp), %cx
        movw    6(%ebp), %dx
        movw    8(%ebp), %si
        movw    10(%ebp), %di
        calll   *(%esp)
        pushfl
        movl    8(%esp), %ebp           // r (SS is DS: the one segment)
        movw    %ax, 0(%ebp)
        movw    %bx, 2(%ebp)
        movw    %cx, 4(%ebp)
        movw    %dx, 6(%ebp)
        movw    %si, 8(%ebp)
        movw    %di, 10(%ebp)
        popl    %eax                    // the flags the interrupt returned
        movb    %al, %dl
        andb    $1, %dl                 // CF
        movb    %dl, 12(%ebp)
        shrb    $6, %al
        andb    $1, %al                 // ZF
        movb    %al, 13(%ebp)
        addl    $8, %esp                // the stub and r
        popl    %es
        popl    %ds
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl

        .globl  DosInt10, DosInt15, DosInt16, DosInt21, DosInt33
DosInt10:
        int     $0x10
        retl
DosInt15:
        int     $0x15
        retl
DosInt16:
        int     $0x16
        retl
DosInt21:
        int     $0x21
        retl
DosInt33:
        int     $0x33
        retl

        .section .note.GNU-stack, "", @progbits
