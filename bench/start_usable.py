#!/usr/bin/python3
"""How long the desktop program takes to be usable when the service host accepts and never answers, measured as a
screen reader sees it: from the start of the process until the dish table ("Gerechten") is on the screen with no
other window of the program (a busy window, a message) over it.

    bench/start_usable.py MANDOLO DEPLOYZ [RUNS]

Runs the program on a virtual display of its own (Xvfb) with the accessibility bus of its own session; needs Debian's
xvfb, dbus-x11, at-spi2-core and python3-pyatspi. Prints the time of each run and the median."""
import os, shutil, socket, statistics, subprocess, sys, tempfile, threading, time

mandolo, deployz = sys.argv[1], sys.argv[2]
runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5

# A host that accepts every connection and never answers.
silent = socket.socket()
silent.bind(("127.0.0.1", 0))
silent.listen(16)
held = []
threading.Thread(target=lambda: [held.append(silent.accept()) for _ in iter(int, 1)], daemon=True).start()
service = f"http://127.0.0.1:{silent.getsockname()[1]}/"

work = tempfile.mkdtemp(prefix="mandolo-usable-")
display = ":%d" % (90 + os.getpid() % 100)
xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1366x768x24", "-nolisten", "tcp"],
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
env = dict(os.environ, DISPLAY=display, HOME=work, XDG_RUNTIME_DIR=work, XDG_CONFIG_HOME=work + "/config",
           XDG_DATA_HOME=work + "/data", MANDOLO_SERVICE=service, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
           QT_QPA_PLATFORM="xcb", NO_AT_BRIDGE="0")
out = subprocess.run(["dbus-launch", "--sh-syntax"], env=env, capture_output=True, text=True).stdout
for line in out.splitlines():
    if "=" in line and line.startswith("DBUS_SESSION_BUS"):
        key, value = line.split("=", 1)
        env[key] = value.rstrip(";").strip("'")
os.environ.update({k: env[k] for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")})
bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
time.sleep(1)
import pyatspi  # after the session's bus is known


def usable(app):
    """The dish table shows and no other window of the program is open over the main window."""
    frames = [app.getChildAtIndex(i) for i in range(app.childCount)]
    shown = [f for f in frames if f and f.getState().contains(pyatspi.STATE_SHOWING)]
    if len(shown) != 1:
        return False
    found = pyatspi.findDescendant(shown[0], lambda a: a.name == "Gerechten" and a.getRole() == pyatspi.ROLE_TABLE)
    return bool(found) and found.getState().contains(pyatspi.STATE_SHOWING)


times = []
try:
    for run in range(runs):
        prog = os.path.join(work, "prog%d" % run)
        os.makedirs(prog + "/Data")
        for name in ("Kookboek.brx", "Cat.txt"):
            shutil.copy(os.path.join(deployz, name), prog + "/Data/")
        start = time.monotonic()
        proc = subprocess.Popen([mandolo, "--xpath", prog], env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        took = None
        while time.monotonic() - start < 30 and took is None:
            for app in pyatspi.Registry.getDesktop(0):
                try:
                    if app and app.name.lower().startswith("mandolo") and usable(app):
                        took = time.monotonic() - start
                except Exception:
                    pass
            time.sleep(0.02)
        proc.terminate()
        proc.wait(timeout=10)
        times.append(took)
        print("run %d: %s" % (run + 1, "%.2f s" % took if took is not None else "not usable within 30 s"))
finally:
    bus.terminate()
    xvfb.terminate()
    subprocess.run(["pkill", "-f", "dbus-daemon.*" + work], check=False)
    shutil.rmtree(work, ignore_errors=True)
done = [t for t in times if t is not None]
print("median %.2f s over %d runs" % (statistics.median(done), len(done)) if done else "never usable")
