/* The yardstick of `lumora load` on binary files: a bare element walk in C
 * over the same bytes, read with an 8 KiB buffer. Every element header is
 * read byte by byte and every partition of parameter data copied out of the
 * buffer, the least an element layer does; nothing is decoded.
 *
 *   bench-bare-walk FILE    prints the number of elements */

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static unsigned char buffer[8192];
static size_t at, end;
static int fd;

static int next_byte(unsigned char* b) {
    if (at == end) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return 0;
        at = 0;
        end = (size_t)n;
    }
    *b = buffer[at++];
    return 1;
}

static int copy_bytes(unsigned char* to, size_t n) {
    while (n > 0) {
        if (at == end) {
            ssize_t got = read(fd, buffer, sizeof buffer);
            if (got <= 0) return 0;
            at = 0;
            end = (size_t)got;
        }
        size_t take = end - at < n ? end - at : n;
        memcpy(to, buffer + at, take);
        at += take;
        to += take;
        n -= take;
    }
    return 1;
}

int main(int argc, char** argv) {
    static unsigned char data[0x8000];
    unsigned long long elements = 0, sum = 0;
    unsigned char b1, b2;
    if (argc != 2 || (fd = open(argv[1], O_RDONLY)) < 0) {
        fprintf(stderr, "usage: bench-bare-walk FILE\n");
        return 2;
    }
    while (next_byte(&b1) && next_byte(&b2)) {
        unsigned length = b2 & 0x1F;
        ++elements;
        if (length == 31) {
            int more = 1;
            unsigned total = 0;
            while (more) {
                unsigned char h1, h2;
                unsigned part;
                if (!next_byte(&h1) || !next_byte(&h2)) goto done;
                more = (h1 & 0x80) != 0;
                part = ((h1 & 0x7Fu) << 8) | h2;
                total += part;
                if (!copy_bytes(data, part)) goto done;
            }
            if ((total & 1) && !next_byte(&b1)) goto done;
        } else if (!copy_bytes(data, length + (length & 1))) {
            goto done;
        }
        sum += data[0];
    }
done:
    printf("%llu elements (%llu)\n", elements, sum);
    close(fd);
    return 0;
}
