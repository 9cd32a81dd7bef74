// The sim's DOS disk: drive C: in memory, with folders, attributes, dates, sizes, a search
// order, and failures a test injects. A created file replaces the old one only when closed.
#include <algorithm>
#include <cstring>

#include "platform/shared/dos_rules.h"
#include "platform/text.h"
#include "platform/machine.h"
#include "platform/sim/sim_state.h"

namespace {

using sim::detail::Failure;
using sim::detail::Node;
using sim::detail::S;

// DOS error codes, returned as plain values where 0 means success. kFailedInt24 is the odd one
// out: Fires puts it in place of an injected error that carries a device code.
constexpr uint16_t kFileNotFound = 2, kPathNotFound = 3, kTooManyOpen = 4, kAccessDenied = 5,
                   kInvalidHandle = 6, kInvalidDrive = 15, kNoMoreFiles = 18, kFailedInt24 = 83;
// Handles 0 to 4 have no entry in the handle table, so they are neither counted nor closed.
// NewHandle starts numbering here.
constexpr int kFirstFileHandle = 5;

std::string Upper(std::string s) {
  for (char& c : s) c = UpCase(c);
  return s;
}

// A DOS path as drive letter and the components of its absolute form, "." and ".."
// resolved against the drive's current directory. Returns 0 or a DOS error.
uint16_t SplitPath(const std::string& path, char& drive, std::vector<std::string>& parts) {
  // With the current directory "GAMES\SAVE", the path "..\a.dat" starts as GAMES, SAVE, loses SAVE
  // to the ".." and ends as GAMES, A.DAT. The components come out in upper case, which Child needs
  // for its lookup.
  std::string rest = path;
  drive = 'C';
  if (rest.size() >= 2 && rest[1] == ':') {
    drive = UpCase(rest[0]);
    rest = rest.substr(2);
  }
  // Only C: has a tree. A drive made known by AddDrive exists but holds no paths, so it gives
  // another error than an unknown letter.
  if (drive != 'C') return S().drives.count(drive) ? kPathNotFound : kInvalidDrive;
  parts.clear();
  bool absolute = !rest.empty() && (rest[0] == '\\' || rest[0] == '/');
  if (!absolute) {
    std::string cur = S().currentDir;
    size_t start = 0;
    while (start < cur.size()) {
      size_t end = cur.find('\\', start);
      if (end == std::string::npos) end = cur.size();
      if (end > start) parts.push_back(cur.substr(start, end - start));
      start = end + 1;
    }
  }
  size_t start = 0;
  // The bound includes rest.size() so that an empty rest ("C:") and a trailing backslash pass
  // through as one last empty part, which is accepted. The break below ends the loop after that
  // part.
  while (start <= rest.size()) {
    size_t end = rest.find_first_of("\\/", start);
    if (end == std::string::npos) end = rest.size();
    std::string part = Upper(rest.substr(start, end - start));
    if (part == "..") {
      // Climbing above the root is an error; it does not stop at the root.
      if (parts.empty()) return kPathNotFound;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    } else if (part.empty() && end < rest.size() && start != 0) {
      return kPathNotFound;  // "A\\B": an empty component
    }
    if (end == rest.size()) break;
    start = end + 1;
  }
  return 0;
}

// The result is also the key of the failure and short-write tables, so NormalKey and the file
// calls must both build it here. No components give "C:\".
std::string Joined(const std::vector<std::string>& parts) {
  std::string s = "C:\\";
  for (size_t i = 0; i < parts.size(); ++i) s += (i ? "\\" : "") + parts[i];
  return s;
}

// The name must already be in upper case, since byName is keyed that way. Returns null when the
// folder has no such entry.
Node* Child(Node* folder, const std::string& upperName) {
  auto it = folder->byName.find(upperName);
  return it == folder->byName.end() ? nullptr : it->second;
}

// The folder named by all components but the last, and the last component.
uint16_t Locate(const std::string& path, Node*& folder, std::string& leaf, std::string& full) {
  // The leaf is not looked up, so success does not mean that it exists. For the root itself the
  // leaf is empty and folder is the root; callers must test for that before they look up a child.
  char drive;
  std::vector<std::string> parts;
  if (uint16_t err = SplitPath(path, drive, parts)) return err;
  full = Joined(parts);
  folder = S().root.get();
  if (parts.empty()) {
    leaf.clear();
    return 0;
  }
  // Stops before the last component. Each step must be a folder, so a file in the middle of a path
  // gives kPathNotFound.
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    Node* next = Child(folder, parts[i]);
    if (!next || !next->IsFolder()) return kPathNotFound;
    folder = next;
  }
  leaf = parts.back();
  return 0;
}

