; FEED.COM: a resident key and mouse feeder for the DOSBox tests.
;   FEED <script file>
; The script is a list of 16-bit words, played in order:
;   FFFFh              write the text screen to C:\SCREENS.BIN (appended: mode, rows, cells)
;   FFFEh dx dy btn    one mouse step, taken by the next INT 33h AX=0003h
;   FFFDh              Ctrl-Break: INT 1Bh is called, then the key 0000h follows
;   any other word     a BIOS key (AL character, AH scan code) for INT 16h
; A dump that follows a mouse step waits until the program has acted on the step: three
; key polls, a key read, or its next placing of the pointer.
; INT 16h and INT 33h are answered from the script alone. When the program keeps waiting
; after the script is used up, it is ended with exit code 254, so a case never hangs.
        cpu 386
        org 100h
%include "command_tail.inc"

start:  jmp install

MARK_DUMP   equ 0FFFFh
MARK_MOUSE  equ 0FFFEh
MARK_BREAK  equ 0FFFDh
IDLE_LIMIT  equ 20000
EXHAUSTED   equ 254

old16       dd 0
next        dw 0                ; the script's head
last        dw 0                ; one past its end
idle        dw 0
hold        dw 0                ; key polls left before a dump may follow a mouse step
mouse_x     dw 0
mouse_y     dw 0
buttons     dw 0
presses     dw 0, 0
own_psp     dw 0
caller_psp  dw 0
header      db 0, 0
dump_name   db 'C:\SCREENS.BIN', 0

; ---- the script's head ---------------------------------------------------------------

; Plays dumps and breaks at the head; leaves SI at the head. DS = CS.
; A dump waits while a mouse step may still be at work: the program takes the step, then
; asks for a key once before it acts on the step.
settle:
        push    ax
.again: mov     si, [next]
        cmp     si, [last]
        jae     .done
        mov     ax, [si]
        cmp     ax, MARK_DUMP
        jne     .break
        cmp     word [hold], 0
        jne     .done
        call    dump
        add     word [next], 2
        jmp     .again
.break: cmp     ax, MARK_BREAK
        jne     .done
        mov     word [si], 0        ; the BIOS puts 0000h in the buffer for Ctrl-Break
        int     1Bh
.done:  mov     si, [next]
        pop     ax
        ret

; The program still waits with nothing left to give: end it.
count_idle:
        inc     word [idle]
        cmp     word [idle], IDLE_LIMIT
        jb      idle_ok
give_up:
        mov     ax, 4C00h + EXHAUSTED
        int     21h
idle_ok: ret

; ---- INT 16h ---------------------------------------------------------------------------

int16:  cmp     ah, 00h
        je      .read
        cmp     ah, 10h
        je      .read
        cmp     ah, 01h
        je      .peek
        cmp     ah, 11h
        je      .peek
        cmp     ah, 02h
        je      .shift
        cmp     ah, 12h
        je      .shift
        jmp     far [cs:old16]
.shift: xor     ax, ax
        iret
.read:  push    ds
        push    si
        push    cs
        pop     ds
        mov     word [hold], 0      ; a read: whatever the step caused is done
        call    settle
        cmp     si, [last]
        jae     give_up
        mov     ax, [si]
        cmp     ax, MARK_MOUSE
        je      give_up             ; a key is read where the script has a mouse step
        add     word [next], 2
        mov     word [idle], 0
        pop     si
        pop     ds
        iret
.peek:  push    ds
        push    si
        push    cs
        pop     ds
        cmp     word [hold], 0
        je      .held
        dec     word [hold]
.held:  call    settle
        cmp     si, [last]
        jae     .none
        push    ax
        mov     ax, [si]
        cmp     ax, MARK_MOUSE
        pop     ax
        je      .wait
        mov     ax, [si]
        pop     si
        pop     ds
        push    bp
        mov     bp, sp
        and     byte [bp + 6], 0BFh ; ZF clear in the flags IRET takes back: a key
        pop     bp
        iret
.none:  call    count_idle
.wait:  pop     si
        pop     ds
        push    bp
        mov     bp, sp
        or      byte [bp + 6], 40h  ; ZF set: no key
        pop     bp
        iret

; ---- INT 33h ---------------------------------------------------------------------------

int33:  push    ds
        push    cs
        pop     ds
        cmp     ax, 0000h
        je      .reset
        cmp     ax, 0003h
        je      .state
        cmp     ax, 0004h
        je      .place
        cmp     ax, 0005h
        je      .presses
        pop     ds
        iret
