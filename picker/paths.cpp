#include "picker/paths.h"

#include "platform/machine.h"
#include "screen/fields.h"

Text<80> AddBackslash(const Text<80>& path) {
  Text<80> result = path;
  if (result.Empty() || result.Last() != '\\') result.Append('\\');
  return result;
}

Text<80> StripBackslash(const Text<80>& path) {
  Text<80> result = path;
  if (!result.Empty() && result.Last() == '\\') result.Truncate(result.Length - 1u);
  return result;
}

Text<80> ParentDir(const Text<80>& path) {
  // The empty path is the current directory, and a path ending in ".." climbs already:
  // dropping a name would not go up, one more ".." does.
  if (path.Empty()) return Text<80>("..\\");
  Text<80> result = StripBackslash(path);
  const uint8_t slash = LastPosOf('\\', result);
  if (CopyText(result, slash + 1u, 80) == "..") {
    result.Append("\\..\\");
    return result;
  }
  result.Truncate(slash);
  return result;
}

Text<80> SubdirPath(const Text<80>& name) {
  // A backslash in front of the name would lead to the root's folder of that name.
  Text<80> result = RunningCall->DirPath;
  if (!result.Empty()) result = AddBackslash(result);
  result.Append(name);
  return result;
}

bool ReadDriveDirectory(uint8_t drive, char letter, Text<80>& path) {
  char buffer[64] = {};
  if (machine::GetCurrentDirectory(drive, buffer) != 0) return false;
  buffer[63] = '\0';  // a backend that fills all 64 bytes cannot run past the end
  path.Clear();
  path.Append(letter);
  path.Append(":\\");
  path.Append(buffer);
  return true;
}

void SplitRequest() {
  PickerState& s = *RunningCall;
  const Text<80>& request = s.Request;
  const uint8_t lastSlash = LastPosOf('\\', request);
  uint8_t firstColon = 0;
  for (unsigned i = 1; i <= request.Length; ++i) {
    if (request.At(i) == ':') {
      firstColon = static_cast<uint8_t>(i);
      break;
    }
  }

  if (firstColon == 0 && lastSlash == 0) {
    s.FileMask = request;
    s.DirPath = AddBackslash(s.StartDir);
  } else if (lastSlash == request.Length) {
    s.FileMask = "*.*";
    s.DirPath = request;
  } else if (firstColon == 2 && lastSlash == 0) {
    s.FileMask = CopyText(request, 3, 80);
    const char letter = UpCase(request.At(1));
    // Only A: to Z: are drives; any other character would ask DOS for the default one.
    Text<80> directory;
    if (letter >= 'A' && letter <= 'Z' &&
        ReadDriveDirectory(static_cast<uint8_t>(letter - 64), letter, directory))
      s.DirPath = AddBackslash(directory);
    else
      s.DirPath = AddBackslash(s.StartDir);
  } else {
    s.FileMask = CopyText(request, lastSlash + 1u, 12);
    s.DirPath = CopyText(request, 1, lastSlash);
  }
}
