#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets, fuzz/corpus/NAME/, from the
tests' fixtures: the raw responses of the HTTP tests' tables and of the test
server's canned answers, the texts of the code-word, variant and product-rule
tests, and the shapes of the buffer and capacity tests, each in its target's
input format (see the comment at the top of fuzz/NAME.cpp).

    python3 fuzz/make_seeds.py    # rewrites the corpora of the targets below

Run it again after a change to those tests; commit what it writes.
"""
import hashlib
import pathlib
import re
import struct

root = pathlib.Path(__file__).resolve().parent.parent
corpus = root / "fuzz" / "corpus"

# Values of the reader's limits (lib/internet/http/response.hpp).
max_line_length = 64 * 1024
max_head_size = 256 * 1024
max_header_count = 256

SIMPLE_ESCAPES = {"n": "\n", "r": "\r", "t": "\t", "v": "\v", "f": "\f", "a": "\a", "b": "\b",
                  "\\": "\\", "'": "'", '"': '"', "?": "?"}


def unescape(body):
    """The bytes of a C++ or JavaScript string literal's body."""
    out = bytearray()
    at = 0
    while at < len(body):
        char = body[at]
        if char != "\\":
            out += char.encode("utf-8")
            at += 1
            continue
        at += 1
        char = body[at]
        if char in SIMPLE_ESCAPES:
            out += SIMPLE_ESCAPES[char].encode()
            at += 1
        elif char == "x":
            digits = re.match(r"[0-9a-fA-F]{1,2}", body[at + 1:]).group(0)
            out.append(int(digits, 16))
            at += 1 + len(digits)
        elif char in "01234567":
            digits = re.match(r"[0-7]{1,3}", body[at:]).group(0)
            out.append(int(digits, 8))
            at += len(digits)
        else:
            raise ValueError("unknown escape \\" + char)
    return bytes(out)


def cpp_literals(path):
    """The narrow string literals of a C++ source, adjacent ones joined."""
    text = path.read_text()
    literals = []
    at = 0
    joinable = False  # the last token was a literal, so the next one joins it
    while at < len(text):
        if text.startswith("//", at):
            at = text.index("\n", at)
        elif text.startswith("/*", at):
            at = text.index("*/", at) + 2
        elif text[at] == "'":
            at = re.compile(r"'(?:[^'\\]|\\.)*'").match(text, at).end()
            joinable = False
        elif text[at] == '"':
            wide = at > 0 and (text[at - 1].isalnum() or text[at - 1] == "_")
            end = re.compile(r'"(?:[^"\\]|\\.)*"').match(text, at).end()
            if not wide:
                value = unescape(text[at + 1:end - 1])
                if joinable:
                    literals[-1] += value
                else:
                    literals.append(value)
            joinable = not wide
            at = end
        elif text[at].isspace():
            at += 1
        else:
            joinable = False
            at += 1
    return literals


def js_raw_answers(path):
    """The canned raw answers of the test server: the `raw` table's values."""
    text = path.read_text()
    table = re.search(r"const raw = \{(.*?)\n\};", text, re.S).group(1)
    return [unescape(value) for value in re.findall(r"'[^']+':\s*'((?:[^'\\]|\\.)*)'", table)]


CHUNKED_HEAD = b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
STATUS_200 = b"HTTP/1.1 200 OK\r\n"


def as_response(literal):
    """A test literal as the whole response it stands for, or None."""
    if re.match(rb"(\r?\n)*(HTTP|http)/", literal):
        return literal
    if re.match(rb"[0-9a-fA-F]+[;\r]", literal) and b"\r\n" in literal:
        return CHUNKED_HEAD + literal  # the chunks of a chunked table's row
    if re.match(rb"[A-Za-z-]+:", literal) and b"\r\n" in literal:
        return STATUS_200 + literal  # the header lines of a row
    return None


def response_input(response, end=0, pieces=(), stretches=(), framing=0):
    """The response target's input: control byte, framing byte, piece sizes,
    stretches, bytes."""
    counts = {0: 0, 1: 1, 3: 2, 6: 3}
    assert len(pieces) < 16 and len(stretches) in counts
    data = bytes([end | len(pieces) << 2 | counts[len(stretches)] << 6, framing])
    for size in pieces:
        data += bytes([size - 1 if size <= 128 else 127 + size // 1024])
    for position, count in stretches:
        data += struct.pack("<H", position) + struct.pack("<I", count)[:3]
    return data + response


def as_records(response):
    """A chunked response whose chunks are framed plainly (sizes in hex, CR LF
    after each line and each chunk's data) as the head and the records that
    the target writes back into those chunks; None for any other response."""
    head_end = response.find(b"\r\n\r\n")
    if head_end < 0 or not re.search(rb"\r\nTransfer-Encoding: chunked\r\n", response[:head_end + 2]):
        return None
    head, chunks = response[:head_end + 4], response[head_end + 4:]
    records = b""
    while True:
        match = re.match(rb"([0-9a-fA-F]{1,16})\r\n", chunks)
        if not match:
            return (head, records) if chunks == b"" else None
        size = int(match.group(1), 16)
        data = chunks[match.end():match.end() + size]
        records += struct.pack("<Q", size) + data
        chunks = chunks[match.end() + size:]
        if size == 0:
            return (head, records) if chunks.startswith(b"\r\n") else None
        if len(data) < size:
            return head, records
        if not chunks.startswith(b"\r\n"):
            return None
        chunks = chunks[2:]


def stretched(start, filler, length, rest):
    """start, then filler repeated to make `length` bytes in all, then rest,
    as bytes and the stretch that makes them."""
    assert length > len(start)
    return start + filler + rest, (len(start), length - len(start) - 1)


def response_seeds():
    seeds = {}
    sources = sorted((root / "lib" / "internet" / "http").glob("*_test.cpp"))
    found = {source.stem: [as_response(literal) for literal in cpp_literals(source)] for source in sources}
    found["chunked_server"] = js_raw_answers(root / "tools" / "chunked_server.js")
    # Each response whole and closed, and cut into small pieces and ended by
    # a reset or a time-out in turn.
    shapes = [(1, (1,)), (2, (7, 2)), (1, (3, 200)), (2, (1, 16, 5))]
    seen = set()
    for source, responses in found.items():
        index = -1
        for response in responses:
            if response is None or response in seen:
                continue
            seen.add(response)
            index += 1
            seeds[f"{source}-{index:03d}-whole"] = response_input(response)
            end, pieces = shapes[len(seen) % len(shapes)]
            seeds[f"{source}-{index:03d}-pieces"] = response_input(response, end, pieces)
            records = as_records(response)
            if records is not None:
                head, chunks = records
                seeds[f"{source}-{index:03d}-written-chunks"] = response_input(head + chunks, end, pieces, (), 3)
                seeds[f"{source}-{index:03d}-written-head"] = response_input(chunks, end, pieces, (), 7)

    # The limits just under and just over, as the hostile-server test holds them.
    chunked = STATUS_200 + b"Transfer-Encoding: chunked\r\n\r\n"
    for name, length in (("under", max_line_length - 1), ("over", max_line_length + 1)):
        data, stretch = stretched(b"HTTP/1.1 200 ", b"x", length, b"\r\n\r\nbody")
        seeds[f"limit-status-line-{name}"] = response_input(data, 0, (), (stretch,))
        data, stretch = stretched(STATUS_200 + b"X-Long: ", b"x", len(STATUS_200) + length,
                                  b"\r\n\r\nbody")
        seeds[f"limit-header-line-{name}"] = response_input(data, 0, (64 * 1024,), (stretch,))
        data, stretch = stretched(chunked, b"0", len(chunked) + length - 1,
                                  b"4\r\nbody\r\n0\r\n\r\n")
        seeds[f"limit-chunk-size-line-{name}"] = response_input(data, 0, (), (stretch,))
    for name, count in (("at", max_header_count), ("over", max_header_count + 1)):
        lines = b"".join(b"X-%d: v\r\n" % at for at in range(count))
        seeds[f"limit-header-count-{name}"] = response_input(STATUS_200 + lines + b"\r\nbody")
    for name, size in (("at", max_head_size), ("over", max_head_size + 1)):
        # Six long header lines share what the status line and the empty
        # line leave, each line end counted as one byte.
        share = size - (len(STATUS_200) - 1) - 1
        lines, stretches = b"", []
        for index in range(6):
            length = share // 6 + (share % 6 if index == 0 else 0)
            start = b"X-%d: " % index
            stretches.append((len(STATUS_200) + len(lines) + len(start), length - 1 - len(start) - 1))
            lines += start + b"x\r\n"
        seeds[f"limit-head-size-{name}"] = response_input(STATUS_200 + lines + b"\r\nbody", 0, (), stretches)
    return seeds


def chunked_body_seeds():
    """The chunks of the tests' chunked responses, as records."""
    seeds = {}
    for name, data in response_seeds().items():
        if not name.endswith("-written-head"):
            continue
        # Control and framing byte, piece sizes, then the records.
        control, pieces = data[0], (data[0] >> 2) & 15
        records = data[2 + pieces:]
        seeds[name[:-len("-written-head")]] = bytes([control & 0x3F]) + data[2:2 + pieces] + records
    return seeds


def literal_seeds(test, keep=lambda literal: True):
    return {f"{test.stem}-{index:03d}": literal
            for index, literal in enumerate(cpp_literals(test)) if keep(literal)}


def codeword_seeds():
    return literal_seeds(root / "lib" / "coding" / "translate_test.cpp",
                         lambda literal: not literal.startswith(b"translate."))


def as_integer_seeds():
    seeds = literal_seeds(root / "lib" / "variant" / "variant_test.cpp")
    # The same texts as the wide form reads them, two bytes a unit.
    for name, text in list(seeds.items()):
        seeds[name + "-wide"] = text.decode("latin-1").encode("utf-16-le")
    return seeds


def receive_buffer_seeds():
    """Operation sequences after the buffer test's shapes."""
    prepare = lambda n: bytes([0]) + struct.pack("<H", n)
    commit = lambda m: bytes([1]) + struct.pack("<H", m)
    append = lambda data: bytes([2, len(data)]) + data
    consume = lambda k: bytes([3]) + struct.pack("<H", k)
    clear = bytes([4])
    beyond = lambda from_the_top, distance: bytes([5, 0 if from_the_top else 1]) + struct.pack("<H", distance)
    seeds = {}
    n = 16
    sizes = (0, 1, n - 1, n, n + 1)
    for unread in sizes:
        for asked in sizes:
            committed, consumed = sizes[(unread + asked) % 5], sizes[(unread * 3 + asked) % 5]
            seeds[f"unread-{unread}-asked-{asked}"] = (
                append(bytes(range(65, 65 + n + unread))) + consume(n) + prepare(asked) + commit(committed)
                + consume(consumed) + commit(1))
    receive = 4096
    few_unread = b""
    for left in range(1, 9):
        few_unread += prepare(receive) + commit(receive) + consume(receive - left)
    seeds["a-few-unread-bytes"] = few_unread
    seeds["prepare-consume-commit"] = prepare(10) + consume(0) + commit(10) + append(b"abc") + clear + commit(3)
    seeds["beyond-from-the-top"] = append(b"unread") + beyond(True, 0)
    seeds["beyond-where-the-slack-wraps"] = append(b"unread") + beyond(False, 8)
    return seeds


def body_capacity_seeds():
    """The capacity test's rows: capacity, needed, announced, largest string."""
    mib = 1024 * 1024
    most = (1 << 63) - 1  # this machine's largest string
    rows = [
        (8 * mib, 8 * mib, 65 * mib + 1), (4 * mib, 4 * mib + 1, 4 * mib + 1), (4 * mib, 4 * mib + 1, 65 * mib + 1),
        (4 * mib, 4 * mib + 1, 64 * mib), (32 * mib, 32 * mib + 1, 65 * mib + 1), (1 * mib, 9 * mib, 65 * mib),
        (32 * mib, 32 * mib + 1, 520 * mib), (256 * mib, 256 * mib + 1, 520 * mib), (64 * mib, 64 * mib + 1, None),
        (most // 2 + 1, most // 2 + 2, None), (most - 1, most, None),
        # A length beyond a 32-bit string, as the 32-bit build meets it.
        (1 << 30, (1 << 30) + 1, 1 << 40),
    ]
    set_rows = [(10, 16), (10, 29), (10, 30), (10, 100), (10, mib), (40, 20)]
    seeds = {}
    for index, (capacity, needed, announced) in enumerate(rows):
        largest = (1 << 32) - 1 if index == len(rows) - 1 else most
        size, asked = set_rows[index % len(set_rows)]
        seeds[f"row-{index:02d}"] = (struct.pack("<QQQQ", capacity, needed, announced or 0, largest)
                                     + bytes([announced is not None]) + struct.pack("<H", size)
                                     + struct.pack("<I", asked)[:3])
    return seeds


def product_rules_seeds():
    """The rule test's display names, and its entries' shapes."""
    test = root / "app" / "product_rules_test.cpp"
    seeds = {}
    for index, name in enumerate(cpp_literals(test)):
        seeds[f"name-{index:03d}"] = bytes([0, len(name) // 2]) + name
    # Values in the order of value_names in fuzz/product_rules.cpp.
    string = lambda text: bytes([len(text)]) + text
    number = lambda value: struct.pack("<I", value)
    entries = {
        "plain-only": (0b1, string(b"u.exe")),
        "quiet-only": (0b10, string(b"u.exe /S")),
        "both-commands": (0b11, string(b"u.exe") + string(b"u.exe /S")),
        "empty-quiet": (0b11, string(b"u.exe") + string(b"")),
        "name-case": (0b100000, string(b"u.exe")),
        "system-component": (0b11100, number(1) + number(1) + number(1)),
        "system-component-0": (0b11100, number(0) + number(1) + number(1)),
        "both-flags": (0b11000, number(1) + number(7)),
        "no-modify-only-set": (0b11000, number(1) + number(0)),
        "no-remove-only-set": (0b11000, number(0) + number(1)),
        "no-modify-alone": (0b01000, number(1)),
    }
    for name, (listed, values) in entries.items():
        seeds["entry-" + name] = bytes([listed]) + values + bytes([6]) + b"Norton AntiVirus"
    return seeds


TARGETS = {
    "response": response_seeds,
    "chunked_body": chunked_body_seeds,
    "codeword": codeword_seeds,
    "as_integer": as_integer_seeds,
    "receive_buffer": receive_buffer_seeds,
    "body_capacity": body_capacity_seeds,
    "product_rules": product_rules_seeds,
}


def main():
    for target, make in TARGETS.items():
        folder = corpus / target
        folder.mkdir(parents=True, exist_ok=True)
        for old in folder.iterdir():
            old.unlink()
        seeds = make()
        written = set()
        for name, data in seeds.items():
            digest = hashlib.sha1(data).digest()
            if digest in written:
                continue
            written.add(digest)
            (folder / re.sub(r"[^A-Za-z0-9_.-]", "-", name)).write_bytes(data)
        print(f"{target}: {len(written)} seeds")


if __name__ == "__main__":
    main()
