"""A language server that answers "initialize" and reads everything else without a word: with
it on PATH as the Rust server, vyr sends a large file's whole text as it would to a real one,
and the benchmark sees what sending costs vyr (the server's own memory is not counted)."""

import json
import sys

stdin, stdout = sys.stdin.buffer, sys.stdout.buffer


def read_message():
    length = None
    while True:
        line = stdin.readline()
        if not line:
            return None
        line = line.strip()
        if not line:
            break
        name, _, value = line.partition(b":")
        if name.lower() == b"content-length":
            length = int(value)
    head, remaining = b"", length
    while remaining > 0:
        piece = stdin.read(min(remaining, 1 << 20))
        if not piece:
            return None
        remaining -= len(piece)
        head += piece[: max(0, 4096 - len(head))]  # the start only: the text is read and dropped
    return head


while True:
    body = read_message()
    if body is None:
        break
    if b'"method":"initialize"' in body:
        request = json.loads(body)
        answer = json.dumps({"jsonrpc": "2.0", "id": request["id"], "result": {"capabilities": {}}}).encode()
        stdout.write(b"Content-Length: %d\r\n\r\n%s" % (len(answer), answer))
        stdout.flush()
