// Loaded into a program under test with LD_PRELOAD, never built into one:
// after SIGUSR2 the next allocation fails with std::bad_alloc, as when the
// memory has run out.

#include <csignal>
#include <cstdlib>
#include <new>

namespace {

volatile std::sig_atomic_t g_fail_next = 0;

extern "C" void on_fail_signal(int) { g_fail_next = 1; }

struct Armed {
  Armed() { std::signal(SIGUSR2, on_fail_signal); }
} g_armed;

}  // namespace

void* operator new(std::size_t size) {
  if (g_fail_next != 0) {
    g_fail_next = 0;
    throw std::bad_alloc();
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
