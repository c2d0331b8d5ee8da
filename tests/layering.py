#!/usr/bin/env python3
"""Checks that includes run one way between the program's folders: platform,
fastpaint, options, sheet and forms below every feature folder, in that order,
app above them all, no two folders including each other by any road, and a
core/ part including only core/ headers. Prints each include that breaks it."""

import os
import re
import sys

LOWER = ["platform", "fastpaint", "options", "sheet", "forms"]  # each may include only those before it
NOT_PROGRAM = {"tests", "tools", "bench", "docs", "scripts", "build"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/([^"]+)"', re.M)


def program_folders(root):
    return sorted(name for name in os.listdir(root)
                  if os.path.isdir(os.path.join(root, name)) and not name.startswith((".", "build"))
                  and name not in NOT_PROGRAM and os.path.exists(os.path.join(root, name, "CMakeLists.txt")))


def rank(folder):
    if folder in LOWER:
        return LOWER.index(folder)
    return len(LOWER) + (1 if folder == "app" else 0)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    folders = program_folders(root)
    edges, faults = {}, []
    for folder in folders:
        for base, _, files in os.walk(os.path.join(root, folder)):
            for name in files:
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(base, name)
                shown = os.path.relpath(path, root)
                in_core = "/core/" in shown.replace(os.sep, "/")
                with open(path, encoding="utf-8") as file:
                    for target, rest in INCLUDE.findall(file.read()):
                        if target not in folders:
                            continue
                        if in_core and not rest.startswith("core/"):
                            faults.append(f"{shown}: a core file includes {target}/{rest}, which may use widgets")
                        if target != folder:
                            edges.setdefault(folder, set()).add(target)
                            if rank(target) > rank(folder) or (folder in LOWER and rank(target) == rank(folder)):
                                faults.append(f"{shown}: {folder}/ includes {target}/{rest} from a folder above it")

    def reaches(start, goal, seen):
        for step in edges.get(start, ()):
            if step == goal or (step not in seen and not seen.add(step) and reaches(step, goal, seen)):
                return True
        return False
    circling = [folder for folder in folders if reaches(folder, folder, set())]
    if circling:
        faults.append("folders that include themselves through others: " + ", ".join(circling))
    for fault in faults:
        print(fault)
    print(f"{len(folders)} folders, {sum(map(len, edges.values()))} folder includes, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
