// The helpers of every Windows source: text at the Win32 boundary, owners of
// handles and COM references, and the system's error texts.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <utility>

namespace win {

// wchar_t is UTF-16 on Windows: the text passes as it is.
inline const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
inline wchar_t* Wide(char16_t* text) { return reinterpret_cast<wchar_t*>(text); }
inline const wchar_t* Wide(const std::u16string& text) { return Wide(text.c_str()); }

inline std::u16string FromWide(const wchar_t* text) {
  return reinterpret_cast<const char16_t*>(text);
}
inline std::u16string FromWide(const wchar_t* text, std::size_t length) {
  return {reinterpret_cast<const char16_t*>(text), length};
}

// Owns a handle and closes it with Close when it goes; moving hands it on.
template <class Handle, auto Close>
class TOwned {
 public:
  TOwned() = default;
  explicit TOwned(Handle handle) : fHandle(handle) {}
  TOwned(TOwned&& other) noexcept : fHandle(std::exchange(other.fHandle, nullptr)) {}
  TOwned& operator=(TOwned&& other) noexcept {
    Reset(std::exchange(other.fHandle, nullptr));
    return *this;
  }
  ~TOwned() { Reset(); }

  Handle Get() const noexcept { return fHandle; }
  // The address for a routine that opens the handle; the owner must be empty.
  Handle* Put() noexcept { return &fHandle; }
  explicit operator bool() const noexcept { return fHandle != nullptr; }
  // Closes the handle held, if any, and takes another one.
  void Reset(Handle handle = nullptr) {
    if (fHandle) Close(fHandle);
    fHandle = handle;
  }

 private:
  Handle fHandle = nullptr;
};

using TKernelHandle = TOwned<HANDLE, &CloseHandle>;

// Holds one COM reference; moving hands it on.
template <class Interface>
class TComPtr {
 public:
  TComPtr() = default;
  TComPtr(TComPtr&& other) noexcept : fPtr(std::exchange(other.fPtr, nullptr)) {}
  TComPtr& operator=(TComPtr&& other) noexcept {
    Interface* const taken = std::exchange(other.fPtr, nullptr);
    if (fPtr) fPtr->Release();
    fPtr = taken;
    return *this;
  }
  ~TComPtr() {
    if (fPtr) fPtr->Release();
  }

  Interface* operator->() const noexcept { return fPtr; }
  Interface* Get() const noexcept { return fPtr; }
  // The address for a routine that hands out a reference; must be empty.
  void** PutVoid() noexcept { return reinterpret_cast<void**>(&fPtr); }

 private:
  Interface* fPtr = nullptr;
};

// The system's text for an error code, trimmed of trailing blanks, line
// breaks and full stops; empty when the system has none.
std::u16string SysErrorMessage(DWORD code);

}  // namespace win