// Resolves the path at the moment the test sets the failure, so a relative path depends on the
// current directory of that moment. If a parent folder is not there yet, the upper-case path
// serves as key, which still matches later when the test gave the full "C:\..." form.
std::string NormalKey(const std::string& path) {
  Node* folder;
  std::string leaf, full;
  if (Locate(path, folder, leaf, full) != 0) return Upper(path);
  return full;
}

// An injected failure for this path, taken once it fires.
bool Fires(std::map<std::string, Failure>& table, const std::string& full, uint16_t& error,
           bool once) {
  auto it = table.find(full);
  if (it == table.end()) return false;
  error = it->second.error;
  // A device code of 0 or more stands for a critical error: the code waits in deviceError for
  // TakeDeviceError, and the caller sees kFailedInt24 instead of the error the test gave.
  if (it->second.deviceCode >= 0) {
    S().deviceError = it->second.deviceCode;
    error = kFailedInt24;
  }
  if (once) table.erase(it);
  return true;
}

// The folder's children vector owns the node; byName, parent and the open handles hold plain
// pointers. These stay valid when the vector grows or is reordered, because only the unique_ptr
// moves. No check is made for an existing entry of that name.
Node* Make(Node* folder, const std::string& name, uint8_t attribute) {
  auto node = std::make_unique<Node>();
  node->name = name;
  node->attribute = attribute;
  node->parent = folder;
  // Fixed values keep runs repeatable. In the packing of DosDate and DosTime they are 1 January
  // 2001, 12:00:00.
  node->date = 0x2A21;
  node->time = 0x6000;
  // Must come before the move below, which leaves node empty.
  folder->byName[Upper(name)] = node.get();
  folder->children.push_back(std::move(node));
  return folder->children.back().get();
}

// Creates the folders of a test's path as needed; returns the parent folder of the leaf.
Node* Prepare(const std::string& path, std::string& leaf) {
  char drive;
  std::vector<std::string> parts;
  std::string raw = path;
  if (raw.size() >= 2 && raw[1] == ':') raw = raw.substr(2);
  // Keep the test's spelling of the leaf name.
  size_t cut = raw.find_last_of('\\');
  std::string spelled = cut == std::string::npos ? raw : raw.substr(cut + 1);
  // Refuses other drives, paths that climb above the root, and the root itself, which has no leaf
  // to create.
  if (SplitPath(path, drive, parts) != 0 || parts.empty())
    throw std::invalid_argument("sim disk: bad test path " + path);
  Node* folder = S().root.get();
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    Node* next = Child(folder, parts[i]);
    // Folders made on the way get upper-case names, as SplitPath delivers them; only the leaf
    // keeps the test's spelling.
    if (!next) next = Make(folder, parts[i], 0x10);
    folder = next;
  }
  leaf = spelled;
  return folder;
}

// Null covers both a bad path and a missing entry. The root and a path that resolves to it return
// the root node.
Node* Find(const std::string& path) {
  Node* folder;
  std::string leaf, full;
  if (Locate(path, folder, leaf, full) != 0) return nullptr;
  if (leaf.empty()) return folder;
  return Child(folder, leaf);
}

