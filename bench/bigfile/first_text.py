"""Time to the first screen of a large file's text and peak resident memory, vyr beside vim.

    first_text.py VYR_BINARY RUNS FILE...

Runs are interleaved (vyr, vim, then vim, vyr, ...) so both see the same machine; medians are
printed. Both clocks start just before the process is started:
  vyr  its start-up trace (VYR_STARTUP_TRACE) marks "file text on the display" once the first
       frame showing the file's text has been presented (SDL_RenderPresent returned).
  vim  `vim -u NONE FILE` in a pseudo-terminal of 160x50; the text is on screen when the file's
       first line has been written to the terminal.
Peak memory is VmHWM once the program has settled (under a third of a core for a second).
With SERVER_PATH set (a folder holding a stand-in Rust language server), vyr also runs with that
folder first on PATH, so that it sends the file's whole text to the server as it would to a real
one; its peak memory is printed beside the one without.
"""

import os
import pty
import select
import statistics
import struct
import subprocess
import sys
import termios
import threading
import time
import fcntl

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_ticks(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def wait_settled(pid, limit_s=120):
    for _ in range(limit_s):
        before = cpu_ticks(pid)
        time.sleep(1)
        if cpu_ticks(pid) - before <= TICKS // 3:
            return


def peak_kib(pid):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmHWM:"):
            return int(line.split()[1])
    return 0


def run_vyr(vyr, path, server_path=None):
    """(first frame ms, file text ms, peak KiB) of one start of `vyr FILE`."""
    start = time.time_ns()
    env = dict(os.environ, VYR_STARTUP_TRACE=str(start))
    if server_path:
        env["PATH"] = server_path + os.pathsep + env["PATH"]
    proc = subprocess.Popen([vyr, os.path.basename(path)], cwd=os.path.dirname(path), env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    marks = {}
    shown = threading.Event()

    def read_marks():
        for line in proc.stderr:
            parts = line.rstrip("\n").split(" ", 3)
            if len(parts) == 4 and parts[1] == "startup":
                marks[parts[3]] = float(parts[2])
                if parts[3] == "file text on the display":
                    shown.set()

    reader = threading.Thread(target=read_marks, daemon=True)
    reader.start()
    shown.wait(600)
    peak = 0
    if shown.is_set():
        wait_settled(proc.pid)
        peak = peak_kib(proc.pid)
    proc.kill()
    proc.wait()
    reader.join(5)
    return marks.get("first frame on the display", marks.get("first frame presented", float("nan"))), \
        marks.get("file text on the display", float("nan")), peak


def run_vim(path, marker):
    """(file text ms, peak KiB) of one start of `vim -u NONE FILE` in a terminal."""
    folder, name = os.path.split(path)
    swap = os.path.join(folder, "." + name + ".swp")
    if os.path.exists(swap):
        os.remove(swap)
    start = time.time_ns()
    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 160, 0, 0))
        os.chdir(folder)
        os.environ["TERM"] = "xterm"
        os.execvp("vim", ["vim", "-u", "NONE", name])
    seen = b""
    shown = None
    while shown is None:
        ready, _, _ = select.select([fd], [], [], 600)
        if not ready:
            break
        try:
            data = os.read(fd, 65536)
        except OSError:
            break
        if not data:
            break
        seen = (seen + data)[-8192:]
        if marker in seen:
            shown = time.time_ns()
    peak = 0
    if shown is not None:
        wait_settled(pid)
        peak = peak_kib(pid)
    os.write(fd, b"\x1b:qa!\r")
    # Drain the terminal so that vim can finish writing and quit.
    deadline = time.time() + 60
    while time.time() < deadline:
        done, _ = os.waitpid(pid, os.WNOHANG)
        if done:
            break
        ready, _, _ = select.select([fd], [], [], 0.2)
        if ready:
            try:
                os.read(fd, 65536)
            except OSError:
                pass
    else:
        os.kill(pid, 9)
        os.waitpid(pid, 0)
    os.close(fd)
    return ((shown - start) / 1e6 if shown else float("nan")), peak


def load():
    return " ".join(open("/proc/loadavg").read().split()[:3])


def main():
    vyr, runs, files = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    for path in files:
        size = os.path.getsize(path)
        with open(path, "rb") as f:
            marker = f.readline().strip()[:40].strip()
        before = load()
        vyr_frame, vyr_text, vyr_peak, vim_text, vim_peak, served_peak = [], [], [], [], [], []
        server_path = os.environ.get("SERVER_PATH")
        for run in range(runs):
            order = ["vyr", "vim"] if run % 2 == 0 else ["vim", "vyr"]
            if server_path:
                order.append("vyr+server")
            for tool in order:
                if tool == "vyr+server":
                    served_peak.append(run_vyr(vyr, path, server_path)[2])
                elif tool == "vyr":
                    frame, text, peak = run_vyr(vyr, path)
                    vyr_frame.append(frame)
                    vyr_text.append(text)
                    vyr_peak.append(peak)
                else:
                    text, peak = run_vim(path, marker)
                    vim_text.append(text)
                    vim_peak.append(peak)
            print(f"  run {run + 1}: vyr frame {vyr_frame[-1]:.0f} ms, text {vyr_text[-1]:.0f} ms, "
                  f"peak {vyr_peak[-1] / 1024:.0f} MiB; vim text {vim_text[-1]:.0f} ms, "
                  f"peak {vim_peak[-1] / 1024:.0f} MiB", flush=True)
        mib = size / 2**20
        med = statistics.median
        print(f"{os.path.basename(path)}: {mib:.0f} MiB, {runs} interleaved runs, "
              f"load {before} before, {load()} after")
        print(f"  {'':38} {'vyr':>10} {'vim -u NONE':>12} {'vyr/vim':>8}")
        print(f"  {'window drawn, ms':38} {med(vyr_frame):10.0f} {'':>12}")
        print(f"  {'first text on screen, ms':38} {med(vyr_text):10.0f} {med(vim_text):12.0f} "
              f"{med(vyr_text) / med(vim_text):8.2f}")
        print(f"  {'peak resident, MiB':38} {med(vyr_peak) / 1024:10.0f} {med(vim_peak) / 1024:12.0f} "
              f"{med(vyr_peak) / med(vim_peak):8.2f}")
        print(f"  {'peak resident / file size':38} {med(vyr_peak) / 1024 / mib:10.2f} "
              f"{med(vim_peak) / 1024 / mib:12.2f}")
        if served_peak:
            print(f"  {'peak resident, a server taking the text':38} {med(served_peak) / 1024:10.0f} MiB, "
                  f"{med(served_peak) / 1024 / mib:.2f} x the file")


if __name__ == "__main__":
    main()
