"""Drives the real vorlane under a private X server, D-Bus session, AT-SPI
registry and PulseAudio null sink, all started here and stopped by their ids.

Keys go in through xdotool as a person would type them; what the dialog shows
(a button's enabled state, a label, a message box) is read back through the
accessibility tree, the way a screen reader sees it.
"""

import os
import shutil
import signal
import subprocess
import tempfile
import time

SKIP = 77


class Skip(Exception):
    """This machine cannot run the suite."""


class Failure(Exception):
    """A check failed."""


def wait_for(what, predicate, timeout=10.0, interval=0.05):
    """Polls predicate until it returns something true; that value, or Failure."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


def _children_of(pid):
    """The ids of a process's children, from /proc."""
    children = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="ascii", errors="replace") as stat:
                # The name in brackets may hold spaces; the parent id follows it.
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid:
            children.append(int(entry))
    return children


def stop_process(process, timeout=5.0):
    """Ends one process we started, and its own children, each by its id."""
    if process is None or process.poll() is not None:
        return
    # The AT-SPI launcher runs the accessibility bus as its child. Children
    # go first, so that their parent is still there to collect them.
    descendants = []
    pending = [process.pid]
    while pending:
        for child in _children_of(pending.pop()):
            descendants.append(child)
            pending.append(child)
    for pid in reversed(descendants):
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    process.terminate()
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class Desktop:
    """The servers one run of the suite shares, in a private temp folder. The
    X server and the sound server come from tests/support/desktop.sh, which
    runs this suite (DISPLAY and PULSE_SERVER); the session bus and AT-SPI,
    which only this suite needs, are started here."""

    def __init__(self, output_dir):
        self.output_dir = output_dir
        self.work = tempfile.mkdtemp(prefix="vorlane-e2e.")
        self.run_dir = os.path.join(self.work, "run")
        self.home = os.path.join(self.work, "home")
        os.mkdir(self.run_dir, 0o700)
        os.mkdir(self.home, 0o700)
        self.env = {k: v for k, v in os.environ.items() if k != "WAYLAND_DISPLAY"}
        self.env.update(HOME=self.home, XDG_RUNTIME_DIR=self.run_dir)
        self.processes = []
        self.logs = []

    # --- servers

    def _log(self, name):
        path = os.path.join(self.work, name + ".log")
        self.logs.append(path)
        return open(path, "wb")

    def _spawn(self, name, argv, **kwargs):
        with self._log(name) as log:
            process = subprocess.Popen(argv, env=kwargs.pop("env", self.env),
                                       stdout=kwargs.pop("stdout", log),
                                       stderr=log, stdin=subprocess.DEVNULL, **kwargs)
        self.processes.append(process)
        return process

    def start(self):
        for name in ("DISPLAY", "PULSE_SERVER", "VORLANE_WINDOW_TITLE"):
            if not self.env.get(name):
                raise Skip(f"no {name}: run this through tests/support/desktop.sh")
        for tool in ("xdotool", "import", "dbus-daemon", "dbus-send"):
            if shutil.which(tool) is None:
                raise Skip(f"{tool} is not installed (scripts/setup.sh installs it)")
        for tool in ("at-spi-bus-launcher", "at-spi2-registryd"):
            if not os.access(f"/usr/libexec/{tool}", os.X_OK):
                raise Skip(f"{tool} is not installed (package at-spi2-core)")
        self._start_session_bus()
        self._start_accessibility()

    def _start_session_bus(self):
        address = "unix:path=" + os.path.join(self.run_dir, "bus")
        self._spawn("dbus", ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                             "--address=" + address])
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        try:
            wait_for("the session bus", lambda: self._run_quietly(
                ["dbus-send", "--session", "--dest=org.freedesktop.DBus", "--type=method_call",
                 "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"]), timeout=10)
        except Failure:
            raise Skip("dbus-daemon did not start: " + self._tail("dbus")) from None

    def _start_accessibility(self):
        # The launcher owns org.a11y.Bus on the session bus and runs the
        # accessibility bus; the registry is started here, so it is ours.
        self._spawn("at-spi-bus-launcher", ["/usr/libexec/at-spi-bus-launcher",
                                            "--launch-immediately"])

        def bus_address():
            out = self._output(["dbus-send", "--session", "--print-reply=literal",
                                "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"])
            return out.strip() if out and out.strip().startswith("unix:") else None

        try:
            address = wait_for("the accessibility bus", bus_address, timeout=10)
        except Failure:
            raise Skip("at-spi-bus-launcher did not start: " + self._tail("at-spi-bus-launcher"))
        # Only the registry and this process get the address: the program
        # must ask for it on the session bus. Qt 6.4 handed AT_SPI_BUS_ADDRESS
        # connects to the bus while it starts but never registers with the
        # registry, so it would not be in the tree.
        self._spawn("at-spi2-registryd", ["/usr/libexec/at-spi2-registryd"],
                    env=dict(self.env, AT_SPI_BUS_ADDRESS=address))
        try:
            wait_for("the AT-SPI registry", lambda: self._run_quietly(
                ["dbus-send", f"--bus={address}", "--print-reply", "--dest=org.a11y.atspi.Registry",
                 "/org/a11y/atspi/accessible/root", "org.freedesktop.DBus.Peer.Ping"]), timeout=10)
        except Failure:
            raise Skip("at-spi2-registryd did not start: " + self._tail("at-spi2-registryd"))
        # This process reads the tree through the same buses.
        for name in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS"):
            os.environ[name] = self.env[name]
        os.environ["AT_SPI_BUS_ADDRESS"] = address
        try:
            import pyatspi  # noqa: F401  (needs the buses above)
        except ImportError:
            raise Skip("pyatspi is not installed (package python3-pyatspi)") from None

    def stop(self):
        for process in reversed(self.processes):
            stop_process(process)
        self.processes.clear()
        shutil.rmtree(self.work, ignore_errors=True)

    # --- helpers

    def _run_quietly(self, argv):
        return subprocess.run(argv, env=self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=10).returncode == 0

    def _output(self, argv):
        result = subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=10)
        return result.stdout if result.returncode == 0 else None

    def _tail(self, name, lines=3):
        try:
            with open(os.path.join(self.work, name + ".log"), errors="replace") as log:
                return " / ".join(log.read().splitlines()[-lines:])
        except OSError:
            return "(no log)"

    def xdotool(self, *args, timeout=10):
        result = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                                timeout=timeout)
        if result.returncode != 0:
            raise Failure(f"xdotool {' '.join(args)} failed: {result.stderr.strip()}")
        return result.stdout

    def windows_named(self, title):
        """Visible X windows whose whole title is `title`."""
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                                 "^" + title + "$"], env=self.env, capture_output=True, text=True,
                                timeout=10)
        return result.stdout.split()

    def screenshot(self, name):
        path = os.path.join(self.output_dir, name + ".png")
        subprocess.run(["import", "-window", "root", path], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20)
        return path


