// Paths as texts: the parts of a path and the form of a folder. "\" separates
// the parts; "/" does too where a helper says so.
#pragma once

#include <cstddef>
#include <string>

inline bool IsPathSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Where the last part of path[0, end) begins: after its last "\" or "/".
inline std::size_t LastPartStart(const std::u16string& path, std::size_t end) {
  while (end > 0 && !IsPathSeparator(path[end - 1])) --end;
  return end;
}

// The folder as a path's prefix: ending in "\" unless it ends in a separator
// already. The empty text stays empty: it names no folder.
inline std::u16string WithTrailingSeparator(std::u16string folder) {
  if (!folder.empty() && !IsPathSeparator(folder.back())) folder += u'\\';
  return folder;
}

// The folder part of a path, up to and including its last "\" or ":".
inline std::u16string ExtractFilePath(const std::u16string& path) {
  const std::size_t last = path.find_last_of(u"\\:");
  return last == std::u16string::npos ? std::u16string() : path.substr(0, last + 1);
}

inline std::u16string ExtractFileName(const std::u16string& path) {
  const std::size_t last = path.find_last_of(u"\\:");
  return last == std::u16string::npos ? path : path.substr(last + 1);
}

inline std::u16string ChangeFileExt(const std::u16string& path, const std::u16string& extension) {
  const std::size_t last = path.find_last_of(u".\\:");
  if (last != std::u16string::npos && path[last] == u'.') return path.substr(0, last) + extension;
  return path + extension;
}
