#!/usr/bin/env python3
"""Runs the two programs as a shell user would and checks the rules they keep as Unix tools:
what every stopping signal leaves behind, broken pipes, the progress text in a log, refused
command lines, the names of the JSON report and page, demos that are not regular files, colour
and the help and version texts on a full disk.

  unix_rules_check.py MORVANE MSGDUMP DEMO

DEMO is a small real demo; a large one is built from its blocks, repeated, so that a run lasts
long enough to be stopped in the middle. Prints one line for every failed check and exits 1 when
any failed.
"""

import json
import os
import pty
import re
import resource
import select
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import time

MORVANE, MSGDUMP, SMALL_DEMO = (os.path.abspath(p) for p in sys.argv[1:4])
STOP_SIGNALS = [signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGPIPE]
BIG_SIZE = 40 * 1000 * 1000
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what, flush=True)


def build_big_demo(small, path):
    """The header line of `small`, then its blocks (each a 16-byte head and its messages) over and
    over, until the file holds BIG_SIZE bytes."""
    data = open(small, "rb").read()
    header_end = data.index(b"\n") + 1
    blocks = []
    at = header_end
    while at + 16 <= len(data):
        (length,) = struct.unpack_from("<I", data, at)
        if at + 16 + length > len(data):
            break
        blocks.append(data[at:at + 16 + length])
        at += 16 + length
    body = b"".join(blocks)
    with open(path, "wb") as out:
        out.write(data[:header_end])
        written = header_end
        while written < BIG_SIZE:
            out.write(body)
            written += len(body)


def snapshot(directory):
    """Every entry of the directory, hidden ones too, with its bytes."""
    state = {}
    for name in os.listdir(directory):
        path = os.path.join(directory, name)
        if name.endswith(".dem") or not stat.S_ISREG(os.lstat(path).st_mode):
            state[name] = (os.lstat(path).st_mode, os.stat(path).st_size)
        else:
            state[name] = open(path, "rb").read()
    return state


def no_core():
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def start(argv, cwd, **kw):
    # Every stopping signal at its default action, as in a shell started from a terminal.
    def prepare():
        no_core()
        for s in STOP_SIGNALS:
            signal.signal(s, signal.SIG_DFL)
    return subprocess.Popen(argv, cwd=cwd, preexec_fn=prepare, **kw)


def wait_for(stream, marker, limit=20.0):
    """Reads `stream` until `marker` has come; returns what was read."""
    got = b""
    end = time.monotonic() + limit
    fd = stream.fileno()
    while marker not in got and time.monotonic() < end:
        ready, _, _ = select.select([fd], [], [], 0.5)
        if ready:
            chunk = os.read(fd, 65536)
            if not chunk:
                break
            got += chunk
    return got


def drain(stream):
    try:
        while os.read(stream.fileno(), 65536):
            pass
    except OSError:
        pass


def whole_lines(path):
    data = open(path, "rb").read() if os.path.exists(path) else b""
    return data == b"" or data.endswith(b"\r\n")


