// The throughput floor: reads a file front to back in 32768-byte requests and sums its bytes, the
// least work that any reader of a demo has to do. Prints the sum so the work cannot be dropped.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_floor FILE\n");
    return 2;
  }
  int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(argv[1]);
    return 2;
  }
  static unsigned char buffer[32768];
  uint64_t sum = 0;
  uint64_t total = 0;
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      std::perror(argv[1]);
      return 2;
    }
    if (got == 0) break;
    for (ssize_t i = 0; i < got; ++i) sum += buffer[i];
    total += static_cast<uint64_t>(got);
  }
  ::close(fd);
  std::printf("%llu bytes, sum %llu\n", static_cast<unsigned long long>(total),
              static_cast<unsigned long long>(sum));
  return 0;
}
