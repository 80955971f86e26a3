// Loaded into a program under test with LD_PRELOAD, never built into one:
// after SIGUSR2 the next malloc fails, as when the memory has run out, and
// the operator new that asked for it throws std::bad_alloc. The programs
// carry the C++ runtime in themselves, so it is the malloc below their
// operator new that is taken over here, not operator new itself.

#include <cerrno>
#include <csignal>
#include <cstddef>

extern "C" void* __libc_malloc(std::size_t size);

namespace {

volatile std::sig_atomic_t g_fail_next = 0;

extern "C" void on_fail_signal(int) { g_fail_next = 1; }

struct Armed {
  Armed() { std::signal(SIGUSR2, on_fail_signal); }
} g_armed;

}  // namespace

extern "C" void* malloc(std::size_t size) {
  if (g_fail_next != 0) {
    g_fail_next = 0;
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(size);
}
