"""An X server that is slow to answer: it takes a free display :N as an X server does (its
lock file, and the abstract and the file socket that Xlib looks for), and holds every
connection it accepts, for ever or for a while before it passes it on to a real server.

usage: slow_x_server.py never
       slow_x_server.py SECONDS REAL_N

Writes "ready N" on standard output once it listens; runs until it is killed (SIGTERM), and
then gives the display back.
"""
import os
import signal
import socket
import sys
import threading
import time

FIRST_DISPLAY = 170


def relay(a, b):
    try:
        while True:
            data = a.recv(65536)
            if not data:
                break
            b.sendall(data)
    except OSError:
        pass
    finally:
        for s in (a, b):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def serve(client, delay, real):
    if real is None:
        return  # held, never answered: the socket stays open until the server ends
    time.sleep(delay)
    upstream = socket.socket(socket.AF_UNIX)
    upstream.connect(real)
    threading.Thread(target=relay, args=(client, upstream), daemon=True).start()
    threading.Thread(target=relay, args=(upstream, client), daemon=True).start()


# Display n's lock file, made as an X server makes it; False when another has it.
def lock(n):
    try:
        fd = os.open(f"/tmp/.X{n}-lock", os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
    except FileExistsError:
        return False
    os.write(fd, f"{os.getpid():10d}\n".encode())
    os.close(fd)
    return True


# The first free display from FIRST_DISPLAY on, its lock taken: (n, listening sockets).
def take_display():
    os.makedirs("/tmp/.X11-unix", exist_ok=True)
    for n in range(FIRST_DISPLAY, 1000):
        if not lock(n):
            continue
        path = f"/tmp/.X11-unix/X{n}"
        abstract = socket.socket(socket.AF_UNIX)
        try:
            abstract.bind("\0" + path)
        except OSError:
            abstract.close()
            os.remove(f"/tmp/.X{n}-lock")
            continue
        if os.path.exists(path):
            os.remove(path)  # left by a server that was killed
        named = socket.socket(socket.AF_UNIX)
        named.bind(path)
        return n, [abstract, named]
    sys.exit("no free display")


def accept_on(server, delay, real):
    server.listen(8)
    held = []  # a connection never answered stays open
    while True:
        client, _ = server.accept()
        held.append(client)
        threading.Thread(target=serve, args=(client, delay, real), daemon=True).start()


def main():
    never = sys.argv[1] == "never"
    delay = 0 if never else float(sys.argv[1])
    real = None if never else f"/tmp/.X11-unix/X{sys.argv[2]}"
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    n, servers = take_display()
    try:
        for server in servers:
            threading.Thread(target=accept_on, args=(server, delay, real), daemon=True).start()
        print(f"ready {n}", flush=True)
        while True:
            time.sleep(3600)
    finally:
        os.remove(f"/tmp/.X11-unix/X{n}")
        os.remove(f"/tmp/.X{n}-lock")


if __name__ == "__main__":
    main()