// The name is passed apart from the node so that "." and ".." can be listed with the data of the
// folders they stand for. It is cut to 12 characters, the length of an 8.3 name, and the zeroed
// field ends it.
void FillRecord(machine::SearchRecord& r, const std::string& name, const Node& n) {
  r.Attribute = n.attribute;
  r.Time = n.time;
  r.Date = n.date;
  r.Size = n.IsFolder() ? 0 : n.size;
  std::string upper = Upper(name).substr(0, 12);
  std::memset(r.Name, 0, sizeof r.Name);
  std::memcpy(r.Name, upper.data(), upper.size());
}

int OpenCount() { return static_cast<int>(S().handles.size()); }

}  // namespace

namespace machine {

// Counts from 0 for A:, so 2 is C:. GetCurrentDirectory counts differently: there 0 is the current
// drive and 3 is C:.
uint8_t CurrentDrive() { return 2; }

uint16_t GetCurrentDirectory(uint8_t drive, char (&path)[64]) {
  std::string dir;
  if (drive == 0 || drive == 3) {
    if (S().failCurrentDir) return kInvalidDrive;
    dir = S().currentDir;
  } else {
    auto it = S().drives.find(static_cast<char>('A' + drive - 1));
    if (it == S().drives.end() || !it->second.readable) return kInvalidDrive;
    dir = it->second.currentDirectory;
  }
  // 63 characters and the closing NUL fill the 64-byte buffer exactly. The text has no leading
  // backslash, and for the root of C: it is empty.
  dir = dir.substr(0, 63);
  std::memcpy(path, dir.c_str(), dir.size() + 1);
  return 0;
}

uint16_t FindFirst(const char* path, uint8_t attribute, SearchRecord& record) {
  std::string p = path;
  std::string mask = p;
  std::string folderPath;
  size_t cut = p.find_last_of("\\/:");
  if (cut != std::string::npos) {
    mask = p.substr(cut + 1);
    folderPath = p.substr(0, cut + 1);
  }
  Node* folder = S().root.get();
  if (!folderPath.empty()) {
    std::string probe = folderPath;
    if (probe.back() == ':') probe += ".";
    folder = Find(probe);
    if (!folder || !folder->IsFolder()) return kPathNotFound;
  } else {
    folder = Find(".");
  }
  if (mask.empty()) return kNoMoreFiles;
  sim::detail::Search search;
  auto consider = [&](const std::string& name, const Node& n) {
    if (!MatchesMask(mask.c_str(), name.c_str())) return;
    if (!AttributeAllowed(attribute, n.attribute)) return;
    SearchRecord r{};
    FillRecord(r, name, n);
    search.found.push_back(r);
  };
  // The root has no "." and ".." entries, and its parent pointer is null. In other folders both
  // come first and pass the same mask and attribute tests as the children.
  if (folder != S().root.get()) {
    consider(".", *folder);
    consider("..", *folder->parent);
  }
  for (auto& c : folder->children) consider(c->name, *c);
  if (search.found.empty()) return kNoMoreFiles;
  int id = S().nextSearch++;
  search.next = 1;
  record = search.found[0];
  // The search id travels in the record's Reserved bytes, so several searches can run side by
  // side. It must be written after the assignment of found[0], which would overwrite it.
  std::memcpy(record.Reserved, &id, sizeof id);
  S().searches[id] = std::move(search);
  return 0;
}

// Finds its search by the id in Reserved. A zeroed record carries id 0, which is never given out
// because ids start at 1, so it gets kNoMoreFiles. A finished search stays in the table and keeps
// giving that answer.
uint16_t FindNext(SearchRecord& record) {
  int id;
  std::memcpy(&id, record.Reserved, sizeof id);
  auto it = S().searches.find(id);
  if (it == S().searches.end() || it->second.next >= it->second.found.size()) return kNoMoreFiles;
  // The stored records have zeroed Reserved bytes; without this copy the id would be lost after
  // one step.
  uint8_t keep[21];
  std::memcpy(keep, record.Reserved, sizeof keep);
  record = it->second.found[it->second.next++];
  std::memcpy(record.Reserved, keep, sizeof keep);
  return 0;
}

// Gives the lowest free number: with 5 and 6 open, closing 5 makes the next open return 5 again.
// At the limit, handle is left unset.
static uint16_t NewHandle(sim::detail::OpenFile file, uint16_t& handle) {
  if (OpenCount() >= S().handleLimit) return kTooManyOpen;
  int h = kFirstFileHandle;
  while (S().handles.count(h)) ++h;
  S().handles[h] = std::move(file);
  handle = static_cast<uint16_t>(h);
  return 0;
}

uint16_t OpenFile(const char* path, uint8_t access, uint16_t& handle) {
  Node* folder;
  std::string leaf, full;
  if (uint16_t err = Locate(path, folder, leaf, full)) return err;
  uint16_t injected;
  // Asked before the file is looked up, so a test can make the open of a missing file fail with
  // any error. A bad folder in the path still wins.
  if (Fires(S().failOpen, full, injected, true)) return injected;
  Node* node = leaf.empty() ? folder : Child(folder, leaf);
  if (!node) return kFileNotFound;
  // This also catches the root, where the leaf is empty and node is the folder itself.
  if (node->IsFolder()) return kAccessDenied;
  if (access != 0 && (node->attribute & 0x01)) return kAccessDenied;
  sim::detail::OpenFile file;
  file.node = node;
  file.writing = access != 0;
  file.upper = full;
  return NewHandle(std::move(file), handle);
}

// Changes nothing on the disk. Until CloseFile, listings and opens by path still see the old file,
// or none; the handle only remembers where the new content will go. A null node means that the
// name is new.
uint16_t CreateFile(const char* path, uint16_t attribute, uint16_t& handle) {
  (void)attribute;
  Node* folder;
  std::string leaf, full;
  if (uint16_t err = Locate(path, folder, leaf, full)) return err;
  uint16_t injected;
  if (Fires(S().failCreate, full, injected, true)) return injected;
  if (leaf.empty()) return kAccessDenied;
  Node* node = Child(folder, leaf);
  if (node && (node->IsFolder() || (node->attribute & 0x01))) return kAccessDenied;
  sim::detail::OpenFile file;
  file.node = node;
  file.folder = folder;
  file.name = leaf;
  file.writing = true;
  file.created = true;
  file.upper = full;
  return NewHandle(std::move(file), handle);
}

uint16_t ReadFile(uint16_t handle, void* buffer, uint16_t count, uint16_t& done) {
  done = 0;
  auto it = S().handles.find(handle);
  if (it == S().handles.end()) return kInvalidHandle;
  auto& f = it->second;
  // What was written to a created file sits in pending, not in a node, so there is nothing to read
  // back.
  if (f.created) return kAccessDenied;
  uint16_t injected;
  if (Fires(S().failRead, f.upper, injected, true)) return injected;
  const std::string& content = f.node->content;
  // At the end of the content this gives 0 bytes and still success, which is how the caller
  // recognises the end. With 10 bytes of content, position 8 and a count of 4, it reads 2.
  size_t n = f.readPos < content.size() ? std::min<size_t>(count, content.size() - f.readPos) : 0;
  std::memcpy(buffer, content.data() + f.readPos, n);
  f.readPos += n;
  done = static_cast<uint16_t>(n);
  return 0;
}

uint16_t WriteFile(uint16_t handle, const void* buffer, uint16_t count, uint16_t& done) {
  done = 0;
  auto it = S().handles.find(handle);
  if (it == S().handles.end()) return kInvalidHandle;
  auto& f = it->second;
  if (!f.writing) return kAccessDenied;
  size_t n = count;
  // The allowance belongs to the path and shrinks across calls. With 100 bytes left, two writes of
  // 60 store 60 and then 40, and later ones store 0. The return value stays 0, so the caller
  // learns of a full disk only from done.
  auto sw = S().shortWrite.find(f.upper);
  if (sw != S().shortWrite.end()) {
    n = std::min<size_t>(n, sw->second);
    sw->second -= static_cast<uint32_t>(n);
  }
  const char* bytes = static_cast<const char*>(buffer);
  if (f.created) {
    f.pending.append(bytes, n);
  } else {
    // Overwrites from the shared read and write position and grows the file past its end: 4 bytes
    // written at position 4 of a 6-byte file leave 8 bytes. The size is stored anew because
    // listings use it, not the content.
    f.node->content.replace(f.readPos, n, bytes, n);
    f.readPos += n;
    f.node->size = static_cast<uint32_t>(f.node->content.size());
  }
  done = static_cast<uint16_t>(n);
  return 0;
}

uint16_t CloseFile(uint16_t handle) {
  if (handle < kFirstFileHandle) return 0;
  auto it = S().handles.find(handle);
  if (it == S().handles.end()) return kInvalidHandle;
  // The handle is freed before a failure can fire, so a failed close still releases it. The
  // pending content is then dropped and the old file stays as it was.
  sim::detail::OpenFile f = std::move(it->second);
  S().handles.erase(it);
  if (!f.created) return 0;
  uint16_t injected;
  if (Fires(S().failClose, f.upper, injected, true)) return injected;
  // A replaced file keeps its node, and with it its place in the search order, its spelling and
  // its date. A new one is added at the end of the folder.
  Node* node = f.node ? f.node : Make(f.folder, f.name, 0x20);
  node->content = std::move(f.pending);
  node->size = static_cast<uint32_t>(node->content.size());
  node->listedOnly = false;
  node->attribute = 0x20;
  return 0;
}

uint16_t GetDeviceInformation(uint16_t handle, uint16_t& info) {
  if (handle < kFirstFileHandle) {
    info = 0x80D3;
    return 0;
  }
  if (!S().handles.count(handle)) return kInvalidHandle;
  info = 0x0002;
  return 0;
}

// Hands out the code once and clears it; a second call returns false until another failure sets
// one. The argument is left alone when there is none.
bool TakeDeviceError(uint8_t& code) {
  if (S().deviceError < 0) return false;
  code = static_cast<uint8_t>(S().deviceError);
  S().deviceError = -1;
  return true;
}

}  // namespace machine

