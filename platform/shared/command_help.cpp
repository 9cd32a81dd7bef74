// The usage text of --help.
#include "platform/shared/command_line.h"

namespace cli {

// Returns one string literal, joined from the pieces below, so it lives as long as the program and
// the caller must not free it. The text ends with a line end of its own. Nothing in it is derived
// from the parser: names, short letters and the rule for cut options are written out by hand,
// while kLongOptions, ReadShort and LongOption in command_line.cpp decide what is accepted. The
// example --dry works because no other entry of kLongOptions starts with those letters; a new
// option that did would make it ambiguous. Exit status 255 is the code BreakProgram passes to
// Halt.
const char* UsageText() {
  // Each piece needs its own \n, since adjacent literals are joined with nothing between them.
  // Continuation lines are indented with spaces to line up in a fixed-width terminal.
  return "Usage: nameconv [FOLDER]\n"
         "       nameconv --convert [--dry-run] FILE...\n"
         "       nameconv --year=YY [--dry-run] [FOLDER]\n"
         "Converts the player names of Valdorik roster files: the initial after a\n"
         "surname's comma moves in front of the surname.\n"
         "\n"
         "Without options the full-screen converter runs in this terminal, with FOLDER\n"
         "(default: the current folder) as drive C:. Type the two-digit year, pick one\n"
         "roster file; the outcome line stays on standard output after the end.\n"
         "\n"
         "Options:\n"
         "  -c, --convert    convert the named roster FILEs, without the full screen\n"
         "  -y, --year=YY    convert every YY*.DAT file at the top of FOLDER, likewise\n"
         "  -n, --dry-run    with -c or -y: show each name field that would change,\n"
         "                   before and after, and write nothing\n"
         "  -h, --help       show this help and end\n"
         "  -V, --version    show the version and end\n"
         "A long option may be cut short while no other starts the same (--dry).\n"
         "\n"
         "Keys of the picker:\n"
         "  arrows, Home, End, Ctrl+Home, Ctrl+End, PgUp, PgDn   move the highlight\n"
         "  Space   switch between the full and the brief listing\n"
         "  Enter   choose the file, or enter the folder (\"..\" goes up)\n"
         "  Esc     leave without converting\n"
         "  mouse   moves the highlight; the left button chooses, the right one leaves\n"
         "\n"
         "Exit status:\n"
         "  0    the full-screen converter ended (see its outcome line), every file of\n"
         "       a batch was converted, or --help or --version\n"
         "  1    a file of a batch was not converted, or no terminal that nameconv can\n"
         "       drive (TERM unset or dumb, too small, none at all)\n"
         "       or standard output could not be written\n"
         "  2    the command line was refused, or FOLDER cannot be read\n"
         "  130  a batch stopped by Ctrl-C\n"
         "  255  the full-screen converter stopped by Ctrl-C\n"
         "\n"
         "Converting a file a second time changes it again, and an initial can be lost:\n"
         "keep a copy, or look first with --dry-run.\n"
         "\n"
         "The manual: man nameconv (in the source tree: man ./nameconv.1).\n";
}

}  // namespace cli