def signal_checks(work):
    """Each stopping signal, sent by another process in the middle of a run, leaves the directory as
    it was (an old report kept byte for byte, no new or hidden file) and ends the program by that
    signal."""
    cases = [
        # name, argv after the program, the stream that shows the progress, files there before
        ("report", [MORVANE, "big"], "stdout", ["BIG.txt"]),
        ("report, JSON and page", [MORVANE, "big", "--json", "--html"], "stdout",
         ["BIG.txt", "BIG.json", "BIG.html"]),
        ("JSON on standard output", [MORVANE, "big", "--json=-"], "stderr", ["BIG.txt"]),
        ("report to -o", [MORVANE, "big", "-o", "named.txt", "--json"], "stdout",
         ["named.txt", "named.json"]),
    ]
    for s in STOP_SIGNALS:
        for name, argv, progress, old in cases:
            for marker in (b"%", b"50%"):
                what = f"morvane {name}, {s.name} after {marker.decode()!r}"
                d, before, seen, rc = stopped_run(work, argv, old, progress, marker, s)
                check(marker in seen, f"{what}: no progress {marker!r} seen")
                check(rc == -s, f"{what}: status {rc}, not ended by the signal")
                after = snapshot(d)
                check(after == before, f"{what}: directory changed: {sorted(set(after) ^ set(before))}"
                      f" or contents of {[k for k in before if after.get(k) != before[k]]}")

    # A run waiting for more of a pipe stops at once as well.
    with open(os.path.join(work, "big.dem"), "rb") as big:
        start_of_big = big.read(200000)  # a few chunks: the byte count shows once they are read
    for s in STOP_SIGNALS:
        d = tempfile.mkdtemp(dir=work)
        p = start([MORVANE, "-", "-o", "pipe.txt"], d, stdin=subprocess.PIPE,
                  stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        p.stdin.write(start_of_big)
        p.stdin.flush()
        seen = wait_for(p.stdout, b"bytes")
        check(b"bytes" in seen, f"morvane waiting on a pipe, {s.name}: no byte count shown")
        p.send_signal(s)
        try:
            rc = p.wait(timeout=10)
        except subprocess.TimeoutExpired:
            p.kill()
            rc = p.wait()
        p.stdin.close()
        check(rc == -s, f"morvane waiting on a pipe, {s.name}: status {rc}")
        check(os.listdir(d) == [], f"morvane waiting on a pipe, {s.name}: left {os.listdir(d)}")

    # msgdump's dump keeps whole lines.
    for s in STOP_SIGNALS:
        for marker in (b"%", b"30%"):
            what = f"msgdump, {s.name} after {marker.decode()!r}"
            d, _, seen, rc = stopped_run(work, [MSGDUMP, "big", "all"], [], "stdout", marker, s)
            check(marker in seen, f"{what}: no progress seen")
            check(rc == -s, f"{what}: status {rc}")
            check(sorted(os.listdir(d)) == ["big.dem", "big.txt"], f"{what}: left {os.listdir(d)}")
            check(whole_lines(os.path.join(d, "big.txt")), f"{what}: the dump ends inside a line")


def stopped_run(work, argv, old, progress, marker, s):
    """Runs argv in a new directory beside the big demo and the older files `old`, and sends s once
    the progress stream has shown `marker`. A run that ended well before the signal came (a busy
    machine) is tried again, a few times. Returns the directory, what it held before, what the
    progress showed and the status."""
    for attempt in range(5):
        d = tempfile.mkdtemp(dir=work)
        os.symlink(os.path.join(work, "big.dem"), os.path.join(d, "big.dem"))
        for f in old:
            open(os.path.join(d, f), "wb").write(b"old " + f.encode() + b"\r\n")
        before = snapshot(d)
        p = start(argv, d, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        seen = wait_for(getattr(p, progress), marker)
        p.send_signal(s)
        drain(p.stdout)
        drain(p.stderr)
        rc = p.wait()
        if rc != 0:
            return d, before, seen, rc
    return d, before, seen, rc


def sh(command, cwd, env=None):
    """Runs a bash command line; returns (status, stdout, stderr)."""
    full = dict(os.environ, MORVANE=MORVANE, MSGDUMP=MSGDUMP)
    full.update(env or {})
    try:
        p = subprocess.run(["bash", "-c", command], cwd=cwd, env=full, capture_output=True,
                           preexec_fn=no_core, stdin=subprocess.DEVNULL, timeout=60)
    except subprocess.TimeoutExpired:
        return "hangs", b"hangs", b"hangs"
    return p.returncode, p.stdout, p.stderr


def pipe_checks(work):
    d = tempfile.mkdtemp(dir=work)
    os.symlink(os.path.join(work, "big.dem"), os.path.join(d, "big.dem"))
    rc, out, _ = sh('"$MORVANE" big -q -o ref.txt --json=ref.json', d)
    check(rc == 0, "morvane big -o ref.txt failed")
    ref = open(os.path.join(d, "ref.txt"), "rb").read()
    ref_json = open(os.path.join(d, "ref.json"), "rb").read()
    for reader in ("head -c1", "true", "head -1"):
        for f in ("BIG.txt", "BIG.json"):
            if os.path.exists(os.path.join(d, f)):
                os.unlink(os.path.join(d, f))
        rc, out, _ = sh(f'"$MORVANE" big --json | {reader}; echo " ${{PIPESTATUS[0]}}"', d)
        what = f"morvane big --json | {reader}"
        check(out.split()[-1] == b"0", f"{what}: status {out.split()[-1]!r}")
        check(os.path.exists(os.path.join(d, "BIG.txt")) and
              open(os.path.join(d, "BIG.txt"), "rb").read() == ref, f"{what}: report not written whole")
        check(os.path.exists(os.path.join(d, "BIG.json")) and
              open(os.path.join(d, "BIG.json"), "rb").read() == ref_json, f"{what}: JSON not written whole")
    for args in ("-o -", "--json=-", "--html=-", "-o - --json"):
        e = tempfile.mkdtemp(dir=work)
        os.symlink(os.path.join(work, "big.dem"), os.path.join(e, "big.dem"))
        rc, out, err = sh(f'"$MORVANE" big {args} | head -c1 >/dev/null; echo " ${{PIPESTATUS[0]}}"', e)
        what = f"morvane big {args} | head -c1"
        check(out.split()[-1] == b"141", f"{what}: status {out.split()[-1]!r}, not SIGPIPE")
        check(os.listdir(e) == ["big.dem"], f"{what}: left {os.listdir(e)}")
    e = tempfile.mkdtemp(dir=work)
    os.symlink(os.path.join(work, "big.dem"), os.path.join(e, "big.dem"))
    rc, out, _ = sh('"$MSGDUMP" big all -o - | head -c1 >/dev/null; echo " ${PIPESTATUS[0]}"', e)
    check(out.split()[-1] in (b"141",), f"msgdump big all -o - | head -c1: status {out.split()[-1]!r}")
    rc, out, _ = sh('"$MSGDUMP" big 7 8 | head -c1 >/dev/null; echo " ${PIPESTATUS[0]}"', e)
    check(out.split()[-1] == b"0", f"msgdump big 7 8 | head -c1: status {out.split()[-1]!r}")
    check(whole_lines(os.path.join(e, "big.txt")), "msgdump big 7 8 | head -c1: dump not whole")


def progress_texts(data, unit):
    texts = [t for t in data.split(b"\r") if t]
    return texts, all(t.endswith(unit + b"  ") for t in texts)


def log_checks(work):
    d = tempfile.mkdtemp(dir=work)
    os.symlink(os.path.join(work, "big.dem"), os.path.join(d, "big.dem"))
    for program, argv in (("morvane", '"$MORVANE" big'), ("msgdump", '"$MSGDUMP" big 7 8')):
        rc, out, err = sh(f"{argv} > log; echo $?", d)
        log = open(os.path.join(d, "log"), "rb").read()
        texts, shaped = progress_texts(log, b"%")
        check(out.strip() == b"0", f"{program} big > log: status {out!r}")
        check(len(log) < 1200, f"{program} big > log: {len(log)} bytes of progress")
        check(shaped and len(texts) == len(set(texts)) == 101,
              f"{program} big > log: texts {texts[:5]}... ({len(texts)}, {len(set(texts))} distinct)")
    # A demo of unknown size shows its byte count, each figure once.
    rc, out, err = sh('cat big.dem | "$MORVANE" - -o piped.txt > log; echo $?', d)
    log = open(os.path.join(d, "log"), "rb").read()
    texts, shaped = progress_texts(log, b"bytes")
    check(out.strip() == b"0" and shaped and len(texts) == len(set(texts)) and len(texts) > 1,
          f"cat big.dem | morvane - -o piped.txt > log: {log[:80]!r}")


def refusal_checks(work):
    d = tempfile.mkdtemp(dir=work)
    demo = os.path.join(d, "duel1.dem")
    open(demo, "wb").write(open(SMALL_DEMO, "rb").read())
    os.symlink("duel1.dem", os.path.join(d, "link.txt"))
    os.mkfifo(os.path.join(d, "fifo"))
    cases = [
        # command line, a word the message must hold
        ('"$MORVANE" duel1 --jsno', b"--jsno"),
        ('"$MORVANE" duel1 --JSON', b"--JSON"),
        ('"$MORVANE" --frobnicate duel1', b"--frobnicate"),
        ('"$MORVANE" duel1 --json -o r.json', b"r.json"),
        ('"$MORVANE" duel1 --json=x.out --html=x.out', b"x.out"),
        ('"$MORVANE" duel1 --json=./x.out --html=x.out', b"x.out"),
        ('"$MORVANE" duel1 -o DUEL1.txt --json=./DUEL1.txt', b"DUEL1.txt"),
        ('"$MORVANE" duel1 --json=duel1.dem', b"duel1.dem"),
        ('"$MORVANE" duel1 -o duel1.dem', b"duel1.dem"),
        ('"$MORVANE" duel1 -o link.txt', b"link.txt"),
        ('"$MORVANE" duel1 --json=- --html=-', b"standard output"),
        ('"$MORVANE" duel1 -o - --json=-', b"standard output"),
        ('"$MORVANE" duel1 -o /dev/null --json', b"/dev/null"),
        ('"$MORVANE" duel1 -o /dev/null --html', b"/dev/null"),
        ('"$MORVANE" duel1 -o fifo --json', b"fifo"),
        ('"$MORVANE" duel1 --output=/dev/stdout /J', b"/dev/stdout"),
        ('"$MORVANE" - --json < duel1.dem', b"json"),
        ('"$MORVANE" - - < duel1.dem', b"-"),
        ('"$MSGDUMP" duel1 --jsno', b"--jsno"),
        ('"$MSGDUMP" --jsno duel1', b"--jsno"),
        ('"$MSGDUMP" --frobnicate', b"--frobnicate"),
        ('"$MSGDUMP" --JSON duel1 7', b"--JSON"),
    ]
    before = snapshot(d)
    for command, named in cases:
        rc, out, err = sh(command, d)
        check(rc == 2, f"{command}: status {rc}, not 2")
        check(named in err, f"{command}: message {err!r} does not name {named!r}")
        check(snapshot(d) == before, f"{command}: changed the directory: {sorted(os.listdir(d))}")
    # Accepted: the dump's --json and an option-looking demo after --.
    rc, _, err = sh('"$MSGDUMP" -q duel1 7 --json && test -s duel1.jsonl', d)
    check(rc == 0, f"msgdump -q duel1 7 --json: status {rc} {err!r}")


def sidecar_checks(work):
    d = tempfile.mkdtemp(dir=work)
    open(os.path.join(d, "match2.dem"), "wb").write(open(SMALL_DEMO, "rb").read())
    open(os.path.join(d, "match2.txt"), "wb").write(b"older\r\n")
    rc, _, err = sh('"$MORVANE" -q match2 --json --html', d)
    check(rc == 0, f"morvane match2 --json --html: status {rc} {err!r}")
    check(sorted(os.listdir(d)) == ["match2.dem", "match2.html", "match2.json", "match2.txt"],
          f"morvane match2 beside match2.txt wrote {sorted(os.listdir(d))}")
    check(open(os.path.join(d, "match2.txt"), "rb").read() != b"older\r\n",
          "morvane match2 did not replace match2.txt")


def demo_identity_left_out(report):
    """The JSON report without the demo's name, path and file time."""
    document = json.loads(report)
    for key in ("file", "name", "modified"):
        document["demo"].pop(key, None)
    return json.dumps(document, sort_keys=True).encode()


def any_file_checks(work):
    d = tempfile.mkdtemp(dir=work)
    open(os.path.join(d, "duel1.dem"), "wb").write(open(SMALL_DEMO, "rb").read())
    rc, _, _ = sh('"$MORVANE" -q duel1 --json && "$MSGDUMP" -q duel1 all -o dump.ref', d)
    ref = open(os.path.join(d, "DUEL1.txt"), "rb").read()
    ref_json = open(os.path.join(d, "DUEL1.json"), "rb").read()
    dump = open(os.path.join(d, "dump.ref"), "rb").read()
    cases = [
        ('mkfifo f && (cat duel1.dem > f &) && "$MORVANE" -q f -o out.txt', "out.txt", ref),
        ('mkfifo g && (cat duel1.dem > g &) && "$MORVANE" -q g -o out.txt --json', "out.json", ref_json),
        ('"$MORVANE" -q /dev/stdin -o out.txt < duel1.dem', "out.txt", ref),
        ('cat duel1.dem | "$MORVANE" -q /dev/stdin -o out.txt', "out.txt", ref),
        ('"$MORVANE" -q <(cat duel1.dem) -o out.txt', "out.txt", ref),
        ('cat duel1.dem | "$MORVANE" -q - > out.txt', "out.txt", ref),
        ('cat duel1.dem | "$MORVANE" - -o out.txt --json=out.json >/dev/null', "out.json", ref_json),
        ('"$MORVANE" -q - -o out.txt < duel1.dem', "out.txt", ref),
        ('cat duel1.dem | "$MSGDUMP" -q - all -o out.txt', "out.txt", dump),
        ('"$MSGDUMP" -q <(cat duel1.dem) all -o out.txt', "out.txt", dump),
        ('mkfifo h && (cat duel1.dem > h &) && "$MSGDUMP" -q h all -o out.txt', "out.txt", dump),
    ]
    for command, name, expected in cases:
        for f in ("out.txt", "out.json", "f", "g", "h"):
            if os.path.lexists(os.path.join(d, f)):
                os.unlink(os.path.join(d, f))
        rc, out, err = sh(command, d)
        got = open(os.path.join(d, name), "rb").read() if os.path.exists(os.path.join(d, name)) else None
        if got is not None and name.endswith(".json"):
            # The JSON report names the demo as it was given, and only a file on disk has a time.
            got = demo_identity_left_out(got)
            expected = demo_identity_left_out(expected)
        check(rc == 0 and got == expected, f"{command}: status {rc} {err[:200]!r}, "
              f"{'no file' if got is None else 'other bytes'}" if got != expected else f"{command}: status {rc}")


def on_terminal(argv, cwd, env):
    """Runs argv with a pseudo-terminal as standard output and error; returns what it showed."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(cwd)
        os.execve(argv[0], argv, env)
    shown = b""
    while True:
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            break
        if not chunk:
            break
        shown += chunk
    os.waitpid(pid, 0)
    return shown


def colour_checks(work):
    d = tempfile.mkdtemp(dir=work)
    base = {k: v for k, v in os.environ.items() if k not in ("NO_COLOR", "TERM")}
    # morvane's message for a missing demo is its one coloured text.
    for program in (MORVANE,):
        name = os.path.basename(program)
        for env, coloured in (({"TERM": "xterm"}, True), ({"TERM": "dumb"}, False), ({}, False),
                              ({"TERM": "xterm", "NO_COLOR": "1"}, False),
                              ({"TERM": "xterm", "NO_COLOR": ""}, True)):
            shown = on_terminal([program, "nosuchdemo"], d, dict(base, **env))
            check(b"does not exist" in shown, f"{name} nosuchdemo on a terminal, {env}: {shown!r}")
            escape = b"\x1b[" in shown
            check(escape == coloured, f"{name} nosuchdemo on a terminal, {env}: colour {escape}")
        for env in ({"TERM": "xterm"}, {"TERM": "xterm-256color"}):
            p = subprocess.run([program, "nosuchdemo"], cwd=d, env=dict(base, **env),
                               capture_output=True)
            check(b"\x1b" not in p.stdout + p.stderr and b"does not exist" in p.stdout + p.stderr,
                  f"{name} nosuchdemo into a pipe, {env}: {p.stdout + p.stderr!r}")


def full_disk_checks(work):
    for program in (MORVANE, MSGDUMP):
        for option in ("--version", "--help", "-h"):
            with open("/dev/full", "wb") as full:
                p = subprocess.run([program, option], stdout=full, stderr=subprocess.PIPE)
            what = f"{os.path.basename(program)} {option} >/dev/full"
            check(p.returncode == 1, f"{what}: status {p.returncode}")
            check(b"write" in p.stderr and b"\n" in p.stderr, f"{what}: message {p.stderr!r}")


def main():
    with tempfile.TemporaryDirectory() as work:
        build_big_demo(SMALL_DEMO, os.path.join(work, "big.dem"))
        os.chmod(os.path.join(work, "big.dem"), stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
        for group in (signal_checks, pipe_checks, log_checks, refusal_checks, sidecar_checks,
                      any_file_checks, colour_checks, full_disk_checks):
            if len(sys.argv) <= 4 or group.__name__ in sys.argv[4:]:
                group(work)
    if failures:
        print(f"{len(failures)} checks failed")
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
