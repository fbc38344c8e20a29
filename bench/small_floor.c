/* The least a small polysnap run can cost as a process: read the shape file
 * and the material table, then write as many bytes as the picture takes
 * under a temporary name and rename it over the output. Whole-process
 * timings of a 320x200 render are compared against this.
 *
 *   polysnap_small_floor <shape_file> <bytes> <output>
 */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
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

int main(int argc, char** argv) {
  if (argc != 4) {
    fputs("usage: polysnap_small_floor <shape_file> <bytes> <output>\n", stderr);
    return 1;
  }
  if (read_whole(argv[1]) != 0 || read_whole("defmat.txt") != 0) return 1;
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
