// The driver's own view of a port's rate, for the serial tests: kept apart because the
// kernel's termios2 header cannot share a unit with the C library's termios.
#include <asm/termbits.h>
#include <sys/ioctl.h>

bool commDriverRate(int fd, bool &custom, unsigned &speed)
{
    termios2 t{};
    if (::ioctl(fd, TCGETS2, &t) != 0)
        return false;
    custom = (t.c_cflag & CBAUD) == BOTHER;
    speed = t.c_ospeed;
    return true;
}
