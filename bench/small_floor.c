/* The least a small polysnap run can cost as a process: read the shape file
 * and the material table, then write as many bytes as the picture takes
 * under a temporary name and rename it over the output. Whole-process
 * timings of a 320x200 render are compared against this.
 *
 *   polysnap_small_floor <shape_file> <bytes> <output> [<width> <height>]
 *
 * With a width and height it also makes a picture of that many 32-bit
 * pixels the way polysnap does (one block, its pages mapped in one call),
 * fills it once and reads it once: what the picture alone adds to the floor.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

static char buffer[65536];

static int read_whole(const char* name) {
  int fd = open(name, O_RDONLY);
  if (fd < 0) return -1;
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) {
  }
  close(fd);
  return got < 0 ? -1 : 0;
}

/* Nonzero from the pixels, so that neither pass can be left out. */
static unsigned touch_picture(size_t width, size_t height) {
  const size_t words = width * height;
  const size_t size = 32 + words * 4;
  uint32_t* block = malloc(size);
  if (block == NULL) return 0;
#if defined(MADV_POPULATE_WRITE)
  const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
  const uintptr_t start = (uintptr_t)block / page * page;
  const uintptr_t end = ((uintptr_t)block + size + page - 1) / page * page;
  madvise((void*)start, end - start, MADV_POPULATE_WRITE);
#endif
  uint32_t* pixels = block + 8;
  for (size_t i = 0; i < words; ++i) pixels[i] = 0x00FF00FFu;
  unsigned same = 1;
  for (size_t i = 0; i + 1 < words; ++i) same += pixels[i] == pixels[i + 1];
  return same;
}

int main(int argc, char** argv) {
  if (argc != 4 && argc != 6) {
    fputs("usage: polysnap_small_floor <shape_file> <bytes> <output> [<width> <height>]\n", stderr);
    return 1;
  }
  if (read_whole(argv[1]) != 0 || read_whole("defmat.txt") != 0) return 1;
  if (argc == 6 && touch_picture(strtoul(argv[4], NULL, 10), strtoul(argv[5], NULL, 10)) == 0) return 1;
  size_t left = strtoul(argv[2], NULL, 10);
  char temp[4096];
  if (snprintf(temp, sizeof temp, "%s.tmp", argv[3]) >= (int)sizeof temp) return 1;
  int fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_TRUNC, 0666);
  if (fd < 0) return 1;
  memset(buffer, 0, left < sizeof buffer ? left : sizeof buffer);
  while (left > 0) {
    size_t part = left < sizeof buffer ? left : sizeof buffer;
    ssize_t put = write(fd, buffer, part);
    if (put <= 0) {
      close(fd);
      unlink(temp);
      return 1;
    }
    left -= (size_t)put;
  }
  if (close(fd) != 0 || rename(temp, argv[3]) != 0) {
    unlink(temp);
    return 1;
  }
  return 0;
}
