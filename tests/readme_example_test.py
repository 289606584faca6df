#!/usr/bin/env python3
"""The README's Usage example is what the program does.

Reads the first ```console block under the README's "## Usage": lines that
begin with "$ " are commands, the others what they print. Runs the commands
in one shell, in a copy of examples/pictures, with the built picindex first
on the PATH, and compares what they print with the README's lines.
"""
import argparse
import difflib
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile


def usage_example(readme):
    """The commands and the printed lines of the README's Usage example."""
    section = None
    block = None
    for line in readme.read_text(encoding="utf-8").splitlines():
        if line.startswith("## "):
            section = line
            continue
        if section != "## Usage":
            continue
        if block is None and line == "```console":
            block = []
        elif block is not None and line == "```":
            break
        elif block is not None:
            block.append(line)
    if not block:
        sys.exit("the README's Usage has no ```console block")
    commands = [line[2:] for line in block if line.startswith("$ ")]
    printed = [line for line in block if not line.startswith("$ ")]
    return commands, printed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--picindex", required=True, type=pathlib.Path)
    parser.add_argument("--source", required=True, type=pathlib.Path)
    args = parser.parse_args()

    commands, expected = usage_example(args.source / "README.md")
    with tempfile.TemporaryDirectory() as work:
        folder = pathlib.Path(work) / "pictures"
        shutil.copytree(args.source / "examples" / "pictures", folder)
        path = f"{args.picindex.resolve().parent}{os.pathsep}{os.environ['PATH']}"
        result = subprocess.run(
            ["bash", "-c", "\n".join(commands)], cwd=folder,
            env={**os.environ, "PATH": path, "LC_ALL": "C.UTF-8"},
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=False)
    printed = result.stdout.decode("utf-8", "replace").splitlines()
    if printed != expected or result.returncode != 0:
        print(f"the README's Usage example ({len(commands)} commands) "
              f"prints otherwise (status {result.returncode}):")
        sys.stdout.writelines(difflib.unified_diff(
            [line + "\n" for line in expected], [line + "\n" for line in printed],
            "README.md", "the program"))
        return 1
    print(f"the README's Usage example: {len(commands)} commands, "
          f"{len(expected)} lines as printed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
