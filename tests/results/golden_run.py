"""What the result checks share: counting a golden case again in a folder of its own.

The case's files (all but expected/) are copied into the folder, and talmorex-console counts
election.in there with the case's args and answers, the clock fixed as in the golden tests.
"""
import os
import shutil
import subprocess

ENV = dict(os.environ, SOURCE_DATE_EPOCH="914239440", TZ="UTC")


def count(console, source, folder):
    """Copies a golden case (or an election file, as election.in) into folder and counts it there."""
    if os.path.isdir(source):
        for entry in os.listdir(source):
            path = os.path.join(source, entry)
            if entry == "expected":
                continue
            if os.path.isdir(path):
                shutil.copytree(path, os.path.join(folder, entry))
            else:
                shutil.copy(path, folder)
    else:
        shutil.copy(source, os.path.join(folder, "election.in"))
    args = []
    args_file = os.path.join(folder, "args")
    if os.path.exists(args_file):
        with open(args_file) as f:
            args = f.read().split()
    answers = b""
    answers_file = os.path.join(folder, "answers")
    if os.path.exists(answers_file):
        with open(answers_file, "rb") as f:
            answers = f.read()
    subprocess.run([console, *args, "election.in"], cwd=folder, input=answers, env=ENV,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
