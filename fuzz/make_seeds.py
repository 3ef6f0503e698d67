#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets, fuzz/corpus/NAME/, from the
tests' fixtures: the raw responses of the HTTP tests' tables and of the test
server's canned answers, the texts of the code-word, variant, URL and
product-rule tests, and the shapes of the buffer and capacity tests, each in
its target's input format (see the comment at the top of fuzz/NAME.cpp), and
the shapes that the targets write themselves: responses at and around the
reader's limits and in each framing, URLs from components.

    python3 fuzz/make_seeds.py          # rewrites the corpora of the targets below
    python3 fuzz/make_seeds.py FOLDER   # writes them into FOLDER/NAME/ instead

Run it again after a change to those tests; commit what it writes. The native
build's tests fail while the committed corpora differ from what it writes.
"""
import hashlib
import pathlib
import re
import struct
import sys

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
        data += bytes([size - 1 if size <= 128 else 127 + size // 2048])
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

    # The limits just under, at and just over.
    chunked = STATUS_200 + b"Transfer-Encoding: chunked\r\n\r\n"
    for name, length in (("under", max_line_length - 1), ("at", max_line_length), ("over", max_line_length + 1)):
        data, stretch = stretched(b"HTTP/1.1 200 ", b"x", length, b"\r\n\r\nbody")
        seeds[f"limit-status-line-{name}"] = response_input(data, 0, (), (stretch,))
        data, stretch = stretched(STATUS_200 + b"X-Long: ", b"x", len(STATUS_200) + length,
                                  b"\r\n\r\nbody")
        seeds[f"limit-header-line-{name}"] = response_input(data, 0, (64 * 1024,), (stretch,))
        data, stretch = stretched(chunked, b"0", len(chunked) + length - 1,
                                  b"4\r\nbody\r\n0\r\n\r\n")
        seeds[f"limit-chunk-size-line-{name}"] = response_input(data, 0, (), (stretch,))
    for name, count in (("under", max_header_count - 1), ("at", max_header_count), ("over", max_header_count + 1)):
        lines = b"".join(b"X-%d: v\r\n" % at for at in range(count))
        seeds[f"limit-header-count-{name}"] = response_input(STATUS_200 + lines + b"\r\nbody")
    for name, size in (("under", max_head_size - 1), ("at", max_head_size), ("over", max_head_size + 1)):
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
    seeds.update(written_response_seeds())
    seeds.update(rule_seeds())
    return seeds


# Indices into the tables of fuzz/response.cpp's write_header.
NAMES = {"Content-Length": 0, "content-length": 1, "CONTENT-LENGTH": 2, "Transfer-Encoding": 3,
         "transfer-encoding": 4, "Location": 5, "LOCATION": 6, "X-Note": 7, "token": 10, "Bad Name": 11,
         "": 12, " folded": 14}
VALUES = {"length": 0, "length-off": 1, "number": 2, "most": 3, "beyond": 4, "empty": 5, "chunked": 6,
          "Chunked": 7, "gzip": 8, "gzip, chunked": 9, "chunked, chunked": 10, "/first": 11, "/second": 12,
          "control": 13, "nul": 14, "cr": 15}


def header(name, value, separator=0, fold=0, extra=0, number=None):
    """A header as write_header reads it: name and value, the separator,
    the fold and the number's leading zeros (or distance from the length)."""
    data = bytes([NAMES[name] | VALUES[value] << 4, separator | fold << 3 | extra << 5])
    return data + (struct.pack("<H", number) if value == "number" else b"")


