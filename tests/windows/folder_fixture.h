// A scratch Windows folder made drive C: for a test, removed afterwards.
#pragma once
#include <string>
#include <vector>

#include "platform/windows/win32.h"

class ScratchDrive {
 public:
  ScratchDrive();
  ~ScratchDrive();
  const std::wstring& Path() const { return path_; }
  std::wstring Host(const std::string& relative) const;  // '/' or '\' inside
  void Write(const std::string& relative, const std::string& bytes) const;
  std::string Read(const std::string& relative) const;
  void Folder(const std::string& relative) const;
  void SetAttributes(const std::string& relative, DWORD attributes) const;
  // The names in a folder of the drive (host names, as UTF-8), sorted.
  std::vector<std::string> Names(const std::string& relative = "") const;

 private:
  std::wstring path_;
};
