// Start-up of NAMECONV.COM and the interrupt handlers that must end in IRET.
// DOS loads a .COM at offset 100h with CS = DS = ES = SS; code, data, heap and stack
// share that one segment (the tiny model).
        .code16
        .section .text.start, "ax"
        .globl _start
_start:
        cld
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
        .section .note.GNU-stack, "", @progbits