namespace sim {

// Frees the whole old tree, so handles must not outlive it; Reset assigns a fresh State first. The
// root needs the folder bit because a Node starts as a plain file, and FindFirst would refuse it.
void ResetDisk() {
  auto& st = detail::S();
  st.root = std::make_unique<Node>();
  st.root->attribute = 0x10;
  st.currentDir.clear();
}

// 14 March 1995 gives 15 << 9 | 3 << 5 | 14 = 0x1E6E. The fields are not checked: a month above 15
// or a day above 31 would spill into its neighbour.
uint16_t DosDate(int year, int month, int day) {
  return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
// Seconds are kept in steps of two: 13:45:31 gives 0x6DAF, which reads back as 13:45:30.
uint16_t DosTime(int hours, int minutes, int seconds) {
  return static_cast<uint16_t>((hours << 11) | (minutes << 5) | (seconds / 2));
}

// For an existing entry only the attribute changes; its children stay. The attribute must contain
// 0x10, or the entry does not count as a folder.
void AddFolder(const std::string& path, uint8_t attribute) {
  std::string leaf;
  Node* folder = Prepare(path, leaf);
  if (Node* existing = Child(folder, Upper(leaf))) {
    existing->attribute = attribute;
    return;
  }
  Make(folder, leaf, attribute);
}

void AddFile(const std::string& path, const std::string& content, uint8_t attribute,
             uint16_t date, uint16_t time) {
  std::string leaf;
  Node* folder = Prepare(path, leaf);
  Node* node = Child(folder, Upper(leaf));
  if (!node) node = Make(folder, leaf, attribute);
  node->attribute = attribute;
  node->content = content;
  node->size = static_cast<uint32_t>(content.size());
  node->date = date;
  node->time = time;
}

void AddListedFile(const std::string& path, uint32_t size, uint8_t attribute, uint16_t date,
                   uint16_t time) {
  AddFile(path, "", attribute, date, time);
  // AddFile has just set the size to 0 from the empty content, so the wanted size goes in
  // afterwards. Listings show that size, while a read finds no bytes.
  Node* node = Find(path);
  node->size = size;
  node->listedOnly = true;
}

bool Exists(const std::string& path) { return Find(path) != nullptr; }

// Shows only what is in place: bytes written to a created file appear here after its successful
// close.
std::string FileContent(const std::string& path) {
  Node* node = Find(path);
  if (!node || node->IsFolder()) throw std::invalid_argument("sim disk: no file " + path);
  return node->content;
}

uint8_t Attributes(const std::string& path) {
  Node* node = Find(path);
  if (!node) throw std::invalid_argument("sim disk: nothing at " + path);
  return node->attribute;
}

void SetSearchOrder(const std::string& folder, const std::vector<std::string>& names) {
  Node* f = Find(folder);
  if (!f || !f->IsFolder()) throw std::invalid_argument("sim disk: no folder " + folder);
  if (names.size() != f->children.size())
    throw std::invalid_argument("sim disk: the order must name every entry of " + folder);
  std::vector<std::unique_ptr<Node>> ordered;
  for (const auto& name : names) {
    auto it = std::find_if(f->children.begin(), f->children.end(),
                           [&](const auto& c) { return c && Upper(c->name) == Upper(name); });
    if (it == f->children.end()) throw std::invalid_argument("sim disk: no entry " + name);
    ordered.push_back(std::move(*it));
  }
  f->children = std::move(ordered);
}

void SetCurrentDirectory(const std::string& path) {
  char drive;
  std::vector<std::string> parts;
  std::string absolute = path;
  if (absolute.size() >= 2 && absolute[1] == ':') absolute = absolute.substr(2);
  // The added backslash makes SplitPath resolve from the root and not from the present current
  // directory. The result is stored without it, as "GAMES\SAVE", the form that SplitPath and
  // GetCurrentDirectory expect.
  if (absolute.empty() || absolute[0] != '\\') absolute = "\\" + absolute;
  if (SplitPath(absolute, drive, parts) != 0)
    throw std::invalid_argument("sim disk: bad directory " + path);
  std::string dir;
  for (size_t i = 0; i < parts.size(); ++i) dir += (i ? "\\" : "") + parts[i];
  detail::S().currentDir = dir;
}

void FailCurrentDirectory(bool fail) { detail::S().failCurrentDir = fail; }

void AddDrive(char letter, const std::string& currentDirectory, bool readable) {
  detail::S().drives[UpCase(letter)] = {currentDirectory, readable};
}

int OpenHandles() { return OpenCount(); }
void SetHandleLimit(int handles) { detail::S().handleLimit = handles; }

// A negative deviceCode means a plain DOS error. Each path has one entry per table, so a second
// call before the failure fires replaces the first.
void FailOpen(const std::string& path, uint16_t dosError, int deviceCode) {
  detail::S().failOpen[NormalKey(path)] = {dosError, deviceCode};
}
void FailCreate(const std::string& path, uint16_t dosError, int deviceCode) {
  detail::S().failCreate[NormalKey(path)] = {dosError, deviceCode};
}
void ShortWriteAfter(const std::string& path, uint32_t bytes) {
  detail::S().shortWrite[NormalKey(path)] = bytes;
}
void FailRead(const std::string& path, uint16_t dosError, int deviceCode) {
  detail::S().failRead[NormalKey(path)] = {dosError, deviceCode};
}
// Fires only for handles from CreateFile; closing a file that was merely opened returns before the
// table is asked.
void FailClose(const std::string& path, uint16_t dosError, int deviceCode) {
  detail::S().failClose[NormalKey(path)] = {dosError, deviceCode};
}

}  // namespace sim