.reset: mov     word [mouse_x], 320
        mov     word [mouse_y], 100
        mov     word [buttons], 0
        mov     word [presses], 0
        mov     word [presses + 2], 0
        mov     ax, 0FFFFh
        mov     bx, 2
        pop     ds
        iret
.place: mov     [mouse_x], cx
        mov     [mouse_y], dx
        mov     word [hold], 0      ; the next key wait has begun
        pop     ds
        iret
.presses:
        and     bx, 1
        shl     bx, 1
        mov     ax, [presses + bx]
        mov     word [presses + bx], 0
        mov     bx, ax
        mov     ax, [buttons]
        mov     cx, [mouse_x]
        mov     dx, [mouse_y]
        pop     ds
        iret
.state: push    si
        push    ax
        call    settle
        cmp     si, [last]
        jae     .idle
        cmp     word [si], MARK_MOUSE
        jne     .reply
        mov     ax, [si + 2]
        add     [mouse_x], ax
        mov     ax, [si + 4]
        add     [mouse_y], ax
        mov     ax, [si + 6]
        mov     bx, [buttons]
        not     bx
        and     bx, ax              ; buttons that went down
        test    bx, 1
        jz      .right
        inc     word [presses]
.right: test    bx, 2
        jz      .keep
        inc     word [presses + 2]
.keep:  mov     [buttons], ax
        mov     word [hold], 3
        add     word [next], 8
        mov     word [idle], 0
        jmp     .reply
.idle:  call    count_idle
.reply: pop     ax
        pop     si
        mov     bx, [buttons]
        mov     cx, [mouse_x]
        mov     dx, [mouse_y]
        pop     ds
        iret

; ---- the screen dump -------------------------------------------------------------------

; Appends mode, rows and the cells of the text screen, with the feeder's own PSP current
; so that the handle is not one of the program's. DS = CS.
dump:   pusha
        push    es
        mov     ah, 0Fh
        int     10h
        and     al, 7Fh
        mov     [header], al
        mov     bx, 0B800h
        cmp     al, 7
        jne     .rows
        mov     bx, 0B000h
.rows:  mov     es, bx
        push    ds
        push    0040h
        pop     ds
        mov     cl, [0084h]         ; rows - 1 on an EGA or later, 0 before
        pop     ds
        inc     cl
        cmp     cl, 1
        ja      .keep
        mov     cl, 25
.keep:  mov     [header + 1], cl
        mov     ah, 51h
        int     21h
        mov     [caller_psp], bx
        mov     ah, 50h
        mov     bx, [own_psp]
        int     21h
        mov     ax, 3D01h
        mov     dx, dump_name
        int     21h
        jnc     .open
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, dump_name
        int     21h
        jc      .back
.open:  mov     bx, ax
        mov     ax, 4202h
        xor     cx, cx
        xor     dx, dx
        int     21h
        mov     ah, 40h
        mov     cx, 2
        mov     dx, header
        int     21h
        mov     al, [header + 1]
        mov     ah, 160
        mul     ah
        mov     cx, ax
        push    ds
        push    es
        pop     ds
        xor     dx, dx
        mov     ah, 40h
        int     21h
        pop     ds
        mov     ah, 3Eh
        int     21h
.back:  mov     ah, 50h
        mov     bx, [caller_psp]
        int     21h
        pop     es
        popa
        ret

; The end of the installation: the script moves down to 'script', over the code that read
; it, so this part lies before it. CX: the script's bytes.
finish: mov     si, buffer
        mov     di, script
        mov     [next], di
        rep movsb
        mov     [last], di
        mov     ax, 3516h
        int     21h
        mov     [old16], bx
        mov     [old16 + 2], es
        mov     ax, 2516h
        mov     dx, int16
        int     21h
        mov     ax, 2533h
        mov     dx, int33
        int     21h
        mov     dx, [last]
        add     dx, 15
        shr     dx, 4
        mov     ax, 3100h
        int     21h

script:                             ; the script is read to here; install is overwritten

; ---- installation ----------------------------------------------------------------------

SCRIPT_MAX  equ 8192

install:
        mov     [own_psp], cs
        ; the file name from the command tail
        tail_name usage
        mov     ax, 3D00h
        int     21h
        jc      usage
        mov     bx, ax
        mov     ah, 3Fh
        mov     cx, SCRIPT_MAX
        mov     dx, buffer
        int     21h
        jc      usage
        push    ax
        mov     ah, 3Eh
        int     21h
        pop     cx
        jmp     finish
usage:  mov     ah, 09h
        mov     dx, usage_text
        int     21h
        mov     ax, 4C01h
        int     21h
usage_text db 'FEED: cannot read the script file', 0Dh, 0Ah, '$'
buffer:
