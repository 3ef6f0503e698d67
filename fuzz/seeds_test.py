#!/usr/bin/env python3
"""Fails while the committed seed corpora (fuzz/corpus/) differ from what
make_seeds.py writes: names every seed that is new, gone or changed. The
cure is to run make_seeds.py and commit what it writes."""
import pathlib
import subprocess
import sys
import tempfile

fuzz = pathlib.Path(__file__).resolve().parent


def files(folder):
    return {path.relative_to(folder).as_posix(): path.read_bytes() for path in folder.rglob("*") if path.is_file()}


def main():
    with tempfile.TemporaryDirectory() as written:
        subprocess.run([sys.executable, str(fuzz / "make_seeds.py"), written], check=True, stdout=subprocess.DEVNULL)
        expected = files(pathlib.Path(written))
    committed = files(fuzz / "corpus")
    new = sorted(set(expected) - set(committed))
    gone = sorted(set(committed) - set(expected))
    changed = sorted(name for name in set(expected) & set(committed) if expected[name] != committed[name])
    for title, names in (("not committed", new), ("committed, no longer written", gone), ("changed", changed)):
        for name in names:
            print(f"seeds_test: {title}: fuzz/corpus/{name}")
    if new or gone or changed:
        print(f"seeds_test: {len(new)} new, {len(gone)} gone, {len(changed)} changed: "
              "run python3 fuzz/make_seeds.py and commit what it writes")
        return 1
    print(f"seeds_test: {len(committed)} seeds, as make_seeds.py writes them")
    return 0


if __name__ == "__main__":
    sys.exit(main())
