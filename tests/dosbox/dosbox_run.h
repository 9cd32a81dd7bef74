// One run of NAMECONV.COM in a headless DOSBox: a FAT floppy image made with mtools, the
// key feeder resident, the program started by a batch file that records its exit code,
// the vector table dumped before and after; then the files, screens and code read back.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace dosbox {

// Why the cases cannot run here ("" when they can).
std::string MissingTool();

struct Screen {
  uint8_t Mode = 0;
  uint8_t Rows = 0;
  std::vector<uint8_t> Cells;  // character, attribute; 80 columns
  uint8_t CharAt(int column, int row) const;  // 1-based
  uint8_t AttrAt(int column, int row) const;
  std::string Row(int row) const;  // 80 characters, code page 437 bytes
  bool Shows(const std::string& text) const;
  std::string Text() const;        // every row, for messages
};

class Run {
 public:
  Run();
  ~Run();
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // ---- the disk, before the run (DOS paths below C:\, e.g. "ARCHIVE\94SPRING.DAT")
  void AddFile(const std::string& path, const std::string& bytes);
  void AddFolder(const std::string& path);
  void SetReadOnly(const std::string& path);
  // The file goes onto the FAT image without its archive bit (mcopy sets it).
  void ClearArchive(const std::string& path);
  // A file fills the disk up to this many free bytes while the program runs. A mounted
  // folder is then a small tmpfs of its own, in a user and mount namespace.
  void FillDiskLeaving(long bytes) { leave_ = bytes; }
  // Why a mounted folder cannot be made full here ("" when it can).
  static std::string FullHostFolderProblem();

  // ---- the script, played in order
  void Key(uint16_t biosKey);
  void Type(const std::string& text);  // characters, "\r" Enter, "\x1b" Esc
  void Extended(uint8_t scan);
  void Dump();                         // the screen as it is when the script reaches here
  void Mouse(int16_t dx, int16_t dy, uint16_t buttons);
  void CtrlBreak();

  std::string Machine = "svga_s3";
  // The mouse: the feeder's, or none, as NOMOUSE leaves INT 33h (0000:0000, or an IRET
  // that answers a reset with AX unchanged).
  enum class MouseDriver { Feeder, EmptyVector, Iret };
  MouseDriver Driver = MouseDriver::Feeder;
  std::string StartFolder;  // the current directory NAMECONV starts in ("" the root)
  bool MountFolder = false; // C: is a host folder mounted by DOSBox, not a FAT image
  // After the batch file, DOSBox's own prompt takes the rest of the script as commands
  // (which must end with "EXIT\r"); else DOSBox ends with the batch file.
  bool Prompt = false;
  // The DOS calls that make, open, rename or stamp a file are recorded (CALLLOG.COM), and
  // the writes of at most 12 bytes (Name then holds them, and what follows up to a NUL).
  bool LogFileCalls = false;

  // Why a read-only file of a mounted folder cannot count here ("" when it can): DOSBox
  // shows no read-only bit for a host file, and root may write any file, so as root the
  // run goes to an unprivileged user, which needs setpriv and a folder that user reaches.
  std::string ReadOnlyHostFileProblem();

  // Runs DOSBox once; false (with Problem set) when the run itself failed.
  bool Go();
  std::string Problem;

  // ---- the results
  int ExitCode = -1;  // 254: the program still waited when the script was used up
  std::vector<Screen> Screens;
  std::string VectorsBefore, VectorsAfter;  // 1024 bytes each
  struct FileCall {
    uint16_t Ax, Bx, Cx, Dx;
    uint16_t ReturnedAx;  // 0xFFFF where the call was not followed
    bool Failed;          // CF as returned
    std::string Name;     // at DS:DX (meaningless for 5701h)
  };
  std::vector<FileCall> Calls;  // in the order made, with LogFileCalls
  bool Exists(const std::string& path) const;
  std::string File(const std::string& path) const;
  uint8_t Attributes(const std::string& path) const;  // DOS attribute byte, from mattrib
  // The date and time of a file's directory entry on the FAT image, to the minute, as
  // seconds since 1970 of those figures taken as UTC (-1 when unknown).
  long long Stamp(const std::string& path) const;
  std::string Listing() const;                         // the image's files, for messages

 private:
  std::string folder_, image_, stage_;
  std::vector<std::string> readOnly_, unarchived_;
  std::vector<uint16_t> script_;
  long leave_ = -1;
  bool unprivileged_ = false;  // DOSBox runs as nobody
};

}  // namespace dosbox
