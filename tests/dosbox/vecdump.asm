; VECDUMP.COM: writes the interrupt vector table (0000:0000, 1024 bytes) to a file.
;   VECDUMP <file>
        cpu 386
        org 100h
%include "command_tail.inc"

        tail_name fail
        mov     ah, 3Ch
        xor     cx, cx
        int     21h
        jc      fail
        mov     bx, ax
        push    ds
        xor     ax, ax
        mov     ds, ax
        xor     dx, dx
        mov     cx, 1024
        mov     ah, 40h
        int     21h
        pop     ds
        jc      fail
        mov     ah, 3Eh
        int     21h
        mov     ax, 4C00h
        int     21h
fail:   mov     ax, 4C01h
        int     21h
