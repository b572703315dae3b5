"""A command in a pseudo-terminal inside this terminal, for the scripts
that stand between the two (slow_link.py, sixel_answers.py): this
terminal is put in raw mode and its size given to the new one; keys typed
here pass on at once; standard output is the caller's to write to."""
import fcntl, os, pty, signal, termios, tty


def spawn(command):
    """Starts the command; its process id, the pty's master, this terminal's modes."""
    size = fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8)
    pid, fd = pty.fork()
    if pid == 0:
        os.execvp(command[0], command)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, size)
    os.kill(pid, signal.SIGWINCH)
    saved = termios.tcgetattr(0)
    tty.setraw(0)
    return pid, fd, saved


def pass_keys(fd):
    data = os.read(0, 4096)
    if data:
        os.write(fd, data)


def read_output(fd):
    """What the command wrote; b"" once it has closed the terminal."""
    try:
        return os.read(fd, 65536)
    except OSError:
        return b""


def restore(saved):
    termios.tcsetattr(0, termios.TCSADRAIN, saved)


def exit_status(pid):
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status)
