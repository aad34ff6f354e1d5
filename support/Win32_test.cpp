/*
 * Tests the ownership rules of TOwned and TComPtr: a move leaves the source empty, the target
 * gives back what it held before, and each handle or reference is given back exactly once. Kernel
 * events stand for handles, whether they are still open being checked through
 * GetHandleInformation; a counting IUnknown stands for COM objects.
 */
#include "support/Win32.h"

#include <unknwn.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

bool IsOpen(HANDLE handle) {
  DWORD flags = 0;
  // GetHandleInformation fails on a handle that has been closed, which makes it a check of whether
  // an owner closed it.
  return GetHandleInformation(handle, &flags) != 0;
}

HANDLE NewEvent() { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }

TEST(TOwned, MovingHandsTheHandleOnAndClosesItOnce) {
  const HANDLE handle = NewEvent();
  {
    win::TKernelHandle target;
    {
      win::TKernelHandle source(handle);
      target = std::move(source);
      EXPECT_FALSE(source);
    }
    // The emptied source went without closing what it handed on.
    EXPECT_EQ(target.Get(), handle);
    EXPECT_TRUE(IsOpen(handle));
    // Moving by construction empties target; the handle is closed only when moved leaves the
    // block, as checked after it.
    win::TKernelHandle moved(std::move(target));
    EXPECT_FALSE(target);
    EXPECT_TRUE(IsOpen(moved.Get()));
  }
  EXPECT_FALSE(IsOpen(handle));
}

TEST(TOwned, MovingOntoAHeldHandleClosesTheOldOne) {
  win::TKernelHandle kept(NewEvent());
  const HANDLE old = kept.Get();
  win::TKernelHandle other(NewEvent());
  const HANDLE taken = other.Get();
  kept = std::move(other);
  EXPECT_FALSE(IsOpen(old));
  EXPECT_EQ(kept.Get(), taken);
  EXPECT_TRUE(IsOpen(taken));
}

// Twenty owners make the vector grow and move them more than once; every handle must stay open
// until clear closes them all.
TEST(TOwned, AVectorOfOwnersKeepsEveryHandleThroughItsGrowth) {
  std::vector<win::TKernelHandle> handles;
  std::vector<HANDLE> raw;
  for (int i = 0; i < 20; ++i) {
    raw.push_back(NewEvent());
    handles.emplace_back(raw.back());
  }
  for (const HANDLE handle : raw) EXPECT_TRUE(IsOpen(handle));
  handles.clear();
  for (const HANDLE handle : raw) EXPECT_FALSE(IsOpen(handle));
}

// Counts the references that it is given back.
class TCountedUnknown final : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++fReferences; }
  ULONG STDMETHODCALLTYPE Release() override { return --fReferences; }
  ULONG References() const { return fReferences; }

 private:
  // Starts at 1 for the one reference that Holding plants without AddRef, so a single Release
  // brings it to 0.
  ULONG fReferences = 1;
};

win::TComPtr<IUnknown> Holding(TCountedUnknown& object) {
  win::TComPtr<IUnknown> pointer;
  *reinterpret_cast<IUnknown**>(pointer.PutVoid()) = &object;
  return pointer;
}

TEST(TComPtr, MovingHandsTheReferenceOnAndReleasesItOnce) {
  TCountedUnknown first;
  TCountedUnknown second;
  {
    win::TComPtr<IUnknown> target = Holding(first);
    win::TComPtr<IUnknown> source = Holding(second);
    EXPECT_EQ(first.References(), 1u);
    target = std::move(source);
    // Moving second onto target released the reference target held to first.
    EXPECT_EQ(first.References(), 0u);
    EXPECT_EQ(source.Get(), nullptr);
    EXPECT_EQ(target.Get(), &second);
    win::TComPtr<IUnknown> moved(std::move(target));
    EXPECT_EQ(target.Get(), nullptr);
    EXPECT_EQ(moved.Get(), &second);
    EXPECT_EQ(second.References(), 1u);
  }
  EXPECT_EQ(second.References(), 0u);
}

}  // namespace