def written(end=0, pieces=(), empty_lines=0, limit=0, which_line=0, offset=0, line_ends=0, body_length=5,
            before_body=0, chunks=(), last_chunk=None, cut=None, interims=(), version=0, status=0, reason=0,
            headers=()):
    """The response target's input for a response it writes (framing byte
    bit 3): see written_response in fuzz/response.cpp."""
    body = before_body | (4 if chunks or last_chunk is not None else 0) | len(chunks) << 3
    body |= (0x40 if last_chunk is not None else 0) | (0x80 if cut is not None else 0)
    data = bytes([end | len(pieces) << 2, 8])
    for size in pieces:
        data += bytes([size - 1 if size <= 128 else 127 + size // 2048])
    data += bytes([empty_lines | len(interims) << 2 | limit << 4 | which_line << 6, offset + 2])
    data += struct.pack("<HH", line_ends, body_length) + bytes([body])
    for interim_status, interim_headers in interims:
        data += bytes([interim_status, len(interim_headers)]) + b"".join(interim_headers)
    data += bytes([version, status, reason, len(headers)]) + b"".join(headers)
    for form, flaw in chunks:
        data += bytes([form, flaw])
    if last_chunk is not None:
        data += bytes([last_chunk])
    if cut is not None:
        data += bytes([cut])
    return data


def written_response_seeds():
    """Responses that the target writes: each rule's shapes, at least once."""
    length = header("Content-Length", "length")
    chunked = header("Transfer-Encoding", "chunked")
    all_lf, mixed, lf_cr = 0x5555, 0x1234, 0xFFFF
    shapes = {
        "plain": written(headers=(length,)),
        "lf-only": written(line_ends=all_lf, headers=(length,)),
        "mixed-line-ends": written(line_ends=mixed, empty_lines=2, headers=(length, header("X-Note", "/first"))),
        "lf-cr": written(line_ends=lf_cr, headers=(length, header("X-Note", "control"))),
        "lf-cr-before-body": written(line_ends=lf_cr, before_body=1, headers=(header("X-Note", "gzip"),)),
        "no-length": written(end=0, headers=(header("X-Note", "gzip"),)),
        "no-length-reset": written(end=1, headers=(header("X-Note", "gzip"),)),
        "length-leading-zeros": written(body_length=10, headers=(header("Content-Length", "length", extra=1),)),
        "lengths-alike": written(body_length=10, headers=(length, header("content-length", "length", extra=3))),
        "lengths-differ": written(body_length=10, headers=(length, header("CONTENT-LENGTH", "length-off", extra=4))),
        "length-short": written(headers=(header("Content-Length", "length-off", extra=2),)),
        "length-long": written(headers=(header("Content-Length", "length-off", extra=4),)),
        "length-most": written(headers=(header("Content-Length", "most"),)),
        "length-beyond": written(headers=(header("Content-Length", "beyond"),)),
        "length-empty": written(headers=(header("Content-Length", "empty"),)),
        "length-folded": written(body_length=10, headers=(header("Content-Length", "length", fold=2),)),
        "length-split-by-fold": written(body_length=10, headers=(header("Content-Length", "length", fold=1),)),
        "separators": written(headers=(header("Content-Length", "length", separator=4),
                                       header("X-Note", "/first", separator=5), header("token", "control", 3))),
        "empty-continuation": written(headers=(header("X-Note", "/first", fold=3), length)),
        "continuation-first": written(headers=(header(" folded", "gzip"), length)),
        "bad-names": written(headers=(header("Bad Name", "gzip"),)),
        "empty-name": written(headers=(header("", "gzip"),)),
        "nul-in-value": written(headers=(header("X-Note", "nul"),)),
        "cr-in-value": written(headers=(header("X-Note", "cr"),)),
        "interim-length": written(body_length=6, interims=((0, (header("Content-Length", "number", number=3),)),),
                                  headers=(length,)),
        "interim-chunked": written(interims=((1, (chunked,)), (2, ())), headers=(length,)),
        "interim-lf-only": written(line_ends=all_lf, interims=((3, (length,)),), headers=(header("X-Note", "gzip"),)),
        "status-101": written(status=14, headers=(length,)),
        "status-204": written(status=4, headers=(header("Content-Length", "number", number=7), chunked)),
        "status-304": written(status=8, headers=(header("Transfer-Encoding", "gzip"),)),
        "status-000-and-999": written(status=11, interims=((0, ()),), headers=(length,)),
        "versions": written(version=2, status=5, reason=4, headers=(length,)),
        "version-2": written(version=4, headers=(length,)),
        "version-lower-case": written(version=5, headers=(length,)),
        "reason-spaces": written(version=7, reason=3, headers=(length,)),
        "reason-empty": written(reason=1, headers=(length,)),
        "reason-after-tab": written(reason=7, headers=(length,)),
        "chunked": written(body_length=12, chunks=((0, 5), (0, 0)), last_chunk=0, headers=(chunked,)),
        "chunked-lf-only": written(line_ends=all_lf, body_length=12, chunks=((0x10, 5 | 1 << 2), (0x10, 1 << 2)),
                                   last_chunk=1, headers=(chunked,)),
        "chunked-upper-case": written(body_length=300, chunks=((4 | 1, 200), (4 | 2, 0)), last_chunk=2,
                                      headers=(header("transfer-encoding", "Chunked", extra=1),)),
        "chunked-beside-length": written(body_length=8, chunks=((0, 0),), last_chunk=0, headers=(length, chunked)),
        "chunked-cut": written(body_length=12, chunks=((0, 5), (0, 0)), headers=(chunked,)),
        "chunked-cut-in-data": written(body_length=12, chunks=((0, 5), (0, 0)), last_chunk=0, cut=9,
                                       headers=(chunked,)),
        "chunk-extension": written(chunks=((8, 0),), last_chunk=0, headers=(chunked,)),
        "last-chunk-extension": written(chunks=((0, 0),), last_chunk=3, headers=(chunked,)),
        "last-chunk-cut": written(chunks=((0, 0),), last_chunk=7, headers=(chunked,)),
        "unsupported-codings": written(headers=(header("Transfer-Encoding", "gzip, chunked"),)),
        "codings-twice": written(headers=(chunked, header("transfer-encoding", "chunked"))),
        "cut-head": written(headers=(length, header("X-Note", "/first")), cut=20),
        "locations-alike": written(headers=(length, header("Location", "/first"), header("LOCATION", "/first"))),
        "locations-differ": written(headers=(length, header("Location", "/first"), header("LOCATION", "/second"))),
        "version-leading-space": written(version=6, headers=(length,)),
        "reason-control": written(reason=5, headers=(length,)),
        "reason-delete": written(reason=6, headers=(length,)),
        "many-pieces": written(pieces=(1, 2, 3), line_ends=mixed, body_length=40, chunks=((1, 7), (2, 9)),
                               last_chunk=2, headers=(chunked,)),
    }
    # Each limit just under, at and just over: a status line, a header
    # line and a chunk-size line at the longest, the head at its size, the
    # header lines at their count.
    for name, offset in (("under", -1), ("at", 0), ("over", 1)):
        shapes[f"status-line-{name}-limit"] = written(limit=1, which_line=0, offset=offset, headers=(length,))
        shapes[f"header-line-{name}-limit"] = written(limit=1, which_line=1, offset=offset, line_ends=mixed,
                                                      pieces=(128 * 1024,), headers=(length,))
        shapes[f"chunk-size-line-{name}-limit"] = written(limit=1, which_line=2, offset=offset, chunks=((0, 0),),
                                                          last_chunk=0, headers=(chunked,))
        shapes[f"head-size-{name}-limit"] = written(limit=2, offset=offset, line_ends=mixed, headers=(length,))
        shapes[f"head-size-lf-only-{name}-limit"] = written(limit=2, offset=offset, line_ends=all_lf, interims=(
            (0, (length,)),), headers=(length,))
        shapes[f"header-count-{name}-limit"] = written(limit=3, offset=offset, interims=((0, (length,)),),
                                                       headers=(length, header("X-Note", "/first", fold=1)))
    return {"written-" + name: data for name, data in shapes.items()}


def rule_seeds():
    """The rules that the reader's own table does not reach yet: the status
    line's start and bytes, what follows a chunk's data, the size line after
    it, and the Location given twice."""
    head = b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
    responses = {
        "status-line-leading-space": b" HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
        "status-line-leading-tab": b"\tHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
        "status-line-control": b"HTTP/1.1 200 O\x01K\r\nContent-Length: 2\r\n\r\nok",
        "status-line-nul": b"HTTP/1.1 200 O\x00K\r\nContent-Length: 2\r\n\r\nok",
        "status-line-tab-in-reason": b"HTTP/1.1 200 O\tK\r\nContent-Length: 2\r\n\r\nok",
        "locations-differ": b"HTTP/1.1 302 Found\r\nLocation: /a\r\nlocation: /b\r\nContent-Length: 0\r\n\r\n",
        "locations-alike": b"HTTP/1.1 302 Found\r\nLocation: /a\r\nlocation:  /a \r\nContent-Length: 0\r\n\r\n",
        "interim-locations-differ": b"HTTP/1.1 103 Early\r\nLocation: /a\r\n\r\n"
                                    b"HTTP/1.1 302 Found\r\nLocation: /b\r\nContent-Length: 0\r\n\r\n",
        "chunk-data-runs-on": head + b"3\r\nabc5\r\nhello\r\n0\r\n\r\n",
        "chunk-data-short": head + b"5\r\nhello0\r\n\r\n",
        "chunk-data-lf": head + b"2\r\nab\n1\r\nc\n0\r\n\r\n",
        "chunk-data-lf-cr": head + b"2\r\nab\n\r1\r\nc\r\n0\r\n\r\n",
        "chunk-data-cr-alone": head + b"2\r\nab\rx1\r\nc\r\n0\r\n\r\n",
        "empty-size-line": head + b"2\r\nab\r\n\r\n0\r\n\r\n",
        "empty-size-line-first": head + b"\r\n2\r\nab\r\n0\r\n\r\n",
        "cr-after-lf-only-head": b"HTTP/1.1 200 OK\nTransfer-Encoding: chunked\n\n\r3\r\nabc\r\n0\r\n\r\n",
    }
    seeds = {f"rule-{name}": response_input(data) for name, data in responses.items()}
    seeds["rule-chunk-data-then-close"] = response_input(head + b"3\r\nabc")
    seeds["rule-chunk-data-then-reset"] = response_input(head + b"3\r\nabc\r", 1)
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


def url_seeds():
    """The URL test's texts, each as a reference against the target's base;
    URLs that tests once found; and references written from components
    against a base of each shape."""
    raw = lambda text: b"\x00" + text
    seeds = {f"url_test-{index:03d}": raw(text) for index, text in enumerate(cpp_literals(
        root / "lib" / "internet" / "http" / "url_test.cpp"))}
    found = {
        "at-in-query": b"h?x=a@b",
        "dot-dot": b"g;x=1/../y",
        "empty-query": b"http://h/a/b?c\x00?",
        "mailto": b"http://127.0.0.1:8080/x\x00mailto:someone@example.com",
        "network-path": b"http://127.0.0.1:8080/a/b\x00//127.0.0.1:8081?x=1",
        "path-read-as-authority": b"H:\x00.///",
        "path-read-as-scheme": b"../T:./u//se\x00\x00\x08\x00\xff$g/./../",
        "rfc-base": b"http://a/b/c/d;p?q\x00../g",
        "user-and-port": b"HTTP://user:secret@H:81/p?q#f\x00./g/.",
        "utf8": b"http://h/caf%c3%a9/x\x00/echo/caf\xc3\xa9",
    }
    seeds.update({name: raw(text) for name, text in found.items()})

    # written_reference in fuzz/url.cpp: components, counts and choices,
    # the segments, the query and fragment.
    scheme, authority, query, fragment, rooted, trailing = 1, 2, 4, 8, 16, 32
    dot, dots, a, b, c, colon, d_p = 1, 2, 3, 4, 5, 7, 15

    def reference(parts, segments=(), choice=0, ends=0):
        return bytes([parts, len(segments) | choice << 4]) + bytes(segments) + bytes([ends])

    bases = {
        "full": reference(scheme | authority | query | rooted, (b, c, d_p), 0, 1),
        "no-path": reference(scheme | authority, (), 2 << 2),
        "relative-path": reference(scheme, (a, b, c), 3),
        "no-scheme": reference(authority | rooted | trailing, (a, b), 1 << 2),
    }
    references = {
        "dot-dot-up": reference(0, (dots, dots, a)),
        "dot-dot-last": reference(rooted, (a, b, dots)),
        "dot-last": reference(0, (b, dot)),
        "above-root": reference(rooted, (dots, dots, dots, c)),
        "empty": reference(0),
        "query-only": reference(query, (), 0, 3),
        "fragment-only": reference(fragment, (), 0, 1 << 4),
        "empty-segments": reference(trailing, (0, 0, a)),
        "network-path": reference(authority | query, (a,), 2 << 2, 2),
        "with-scheme": reference(scheme | rooted, (a, dots, b), 1),
        "scheme-like-segment": reference(0, (colon, a)),
        "path-of-slashes": reference(rooted, (0, 0, b)),
    }
    for base_name, base in bases.items():
        for name, data in references.items():
            seeds[f"written-{base_name}-{name}"] = b"\x01" + base + data
    return seeds


def registry_value_seeds():
    """Stored type, asked type, source length and growth (16 bits each), the
    bytes: the shapes of the value tests."""
    seeds = {
        "dword_as_string": b"\x04\x01\x00\x00\x00\x00\xef\xbe\xad\xde",
        "embedded_zero": b"\x02\x01\x03\x00\x00\x00a\x00\x00\x00b\x00\x00\x00",
        "expand_at_the_limit": b"\x02\x01\xfd\x7f\x00\x00" + "%SystemRoot%\\x\x00".encode("utf-16-le"),
        "expand_grows_past_the_limit": b"\x02\x01\xee\x7f\x14\x00" + "%VANTLE_PIECE%\x00".encode("utf-16-le"),
        "expand_one_past_the_limit": b"\x02\x01\xfe\x7f\x00\x00x\x00\x00\x00",
        "name_with_formats": b"\x0b\x04\x00\x00\x00\x00%s%n%x%%",
        "not_found": b"\x00\x04\x00\x00\x00\x00",
        "odd_size": b"\x01\x01\x02\x00\x00\x00a\x00b\x00c",
        "string_with_terminator": b"\x01\x01\x03\x00\x00\x00a\x00b\x00c\x00\x00\x00",
        "string_without_terminator": b"\x01\x01\x03\x00\x00\x00a\x00b\x00c\x00",
        "two_terminators": b"\x01\x01\x04\x00\x00\x00a\x00b\x00\x00\x00\x00\x00",
    }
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
    # Names that the target writes (written_name in fuzz/product_rules.cpp):
    # a count, then pieces: a prefix (0), a word (1), one of them changed
    # (2) or a separator (3), with the index in bits 2-6, capitals in bit 7.
    piece = lambda kind, index, capitals=False: kind | index << 2 | (128 if capitals else 0)
    space, dash = piece(3, 0), piece(3, 1)
    names = {
        "prefix-and-word": (piece(0, 0), space, piece(1, 0)),
        "word-before-prefix": (piece(1, 1), space, piece(0, 0)),
        "prefix-alone": (piece(0, 12),),
        "prefix-capitals": (piece(0, 3, True), dash, piece(1, 5)),
        "prefix-a-letter-short": (piece(2, 1 | 2), space, piece(1, 0)),
        "word-changed": (piece(0, 5), space, piece(2, 2)),
        "prefix-inside": (piece(3, 4), piece(0, 10), space, piece(1, 14)),
    }
    for name, pieces in names.items():
        seeds["written-" + name] = bytes([0, 128 | 3, len(pieces)] + list(pieces))
    return seeds


TARGETS = {
    "url": url_seeds,
    "registry_value": registry_value_seeds,
    "response": response_seeds,
    "chunked_body": chunked_body_seeds,
    "codeword": codeword_seeds,
    "as_integer": as_integer_seeds,
    "receive_buffer": receive_buffer_seeds,
    "body_capacity": body_capacity_seeds,
    "product_rules": product_rules_seeds,
}


def main():
    if len(sys.argv) > 2:
        sys.exit("usage: make_seeds.py [FOLDER]")
    into = pathlib.Path(sys.argv[1]) if len(sys.argv) == 2 else corpus
    for target, make in TARGETS.items():
        folder = into / target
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
