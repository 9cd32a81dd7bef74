; NOMOUSE.COM: takes the mouse driver away, as on a PC that never loaded one.
;   NOMOUSE         INT 33h becomes 0000:0000, the empty vector of a bare machine
;   NOMOUSE IRET    INT 33h points to a resident IRET, as some DOS versions leave it:
;                   a call returns with AX unchanged, so a reset answers "no mouse"
        cpu 386
        org 100h

        mov     si, 81h
skip:   lodsb
        cmp     al, ' '
        je      skip
        cmp     al, 0Dh
        je      empty
        push    ds
        xor     ax, ax
        mov     ds, ax
        cli
        mov     word [33h * 4], stub
        mov     [33h * 4 + 2], cs
        sti
        pop     ds
        mov     dx, (stub - $$ + 100h + 15) / 16 + 1   ; the PSP and the stub stay
        mov     ax, 3100h
        int     21h
empty:  push    ds
        xor     ax, ax
        mov     ds, ax
        cli
        mov     [33h * 4], ax
        mov     [33h * 4 + 2], ax
        sti
        pop     ds
        mov     ax, 4C00h
        int     21h
stub:   iret
