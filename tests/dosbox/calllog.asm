; CALLLOG.COM: a resident record of the DOS calls that make, open, rename or stamp a
; file, and of the writes short enough to be a name (12 bytes at most), for the DOSBox
; tests (DOSBox takes some of these calls without doing them).
;   CALLLOG          stays resident and records
;   CALLLOG <file>   writes what the resident copy recorded to the file
; A record is 68 bytes: AX, BX, CX, DX as called, AX and CF as returned (FFFFh when the
; call is not waited for), then the name at DS:DX, ASCIIZ, cut to 55 characters.
        cpu 386
        org 100h
%include "command_tail.inc"

start:  jmp     install

QUERY       equ 0CA11h
RECORD      equ 68
RECORDS     equ 48
NAME_MAX    equ 55

old21       dd 0
count       dw 0
last        dw spare

int21:  cmp     ax, QUERY
        je      .query
        cmp     ah, 3Ch
        je      .waited
        cmp     ah, 3Dh
        je      .waited
        cmp     ax, 5701h
        je      .passed
        cmp     ax, 4301h
        je      .passed
        cmp     ah, 56h
        je      .passed
        cmp     ah, 40h
        jne     .other
        cmp     cx, 13
        jb      .passed
.other: jmp     far [cs:old21]
.query: push    cs
        pop     es
        mov     bx, records
        mov     cx, [cs:count]
        iret
.passed:
        call    note
        jmp     far [cs:old21]
.waited:
        call    note
        pushf
        call    far [cs:old21]
        push    bx
        mov     bx, [cs:last]
        mov     [cs:bx + 8], ax
        mov     word [cs:bx + 10], 0
        jnc     .done
        mov     word [cs:bx + 10], 1
.done:  pop     bx
        retf    2                   ; the flags as DOS returned them

; Appends a record of the call in AX..DX, DS:DX; every register and flag kept.
note:   pushf
        pusha
        push    es
        cld
        push    cs
        pop     es
        mov     di, spare
        cmp     word [cs:count], RECORDS
        jae     .fill
        push    ax
        push    dx
        mov     ax, RECORD
        mul     word [cs:count]
        add     ax, records
        mov     di, ax
        pop     dx
        pop     ax
        inc     word [cs:count]
.fill:  mov     [cs:last], di
        stosw                       ; AX
        mov     ax, bx
        stosw
        mov     ax, cx
        stosw
        mov     ax, dx
        stosw
        mov     ax, 0FFFFh
        stosw
        stosw
        mov     si, dx
        mov     cx, NAME_MAX
.name:  lodsb
        or      al, al
        jz      .end
        stosb
        loop    .name
.end:   xor     al, al
        stosb
        pop     es
        popa
        popf
        ret

spare:  times RECORD db 0
records:
resident_end equ records + RECORD * RECORDS

; ---- installation and the dump (overwritten by the records once resident) ---------

install:
        tail_name resident
        mov     [file], dx
        mov     ax, QUERY
        xor     cx, cx
        int     21h
        cmp     ax, QUERY
        jne     usage               ; no resident copy answered
        mov     [from], bx
        mov     [from + 2], es
        mov     [records_n], cx
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, [file]
        int     21h
        jc      usage
        mov     bx, ax
        mov     ax, RECORD
        mul     word [records_n]
        mov     cx, ax
        push    ds
        lds     dx, [from]
        mov     ah, 40h
        int     21h
        pop     ds
        mov     ah, 3Eh
        int     21h
        mov     ax, 4C00h
        int     21h
resident:
        mov     ax, 3521h
        int     21h
        mov     [old21], bx
        mov     [old21 + 2], es
        mov     ax, 2521h
        mov     dx, int21
        int     21h
        mov     dx, resident_end + 15
        shr     dx, 4
        mov     ax, 3100h
        int     21h
usage:  mov     ah, 09h
        mov     dx, usage_text
        int     21h
        mov     ax, 4C01h
        int     21h
file        dw 0
from        dd 0
records_n   dw 0
usage_text  db 'CALLLOG: no record to write', 0Dh, 0Ah, '$'
