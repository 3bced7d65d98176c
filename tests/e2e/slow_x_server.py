"""An X server that is slow to answer: it listens where display :N would, and holds every
connection it accepts, for ever or for a while before it passes it on to a real server.

usage: slow_x_server.py N never
       slow_x_server.py N SECONDS REAL_N

Writes "ready" on standard output once it listens; runs until it is killed.
"""
import os
import socket
import sys
import threading
import time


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


def main():
    n = sys.argv[1]
    never = sys.argv[2] == "never"
    delay = 0 if never else float(sys.argv[2])
    real = None if never else f"/tmp/.X11-unix/X{sys.argv[3]}"
    path = f"/tmp/.X11-unix/X{n}"
    os.makedirs("/tmp/.X11-unix", exist_ok=True)
    if os.path.exists(path):
        os.remove(path)
    server = socket.socket(socket.AF_UNIX)
    server.bind(path)
    server.listen(8)
    print("ready", flush=True)
    held = []
    try:
        while True:
            client, _ = server.accept()
            held.append(client)
            threading.Thread(target=serve, args=(client, delay, real), daemon=True).start()
    finally:
        os.remove(path)


if __name__ == "__main__":
    main()
