/*
 * Builds a throwaway folder for one DOSBox run, plays a script of keys into NAMECONV there and
 * collects what the run left behind. Callers first stage files and queue keys, mouse moves and
 * dump marks; Go() turns these into KEYS.BIN, a batch file and either a floppy image or a mounted
 * host folder, runs DOSBox, then fills the exit code, vectors, file calls and screens. File(),
 * Exists() and Attributes() look at whichever of the two drives was used. When Go() returns false,
 * Problem holds the reason.
 */
#include "tests/dosbox/dosbox_run.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

namespace dosbox {

namespace {

// Marks share the script with BIOS keys, one 16-bit word each, so a key with one of these values
// cannot be sent. The mouse mark is followed by three more words.
constexpr uint16_t kDumpMark = 0xFFFF, kMouseMark = 0xFFFE, kBreakMark = 0xFFFD;
// A case takes seconds alone, but DOSBox runs its fixed cycles slower when the machine is
// loaded by the cases beside it; CTest's own limit is 120 s.
constexpr int kTimeoutSeconds = 100;
constexpr const char* kNobody = "65534";
const std::string kAsNobody = std::string("setpriv --reuid=") + kNobody + " --regid=" + kNobody + " --clear-groups ";

bool OnPath(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Makes one shell word of any string: a quote inside closes the word, adds an escaped quote and
// opens it again, so it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a shell command; its output goes to log. The exit status, or -1.
int Shell(const std::string& command, const std::string& log) {
  int status = std::system((command + " >>" + Quote(log) + " 2>&1").c_str());
  // A shell that a signal ended has no exit status and gives -1, which callers treat like any
  // other non-zero result.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened reads as empty, and Go() relies on that to notice results that were
// not written.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are on disk before a
  // shell command reads them.
  std::ofstream(path, std::ios::binary) << bytes;
}

// A DOS path below C:\ as mtools names it on the image.
std::string ImagePath(const std::string& dosPath) {
  // "::" is the image that mtools is given with -i: BIG\A.DAT becomes ::/BIG/A.DAT.
  std::string p = "::/";
  for (char c : dosPath) p += c == '\\' ? '/' : c;
  return p;
}

// The root must end in a slash, as stage_ does, because none is added here.
std::string HostPath(const std::string& root, const std::string& dosPath) {
  std::string p = root;
  for (char c : dosPath) p += c == '\\' ? '/' : c;
  return p;
}

// One fixed time for every file, so listings do not depend on the day.
void FixTime(const std::string& path) {
  // tm_year counts from 1900 and tm_mon from 0, so 3 is April. With tm_isdst at -1, mktime settles
  // daylight saving itself and the local time stays noon in any zone.
  std::tm t = {};
  t.tm_year = 94;
  t.tm_mon = 3;
  t.tm_mday = 1;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  utimbuf times = {std::mktime(&t), std::mktime(&t)};
  utime(path.c_str(), &times);
}

}  // namespace

// An empty result means that a run can start. The tools that only some cases need, setpriv and
// unshare, are tested by the two ...Problem() methods instead.
std::string MissingTool() {
  if (std::string(NAMECONV_FEEDER).empty()) return "nasm was not found when the build was set up";
  for (const char* tool : {"dosbox", "mformat", "mcopy", "mmd", "mdir", "mattrib", "timeout"})
    if (!OnPath(tool)) return std::string(tool) + " is not installed (tools/install-deps test)";
  return "";
}

uint8_t Screen::CharAt(int column, int row) const {
  // Columns and rows count from 1, and a cell is a character byte followed by its attribute:
  // column 3 of row 2 is at (80 + 2) * 2 = 164. Places beyond the dump read as 0.
  size_t at = (static_cast<size_t>(row - 1) * 80 + (column - 1)) * 2;
  return at < Cells.size() ? Cells[at] : 0;
}

uint8_t Screen::AttrAt(int column, int row) const {
  size_t at = (static_cast<size_t>(row - 1) * 80 + (column - 1)) * 2 + 1;
  return at < Cells.size() ? Cells[at] : 0;
}

std::string Screen::Row(int row) const {
  std::string s;
  for (int c = 1; c <= 80; ++c) s += static_cast<char>(CharAt(c, row));
  return s;
}

// Looks within single rows, so text that wraps onto the next row is not found.
bool Screen::Shows(const std::string& text) const {
  for (int r = 1; r <= Rows; ++r)
    if (Row(r).find(text) != std::string::npos) return true;
  return false;
}

std::string Screen::Text() const {
  std::string s;
  for (int r = 1; r <= Rows; ++r) {
    std::string row = Row(r);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
    // erased.
    row.erase(row.find_last_not_of(' ') + 1);
    s += row + "\n";
  }
  return s;
}

Run::Run() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/nameconv-dosbox-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable buffer with its own
  // terminator. If it fails, folder_ stays empty and Go() reports it.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) != nullptr) folder_ = name.data();
  image_ = folder_ + "/disk.img";
  stage_ = folder_ + "/stage/";
  mkdir(stage_.c_str(), 0700);
  mkdir((folder_ + "/home").c_str(), 0700);
}

Run::~Run() {
  if (!folder_.empty() && std::getenv("NAMECONV_KEEP_DOSBOX") == nullptr)
    std::system(("rm -rf " + Quote(folder_)).c_str());
}

void Run::AddFile(const std::string& path, const std::string& bytes) {
  WriteAll(HostPath(stage_, path), bytes);
  // Writing sets the time to now, so it is fixed afterwards; mcopy -m later carries it onto the
  // image.
  FixTime(HostPath(stage_, path));
}

// mkdir makes one level only: add a parent folder before its children.
void Run::AddFolder(const std::string& path) { mkdir(HostPath(stage_, path).c_str(), 0700); }
// Only noted here; Go() sets the attribute once the file is in its final place.
void Run::SetReadOnly(const std::string& path) { readOnly_.push_back(path); }
void Run::ClearArchive(const std::string& path) { unarchived_.push_back(path); }

std::string Run::ReadOnlyHostFileProblem() {
  // Root ignores permission bits, so a 0444 file would still be writable. The staged files are
  // handed to an unprivileged user and Go() then starts DOSBox as that user; call this after
  // staging, since files added later stay root's.
  if (geteuid() != 0) return "";
  if (!OnPath("setpriv")) return "root writes any file, and setpriv is not installed to run DOSBox as another user";
  const std::string log = folder_ + "/log.txt";
  if (Shell("chown -R " + std::string(kNobody) + ":" + kNobody + " " + Quote(folder_), log) != 0 ||
      Shell(kAsNobody + "test -w " + Quote(stage_), log) != 0)
    return "root writes any file, and user " + std::string(kNobody) + " cannot reach " + folder_;
  unprivileged_ = true;
  return "";
}

std::string Run::FullHostFolderProblem() {
  // Tries the same unshare and tmpfs mount that Go() needs to limit a host folder's free space.
  // The mount disappears with its namespace.
  if (std::system("unshare -Urm sh -c 'mount -t tmpfs tmpfs /mnt' >/dev/null 2>&1") != 0)
    return "no user and mount namespaces here (unshare -Urm, tmpfs)";
  return "";
}

void Run::Key(uint16_t biosKey) { script_.push_back(biosKey); }
void Run::Type(const std::string& text) {
  // Enter and Esc carry their scan codes; other characters go with scan code 0, so 'A' is 0x0041.
  // The unsigned char matters: a signed byte FFh would widen to 0xFFFF, the dump mark.
  for (unsigned char c : text) script_.push_back(c == '\r' ? 0x1C0D : c == 27 ? 0x011B : c);
}
// A zero low byte tells an extended key from a character: scan code 4Fh gives 0x4F00.
void Run::Extended(uint8_t scan) { script_.push_back(static_cast<uint16_t>(scan << 8)); }
void Run::Dump() { script_.push_back(kDumpMark); }
void Run::Mouse(int16_t dx, int16_t dy, uint16_t buttons) {
  // Negative moves are stored in two's complement, so -1 is 0xFFFF, the same word as the dump
  // mark; only its place after the mouse mark tells them apart.
  script_.insert(script_.end(), {kMouseMark, static_cast<uint16_t>(dx), static_cast<uint16_t>(dy), buttons});
}
void Run::CtrlBreak() { script_.push_back(kBreakMark); }

bool Run::Go() {
  if (folder_.empty()) {
    Problem = "no temporary folder";
    return false;
  }
  const std::string log = folder_ + "/log.txt";
  std::string keys;
  // Low byte first, as DOS reads words: 0x1C0D is stored as 0D 1C.
  for (uint16_t k : script_) keys += {static_cast<char>(k & 0xFF), static_cast<char>(k >> 8)};
  WriteAll(stage_ + "KEYS.BIN", keys);

  std::string batch = "@ECHO OFF\r\nFEED KEYS.BIN\r\n";
  if (Driver == MouseDriver::EmptyVector) batch += "NOMOUSE\r\n";
  if (Driver == MouseDriver::Iret) batch += "NOMOUSE IRET\r\n";
  if (LogFileCalls) batch += "CALLLOG\r\n";
  // Taken after FEED, NOMOUSE and CALLLOG have run, so whatever they set up is in place before the
  // snapshot and not put down to the program.
  batch += "VECDUMP BEFORE.VEC\r\n";
  if (!StartFolder.empty()) batch += "CD " + StartFolder + "\r\n";
  // The full path is needed because StartFolder may be current. IF ERRORLEVEL n holds for n and
  // every higher code, so the tests rise and the last one to match wins: code 1 sets RC to 0, then
  // to 1.
  batch += "C:\\NAMECONV\r\n";
  // A redirection inside a false IF is still opened: the code goes through a variable.
  for (int n = 0; n <= 255; ++n) batch += "IF ERRORLEVEL " + std::to_string(n) + " SET RC=" + std::to_string(n) + "\r\n";
  // Back to the root, where the helper programs are and where File() looks for their output.
  batch += "CD \\\r\n";
  if (LogFileCalls) batch += "CALLLOG CALLS.LOG\r\n";
  // The filler goes first, to make room for the two files written after it.
  batch += "IF EXIST FILLER.BIN DEL FILLER.BIN\r\nVECDUMP AFTER.VEC\r\nECHO %RC%>RC.TXT\r\n";
  WriteAll(stage_ + "RUN.BAT", batch);

  std::ofstream conf(folder_ + "/dosbox.conf");
  conf << "[sdl]\nfullscreen=false\noutput=surface\n"
       << "[dosbox]\nmachine=" << Machine << "\nmemsize=4\n"
       << "[cpu]\ncore=normal\ncputype=auto\ncycles=fixed 20000\n"
       << "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n"
       << "[dos]\nxms=false\nems=false\numb=false\n"
       << "[autoexec]\n"
       << (MountFolder ? "mount c " + stage_ : "imgmount c " + image_ + " -t floppy") << "\nc:\ncall RUN.BAT\n" << (Prompt ? "" : "exit\n");
  // DOSBox reads this file while conf is still in scope, so it must be flushed and closed by hand.
  conf.close();

  const std::string img = " -i " + Quote(image_) + " ";
  if (Shell("cp " + Quote(NAMECONV_COM) + " " + Quote(stage_ + "NAMECONV.COM") + " && cp " +
                Quote(NAMECONV_FEEDER) + " " + Quote(stage_ + "FEED.COM") + " && cp " +
                Quote(NAMECONV_VECDUMP) + " " + Quote(stage_ + "VECDUMP.COM") + " && cp " +
                Quote(NAMECONV_NOMOUSE) + " " + Quote(stage_ + "NOMOUSE.COM") + " && cp " +
                Quote(NAMECONV_CALLLOG) + " " + Quote(stage_ + "CALLLOG.COM"), log) != 0) {
    Problem = "the tools could not be copied: " + ReadAll(log);
    return false;
  }
  // Sorting puts a folder before its subfolders, as mmd needs, and fixes the order of the
  // directory entries. ${d#.} drops the leading dot, so ./BIG becomes ::/BIG. The unquoted $files
  // is split at white space, so staged names must not contain spaces.
  if (!MountFolder && (Shell("mformat -C -f 1440" + img + "::", log) != 0 ||
      Shell("cd " + Quote(stage_) + " && find . -mindepth 1 -type d | sort | while read -r d; do mmd" + img +
                "\"::${d#.}\" || exit 1; done && find . -type d | sort | while read -r d; do "
                "files=$(find \"$d\" -maxdepth 1 -type f | sort); [ -z \"$files\" ] && continue; "
                "mcopy -m" + img + "$files \"::${d#.}/\" || exit 1; done", log) != 0)) {
    Problem = "the disk image could not be made: " + ReadAll(log);
    return false;
  }
  if (leave_ >= 0 && !MountFolder) {
    const std::string listing = folder_ + "/free.txt";
    std::system(("mdir -i " + Quote(image_) + " :: >" + Quote(listing) + " 2>&1").c_str());
    std::string text = ReadAll(listing);
    size_t at = text.find(" bytes free");
    std::string digits;
    // mdir groups the digits with spaces, so the number is gathered backwards from " bytes free":
    // "1 213 952" gives 1213952. Without that text digits stays empty, free is 0 and the run is
    // refused below.
    while (at > 0 && at != std::string::npos && (std::isdigit(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == ' ')) {
      if (text[at - 1] != ' ') digits.insert(digits.begin(), text[at - 1]);
      --at;
    }
    const long free = std::atol(digits.c_str());
    if (free <= leave_) {
      Problem = "the disk has only " + std::to_string(free) + " bytes free";
      return false;
    }
    // The image hands out whole 512-byte clusters, so what stays free is leave_ rounded down to a
    // multiple of 512: 1000 leaves 512.
    WriteAll(folder_ + "/FILLER.BIN", std::string(static_cast<size_t>(free - leave_), 'f'));
    if (Shell("mcopy" + img + Quote(folder_ + "/FILLER.BIN") + " ::/", log) != 0) {
      Problem = "the filler could not be copied: " + ReadAll(log);
      return false;
    }
  }
  // Of this loop and the next only one has work: a mounted folder uses host permissions, an image
  // uses DOS attributes.
  for (const std::string& path : MountFolder ? readOnly_ : std::vector<std::string>())
    chmod(HostPath(stage_, path).c_str(), 0444);
  for (const std::string& path : MountFolder ? std::vector<std::string>() : readOnly_)
    if (Shell("mattrib" + img + "+r " + Quote(ImagePath(path)), log) != 0) {
      Problem = "mattrib failed: " + ReadAll(log);
      return false;
    }
  for (const std::string& path : MountFolder ? std::vector<std::string>() : unarchived_)
    if (Shell("mattrib" + img + "-a " + Quote(ImagePath(path)), log) != 0) {
      Problem = "mattrib failed: " + ReadAll(log);
      return false;
    }

  // A HOME of its own keeps the user's DOSBox settings out of the run, and the dummy drivers let
  // it work without display or sound. timeout ends a hung run with status 124, which is reported
  // as a problem below.
  const std::string run = "cd " + Quote(folder_) + " && HOME=" + Quote(folder_ + "/home") +
                          " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout " +
                          std::to_string(kTimeoutSeconds) + " " + (unprivileged_ ? kAsNobody : "") + "dosbox -conf dosbox.conf -noconsole";
  std::string command = run;
  if (MountFolder && leave_ >= 0) {
    // The folder's files move onto a tmpfs over it, a filler leaves leave_ bytes free; the
    // batch file deletes the filler after the program. What the run left comes back out.
    const std::string hold = folder_ + "/hold", out = folder_ + "/out";
    mkdir(hold.c_str(), 0700);
    mkdir(out.c_str(), 0700);
    const std::string stage = Quote(stage_);
    // The files wait in hold because the mount hides stage_. They must be copied out before the
    // shell exits, as the tmpfs goes with its namespace; rc keeps that copy from replacing
    // DOSBox's own status.
    command = "unshare -Urm sh -c " +
              Quote("cp -a " + stage + ". " + Quote(hold) + " && mount -t tmpfs -o size=256k tmpfs " + stage +
                    " && cp -a " + Quote(hold + "/.") + " " + stage + " && free=$(df -B1 --output=avail " + stage +
                    " | tail -n 1) && head -c $((free - " + std::to_string(leave_) + ")) /dev/zero >" + stage +
                    "FILLER.BIN; " + run + "; rc=$?; cp -a " + stage + ". " + Quote(out) + " && exit $rc");
  }
  int status = Shell(command, log);
  // Puts the results where stage_ was, so File() and Exists() need not know about the tmpfs.
  if (MountFolder && leave_ >= 0)
    Shell("rm -rf " + Quote(stage_) + " && mv " + Quote(folder_ + "/out") + " " + Quote(stage_), log);
  if (status != 0) {
    Problem = "dosbox ended with status " + std::to_string(status) + ": " + ReadAll(log);
    return false;
  }

  std::string rc = File("RC.TXT");
  // RC.TXT is the batch file's last step, so an empty one means that the batch did not get to its
  // end.
  if (rc.empty()) {
    Problem = "no exit code was recorded";
    return false;
  }
  ExitCode = std::atoi(rc.c_str());
  VectorsBefore = File("BEFORE.VEC");
  VectorsAfter = File("AFTER.VEC");
  const std::string calls = File("CALLS.LOG");
  if (LogFileCalls && calls.empty()) {
    Problem = "no file calls were recorded";
    return false;
  }
  auto word = [&calls](size_t at) {
    // Each char goes through uint8_t first, or a byte of 80h or more would be sign-extended and
    // spoil the high half.
    return static_cast<uint16_t>(static_cast<uint8_t>(calls[at]) | static_cast<uint8_t>(calls[at + 1]) << 8);
  };
  // A record is six words, 12 bytes, then a name ended by a zero within the other 56. An
  // incomplete record at the end is dropped.
  for (size_t at = 0; at + 68 <= calls.size(); at += 68) {
    FileCall c = {word(at), word(at + 2), word(at + 4), word(at + 6), word(at + 8), word(at + 10) == 1, ""};
    c.Name = std::string(calls.c_str() + at + 12);
    Calls.push_back(c);
  }
  const std::string dumps = File("SCREENS.BIN");
  // A dump is two header bytes and 160 bytes a row, so 25 rows take 4002 bytes. A last dump cut
  // short keeps the cells it has.
  for (size_t at = 0; at + 2 <= dumps.size();) {
    Screen s;
    s.Mode = static_cast<uint8_t>(dumps[at]);
    s.Rows = static_cast<uint8_t>(dumps[at + 1]);
    at += 2;
    size_t bytes = static_cast<size_t>(s.Rows) * 160;
    s.Cells.assign(dumps.begin() + static_cast<long>(at), dumps.begin() + static_cast<long>(std::min(at + bytes, dumps.size())));
    at += bytes;
    Screens.push_back(s);
  }
  return true;
}

bool Run::Exists(const std::string& path) const {
  if (MountFolder) return access(HostPath(stage_, path).c_str(), F_OK) == 0;
  return std::system(("mdir -b -i " + Quote(image_) + " " + Quote(ImagePath(path)) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Run::File(const std::string& path) const {
  if (MountFolder) return ReadAll(HostPath(stage_, path));
  const std::string out = folder_ + "/read.bin";
  // Removes the previous read, so that a failed mcopy gives an empty string and not another file's
  // bytes. Use Exists() to tell a missing file from an empty one.
  unlink(out.c_str());
  std::system(("mcopy -n -o -i " + Quote(image_) + " " + Quote(ImagePath(path)) + " " + Quote(out) + " >/dev/null 2>&1").c_str());
  return ReadAll(out);
}

uint8_t Run::Attributes(const std::string& path) const {
  if (MountFolder) {
    struct stat st = {};
    if (stat(HostPath(stage_, path).c_str(), &st) != 0) return 0;
    // The host has no archive bit, so it is reported as set; a file without any write permission,
    // such as 0444, gives 0x21.
    return (st.st_mode & 0222) == 0 ? 0x21 : 0x20;
  }
  const std::string out = folder_ + "/attr.txt";
  std::system(("mattrib -i " + Quote(image_) + " " + Quote(ImagePath(path)) + " >" + Quote(out) + " 2>&1").c_str());
  // "  A  R  ::/NAME": the letters before the name
  std::string line = ReadAll(out);
  // Cut before the name, whose own letters would otherwise count as flags.
  std::string flags = line.substr(0, line.find("::"));
  uint8_t a = 0;
  if (flags.find('R') != std::string::npos) a |= 0x01;
  if (flags.find('H') != std::string::npos) a |= 0x02;
  if (flags.find('S') != std::string::npos) a |= 0x04;
  if (flags.find('A') != std::string::npos) a |= 0x20;
  return a;
}

long long Run::Stamp(const std::string& path) const {
  if (MountFolder) return -1;
  const std::string out = folder_ + "/stamp.txt";
  std::system(("mdir -i " + Quote(image_) + " " + Quote(ImagePath(path)) + " >" + Quote(out) + " 2>&1").c_str());
  // "NAME     EXT      1234 2026-12-21  18:20"
  const std::string text = ReadAll(out);
  // Tries each offset; 17 is the length of the date, two spaces and the time. %4d skips leading
  // spaces, so the test for '-' at offset 4 accepts only a start on the year's first digit.
  for (size_t at = 0; at + 17 <= text.size(); ++at) {
    int y, mo, d, h, mi;
    if (std::sscanf(text.c_str() + at, "%4d-%2d-%2d %2d:%2d", &y, &mo, &d, &h, &mi) == 5 && text[at + 4] == '-') {
      std::tm t = {};
      t.tm_year = y - 1900;
      t.tm_mon = mo - 1;
      t.tm_mday = d;
      t.tm_hour = h;
      t.tm_min = mi;
      // timegm reads the fields as UTC, so stamps compare the same in every time zone.
      return static_cast<long long>(timegm(&t));
    }
  }
  return -1;
}

std::string Run::Listing() const {
  const std::string out = folder_ + "/listing.txt";
  // -/ goes down into subfolders. Error text lands in the same file, so a failure shows in the
  // returned listing.
  std::system(("mdir -/ -i " + Quote(image_) + " :: >" + Quote(out) + " 2>&1").c_str());
  return ReadAll(out);
}

}  // namespace dosbox