def find_application(pid):
    """The accessible application of the process `pid`; None until it shows."""
    import pyatspi

    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:  # an application that has just gone away
            continue
    return None


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def showing_windows(app):
    """The application's top-level windows that show, fresh from the registry."""
    import pyatspi

    app.clearCache()
    return [w for w in app if w is not None and w.getState().contains(pyatspi.STATE_SHOWING)]


def button_enabled(app, main_title, text):
    """Whether the push button `text` (without its mnemonic mark) of the main
    dialog is enabled; None while the dialog or the button does not show."""
    import pyatspi

    for window in showing_windows(app):
        if window.name != main_title:
            continue
        for node in descendants(window):
            if node.getRoleName() == "push button" and node.name.replace("&", "") == text:
                return node.getState().contains(pyatspi.STATE_ENABLED)
    return None


def showing_message_box(app, main_title):
    """(caption, text) of the message box `app` shows; None when it shows none."""
    for window in showing_windows(app):
        if window.getRoleName() in ("alert", "dialog") and window.name != main_title:
            labels = [n.name for n in descendants(window)
                      if n.getRoleName() == "label" and n.name]
            if labels:
                return window.name, "\n".join(labels)
    return None


class Program:
    """One running vorlane, its main dialog and its accessibility tree."""

    TITLE = os.environ.get("VORLANE_WINDOW_TITLE", "")  # from the dialog's form

    def __init__(self, desktop, binary, log_path, arguments=()):
        self.desktop = desktop
        # Settings of its own (the channel chosen, the file dialog's), so that
        # what one program remembers never reaches the next one.
        config = tempfile.mkdtemp(prefix="config-", dir=desktop.home)
        env = dict(desktop.env, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   XDG_CONFIG_HOME=config)
        self.log_path = log_path
        with open(log_path, "wb") as log:
            # Started in its private home, where the file dialog first looks.
            self.process = subprocess.Popen([binary, *arguments], env=env, cwd=desktop.home,
                                            stdout=log, stderr=log, stdin=subprocess.DEVNULL)
        self.window = wait_for(f"the {self.TITLE} dialog",
                               lambda: self._alive() and desktop.windows_named(self.TITLE))[0]
        self.app = wait_for("the program in the accessibility tree",
                            lambda: find_application(self.process.pid))

    def _alive(self):
        if self.process.poll() is not None:
            raise Failure(f"the program ended with status {self.process.returncode}")
        return True

    def stop(self):
        stop_process(self.process)

    # --- keys

    def press(self, key):
        """Sends a key to the main dialog, focusing it first as a window
        manager would, then gives the program a moment to act on it."""
        self._alive()
        self.desktop.xdotool("windowfocus", "--sync", self.window, "key", key)
        time.sleep(0.25)

    def type_key(self, key):
        """Sends a key to whatever window has the keyboard now, such as the
        open list of the channel chooser, which a focus on the dialog would
        close."""
        self._alive()
        self.desktop.xdotool("key", key)
        time.sleep(0.1)

    # --- the accessibility tree

    def _windows(self):
        """The program's top-level windows, fresh from the registry."""
        return showing_windows(self.app)

    def _main(self):
        for window in self._windows():
            if window.name == self.TITLE:
                return window
        raise Failure("the main dialog is not in the accessibility tree")

    @staticmethod
    def _descendants(node):
        return descendants(node)

    def controls(self):
        """{role name: [accessible, ...]} of the main dialog. A walk that meets
        an object the program has just removed (the chooser's lines are made
        anew at each Load) is walked again."""
        from gi.repository import GLib

        for attempt in range(5):
            try:
                found = {}
                for node in self._descendants(self._main()):
                    found.setdefault(node.getRoleName(), []).append(node)
                return found
            except GLib.GError:
                if attempt == 4:
                    raise
                time.sleep(0.1)

    def buttons(self):
        """{text without the mnemonic mark: enabled} for every push button."""
        import pyatspi

        return {b.name.replace("&", ""): b.getState().contains(pyatspi.STATE_ENABLED)
                for b in self.controls().get("push button", [])}

    def file_name(self):
        """The text of the label that shows the chosen file's bare name."""
        labels = [label.name for label in self.controls().get("label", [])]
        others = [text for text in labels
                  if text.replace("&", "") not in ("File Name :", "Channel :", "Time")]
        if len(others) != 1:
            raise Failure(f"expected one file-name label beside 'File Name :', found {labels}")
        return others[0]

    def channel(self):
        """The line the channel chooser shows: "4: Flute, 312 notes, Melody"."""
        choosers = self.controls().get("combo box", [])
        if len(choosers) != 1:
            raise Failure(f"expected one channel chooser, found {len(choosers)}")
        return choosers[0].name

    def progress(self):
        bars = self.controls().get("progress bar", [])
        if len(bars) != 1:
            raise Failure(f"expected one progress bar, found {len(bars)}")
        value = bars[0].queryValue()
        return value.currentValue, value.maximumValue

    def message_box(self, timeout=10.0):
        """(caption, text) of the message box that is showing; waits for one."""

        self._alive()
        return wait_for("a message box", lambda: showing_message_box(self.app, self.TITLE),
                        timeout)

    def no_message_box(self):
        for window in self._windows():
            if window.name != self.TITLE:
                raise Failure(f"unexpected window {window.getRoleName()} '{window.name}'")

    def close_message_box(self, caption):
        """Enter on the box's default button, OK; waits until it has gone."""
        window = wait_for(f"the '{caption}' window", lambda: self.desktop.windows_named(caption))[0]
        self.desktop.xdotool("windowfocus", "--sync", window, "key", "Return")
        wait_for(f"the '{caption}' box to close", lambda: not self.desktop.windows_named(caption))

    def _file_dialog(self):
        """(name field, folder shown) of the file dialog, once it is showing
        and its name field has the focus; None before."""
        import pyatspi

        for window in self._windows():
            if window.name != "Open":
                continue
            field = folder = None
            for node in self._descendants(window):
                role = node.getRoleName()
                if role == "combo box" and folder is None:
                    folder = node.name  # "Look in:", the first combo box
                elif (role == "text" and node.name == "File name:"
                      and node.getState().contains(pyatspi.STATE_FOCUSED)):
                    field = node
            if field is not None and folder:
                return field, folder
        return None

    def choose_file(self, path, attempts=3):
        """Alt+L, then the path typed into the file dialog's name field + Enter."""
        self.press("alt+l")
        chooser = wait_for("the file dialog", lambda: self.desktop.windows_named("Open"))[0]
        # Keys typed before the dialog has given its field the focus would be
        # lost, so the field is waited for. What it holds is read back before
        # Enter: now and then, while the path is typed, the dialog's
        # completion moves it to the path's folder and leaves only the bare
        # name in the field, which chooses the same file; rarely it is left
        # with a part of it, and then the path is typed again.
        wait_for("the focused file-name field", self._file_dialog)

        def chosen():
            field, folder = self._file_dialog() or (None, "")
            if field is None:
                return None
            text = field.queryText()
            typed = text.getText(0, text.characterCount)
            return typed if path in (typed, os.path.join(folder, typed)) else None

        for attempt in range(1, attempts + 1):
            self.desktop.xdotool("windowfocus", "--sync", chooser, "key", "ctrl+a", "BackSpace",
                                 "type", "--delay", "5", path)
            try:
                wait_for("the typed path", chosen, timeout=3)
                break
            except Failure:
                field, folder = self._file_dialog() or (None, "?")
                text = field.queryText().getText(0, -1) if field is not None else "?"
                note = f"the file dialog shows '{folder}' and '{text}' after typing '{path}'"
                if attempt == attempts:
                    raise Failure(note) from None
                print(f"     (typing again: {note})", flush=True)
        self.desktop.xdotool("windowfocus", "--sync", chooser, "key", "Return")
        wait_for("the file dialog to close", lambda: not self.desktop.windows_named("Open"))

    def cancel_file_dialog(self):
        self.press("alt+l")
        chooser = wait_for("the file dialog", lambda: self.desktop.windows_named("Open"))[0]
        wait_for("the focused file-name field", self._file_dialog)
        self.desktop.xdotool("windowfocus", "--sync", chooser, "key", "Escape")
        wait_for("the file dialog to close", lambda: not self.desktop.windows_named("Open"))

    def wait_exit(self, timeout):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program did not end within {timeout:g} s") from None


if __name__ == "__main__":
    # For the shell tests, through the AT-SPI buses of the environment:
    #   e2e_driver.py message-box PID     prints the caption and the text of the
    #                                     message box that the program PID shows
    #                                     (waiting for one up to 10 s);
    #   e2e_driver.py enabled PID BUTTON  waits up to 30 s for the button to be
    #                                     enabled (a Load is over once Play is).
    import sys

    usage = "usage: e2e_driver.py message-box PID | enabled PID BUTTON"
    if len(sys.argv) < 3 or (sys.argv[1], len(sys.argv)) not in (("message-box", 3),
                                                                 ("enabled", 4)):
        sys.exit(usage)
    title = os.environ.get("VORLANE_WINDOW_TITLE", "")
    try:
        application = wait_for("the program in the accessibility tree",
                               lambda: find_application(int(sys.argv[2])))
        if sys.argv[1] == "enabled":
            wait_for(f"{sys.argv[3]} to be enabled",
                     lambda: button_enabled(application, title, sys.argv[3]), timeout=30)
            sys.exit(0)
        caption, text = wait_for("a message box",
                                 lambda: showing_message_box(application, title))
    except Failure as failure:
        sys.exit(str(failure))
    print(caption)
    print(text)
