#include "counting_new.h"

#include <cstdlib>
#include <new>

namespace {

thread_local size_t tAllocations = 0;

void* Allocate(std::size_t size) noexcept {
  ++tAllocations;
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

namespace nimbo::testing {

size_t AllocationsOnThisThread() { return tAllocations; }

}  // namespace nimbo::testing

// Every form is replaced, throwing and not, single and array, so that no
// block is ever freed by a function of another family (sanitizers check).
void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
